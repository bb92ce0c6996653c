/*
 * Runs the same image through the three programming paths and works out what each socket should
 * hold afterwards. PathJob picks the FPGA and fills the image, StartJob powers up and caches the
 * device geometry, and Request, Program, Verify and the comparisons then use that geometry. The
 * scheme and Expected read the same global setup, so both follow one description of the special
 * pages. SetUp resets that setup before each test.
 */
#include "PathFixture.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"

namespace enginetest {

namespace {

PathSchemeSetup g_pathSetup;

class PathScheme_ : public BBMgr_Skip {
public:
    explicit PathScheme_(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {
        // Sized in the body, after the base constructor has run, because the length comes from
        // m_page_sz_bytes.
        for (auto& p : m_pages) p.assign(m_page_sz_bytes, 0xFF);
        m_other.assign(m_page_sz_bytes, 0xFF);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PathScheme_>(params); }

    u32 NumWordsProgPerPageGet(u32 block, u32 page) override {
        auto it = g_pathSetup.words.find({block, page});
        return it != g_pathSetup.words.end() ? it->second : BBMgr_Skip::NumWordsProgPerPageGet(block, page);
    }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        // Leaves the common image page in data[0], which the cases below start from. They are
        // tried in order, so a page listed in several sets follows the first that matches:
        // otherPointer, nullPages, perSocketPages.
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        if (g_pathSetup.otherPointer.count({block, page})) {
            // The content stays that of the image and the mode is unchanged; only the address
            // differs. That is why Expected has no case for these pages. The next such page
            // overwrites the same buffer.
            std::memcpy(m_other.data(), data[0], m_page_sz_bytes);
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_other.data();
            return;
        }
        if (g_pathSetup.nullPages.count({block, page})) {
            mode = DATA_MODE_PER_SOCKET;
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
            return;
        }
        if (!g_pathSetup.perSocketPages.count({block, page})) return;
        u8* image = data[0];
        if (g_pathSetup.fetchImage) {
            // The call gets its own pointer variable, while the copy below reads from image, so
            // the bytes are expected to arrive at that address.
            u8* into = image;
            u32 offset = (block * m_pages_per_blk + page) * m_page_sz_bytes;
            m_api_p->ImageBufGet(offset, &into, m_page_sz_bytes);
        }
        mode = DATA_MODE_PER_SOCKET;
        // The change is made on a copy, since sockets 2 and 3 still get the image page itself.
        // There is one buffer, so its content lasts until the next per-socket page.
        std::memcpy(m_pages[0].data(), image, m_page_sz_bytes);
        ChangeForSocket0(m_pages[0].data());
        data[0] = m_pages[0].data();
        data[1] = nullptr;
        data[2] = data[3] = image;
    }
    int ErrorBitsAllowedPerSector(int) override { return g_pathSetup.errBitsPerSector; }
    int TotallyErrorBitsAllowedInBlock(int) override { return g_pathSetup.blockBudget; }

private:
    std::vector<u8> m_pages[1];
    std::vector<u8> m_other;
};

}  // namespace

PathSchemeSetup& PathScheme() { return g_pathSetup; }

void ChangeForSocket0(u8* page) {
    // Writes fixed values, 0x5A, 0x5B, 0x58 and so on to 0x5D, whatever the page held, so a second
    // call changes nothing. The page needs at least 8 bytes.
    for (int i = 0; i < 8; ++i) page[i] = static_cast<u8>(0x5A ^ i);
}

const char* PathName(Path path) {
    switch (path) {
        case Path::Cpu: return "cpu";
        case Path::StateMachine: return "state machine";
        case Path::Stream: return "stream";
    }
    return "?";
}

}  // namespace enginetest

BB_SCHEME_REGISTRATION(enginetest::kPathSchemeId, "Engine path test scheme", enginetest::PathScheme_::Construct);

namespace enginetest {

void PathTest::SetUp() {
    EngineFixture::SetUp();
    g_pathSetup = PathSchemeSetup();
}

sim::JobConfig PathTest::PathJob(Path p, u32 blocks, u32 scheme) {
    // Indexed by the numeric value of Path, so the entries must stay in the order of that enum.
    static const sim::FpgaKind kFpga[] = {sim::FpgaKind::Standard, sim::FpgaKind::StateMachine,
                                          sim::FpgaKind::Streaming};
    sim::JobConfig job = Job(scheme, kFpga[static_cast<int>(p)]);
    job.stream = p == Path::Stream;
    const u32 pageBytes = (alg_params.mainarea_sz + alg_params.spare_sz) * 2;
    const u32 pages = alg_params.pages_per_blk;
    job.image.assign(static_cast<size_t>(blocks) * pages * pageBytes, 0xFF);
    // Main bytes and every spare word but the bad-block mark carry data.
    u32 seed = 12345;
    for (u32 b = 0; b < blocks; ++b)
        for (u32 pg = 0; pg < pages; ++pg) {
            u8* page = &job.image[(static_cast<size_t>(b) * pages + pg) * pageBytes];
            for (u32 i = 0; i < pageBytes; ++i) {
                // A fixed seed gives the same image on every run. The byte comes from bits 16 to
                // 23 because the low bits of such a generator repeat after short periods.
                seed = seed * 1103515245u + 12345u;
                page[i] = static_cast<u8>(seed >> 16);
            }
            // Comes after the fill to restore the first spare word; random data there could make a
            // programmed good block look marked bad.
            StoreBE16(page + alg_params.mainarea_sz * 2, 0xFFFF);
        }
    return job;
}

void PathTest::StartPath(Path p, u32 blocks, const std::map<std::string, u32>& features, u32 scheme) {
    sim::JobConfig job = PathJob(p, blocks, scheme);
    for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    StartJob(job);
}

void PathTest::StartJob(const sim::JobConfig& job) {
    StartPowered(job);
    // Until this has run both values are 0, and Request, Row, ImagePage and Expected would compute
    // every position as 0.
    m_pageBytes = Dev(0).Geometry().PageBytes();
    m_pages = Dev(0).Geometry().pagesPerBlock;
}

ImagePageInfo PathTest::Request(u32 first, u32 count) {
    std::vector<u8>& image = host().Config().image;
    // The buffer starts with the request's first block.
    const u32 at = std::min<u32>(first * m_pages * m_pageBytes, static_cast<u32>(image.size()));
    ImagePageInfo info{};
    info.beg_data_p = image.data() + at;
    info.end_data_p = image.data() + image.size() - 1;
    info.beg_addr_lo = at;
    info.start_sector = first;
    info.num_sectors = count;
    info.host21 = 1;
    info.host22 = 1;
    info.host24 = 1;
    info.data_source = host().Config().stream ? ImagePageInfo::DATA_SOURCE_STREAM : ImagePageInfo::DATA_SOURCE_BUFFER;
    info.stream_pos_hi = info.stream_pos_lo = 0xFFFFFFFF;
    return info;
}

int PathTest::Program(u32 first, u32 count) {
    ImagePageInfo info = Request(first, count);
    return FlashAlg64::FromKV(kv)->Program(info);
}

int PathTest::Verify(u32 first, u32 count) {
    ImagePageInfo info = Request(first, count);
    return FlashAlg64::FromKV(kv)->Verify(info);
}

const u8* PathTest::ImagePage(u32 block, u32 page) const {
    return &prog->host.Config().image[(static_cast<size_t>(block) * m_pages + page) * m_pageBytes];
}

std::vector<u8> PathTest::Expected(int index, u32 block, u32 page) const {
    const u8* image = ImagePage(block, page);
    std::vector<u8> out(image, image + m_pageBytes);
    if (g_pathSetup.nullPages.count({block, page})) out.assign(m_pageBytes, 0xFF);
    if (g_pathSetup.perSocketPages.count({block, page})) {
        if (index == 0) ChangeForSocket0(out.data());
        // Socket index 1 gets no data for such a page, so it should still read as erased; this
        // holds only if the block was erased before programming.
        if (index == 1) out.assign(m_pageBytes, 0xFF);
    }
    return out;
}

std::string PathTest::ContentsDiffer(u32 first, u32 count, u8 sockets) {
    for (int i = 0; i < 4; ++i) {
        // Bit i of the mask selects socket index i; sockets left out are not read at all.
        if (!(sockets & (1u << i))) continue;
        for (u32 b = first; b < first + count; ++b) {
            u32 phys[4], inDie[4], dieOf[4];
            // Bad blocks shift each socket differently, so the device is read at the socket's own
            // physical block while Expected takes the logical one.
            nand()->BlockNumTranslate(b, phys, inDie, dieOf);
            for (u32 p = 0; p < m_pages; ++p)
                if (ReadPage(i, phys[i], p) != Expected(i, b, p))
                    return "socket index " + std::to_string(i) + " block " + std::to_string(b) + " page " +
                           std::to_string(p);
        }
    }
    return "";
}

void PathTest::FlipBits(int index, u32 block, u32 page, u32 firstByte, u32 bits) {
    auto& flips = Dev(index).faults.bitFlips[Row(block, page)];
    // Runs on through following bytes: firstByte 10 with 10 bits flips bits 0 to 7 of byte 10 and
    // bits 0 and 1 of byte 11. The block is the device's own number, not translated, and repeated
    // calls add to the list.
    for (u32 k = 0; k < bits; ++k) flips.push_back({firstByte + k / 8, k % 8});
}

}  // namespace enginetest

/*
 * Backs the operation tests with a skip scheme steered by one global setup record, and with
 * helpers that build a patterned image, form requests over it and compare it with device pages. A
 * test changes the record through OpsSetup(), and the scheme consults it again at each callback.
 * SetUp puts the record back to its defaults and drops the pages handed out before, so nothing
 * carries over between tests. MakeImage has to run before StartErased, because the job receives a
 * copy of the image as it stands then.
 */
#include "OperationFixture.h"

#include <cstring>
#include <tuple>

#include "BBMgr_Skip.h"

namespace enginetest {

namespace {

OpsSchemeSetup g_ops;
// Pages handed out for kOwn sockets, kept until the next test.
std::map<std::tuple<u32, u32, int>, std::vector<u8>> g_ownPages;

class OpsScheme : public BBMgr_Skip {
public:
    explicit OpsScheme(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<OpsScheme>(params); }

    // The base call fills every data pointer first; only the sockets listed for the page are then
    // changed. A listed page switches to per-socket mode even if all its entries are kImage.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        BBMgr_Skip::PageDataGet(block, page, mode, data, info);
        auto it = g_ops.perSocket.find({block, page});
        if (it == g_ops.perSocket.end()) return;
        mode = DATA_MODE_PER_SOCKET;
        u32 bytes = m_page_sz_bytes;
        for (const auto& s : it->second) {
            if (s.second == OpsSchemeSetup::kNull) {
                data[s.first] = nullptr;
            } else if (s.second == OpsSchemeSetup::kOwn) {
                // Copies the image bytes before data[s.first] is redirected. The result lives in
                // g_ownPages because the engine gets a bare pointer; map nodes do not move when
                // other pages are added.
                std::vector<u8> src(data[s.first], data[s.first] + bytes);
                auto& own = g_ownPages[std::make_tuple(block, page, s.first)];
                own = OwnPage(src, s.first);
                data[s.first] = own.data();
            }
        }
    }
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override {
        if (g_ops.readNullBlocks.count(block)) {
            data = nullptr;
            return;
        }
        BBMgr_Skip::PageDataGetRead(block, page, data, info);
    }
    int HasSpecialBBmark() override { return g_ops.table.empty() ? 0 : 1; }
    u16* GetSpecialBBmark() override { return g_ops.table.empty() ? nullptr : g_ops.table.data(); }
    int BBMDisturbBlankCheck() override { return g_ops.disturbBlankCheck ? 1 : 0; }
    int TotallyErrorBitsAllowedInBlock(int) override { return g_ops.blockLimit; }
    int NeedBBMStyleErase() override { return g_ops.needBBMErase; }
    // The lists point into m_marks, copies owned by the scheme, so the setup's vectors stay
    // untouched. A socket without blocks gets count 0 and a null list.
    int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) override {
        for (int i = 0; i < 4; ++i) {
            m_marks[i] = g_ops.markBlocks[i];
            counts[i] = static_cast<int>(m_marks[i].size());
            lists[i] = m_marks[i].empty() ? nullptr : m_marks[i].data();
        }
        // Copies as many bytes as the test put into markPage, so that must not exceed the caller's
        // page buffer.
        if (!g_ops.markPage.empty()) std::memcpy(page, g_ops.markPage.data(), g_ops.markPage.size());
        *pages = g_ops.markPages;
        return g_ops.markResult;
    }
    // Only the caller's view is reset; the storage stays in m_marks, so there is nothing to free
    // here.
    void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override {
        for (int i = 0; i < 4; ++i) {
            counts[i] = 0;
            lists[i] = nullptr;
        }
    }
    int GetNumBlocksPreProg() override { return static_cast<int>(g_ops.preProg.size()); }
    u32 GetPreProgBlock(u32 index, u32* physical) override {
        // Past the end of the list the answer is 0xFFFFFFFF and physical is left as it was.
        if (index >= g_ops.preProg.size()) return 0xFFFFFFFF;
        for (int i = 0; i < 4; ++i) physical[i] = g_ops.preProg[index].second[i];
        return g_ops.preProg[index].first;
    }

private:
    std::vector<u32> m_marks[4];
};

}  // namespace

OpsSchemeSetup& OpsSetup() { return g_ops; }

std::vector<u8> OwnPage(const std::vector<u8>& imagePage, int index) {
    std::vector<u8> out = imagePage;
    const u32 mainBytes = alg_params.mainarea_sz * (_parms.data_width == 8 ? 1 : 2);
    // The + 1 makes socket index 0 differ from the image too: byte 0x10 becomes 0x11 on index 0
    // and 0x13 on index 2. Spare bytes, the mark included, stay as in the image.
    for (u32 i = 0; i < mainBytes && i < out.size(); ++i) out[i] = static_cast<u8>(out[i] ^ (index + 1));
    return out;
}

}  // namespace enginetest

BB_SCHEME_REGISTRATION(enginetest::kOpsSchemeId, "Engine operations test scheme", enginetest::OpsScheme::Construct);

namespace enginetest {

void OperationFixture::SetUp() {
    EngineFixture::SetUp();
    g_ops = OpsSchemeSetup();
    g_ownPages.clear();
}

void OperationFixture::UseBlocks(u32 blocks) { alg_params.dev_blocks = alg_params.img_blocks = blocks; }

void OperationFixture::MakeImage(u32 blocks) {
    image.assign(static_cast<size_t>(blocks) * BlockBytes(), 0xFF);
    const u32 mainBytes = MainBytes();
    for (u32 b = 0; b < blocks; ++b)
        for (u32 p = 0; p < Pages(); ++p) {
            u8* at = ImagePage(b, p);
            // The i >> 8 term keeps the pattern from repeating every 256 bytes, since 13 * 256 is
            // 0 in a byte. Block 1, page 2, offset 300 gives 31 + 14 + 3900 + 1 = 3946, stored as
            // 0x6A.
            for (u32 i = 0; i < mainBytes; ++i) at[i] = static_cast<u8>(b * 31 + p * 7 + i * 13 + (i >> 8));
        }
}

ImagePageInfo OperationFixture::Request(u32 first, u32 count) {
    ImagePageInfo r{};
    r.beg_data_p = image.data() + static_cast<size_t>(first) * BlockBytes();
    // Inclusive end of the whole image, not of the requested blocks. Both pointers refer into
    // image, so it must not be rebuilt while the request is in use.
    r.end_data_p = image.data() + image.size() - 1;
    r.beg_addr_lo = first * BlockBytes();
    r.start_sector = first;
    r.num_sectors = count;
    r.data_source = ImagePageInfo::DATA_SOURCE_BUFFER;
    r.stream_pos_hi = r.stream_pos_lo = 0xFFFFFFFF;
    return r;
}

void OperationFixture::StartErased(const sim::JobConfig& job) {
    sim::JobConfig j = job;
    j.image = image;
    StartPowered(j);
    ASSERT_EQ(alg()->Erase(), 0);
}

u32 OperationFixture::KthGoodBlock(int index, u32 k) {
    const auto& bad = prog->host.Config().devices[sim::UserSocketOfIndex(index) - 1].badBlocks;
    std::set<u32> badSet(bad.begin(), bad.end());
    u32 b = 0;
    for (;; ++b)
        if (!badSet.count(b) && k-- == 0) return b;
}

bool OperationFixture::HoldsImageBlock(int index, u32 deviceBlock, u32 block) {
    std::vector<u8> page(PageBytes());
    for (u32 p = 0; p < Pages(); ++p) {
        Dev(index).ReadPage(deviceBlock, p, page.data());
        // Compares main and spare bytes alike, so a changed spare word is a mismatch too.
        if (std::memcmp(page.data(), ImagePage(block, p), PageBytes()) != 0) return false;
    }
    return true;
}

bool OperationFixture::HasFactoryMark(int index, u32 deviceBlock) {
    std::vector<u8> page = ReadPage(index, deviceBlock, 0);
    const u32 spare = MainBytes();
    // Wants the whole first spare word of page 0 to be zero, one byte or two by bus width; a
    // partly cleared word does not count.
    return page[spare] == 0 && (WordBytes() == 1 || page[spare + 1] == 0);
}

}  // namespace enginetest

/*
 * Turns a case description into a live scheme, walks it through power-up and both passes, and
 * records each page it hands out as a placement that the Expect checks compare later. Build stores
 * the case in m_case, and the other steps read geometry, bad blocks and image size from there, so
 * it has to come first. The passes only append to m_outcome, while the checks only read it. Page
 * data is told apart by address: a pointer into the host's image becomes a block and page number,
 * other data is copied.
 */
#include "SchemeHarness.h"

#include <algorithm>
#include <ostream>

namespace schemetest {

// Only the fields that belong to the kind count: image pages compare by position and not by
// content, and two skipped pages are equal whatever else they hold.
bool PageData::operator==(const PageData& o) const {
    if (kind != o.kind) return false;
    if (kind == Image) return imageBlock == o.imageBlock && imagePage == o.imagePage;
    if (kind == Bytes) return bytes == o.bytes;
    return true;
}

// hasData stays false here, which makes ExpectPlacements fill in the image page (logical, page)
// for each page it checks.
Expected At(int socket, u32 logical, u32 physical) {
    Expected e;
    e.socket = socket;
    e.logical = logical;
    e.page = kEveryPage;
    e.physical = physical;
    return e;
}

Expected At(int socket, u32 logical, int page, u32 physical, PageData data) {
    Expected e = At(socket, logical, physical);
    e.page = page;
    e.hasData = true;
    e.data = std::move(data);
    return e;
}

Expected ReadAt(int socket, u32 logical, u32 physical) {
    Expected e = At(socket, logical, physical);
    e.pass = Pass::Read;
    return e;
}

// Answers the first match, or null. The pointer goes into the placements vector, so it is good
// only until another placement is added.
const Placement* Outcome::Find(Pass pass, int socket, u32 logical, u32 page) const {
    for (const auto& p : placements)
        if (p.pass == pass && p.socket == socket && p.logical == logical && p.page == page) return &p;
    return nullptr;
}

u32 NthGoodBlock(const std::vector<u32>& bad, u32 logical, u32 start) {
    if (logical < start) return logical;
    // Walk the bad blocks upward: each one at or below the candidate moves
    // it one block on.
    std::vector<u32> sorted(bad);
    std::sort(sorted.begin(), sorted.end());
    // A block listed twice would otherwise push the candidate on twice: with {2, 2} and logical 2
    // the answer would be 4 and not 3.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    u32 p = logical;
    // For bad blocks {2, 3}, logical 2 and start 0, p goes from 2 to 3 at bad block 2, then to 4
    // at bad block 3, and 4 is the third good block after 0 and 1. The result is not limited to
    // the device size.
    for (u32 b : sorted) {
        if (b < start) continue;
        if (b > p) break;
        ++p;
    }
    return p;
}

void SchemeHarness::TearDown() {
    if (m_scheme) {
        // The scheme was built with a pointer to the programmer's host, so it goes before the base
        // class resets the programmer. A host error is turned into a test failure so that this
        // reset still happens.
        try {
            Destroy();
        } catch (const sim::HostError& e) {
            ADD_FAILURE() << "destroying the scheme: " << e.what();
        }
    }
    SimFixture::TearDown();
}

BadBlockMgr::BB_SCHEME_PARAMS SchemeHarness::Params() const {
    const Geometry& g = m_case.geometry;
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = g.devBlocks;
    p.img_blocks = m_case.imageBlocks;
    p.pages_per_blk = g.pagesPerBlock;
    p.blk_bad_max = g.maxBad;
    p.mainarea_sz = g.mainWords;
    p.spare_sz = g.spareWords;
    p.flashapi_p = prog ? &prog->host : nullptr;
    p.data_width = g.dataWidth;
    p.die_avail_beg = g.dieAvailBeg;
    p.die_img_beg = g.dieImgBeg;
    p.die_avail_end = g.dieAvailEnd;
    p.die_img_end = g.dieImgEnd;
    p.whole_avail_bytes = g.wholeAvailBytes;
    return p;
}

// A scheme still held from an earlier case must be destroyed first, since the programmer is
// replaced and m_scheme overwritten here.
void SchemeHarness::Build(const SchemeCase& c) {
    m_case = c;
    m_outcome = Outcome();
    sim::JobConfig job;
    for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    // Text features are set after the numeric ones and replace a numeric feature of the same name.
    for (const auto& f : c.textFeatures) job.features[f.first] = sim::FeatureValue::Text(f.second);
    if (!c.omitSchemeFeature && !c.features.count(BadBlockMgr::m_spec_func_BB_type))
        job.features[BadBlockMgr::m_spec_func_BB_type] = sim::FeatureValue::Number(c.schemeId);
    // Each page's bytes name its image offset, so no two pages are alike.
    size_t bytes = static_cast<size_t>(c.imageBlocks) * c.geometry.pagesPerBlock * c.geometry.PageBytes();
    job.image.resize(bytes);
    for (size_t k = 0; k < bytes; ++k) job.image[k] = static_cast<u8>((k * 131u + (k >> 8) * 7u + 1u) & 0xFF);
    // The edit has to come after the pattern is filled in and before the job is moved into the
    // programmer. From then on the image is reached through the host's Config.
    if (c.editImage) c.editImage(job.image);
    job.byteSwapped = c.byteSwapped;
    if (c.workspaceBytes) job.workspaceBytes = c.workspaceBytes;
    for (int i = 0; i < 4; ++i)
        if (c.disabledSockets & (1u << i)) job.socketEnabled[sim::UserSocketOfIndex(i) - 1] = false;
    job.onFailure = c.refuseFailures ? sim::JobConfig::OnFailure::Refuse : sim::JobConfig::OnFailure::Drop;
    MakeProgrammer(std::move(job));
    // Taken after the programmer exists but before Construct, so EventLog includes lines the
    // scheme writes while it is being constructed.
    m_logStart = host().eventLog.size();

    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    m_scheme = BadBlockMgr::Construct(&params, nullptr);
    // A failed assertion leaves only this function, which is why Run tests m_scheme again before
    // going on.
    ASSERT_NE(m_scheme, nullptr);
    m_markOffset = m_scheme->GetBadBlockMarkOffset();
}

void SchemeHarness::Initialize() {
    m_scheme->Initialize();
    m_scheme->NewImageDataNotify();
}

int SchemeHarness::PowerUp() {
    const u32 dev = m_case.geometry.devBlocks;
    // One byte per device block with bit i for socket index i: block 5 bad on sockets 0 and 2
    // gives map[5] = 5 and a single report. Repeated entries merge, and blocks beyond the device
    // are dropped.
    std::vector<u8> map(dev, 0);
    for (int i = 0; i < 4; ++i)
        for (u32 b : m_case.badBlocks[i])
            if (b < dev) map[b] = static_cast<u8>(map[b] | (1u << i));
    m_scheme->NewDevicesNotify();
    for (u32 b = 0; b < dev; ++b)
        if (map[b]) {
            EXPECT_EQ(m_scheme->ReportBadBlock(map[b], b), 0) << "block " << b;
        }
    m_scheme->ReportBackBadBlock(map.data());
    m_scheme->PostBadBlockInfo();
    m_outcome.readNotifyResult = m_scheme->BadBlocksReadNotify();
    return m_outcome.readNotifyResult;
}

ImagePageInfo SchemeHarness::WholeImage() { return RequestOf(m_case.imageBlocks); }

// The limit to the image size keeps the request's end pointer inside the host's buffer.
ImagePageInfo SchemeHarness::Request() {
    return RequestOf(m_case.requestBlocks ? std::min(m_case.requestBlocks, m_case.imageBlocks) : m_case.imageBlocks);
}

ImagePageInfo SchemeHarness::RequestOf(u32 blocks) {
    auto& image = host().Config().image;
    size_t bytes = static_cast<size_t>(blocks) * m_case.geometry.pagesPerBlock * m_case.geometry.PageBytes();
    ImagePageInfo info{};
    info.beg_data_p = image.data();
    // The end pointer is inclusive. With the default geometry a page is 36 bytes, so 3 blocks of 2
    // pages are 216 bytes and the end is byte 215. An empty request has its end at its start, and
    // only num_sectors = 0 shows that it is empty.
    info.end_data_p = bytes == 0 ? image.data() : image.data() + bytes - 1;
    info.beg_addr_lo = 0;
    info.start_sector = 0;
    info.num_sectors = blocks;
    info.data_source = ImagePageInfo::DATA_SOURCE_BUFFER;
    return info;
}

// Neither argument is checked against the image. By the default geometry, block 3 page 1 lies at
// (3 * 2 + 1) * 36 = 252.
u8* SchemeHarness::ImagePagePtr(u32 block, u32 page) {
    size_t offset = (static_cast<size_t>(block) * m_case.geometry.pagesPerBlock + page) * m_case.geometry.PageBytes();
    return host().Config().image.data() + offset;
}

namespace {

PageData Classify(const u8* p, const std::vector<u8>& image, const Geometry& g) {
    if (!p) return PageData::None();
    const u8* begin = image.data();
    const u8* end = begin + image.size();
    const u32 pageBytes = g.PageBytes();
    // The address decides and the bytes are not looked at, so an image page that was changed in
    // place still counts as that image page. At 36 bytes a page and 2 pages a block, offset 252 is
    // page index 7, hence block 3 page 1.
    if (p >= begin && p < end) {
        size_t offset = static_cast<size_t>(p - begin);
        if (offset % pageBytes == 0) {
            size_t index = offset / pageBytes;
            return PageData::ImagePage(static_cast<u32>(index / g.pagesPerBlock),
                                       static_cast<u32>(index % g.pagesPerBlock));
        }
    }
    // Also reached by a pointer into the image that is not on a page boundary. A full page must be
    // readable at p; the copy keeps the contents even if the buffer is filled again for a later
    // page.
    return PageData::Data(std::vector<u8>(p, p + pageBytes));
}

}  // namespace

void SchemeHarness::ProgramPass() {
    m_outcome.progBlocks = m_scheme->NumBlocksProgGet();
    ImagePageInfo info = Request();
    const auto& image = host().Config().image;
    for (u32 logical = 0; logical < m_outcome.progBlocks; ++logical) {
        // Blocks the host has disabled leave no placements at all, so Find answers null for them.
        if (!host().BlockEnableGet(1, logical)) continue;
        u32 physical[4] = {};
        m_scheme->BlockNumTranslate(logical, physical);
        for (u32 page = 0; page < m_case.geometry.pagesPerBlock; ++page) {
            // Starts as common, so a scheme that leaves the mode alone must still hand all four
            // slots the same pointer.
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
            u8* data[4] = {};
            m_scheme->PageDataGet(logical, page, mode, data, info);
            if (mode == BadBlockMgr::DATA_MODE_COMMON) {
                // The engine reads the common page through more than one slot.
                EXPECT_TRUE(data[0] == data[1] && data[0] == data[2] && data[0] == data[3])
                    << "common page data differs between slots at block " << logical << " page " << page;
            }
            // All four sockets are recorded, including those the job leaves out.
            for (int i = 0; i < 4; ++i)
                m_outcome.placements.push_back(
                    {Pass::Program, i, logical, page, physical[i], Classify(data[i], image, m_case.geometry)});
        }
    }
}

// Reading has one data pointer for all sockets, so they share one classification and differ only
// in the physical block. Unlike the program pass, this one does not ask the host which blocks are
// enabled.
void SchemeHarness::ReadPass() {
    m_outcome.readBlocks = m_scheme->NumBlocksReadGet();
    ImagePageInfo info = Request();
    const auto& image = host().Config().image;
    for (u32 logical = 0; logical < m_outcome.readBlocks; ++logical) {
        u32 physical[4] = {};
        m_scheme->BlockNumTranslate(logical, physical);
        for (u32 page = 0; page < m_case.geometry.pagesPerBlock; ++page) {
            u8* data = nullptr;
            m_scheme->PageDataGetRead(logical, page, data, info);
            PageData where = Classify(data, image, m_case.geometry);
            for (int i = 0; i < 4; ++i)
                m_outcome.placements.push_back({Pass::Read, i, logical, page, physical[i], where});
        }
    }
}

void SchemeHarness::Destroy() {
    BadBlockMgr* scheme = m_scheme;
    // Cleared before the delete, so that TearDown does not delete the scheme a second time if
    // DeleteObj raises a host error.
    m_scheme = nullptr;
    scheme->DeleteObj();
}

const Outcome& SchemeHarness::Run(const SchemeCase& c) {
    // Moved on before each call, so the handler knows which step raised the error. Placements
    // recorded up to that point are kept.
    Step step = Step::Construct;
    try {
        Build(c);
        if (!m_scheme) return m_outcome;
        step = Step::Initialize;
        Initialize();
        step = Step::PowerUp;
        // A nonzero answer skips both passes but is not an error: errorStep stays None and the
        // answer is in readNotifyResult.
        if (PowerUp() == 0) {
            step = Step::Program;
            ProgramPass();
            step = Step::Read;
            ReadPass();
        }
    } catch (const sim::HostError& e) {
        m_outcome.errorStep = step;
        m_outcome.errorCode = e.code;
        m_outcome.errorMessage = e.message;
    }
    return m_outcome;
}

// Checks only the lines in the table; placements the table does not mention go unnoticed.
void SchemeHarness::ExpectPlacements(const std::vector<Expected>& table) {
    for (const auto& e : table) {
        u32 first = e.page == kEveryPage ? 0 : static_cast<u32>(e.page);
        u32 last = e.page == kEveryPage ? m_case.geometry.pagesPerBlock - 1 : first;
        for (u32 page = first; page <= last; ++page) {
            const Placement* p = m_outcome.Find(e.pass, e.socket, e.logical, page);
            const char* pass = e.pass == Pass::Program ? "program" : "read";
            if (!p) {
                ADD_FAILURE() << m_case.name << ": no " << pass << " placement for socket " << e.socket
                              << " logical " << e.logical << " page " << page;
                continue;
            }
            PageData want = e.hasData ? e.data : PageData::ImagePage(e.logical, page);
            EXPECT_EQ(p->physical, e.physical) << m_case.name << ": " << pass << " socket " << e.socket
                                               << " logical " << e.logical << " page " << page;
            EXPECT_EQ(p->data, want) << m_case.name << ": " << pass << " socket " << e.socket << " logical "
                                     << e.logical << " page " << page;
        }
    }
}

void SchemeHarness::ExpectSkipPlacements(u32 start) {
    size_t count = 0;
    for (const auto& p : m_outcome.placements) {
        if (p.pass != Pass::Program) continue;
        ++count;
        u32 want = NthGoodBlock(m_case.badBlocks[p.socket], p.logical, start);
        EXPECT_EQ(p.physical, want) << m_case.name << ": socket " << p.socket << " logical " << p.logical;
        EXPECT_EQ(p.data, PageData::ImagePage(p.logical, p.page)) << m_case.name << ": socket " << p.socket
                                                                   << " logical " << p.logical;
    }
    // The loop checks only what was recorded, so the count catches what is absent. 16 blocks of 2
    // pages on 4 sockets must give 128 placements, and one disabled block would leave 120.
    EXPECT_EQ(count, static_cast<size_t>(m_outcome.progBlocks) * m_case.geometry.pagesPerBlock * 4) << m_case.name;
}

void SchemeHarness::ExpectFailures(const std::vector<FailureExpect>& expected) {
    const auto& got = host().failures;
    // Reports are compared in order. Stopping on a different count keeps the index below within
    // both lists.
    ASSERT_EQ(got.size(), expected.size()) << m_case.name << ": failure reports";
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(expected[k] == got[k]) << m_case.name << ": report " << k << " is (" << got[k].operation << ", "
                                           << int(got[k].sockets) << ", " << got[k].address << ", "
                                           << got[k].expected << ")";
}

std::vector<std::string> SchemeHarness::EventLog() const {
    const auto& log = prog->host.eventLog;
    // The start is capped at the log's length, so a log shorter than the mark gives an empty list
    // and not an invalid range.
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(std::min(m_logStart, log.size())),
                                    log.end());
}

void SchemeHarness::ExpectEventLog(const std::vector<std::string>& expected) {
    EXPECT_EQ(EventLog(), expected) << m_case.name;
}

// Lets a failed comparison print readable page data. Generated bytes show only their number, so
// two different pages of the same size print alike.
std::ostream& operator<<(std::ostream& os, const PageData& d) {
    switch (d.kind) {
        case PageData::Image:
            return os << "image page (" << d.imageBlock << ", " << d.imagePage << ")";
        case PageData::Skipped:
            return os << "skipped";
        case PageData::Bytes:
            return os << d.bytes.size() << " generated bytes";
    }
    return os;
}

}  // namespace schemetest

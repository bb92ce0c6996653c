// Schemes 210 and 212: the spare area of the block-map pages over the page
// of scheme 76 (status byte, two code copies, 212's cleared byte) in both
// bus widths, their features and lines, the on-chip ECC answer, and 210
// driven as an inner part the way the composites use it.
#include <gtest/gtest.h>

#include <utility>

#include "DebugTrace.h"
#include "Fx41Model.h"
#include "LM_Phapi.h"
#include "SchemeHarness.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;
using Strings = std::vector<std::string>;

// Runs bad block schemes 210 and 212 through the shared harness and compares the block-map pages
// they generate with those of scheme 76 for the same bad blocks. The fixture first runs the case
// under 76, keeps copies of its pages, applies the expected spare changes to them, then runs the
// real scheme and compares socket by socket. Helpers read the recorded program pass, so a run has
// to come first; the direct page calls also need the scheme still alive. Later tests cover log
// lines, the on-chip ECC answers and a 210 object built by hand with its call sequence and buffer
// count.
const u32 kMain = 2048, kSpare = 64;

// 128 blocks keep a reserve of three: U = 125, the copies on 126 and 127.
schemetest::Geometry Ffx(u8 width, u32 devBlocks = 128) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = 2;
    g.maxBad = 8;
    // Sizes are in bus words, so the page keeps its byte size on both widths: 2048 main words and
    // 64 spare words at x8, 1024 and 32 at x16.
    g.mainWords = kMain * 8 / width;
    g.spareWords = kSpare * 8 / width;
    g.dataWidth = width;
    return g;
}

SchemeCase Case(u32 id, u8 width, std::map<std::string, u32> features = {}) {
    SchemeCase c;
    c.name = "scheme " + std::to_string(id);
    c.schemeId = id;
    c.geometry = Ffx(width);
    c.imageBlocks = 128;
    c.features = std::move(features);
    // One list per socket. Socket 0 has none, which the erased-sector test depends on; socket 1
    // loses a block at the top, where the map copies go; socket 2 loses two user blocks, so its
    // map holds real replacements.
    c.badBlocks = {{{}, {127}, {5, 40}, {}}};
    return c;
}

using fx41model::SpareRule;
using fx41model::SwapPairs;
// The width here is in bytes per word, 1 or 2, not the 8 or 16 that the geometry uses.
Bytes WithSpare(Bytes page, int width, const SpareRule& r) { return fx41model::WithSpare(page, kMain, width, r); }

class Datalight41 : public schemetest::SchemeHarness {
protected:
    // The programmed blocks end with the two map copies, so the first copy is two below the count:
    // 127 programmed blocks give 125. Holds only once a run has filled the outcome.
    u32 U() const { return m_outcome.progBlocks - 2; }
    // Returns an empty vector when page 0 was not programmed or was not recorded as raw bytes.
    // Callers check the size before indexing into it.
    Bytes Generated(int socket, u32 logical) {
        const auto* p = m_outcome.Find(Pass::Program, socket, logical, 0);
        if (!p || p->data.kind != schemetest::PageData::Bytes) return {};
        return p->data.bytes;
    }
    // The map pages of every socket under scheme 76 with the same case:
    // what 210 and 212 change is in the spare only.
    std::vector<std::pair<Bytes, Bytes>> PagesOf76(SchemeCase c) {
        // The case is taken by value, so changing the id here leaves the caller's case ready for
        // its own run.
        c.schemeId = 76;
        c.features.erase("Bad block handling type");
        Run(c);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        std::vector<std::pair<Bytes, Bytes>> pages;
        for (int s = 0; s < 4; ++s) pages.push_back({Generated(s, U()), Generated(s, U() + 1)});
        Destroy();
        return pages;
    }
    // The 76 run comes first because both runs share one outcome. Its pages are held as copies, so
    // the second run cannot disturb them.
    void ExpectSpare(const SchemeCase& c, const SpareRule& r) {
        const auto base = PagesOf76(c);
        Run(c);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        const int w = c.geometry.dataWidth / 8;
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            ASSERT_EQ(base[s].first.size(), kMain + kSpare);
            EXPECT_EQ(Generated(s, U()), WithSpare(base[s].first, w, r));
            EXPECT_EQ(Generated(s, U() + 1), WithSpare(base[s].second, w, r));
            // Pages 1 of the copies stay blank, user blocks are the image's.
            const auto* blank = m_outcome.Find(Pass::Program, s, U(), 1);
            // Stops before the pointer is dereferenced when page 1 was not programmed at all.
            ASSERT_NE(blank, nullptr);
            EXPECT_EQ(blank->data.bytes, Bytes(kMain + kSpare, 0xFF));
        }
    }
    // Asks the live scheme for page 0 directly instead of reading the recorded pass, so it may be
    // used after a run but not after the scheme is destroyed. The result is a copy of the socket's
    // buffer, which a later call may rewrite.
    Bytes PageNow(u32 logical, int socket) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {};
        ImagePageInfo info = WholeImage();
        m_scheme->PageDataGet(logical, 0, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[socket], data[socket] + kMain + kSpare);
    }
};

TEST_F(Datalight41, SpareOfTheMapPagesOverThe76Page) {
    struct Row {
        const char* name;
        std::map<std::string, u32> features;
        SpareRule rule;
    };
    // Hardware ECC moves the status byte from 7 to 3 and leaves out both software code copies.
    SpareRule hw;
    hw.status = 3;
    hw.codes = false;
    SpareRule wide;
    wide.ecc1 = 32;  // distance 24: all four sectors, 32 .. 43 and 8 .. 19
    // A status of -1 stands for no status byte; switching the header ECC off drops it together
    // with the codes.
    SpareRule none;
    none.status = -1;
    none.codes = false;
    SpareRule moved;
    moved.status = 60;
    SpareRule offSpare;  // out-of-range positions ignored; status 200 not written
    offSpare.status = -1;
    const std::vector<Row> rows = {
        {"defaults", {}, SpareRule{}},
        {"ECC1 32, ECC2 8", {{"ECC1 store from", 32}, {"ECC2 store from", 8}}, wide},
        {"hardware ECC", {{"Hardware ECC", 1}}, hw},
        {"header ECC off", {{"FlashFX: Header ECC", 0}}, none},
        {"status moved", {{"Block Status Position", 60}}, moved},
        {"positions past the spare", {{"ECC1 store from", 62}, {"ECC2 store from", 0x10008}, {"Block Status Position", 200}},
         offSpare},
    };
    for (u8 width : {8, 16})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (width == 16 ? ", x16" : ", x8"));
            ExpectSpare(Case(210, width, row.features), row.rule);
            // Called by hand so that the next row starts from a fresh harness. The framework calls
            // it once more after the test body, so it has to bear being repeated.
            TearDown();
        }
}

TEST_F(Datalight41, ErasedSectorsCodeAsAllOnes) {
    // A socket without bad blocks: sectors 1 - 3 of its map are free
    // entries, 0xFF bytes, and their codes 32 + 3j .. are FF FF FF.
    Run(Case(210, 8, {{"ECC1 store from", 32}, {"ECC2 store from", 8}}));
    // Socket 0 is the one to read: a replacement would still sit in sector 0, but a clean map
    // keeps the later sectors free of doubt.
    const Bytes page = Generated(0, U());
    ASSERT_EQ(page.size(), kMain + kSpare);
    for (u32 j = 1; j < 4; ++j)
        for (u32 k = 0; k < 3; ++k) {
            EXPECT_EQ(page[kMain + 32 + 3 * j + k], 0xFF) << j;
            EXPECT_EQ(page[kMain + 8 + 3 * j + k], 0xFF) << j;
        }
    // Sector 0 holds data, so its code must not be all ones. Without this check, code bytes that
    // were never written could pass the loops above.
    EXPECT_NE(Bytes(page.begin() + kMain + 32, page.begin() + kMain + 35), Bytes(3, 0xFF));
}

TEST_F(Datalight41, RepeatedCallsGiveTheSameBytesAndKeepACallersSpare) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        Run(Case(210, width));
        ASSERT_EQ(m_outcome.errorStep, Step::None);
        // The second copy on socket 2 is used because that socket has replaced blocks, so the map
        // under test is not an empty one.
        const Bytes first = Generated(2, U() + 1);
        EXPECT_EQ(PageNow(U() + 1, 2), first);
        // A caller's tag over spare bytes 0 - 7 stays; status and codes are
        // written again over anything else.
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        ImagePageInfo info = WholeImage();
        m_scheme->PageDataGet(U() + 1, 0, mode, data, info);
        // These writes go straight into the buffer the scheme handed out. At x16 the byte pairs
        // are swapped, so offsets 0 and 8 are spare bytes 1 and 9, still one in the caller's range
        // and one inside a code.
        data[2][kMain + 0] = 0x8A;
        data[2][kMain + 8] = 0x00;
        Bytes want = first;
        // Only the tag differs from the first result; the zero put at offset 8 has to be gone,
        // since the code is written over it.
        want[kMain + 0] = 0x8A;
        EXPECT_EQ(PageNow(U() + 1, 2), want);
        TearDown();
    }
}

TEST_F(Datalight41, LinesAndTraces) {
    // The trace is a shared singleton, so lines left by earlier tests would otherwise satisfy the
    // searches below.
    sim::DebugTrace::Instance().Clear();
    Run(Case(210, 8));
    const std::string trace = sim::DebugTrace::Instance().Text();
    EXPECT_NE(trace.find("BBMgrDatalight_v41 construct\n"), std::string::npos);
    EXPECT_NE(trace.find("BBMgrDatalight_v41 Initialize()\n"), std::string::npos);
    Strings log = EventLog();
    const Strings want = {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
                          "Block Status is stored at #7th byte of spare area, 0 based. will be updated"};
    // The search wants both lines next to each other and in this order, not merely present.
    EXPECT_NE(std::search(log.begin(), log.end(), want.begin(), want.end()), log.end());
    Destroy();
    EXPECT_NE(sim::DebugTrace::Instance().Text().find("BBMgrDatalight_v41 Destruct()\n"), std::string::npos);

    Run(Case(210, 8, {{"Hardware ECC", 1}}));
    log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "HW ECC will be used for the header."), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Block Status is stored at #3th byte of spare area, 0 based. will be updated"),
              log.end());
}

TEST_F(Datalight41, OmapClearsSpareByteThreeOnly) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        const SchemeCase c = Case(212, width);
        const auto base = PagesOf76(c);
        Run(c);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        for (int s = 0; s < 4; ++s)
            for (int copy = 0; copy < 2; ++copy) {
                Bytes want = copy ? base[s].second : base[s].first;
                // Byte 3 is meant in 8-bit order, so an x16 page is swapped, changed and swapped
                // back; in the raw page that clears offset 2.
                if (width == 16) SwapPairs(want);
                want[kMain + 3] = 0x00;
                if (width == 16) SwapPairs(want);
                EXPECT_EQ(Generated(s, U() + copy), want) << s << " copy " << copy;
            }
        TearDown();
    }
}

TEST_F(Datalight41, OmapOnChipEccAndItsFeatures) {
    struct Row {
        std::map<std::string, u32> features;
        // The mask has a bit per socket, 15 meaning all four. By default blocks 0 to 3 answer 0
        // and block 4 is the first to answer 15; a count of 1 moves that edge to block 1.
        std::vector<std::pair<int, int>> answers;  // block, mask
        Strings lines;
    };
    const std::vector<Row> rows = {
        {{}, {{0, 0}, {3, 0}, {4, 15}, {127, 15}}, {"OMAP ECC result store from #2 byte of spare area, 0 based.\n"}},
        {{{"OMAP ECC Block Cnt", 1}, {"ECC store from", 51}},
         {{0, 0}, {1, 15}},
         {"OMAP ECC result store from #51 byte of spare area, 0 based.\n"}},
        // 64 - 4 sectors x 3 = 52: 52 is refused with the largest allowed.
        {{{"ECC store from", 52}},
         {{3, 0}},
         {"WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n",
          "OMAP ECC result store from #2 byte of spare area, 0 based.\n"}},
        // A count past the signed range: every block uses the on-chip ECC.
        {{{"OMAP ECC Block Cnt", 0xFFFFFFFFu}}, {{0, 15}, {4, 15}}, {}},
    };
    for (const auto& row : rows) {
        Run(Case(212, 8, row.features));
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        for (const auto& a : row.answers) EXPECT_EQ(m_scheme->QueryExpOnChipECCState(a.first), a.second) << a.first;
        const Strings log = EventLog();
        if (!row.lines.empty()) {
            EXPECT_NE(std::search(log.begin(), log.end(), row.lines.begin(), row.lines.end()), log.end());
        }
        TearDown();
    }
}

// The test plays a composite: 210 built by id over blocks 16 - 159 of a
// 160-block device, told its area's bad blocks in its own numbers.
TEST_F(Datalight41, AsAnInnerPartOverAnArea) {
    // The run under id 0 only supplies a host and parameters; its bad block lists are emptied
    // because the test reports bad blocks to the inner part itself.
    SchemeCase c = Case(0, 8);
    c.geometry.devBlocks = 160;
    c.imageBlocks = 160;
    c.badBlocks = {};
    Build(c);
    // The aligned buffer count shows that the part takes one buffer when built and gives it back
    // when deleted.
    const int slotsBefore = LM_Phapi::AlignedBufCount();
    BadBlockMgr::BB_SCHEME_PARAMS area = Params();
    area.dev_blocks = area.img_blocks = 144;  // reserve 3, U = 141
    BadBlockMgr::BB_QUERY_FN query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(210, &query));
    BadBlockMgr* part = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &area, &part));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), slotsBefore + 1);

    // The calls follow the order of a real run: set up, image, devices, bad blocks, end of
    // reading. Translation and page data depend on the bad blocks already being assigned.
    part->Initialize();
    part->NewImageDataNotify();
    EXPECT_EQ(part->NumBlocksProgGet(), 143u);
    EXPECT_EQ(host().BlockEnableGet(1, 141), 1);
    EXPECT_EQ(host().BlockEnableGet(1, 142), 1);
    part->NewDevicesNotify();
    EXPECT_EQ(part->ReportBadBlock(0x2, 14), 0);  // device block 30 on the second socket
    EXPECT_EQ(part->BadBlocksReadNotify(), 0);

    u32 physical[4] = {};
    // Only the second socket reported block 14, so only its number moves, to 141, the first of the
    // three reserve blocks. The other sockets keep 14.
    part->BlockNumTranslate(14, physical);
    EXPECT_EQ(std::vector<u32>(physical, physical + 4), (std::vector<u32>{14, 141, 14, 14}));
    part->BlockNumTranslate(142, physical);
    EXPECT_EQ(std::vector<u32>(physical, physical + 4), (std::vector<u32>{143, 143, 143, 143}));

    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    u8* first[4] = {};
    part->PageDataGet(141, 0, mode, first, info);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(first[s], nullptr);
        // Filling the whole spare with one value shows afterwards which bytes the next call writes
        // and which it leaves alone.
        std::fill(first[s] + kMain, first[s] + kMain + kSpare, 0xA5);
    }
    u8* again[4] = {};
    part->PageDataGet(141, 0, mode, again, info);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // The same buffer comes back, which is why the caller's bytes survive. With the default
        // code positions 12 and 8 there is room for one 3-byte code per copy, so bytes 11 and 15
        // keep the fill.
        EXPECT_EQ(again[s], first[s]);
        EXPECT_EQ(again[s][kMain + 0], 0xA5);   // the caller's bytes
        EXPECT_EQ(again[s][kMain + 7], 0x0F);   // status
        EXPECT_NE(again[s][kMain + 8], 0xA5);   // codes written again
        EXPECT_EQ(again[s][kMain + 11], 0xA5);  // between the copies
        EXPECT_EQ(again[s][kMain + 15], 0xA5);
    }
    EXPECT_EQ(again[1][32], 0xFF);  // entry 0 a block-map block, 0x7FFFFFFF
    // Entries are 4 bytes from offset 32, low byte first, and count down from the last block: 143
    // - 2 = 141, the block that took over 14.
    EXPECT_EQ(again[1][32 + 4 * 2], 14u);  // entry 2 replaces block 14
    part->DeleteObj();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), slotsBefore);
}

TEST(Datalight41Registry, Entries) {
    schemetest::ExpectRegistryEntry(210, "Datalight FlashFX Pro 4.1", "bbm/filesystem/BBMgr_Datalight_v41.cpp");
    schemetest::ExpectRegistryEntry(212, "FlashFX Pro 4.1 with OMAP", "bbm/filesystem/BBMgr_Datalight_v41_OMAP.cpp");
}

}  // namespace

// The GBBM2 three-block layout (scheme 33): areas and their checks, the
// metadata blocks, the replacements, the translation, the enables and the
// pages of each metadata block on 512- and 1024-word pages.
#include <map>
#include <set>

#include "XsrCases.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// What one socket is expected to get: its metadata blocks and the
// replacement of each listed bad block outside the RBA.
struct SocketLayout {
    u32 meta[3];
    std::map<u32, u32> replacement;
};

class Gbbm2 : public schemetest::SchemeHarness {
protected:
    // Every user block on its block or replacement, every metadata block on
    // the socket's own; image pages throughout the user blocks.
    void ExpectLayout(u32 uba, u32 userBlocks, const SocketLayout* layout) {
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            for (u32 l = 0; l < userBlocks; ++l) {
                u32 b = l + uba;
                auto it = layout[s].replacement.find(b);
                u32 want = it == layout[s].replacement.end() ? b : it->second;
                EXPECT_EQ(Physical(m_outcome, s, l), want) << "logical " << l;
                for (u32 p = 0; p < m_case.geometry.pagesPerBlock; ++p)
                    EXPECT_EQ(m_outcome.Find(Pass::Program, s, l, p)->data, PageData::ImagePage(l, p));
            }
            for (u32 k = 0; k < 3; ++k)
                EXPECT_EQ(Physical(m_outcome, s, userBlocks + k), layout[s].meta[k]) << "metadata block " << k;
        }
    }
    // The map entries of one socket's listed blocks in [from, to).
    static std::vector<std::pair<u32, u32>> Entries(const std::vector<u32>& bad, const SocketLayout& l, u32 from,
                                                    u32 to) {
        std::vector<std::pair<u32, u32>> e;
        for (u32 b : bad)
            if (b >= from && b < to) e.push_back({b, l.replacement.at(b)});
        return e;
    }
};

TEST_F(Gbbm2, MetadataBlocksReplacementsAndPagesOn512WordPages) {
    // D = 40, RBA 32-39, locked part 0-15, unlocked part 16-31: user blocks
    // 0-31, metadata blocks at logical 32, 33, 34.
    SchemeCase sc;
    sc.schemeId = 33;
    sc.geometry = Small8(40);
    sc.imageBlocks = 40;
    sc.features = AreaFeatures(0, 16, 32, 8);
    sc.badBlocks = {{{}, {32}, {3, 4, 17, 18}, {7, 21, 33, 38, 39}}};
    const SocketLayout layout[4] = {
        {{32, 33, 39}, {}},
        // A bad R moves the UPCB blocks up; it maps to itself, in no map.
        {{33, 34, 39}, {}},
        // Locked blocks from D-2 down, unlocked ones from R+2 up.
        {{32, 33, 39}, {{3, 38}, {4, 37}, {17, 34}, {18, 35}}},
        // D-1 and D-2 bad: LPCB D-3; a bad R+1: the second UPCB R+2.
        {{32, 34, 37}, {{7, 36}, {21, 35}}},
    };
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 35u);
    EXPECT_EQ(out.readBlocks, 32u);
    ExpectLayout(0, 32, layout);

    const PageShape shape = Shape(sc.geometry);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const SocketLayout& l = layout[s];
        Bytes t0 = ControlPage(shape, "ULOCKPCH", l.meta[1]);
        PutSpare512(t0, shape, 0, 32, 40, 8);
        Bytes t2 = ControlPage(shape, "LOCKPCHD", l.meta[2]);
        PutSpare512(t2, shape, 2, 32, 40, 8);
        Bytes t3 = MapPage(shape, kHeader, Entries(sc.badBlocks[s], l, 16, 32), 32);
        PutSpare512(t3, shape, 3, 32, 40, 8);
        Bytes t4 = MapPage(shape, kHeader, Entries(sc.badBlocks[s], l, 0, 16), 32);
        PutSpare512(t4, shape, 4, 32, 40, 8);
        for (u32 p = 0; p < 8; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(Got(out, s, 32, p), p < 2 ? t0 : p < 4 ? shape.Blank() : t3);
            EXPECT_EQ(Got(out, s, 33, p), shape.Blank());
            if (p == 2 || p == 3)
                EXPECT_EQ(out.Find(Pass::Program, s, 34, p)->data, PageData::ImagePage(34, p));
            else
                EXPECT_EQ(Got(out, s, 34, p), p < 2 ? t2 : t4);
        }
    }
    // The literal words: the clean socket's maps hold only their headers,
    // its type 0 spare the page address of the RBA start (32 x 8 = 0x100).
    Bytes t3 = Got(out, 0, 32, 4);
    EXPECT_EQ(Slice(t3, 0, 8), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(Got(out, 0, 32, 0), 512, 4), (Bytes{0x00, 0x01, 0x00, 0xFE}));
    EXPECT_EQ(Slice(Got(out, 2, 34, 4), 0, 12), (Bytes{0xFE, 0xFC, 0x01, 0x00, 3, 0, 6, 0, 4, 0, 5, 0}));

    // Read covers the user blocks only, as the scheme's base supply.
    EXPECT_EQ(out.Find(Pass::Read, 1, 31, 7)->data, PageData::ImagePage(31, 7));
    EXPECT_EQ(out.Find(Pass::Read, 1, 32, 0), nullptr);
}

TEST_F(Gbbm2, BlocksBelowTheUbaAndTheUnlockedStartAtTheUba) {
    struct Case {
        const char* name;
        u32 uba, unlocked;
        std::vector<u32> bad;
        std::map<u32, u32> replacement;
        std::vector<std::pair<u32, u32>> locked, unlockedEntries;
    } cases[] = {
        // Below the UBA: replaced like the locked part, in the locked map.
        {"below the UBA", 4, 10, {1, 5, 12}, {{1, 38}, {5, 37}, {12, 34}}, {{1, 38}, {5, 37}}, {{12, 34}}},
        // Unlocked start at the UBA: the locked map lists nothing.
        {"unlocked at the UBA", 0, 0, {5, 12}, {{5, 34}, {12, 35}}, {}, {{5, 34}, {12, 35}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 33;
        sc.geometry = Small8(40);
        sc.imageBlocks = 40;
        sc.features = AreaFeatures(c.uba, c.unlocked, 32, 8);
        sc.badBlocks[0] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const u32 user = 40 - c.uba - 8;
        ASSERT_EQ(out.progBlocks, user + 3);
        SocketLayout layout[4] = {{{32, 33, 39}, c.replacement}, {{32, 33, 39}, {}}, {{32, 33, 39}, {}},
                                  {{32, 33, 39}, {}}};
        ExpectLayout(c.uba, user, layout);
        const PageShape shape = Shape(sc.geometry);
        Bytes t3 = MapPage(shape, kHeader, c.unlockedEntries, 32);
        PutSpare512(t3, shape, 3, 32, 40, 8);
        Bytes t4 = MapPage(shape, kHeader, c.locked, 32);
        PutSpare512(t4, shape, 4, 32, 40, 8);
        EXPECT_EQ(Got(out, 0, user, 4), t3);
        EXPECT_EQ(Got(out, 0, user + 2, 4), t4);
        Destroy();
    }
}

TEST_F(Gbbm2, InitializeLogsTheAreasAndEnablesTheMetadataBlocks) {
    SchemeCase sc;
    sc.schemeId = 33;
    sc.geometry = Small8(40);
    sc.imageBlocks = 38;  // two blocks short of the device: 26 user blocks
    sc.features = AreaFeatures(4, 10, 32, 8);
    Build(sc);
    Initialize();
    ExpectEventLog({"Bad blocking scheme = Samsung GBBM2", "m_usRBAStartNo=32, m_usRBABlkAmount=8",
                    "m_usUBAStartNo=4", "m_UnlockedAreaStartBlk=10"});
    std::vector<std::vector<u64>> enables;
    for (const auto& c : host().calls)
        if (c.name == "BlockEnableSet" || c.name == "BlockEnableCommit") enables.push_back(c.args);
    EXPECT_EQ(enables, (std::vector<std::vector<u64>>{
                           {1, 26, 1}, {0, 26, 1}, {1, 27, 1}, {0, 27, 1}, {1, 28, 1}, {0, 28, 1}, {}}));
    EXPECT_EQ(m_scheme->NumBlocksProgGet(), 29u);
    EXPECT_EQ(m_scheme->NumBlocksReadGet(), 26u);
    // Metadata pages carry their spare words whatever the job says.
    EXPECT_EQ(m_scheme->NumWordsProgPerPageGet(0, 0), 528u);
    EXPECT_EQ(m_scheme->NumWordsProgPerPageGet(26, 0), 528u);
    EXPECT_EQ(m_scheme->NumWordsReadPerPageGet(0, 0), 528u);
    u32 physical[4];
    EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(29, physical), 40);
    Destroy();
    EXPECT_NE(trace().Text().find("BBMgr_GBBM2: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

TEST_F(Gbbm2, MapTableLimitOf127EntriesPerSocket) {
    // RBA of 131 blocks: 128 listed bad blocks fit the lists, 127 the map.
    // Socket 0 has 127 in the locked part, socket 2 one more.
    const u32 D = 300, R = 169, N = 131, U = D - N;
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        SchemeCase sc;
        sc.schemeId = 33;
        sc.geometry = Small8(D);
        sc.imageBlocks = D;
        sc.features = AreaFeatures(0, 140, R, N);
        sc.refuseFailures = refuse;
        for (u32 b = 1; b <= 127; ++b) sc.badBlocks[0].push_back(b);
        for (u32 b = 1; b <= 128; ++b) sc.badBlocks[2].push_back(b);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectFailures({{6, 0x4, 0, 1}});
        EXPECT_EQ(EventLog().back(), "Map table is too small for 128 blocks on DUT3 \n");
        EXPECT_EQ(out.readNotifyResult, refuse ? 1 : 0);
        if (refuse) {
            EXPECT_TRUE(out.placements.empty());
            Destroy();
            continue;
        }
        // The 127 entries fill the locked map's sector to its last byte:
        // block 127 on D-128 = 172.
        Bytes locked = Got(out, 0, U + 2, 4);
        EXPECT_EQ(Slice(locked, 4, 4), (Bytes{1, 0, 298 - R, 0}));
        EXPECT_EQ(Slice(locked, 508, 5), (Bytes{127, 0, 172 - R, 0, 0xFE}));
        EXPECT_EQ(Physical(out, 0, 127), 172u);
        // The dropped socket gets no pages: its maps and PCB pages all 0xFF.
        const Bytes blank(528, 0xFF);
        for (u32 k = 0; k < 3; ++k)
            for (u32 p : {0u, 4u}) EXPECT_EQ(Got(out, 2, U + k, p), blank) << k << " " << p;
        Destroy();
    }
}

TEST_F(Gbbm2, LayoutErrorsStopInitialize) {
    struct Case {
        const char* name;
        u32 uba, unlocked, rbaStart, rbaSize, image;
        u32 code;
        const char* message;
    } cases[] = {
        {"image beyond the device", 0, 16, 32, 8, 41, 553, "Image blks exceed device blks"},
        {"UBA at the device end", 40, 16, 32, 8, 40, 553, "UBA area exceeds device size."},
        {"RBA past the end", 0, 16, 33, 8, 40, 553, "RBA area exceeds device size."},
        {"RBA short of the end", 0, 16, 31, 8, 40, 553, "RBA area is not at the end of the device"},
        {"UBA inside the RBA", 32, 33, 32, 8, 40, 553, "UBA start block is in RBA area."},
        {"unlocked below the UBA", 4, 3, 32, 8, 40, 553, "Start of second partition is below UBA start"},
        {"unlocked at the RBA", 0, 32, 32, 8, 40, 553, "Start of second partition overlaps with RBA area"},
        {"RBA of 0 blocks", 0, 16, 40, 0, 40, 553, "RBA area needs at least 3 blocks."},
        {"RBA of 2 blocks", 0, 16, 38, 2, 40, 553, "RBA area needs at least 3 blocks."},
        {"RBA of 2^32-1 blocks", 0, 16, 1, 0xFFFFFFFF, 40, 553, "RBA area exceeds device size."},
        {"RBA start wrapping the sum", 0, 16, 0xFFFFFFFC, 8, 40, 553, "RBA area exceeds device size."},
        {"image short of UBA + RBA", 30, 31, 32, 8, 37, 553, "Image blks smaller than UBA start + RBA size"},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 33;
        sc.geometry = Small8(40);
        sc.imageBlocks = c.image;
        sc.features = AreaFeatures(c.uba, c.unlocked, c.rbaStart, c.rbaSize);
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, c.code) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        // Refused before the host's block enables are touched.
        EXPECT_EQ(host().CallCount("BlockEnableSet") + host().CallCount("BlockEnableCommit"), 0u) << c.name;
        EXPECT_EQ(host().errors.back().file, "bbm/xsr/BBMgr_GBBM2.cpp") << c.name;
        Destroy();
    }
    for (const char* missing : {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block",
                                "UBA area: Start block", "OS: Start block", "OS: Number of blocks"}) {
        SchemeCase sc;
        sc.schemeId = 33;
        sc.geometry = Small8(40);
        sc.imageBlocks = 40;
        sc.features = AreaFeatures(0, 16, 32, 8);
        sc.features.erase(missing);
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << missing;
        EXPECT_EQ(out.errorMessage, std::string("Missing parameter: ") + missing);
        Destroy();
    }
}

TEST_F(Gbbm2, LargePagesAreCompositePages) {
    // 1024 words on 16 bits: sectors of the PCB pages, the image's sectors 2
    // and 3 in the LPCB block, empty map sectors after each map.
    SchemeCase sc;
    sc.schemeId = 33;
    sc.geometry = Large16(40, 4);
    sc.imageBlocks = 40;
    sc.features = AreaFeatures(0, 16, 32, 8);
    sc.badBlocks = {{{5, 20}, {}, {}, {}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const PageShape shape = Shape(sc.geometry);
    Bytes t0 = ControlPage(shape, "ULOCKPCH", 33);
    PutSpareLarge(t0, shape);
    t0 = Swap16(t0);
    Bytes t2 = ControlPage(shape, "LOCKPCHD", 39);
    PutSpareLarge(t2, shape);
    t2 = Swap16(t2);
    Bytes t3 = MapPage(shape, kHeader, {{20, 34}}, 32);
    PutSpareLarge(t3, shape);
    t3 = Swap16(t3);
    Bytes t4 = MapPage(shape, kHeader, {{5, 38}}, 32);
    PutSpareLarge(t4, shape);
    t4 = Swap16(t4);
    const u8* img = ImagePagePtr(34, 0);
    Bytes image(img, img + shape.pageBytes);

    const Bytes none;
    EXPECT_EQ(Got(out, 0, 32, 0), Composite(shape.pageBytes, {{Sector(t0, 0), Group(t0, 0)},
                                                               {Sector(t0, 0), Group(t0, 0)},
                                                               {none, none},
                                                               {none, none}}));
    EXPECT_EQ(Got(out, 0, 32, 1), Composite(shape.pageBytes, {{Sector(t3, 0), Group(t3, 0)},
                                                               {Sector(t3, 0), Group(t3, 0)},
                                                               {HeaderSector(t3), Group(t3, 0)},
                                                               {HeaderSector(t3), Group(t3, 0)}}));
    EXPECT_EQ(Got(out, 0, 34, 0), Composite(shape.pageBytes, {{Sector(t2, 0), Group(t2, 0)},
                                                               {Sector(t2, 0), Group(t2, 0)},
                                                               {Sector(image, 2), Group(image, 2)},
                                                               {Sector(image, 3), Group(image, 3)}}));
    EXPECT_EQ(Got(out, 0, 34, 1), Composite(shape.pageBytes, {{Sector(t4, 0), Group(t4, 0)},
                                                               {Sector(t4, 0), Group(t4, 0)},
                                                               {HeaderSector(t4), Group(t4, 0)},
                                                               {HeaderSector(t4), Group(t4, 0)}}));
    for (u32 p = 0; p < 4; ++p) {
        EXPECT_EQ(Got(out, 1, 33, p), shape.Blank()) << p;
        if (p >= 2) {
            EXPECT_EQ(Got(out, 1, 32, p), shape.Blank()) << p;
            EXPECT_EQ(Got(out, 1, 34, p), shape.Blank()) << p;
        }
    }
    // The header sectors read as empty maps: FE FC 01 00 pair-swapped.
    EXPECT_EQ(Slice(Got(out, 1, 32, 1), 1024, 6), (Bytes{0xFC, 0xFE, 0x00, 0x01, 0xFF, 0xFF}));
}

TEST_F(Gbbm2, PageGeometriesTheSchemeCannotServe) {
    struct Case {
        const char* name;
        schemetest::Geometry g;
        Step step;
        const char* message;
        bool traced;
    } cases[] = {
        {"1024 words on 8 bits", Device(40, 1024, 32, 8, 2), Step::PowerUp, "Not defined spare area.", true},
        {"2048 words", Device(40, 2048, 64, 8, 2), Step::Program, "Under development.", false},
        {"2048 words on 16 bits", Device(40, 2048, 64, 16, 2), Step::Program, "Under development.", false},
        {"256 words", Device(40, 256, 8, 16, 2), Step::PowerUp, "Under development.", false},
        {"another size", Device(40, 100, 8, 16, 2), Step::PowerUp, "Not defined spare area.", true},
        {"512 words, 8 spare bytes", Device(40, 512, 8, 8, 2), Step::PowerUp, "Not defined spare area.", true},
        {"1024 words, 32 spare bytes", Device(40, 1024, 16, 16, 2), Step::PowerUp, "Not defined spare area.", true},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 33;
        sc.geometry = c.g;
        sc.imageBlocks = 40;
        sc.features = AreaFeatures(0, 16, 32, 8);
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, c.step) << c.name;
        EXPECT_EQ(out.errorCode, 552u) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        std::string line = "m_page_size = " + std::to_string(c.g.mainWords) + "\n";
        EXPECT_EQ(trace().Text().find(line) != std::string::npos, c.traced) << c.name;
        Destroy();
        trace().Clear();
    }
}

}  // namespace

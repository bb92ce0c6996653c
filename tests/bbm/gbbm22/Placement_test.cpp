// Which page of which GBBM v2.2 metadata block gets which PCB page, per
// page geometry; the composite pages with their sector codes; the AMAX
// scheme's rebuild at block 0, page 0.
#include "bbm/xsr/SixBlockPages.h"
#include "bbm/xsr/XsrCases.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// PlacementCase copies this single entry into the partition features by hand, and Pages() builds
// the expected partition page from the same values. A second entry here would therefore also need
// its own features and a larger NumOfPartEntry there.
const std::vector<Partition> kParts = {{0x10, 0x20, 0x30, 0x40}};

// D = 48, RBA 36-47, unlocked part from 18; socket 0 has bad blocks 5 and
// 20, replaced by 45 and 40.
SchemeCase PlacementCase(u32 id, schemetest::Geometry g, bool option8 = false, u32 rbaSize = 12) {
    SchemeCase sc;
    sc.schemeId = id;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    // The RBA sits at the device's end, so 48 blocks with 12 for the RBA give a start of 36. A
    // test that changes rbaSize moves the metadata with it, while Pages() expects the default
    // layout.
    sc.features = AreaFeatures(0, 18, g.devBlocks - rbaSize, rbaSize, false);
    sc.features["EPIAID"] = 0xA1A2A3A4;
    sc.features["EPIASize"] = 0x200;
    sc.features["NumOfPartEntry"] = 1;
    sc.features["Partition 1 ID"] = kParts[0].id;
    sc.features["Partition 1 Attribute"] = kParts[0].attribute;
    sc.features["Partition 1 Start"] = kParts[0].start;
    sc.features["Partition 1 Length"] = kParts[0].length;
    sc.textFeatures["EPIAInf1"] = "one";
    sc.textFeatures["EPIAInf2"] = "two";
    // Block 5 lies below the unlocked start of 18 and block 20 above it, so the locked and the
    // unlocked map have one entry apiece and a mix-up between them shows.
    sc.badBlocks[0] = {5, 20};
    sc.byteSwapped = option8;
    return sc;
}

// Run() stores the case whose geometry Pages() reads, and ModeOf() asks the scheme that Run()
// built. Both therefore belong after Run() and, for ModeOf(), before Destroy().
class Placement : public schemetest::SchemeHarness {
protected:
    // Socket 0's seven pages as built, in the device's byte order.
    std::vector<Bytes> Pages(bool option8 = false) {
        const PageShape shape = Shape(m_case.geometry);
        const bool small = m_case.geometry.mainWords == 512;
        auto spare = [&](Bytes p, u32 type) {
            if (small && m_case.geometry.dataWidth == 8) {
                PutSpare512(p, shape, type, 36, 48, m_case.geometry.pagesPerBlock);
            } else if (small) {
                // Bytes 5 and 21 are the same place in the two 16-byte spare groups. Without
                // option 8 the swap below moves them to 4 and 20 on the device.
                p[shape.mainBytes + 5] = 0xFE;
                p[shape.mainBytes + 21] = 0xFE;
            } else {
                PutSpareLarge(p, shape);
            }
            // The swap comes last because it has to cover the spare bytes as well as the main
            // area.
            return m_case.geometry.dataWidth == 16 && !option8 ? Swap16(p) : p;
        };
        // The position in this list is the page type that the row tables use as an index, so the
        // order is fixed. With metadata in blocks 36, 37, 38, 39, 47 and 46, type 0 names 39 and
        // type 5 names 38, the two unlocked control blocks pointing at each other; type 2 in block
        // 47 names 46.
        return {spare(ControlPage(shape, "ULOCKPCH", 39), 0),
                spare(PartitionPage(shape, 0x00011000, kParts), 1),
                spare(ControlPage(shape, "LOCKPCHD", 46), 2),
                spare(MapSectors(shape, 4, {{20, 40}}, 36), 3),
                spare(MapSectors(shape, 4, {{5, 45}}, 36), 4),
                spare(ControlPage(shape, "ULOCKPCH", 38), 5),
                spare(EpiaPage(shape, 0xA1A2A3A4, 0x200, EpiaField(&one), EpiaField(&two)), 6)};
    }
    BadBlockMgr::DATA_MODE_E ModeOf(u32 block, u32 page) {
        ImagePageInfo info = Request();
        // The mode starts as PER_SOCKET, so an answer of COMMON must have been written by the
        // call.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        m_scheme->PageDataGet(block, page, mode, data, info);
        return mode;
    }
    // These repeat the EPIAInf1 and EPIAInf2 texts of PlacementCase and have to change with them.
    // They are members because EpiaField takes a pointer.
    const std::string one = "one", two = "two";
};

// One probe of a metadata page: k counts metadata blocks from logical block 36, and type indexes
// the list from Pages().
struct Row {
    u32 k, page;
    int type;  // -1: blank
    bool common;
};

TEST_F(Placement, SmallPagesPerBusWidth) {
    // 8 bits: the buffers themselves; 16 bits: each written twice, pages 4
    // and up blank in common.
    const Row rows8[] = {{0, 0, -1, true}, {1, 7, -1, true}, {2, 0, 0, false},  {2, 1, 0, false},
                         {2, 2, -1, false}, {2, 3, -1, false}, {2, 4, 3, false},  {2, 63, 3, false},
                         {3, 0, -1, false}, {4, 0, 2, false},  {4, 1, 2, false},  {4, 2, 1, false},
                         {4, 3, 1, false},  {4, 4, 4, false},  {4, 63, 4, false}, {5, 9, -1, false}};
    // A 16-bit page holds two 512-byte sectors, so what fills pages 0 and 1 on 8 bits fits in page
    // 0 here, and the partition page moves from pages 2 and 3 to page 1. The map then takes pages
    // 2 and 3.
    const Row rows16[] = {{0, 0, -1, true},  {1, 5, -1, true},  {2, 0, 0, false}, {2, 1, -1, false},
                          {2, 2, 3, false},  {2, 3, 3, false},  {2, 4, -1, true}, {3, 2, -1, false},
                          {4, 0, 2, false},  {4, 1, 1, false},  {4, 2, 4, false}, {4, 3, 4, false},
                          {4, 63, -1, true}, {5, 0, -1, false}};
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16 bits" : "8 bits");
        const auto& out = Run(PlacementCase(95, wide ? Small16(48, 64) : Small8(48, 64)));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<Bytes> t = Pages();
        const Bytes blank(m_case.geometry.PageBytes(), 0xFF);
        for (const Row& r : wide ? std::vector<Row>(std::begin(rows16), std::end(rows16))
                                 : std::vector<Row>(std::begin(rows8), std::end(rows8))) {
            Bytes want = r.type < 0 ? blank : t[r.type];
            // The second sector repeats the first. The two spare groups are already equal from
            // Pages(), so just the main area needs the copy.
            if (wide && r.type >= 0) Put(want, 512, Slice(want, 0, 512));
            EXPECT_EQ(Got(out, 0, 36 + r.k, r.page), want) << r.k << " " << r.page;
            EXPECT_EQ(ModeOf(36 + r.k, r.page),
                      r.common ? BadBlockMgr::DATA_MODE_COMMON : BadBlockMgr::DATA_MODE_PER_SOCKET)
                << r.k << " " << r.page;
        }
        Destroy();
    }
}

TEST_F(Placement, CompositePagesOf1024And2048Words) {
    // One 512-byte sector of a composite page, given as a page type and the sector to take from
    // that page. Four of them make the 2048 main bytes.
    struct Part {
        int type;  // -1: 0xFF
        u32 sector;
    };
    struct Row {
        u32 k, page;
        std::vector<Part> parts;  // empty: the blank page
    };
    // Both map sectors are stored twice in page 1, as 0, 0, 1, 1. Without room for the EPIA page
    // in this layout, the upper half of block 38's page 0 stays 0xFF and block 39 is blank.
    const std::vector<Row> rows1024 = {
        {2, 0, {{0, 0}, {0, 0}, {-1, 0}, {-1, 0}}}, {2, 1, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}}, {2, 2, {}},
        {3, 0, {}},
        {4, 0, {{2, 0}, {2, 0}, {1, 0}, {1, 0}}}, {4, 1, {{4, 0}, {4, 0}, {4, 1}, {4, 1}}}, {4, 3, {}},
        {5, 0, {}},
    };
    // Here the EPIA sectors take the upper half of page 0, and block 39 carries a second unlocked
    // control block: type 5 in place of type 0, with the same map.
    const std::vector<Row> rows2048 = {
        {2, 0, {{0, 0}, {0, 0}, {6, 0}, {6, 0}}}, {2, 1, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}}, {2, 2, {}},
        {3, 0, {{5, 0}, {5, 0}, {6, 0}, {6, 0}}}, {3, 1, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}}, {3, 2, {}},
        {4, 0, {{2, 0}, {2, 0}, {1, 0}, {1, 0}}}, {4, 1, {{4, 0}, {4, 0}, {4, 1}, {4, 1}}}, {4, 2, {}},
        {5, 0, {}},
    };
    struct Geometry {
        const char* name;
        schemetest::Geometry g;
        const std::vector<Row>& rows;
    } geometries[] = {{"1024 words", Large16(48, 4), rows1024}, {"2048 words", Device(48, 2048, 64, 8, 4), rows2048}};
    for (const auto& geo : geometries) {
        SCOPED_TRACE(geo.name);
        const auto& out = Run(PlacementCase(95, geo.g));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<Bytes> t = Pages();
        for (const auto& r : geo.rows) {
            // Both geometries come to 2112 bytes: 1024 words of two bytes or 2048 of one, plus 64
            // spare bytes.
            Bytes want(2112, 0xFF);
            if (!r.parts.empty()) {
                std::vector<std::pair<Bytes, u32>> parts;
                // An empty Bytes stands for a sector of 0xFF, so type -1 must never reach the
                // index into t.
                for (const auto& p : r.parts) parts.push_back({p.type < 0 ? Bytes() : t[p.type], p.sector});
                want = CodedComposite(parts);
            }
            EXPECT_EQ(Got(out, 0, 36 + r.k, r.page), want) << r.k << " " << r.page;
        }
        for (u32 k : {0u, 1u}) EXPECT_EQ(ModeOf(36 + k, 1), BadBlockMgr::DATA_MODE_COMMON);
        Destroy();
    }
}

TEST_F(Placement, LiteralBytesOfTheFirstUpcbPage) {
    // 1024 words, 16 bits, no option 8: "ULOCKPCH" pair-swapped, the group
    // FF FF FF FF FE FF FF FF, the code of the swapped sector as it comes,
    // five 0xFF.
    const auto& out = Run(PlacementCase(95, Large16(48, 4)));
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // Socket 2 has no bad blocks in this case, and its first unlocked control page is at logical
    // block 38 like socket 0's.
    Bytes page = Got(out, 2, 38, 0);
    EXPECT_EQ(Slice(page, 0, 8), (Bytes{0x4C, 0x55, 0x43, 0x4F, 0x50, 0x4B, 0x48, 0x43}));
    // EccGen3 leaves its result in ecc_gen, so it has to run before the comparison that reads
    // those three bytes. It works on the page as it came from the device, already swapped.
    EccGen3(page.data(), true);
    EXPECT_EQ(Slice(page, 2048, 16), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1],
                                            ecc_gen[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Sector 1 holds the same data as sector 0 and so gets the same code bytes.
    EXPECT_EQ(Slice(page, 2048 + 16, 16), Slice(page, 2048, 16));
    // The 0xFF sectors get 0xFF groups.
    EXPECT_EQ(Slice(page, 1024, 1024), Bytes(1024, 0xFF));
    EXPECT_EQ(Slice(page, 2080, 32), Bytes(32, 0xFF));
    Destroy();

    // 2048 words on 8 bits: both PCB sectors begin "ULOCKPCH", both EPIA
    // sectors the EPIA ID; equal groups pairwise.
    const auto& wide = Run(PlacementCase(112, Device(48, 2048, 64, 8, 4)));
    ASSERT_EQ(wide.errorStep, Step::None) << wide.errorMessage;
    Bytes p = Got(wide, 1, 38, 0);
    for (u32 at : {0u, 512u}) EXPECT_EQ(Slice(p, at, 8), (Bytes{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H'}));
    // The ID 0xA1A2A3A4 is stored low byte first.
    for (u32 at : {1024u, 1536u}) EXPECT_EQ(Slice(p, at, 4), (Bytes{0xA4, 0xA3, 0xA2, 0xA1}));
    EXPECT_EQ(Slice(p, 2048, 16), Slice(p, 2064, 16));
    EXPECT_EQ(Slice(p, 2080, 16), Slice(p, 2096, 16));
    // The second UPCB block's page names the first.
    EXPECT_EQ(Slice(Got(wide, 1, 39, 0), 10, 2), (Bytes{38, 0}));
}

TEST_F(Placement, AmaxRebuildsAtBlockZeroPageZero) {
    // 512-word pages: 128 listed bad blocks fail the map check; the AMAX
    // scheme posts and reports again when it is asked for block 0, page 0
    // (program and verify), not on a read.
    for (u32 id : {95u, 112u}) {
        SCOPED_TRACE(id);
        // With 140 of 200 blocks in the RBA it starts at 60, which leaves room for the long bad
        // block list inside it.
        SchemeCase sc = PlacementCase(id, Small8(200, 2), false, 140);
        sc.badBlocks[0].clear();
        // Blocks 61 to 188 are 128 blocks, one more than the 127 entries a 512-word page can list.
        // They leave 12 good blocks in the RBA, enough for the six metadata blocks, so the map
        // size is what fails.
        for (u32 b = 61; b < 189; ++b) sc.badBlocks[3].push_back(b);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const std::string line = "Map table is too small for 128 blocks on DUT4 \n";
        size_t lines = 0;
        for (const auto& l : EventLog()) lines += l == line;
        // Both schemes report once while being set up; the second report of 112 comes from its
        // rebuild.
        EXPECT_EQ(lines, id == 112 ? 2u : 1u);
        EXPECT_EQ(host().failures.size(), id == 112 ? 2u : 1u);
        Destroy();
    }
}

TEST_F(Placement, PagesAndBlocksOutOfRange) {
    const auto& out = Run(PlacementCase(95, Small8(48, 8)));
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ImagePageInfo info = Request();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    // With 8 pages per block, page 8 is the first one past the end. The 36 user blocks and six
    // metadata blocks end at 41, so 42 is the first block refused.
    EXPECT_HOST_ERROR(m_scheme->PageDataGet(38, 8, mode, data, info), 40);
    EXPECT_HOST_ERROR(m_scheme->PageDataGet(42, 0, mode, data, info), 40);
    EXPECT_HOST_ERROR(m_scheme->PageDataGet(43, 0, mode, data, info), 40);
}

TEST_F(Placement, GeometriesTheSchemesCannotServe) {
    struct Case {
        const char* name;
        schemetest::Geometry g;
        const char* message;
    } cases[] = {
        {"1024 words on 8 bits", Device(48, 1024, 32, 8, 2), "Not defined spare area."},
        {"2048 words on 16 bits", Device(48, 2048, 64, 16, 2), "Not defined spare area."},
        {"256 words", Device(48, 256, 8, 16, 2), "Under development."},
        {"another size", Device(48, 100, 8, 16, 2), "Not defined spare area."},
    };
    for (const auto& c : cases) {
        const auto& out = Run(PlacementCase(95, c.g));
        // These page sizes pass Initialize and are refused at PowerUp, so a job with such a device
        // gets past the feature checks first.
        EXPECT_EQ(out.errorStep, Step::PowerUp) << c.name;
        EXPECT_EQ(out.errorCode, 552u) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        Destroy();
    }
}

}  // namespace

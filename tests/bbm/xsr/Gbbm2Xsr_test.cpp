// Scheme 262: the partitions of the job in a "PARTI" page, the 16-bit
// 512-word pages written twice, and the sector codes of the 2048-byte
// metadata pages.
#include <cstdio>
#include <random>

#include "XsrCases.h"
#include "xsr/BBMgr_Samsung_GBBM2_XSR.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

struct Partition {
    u32 id, attribute, start, length;
};

SchemeCase XsrCase(schemetest::Geometry g, const std::vector<Partition>& parts, u32 format = 0) {
    SchemeCase sc;
    sc.schemeId = 262;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    sc.features = AreaFeatures(0, 16, g.devBlocks - 8, 8, false);
    sc.features["Partition Table Format start size"] = format;
    for (size_t n = 0; n < parts.size(); ++n) {
        std::string p = "Partition " + std::to_string(n + 1) + " ";
        sc.features[p + "ID"] = parts[n].id;
        sc.features[p + "Attribute"] = parts[n].attribute;
        sc.features[p + "Start"] = parts[n].start;
        sc.features[p + "Length"] = parts[n].length;
    }
    return sc;
}

// The partition-info page: main area 0x00 under "PARTI", version, count and
// entries; spare 0xFF (type 1 has no spare values).
Bytes PartiPage(const PageShape& s, const std::vector<Partition>& entries) {
    Bytes p = s.Blank();
    std::fill(p.begin(), p.begin() + s.mainBytes, 0x00);
    Put(p, 0, {'P', 'A', 'R', 'T', 'I', 0, 0, 0, 0x00, 0x10, 0x01, 0x00});
    PutLE32(p, 12, static_cast<u32>(entries.size()));
    for (size_t j = 0; j < entries.size(); ++j) {
        PutLE32(p, 16 + 16 * j, entries[j].id);
        PutLE32(p, 20 + 16 * j, entries[j].attribute);
        PutLE32(p, 24 + 16 * j, entries[j].start);
        PutLE32(p, 28 + 16 * j, entries[j].length);
    }
    return p;
}

// ECC_GenM by its definition: byte i at address i ^ 3, LP(2k + b) the
// parity of the bytes whose address bit k is b, CP(2k + b) of the bits whose
// position bit k is b; 16-bit packing, inverted.
Bytes ReferenceGenM(const Bytes& d) {
    int lp[18] = {}, cp[6] = {};
    for (u32 i = 0; i < 512; ++i)
        for (u32 j = 0; j < 8; ++j) {
            int v = (d[i] >> j) & 1;
            u32 a = i ^ 3;
            for (u32 k = 0; k < 9; ++k) lp[2 * k + ((a >> k) & 1)] ^= v;
            for (u32 k = 0; k < 3; ++k) cp[2 * k + ((j >> k) & 1)] ^= v;
        }
    u8 out[3] = {};
    for (int b = 0; b < 8; ++b) {
        out[0] |= static_cast<u8>(lp[2 + b] << b);
        out[1] |= static_cast<u8>(lp[10 + b] << b);
    }
    for (int b = 0; b < 6; ++b) out[2] |= static_cast<u8>(cp[b] << b);
    out[2] |= static_cast<u8>((lp[0] << 6) | (lp[1] << 7));
    return Bytes{static_cast<u8>(~out[0]), static_cast<u8>(~out[1]), static_cast<u8>(~out[2])};
}
// Each sector's code, of its pair-swapped bytes, into group bytes 8-11 as
// e1 e0 (byte 11) e2.
Bytes WithGroupCodes(Bytes page) {
    for (u32 n = 0; n < 4; ++n) {
        Bytes e = ReferenceGenM(Swap16(Sector(page, n)));
        size_t g = 2048 + 16 * n;
        page[g + 10] = page[g + 11];
        page[g + 8] = e[1];
        page[g + 9] = e[0];
        page[g + 11] = e[2];
    }
    return page;
}

class Gbbm2Xsr : public schemetest::SchemeHarness {};

TEST_F(Gbbm2Xsr, PartitionListCountAndPage) {
    std::vector<Partition> all31;
    for (u32 n = 0; n < 31; ++n) all31.push_back({n + 1, 0x10 + n, 100 * (n + 1), 7});
    struct Case {
        const char* name;
        std::vector<Partition> given;
        std::vector<std::string> lines;
        std::vector<Partition> listed;
    } cases[] = {
        {"partition 1 at block 0, partition 2",
         {{1, 2, 0, 10}, {3, 4, 10, 20}},
         {"Partition info number is 2 \n",
          "Last partition info = 2, ID =    3, Attribute =    4, Start =    A, m_Length =   14, \n"},
         {{1, 2, 0, 10}, {3, 4, 10, 20}}},
        // With none the page has no entry, and the line shows zeros.
        {"no partition",
         {},
         {"Partition info number is 0 \n",
          "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"},
         {}},
        // 31 with a Start and a Length: all 31, never a 32nd.
        {"31 partitions", all31, {}, all31},
        // Zero Length or Start: not counted, but in their places.
        {"zero lengths",
         {{1, 1, 5, 0}, {2, 2, 1, 1}, {3, 3, 0, 4}},
         {"Partition info number is 3 \n",
          "Last partition info = 3, ID =    3, Attribute =    3, Start =    0, m_Length =    4, \n"},
         {{1, 1, 5, 0}, {2, 2, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = XsrCase(Small8(40), c.given);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<std::string> log = EventLog();
        std::vector<std::string> partitionLines;
        for (const auto& l : log)
            if (l.rfind("Partition info", 0) == 0 || l.rfind("Last partition", 0) == 0) partitionLines.push_back(l);
        EXPECT_EQ(partitionLines, c.lines);
        char traced[40];
        snprintf(traced, sizeof traced, "m_partition_num = %d\n", static_cast<int>(c.listed.size()));
        EXPECT_NE(trace().Text().find(traced), std::string::npos);
        // The LPCB block's pages 2 and 3 carry the page on 512 bytes.
        EXPECT_EQ(Got(out, 1, 34, 3), PartiPage(Shape(sc.geometry), c.listed));
        Destroy();
        trace().Clear();
    }
}

TEST_F(Gbbm2Xsr, PartitionTableFormat) {
    // 8 pages of 512 bytes: 4096 bytes a block.
    const std::vector<Partition> given = {{9, 8, 0, 8192}, {7, 6, 8192, 4095}};
    for (u32 format : {0u, 1u}) {
        const auto& out = Run(XsrCase(Small8(40), given, format));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<Partition> listed = format ? std::vector<Partition>{{9, 8, 0, 2}, {7, 6, 2, 0}} : given;
        EXPECT_EQ(Got(out, 0, 34, 2), PartiPage(Shape(m_case.geometry), listed)) << format;
        Destroy();
    }
    // Required when the pages are built, with no partition too.
    SchemeCase sc = XsrCase(Small8(40), {});
    sc.features.erase("Partition Table Format start size");
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::PowerUp);
    EXPECT_EQ(out.errorMessage, "Missing parameter: Partition Table Format start size");
    EXPECT_EQ(host().errors.back().file, "bbm/xsr/BBMgr_Samsung_GBBM2_XSR.cpp");
}

TEST_F(Gbbm2Xsr, SixteenBitSmallPagesWrittenTwice) {
    SchemeCase sc = XsrCase(Small16(40), {{1, 2, 3, 4}, {5, 6, 7, 8}});
    sc.badBlocks[0] = {5, 20};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const PageShape shape = Shape(sc.geometry);
    auto twice = [](Bytes p) {
        p = Swap16(p);
        Put(p, 512, Slice(p, 0, 512));
        return p;
    };
    auto spare = [](Bytes p) {
        p[1024 + 5] = 0xFE;
        p[1024 + 21] = 0xFE;
        return p;
    };
    Bytes t0 = twice(spare(ControlPage(shape, "ULOCKPCH", 33)));
    Bytes t1 = PartiPage(shape, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    Bytes t2 = twice(spare(ControlPage(shape, "LOCKPCHD", 39)));
    Bytes t3 = twice(spare(MapPage(shape, kHeader, {{20, 34}}, 32)));
    Bytes t4 = twice(spare(MapPage(shape, kHeaderLocked0, {{5, 38}}, 32)));
    const Bytes blank = shape.Blank();
    struct Row {
        u32 k, page;
        const Bytes& want;
    } rows[] = {{0, 0, t0}, {0, 1, blank}, {0, 2, t3}, {0, 3, t3}, {0, 4, blank}, {1, 0, blank}, {1, 5, blank},
                {2, 0, t2}, {2, 1, twice(spare(t1))}, {2, 2, t4}, {2, 3, t4}, {2, 7, blank}};
    for (const auto& r : rows) EXPECT_EQ(Got(out, 0, 32 + r.k, r.page), r.want) << r.k << " " << r.page;
    // Two partitions with a Start and a Length: the count, one more, is
    // bounded by the two read (LE32 2, pair-swapped).
    EXPECT_EQ(Slice(Got(out, 0, 34, 1), 12, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));

    // Pages 4 and up go out in common, the blank ones of blocks 0 and 1
    // per socket.
    ImagePageInfo info = Request();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m_scheme->PageDataGet(32, 4, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    m_scheme->PageDataGet(32, 1, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    m_scheme->PageDataGet(33, 6, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
}

TEST(Gbbm2XsrCode, SectorCodeVectors) {
    Bytes zeros(512, 0x00), ones(512, 0xFF), one(512, 0x00);
    one[1] = 0x01;  // the work page's byte 0, pair-swapped
    u8 e[3];
    ECC_GenM(e, zeros.data());
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    ECC_GenM(e, ones.data());
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    ECC_GenM(e, one.data());
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xA9, 0xAA, 0xAA}));
    std::mt19937 rng(7);
    for (int t = 0; t < 20; ++t) {
        Bytes d(512);
        for (auto& b : d) b = static_cast<u8>(rng());
        if (t < 8) {
            // A single one bit anywhere.
            std::fill(d.begin(), d.end(), 0);
            d[rng() % 512] = static_cast<u8>(1u << t);
        }
        ECC_GenM(e, d.data());
        EXPECT_EQ(Bytes(e, e + 3), ReferenceGenM(d)) << t;
    }
    // In a page's groups: sector byte 0 = 0x01 gives AA A9 FF AA.
    Bytes page(2112, 0xFF);
    std::fill(page.begin(), page.begin() + 512, 0x00);
    page[0] = 0x01;
    GBBM2_XSR_GroupEcc(page.data());
    EXPECT_EQ(Slice(page, 2048 + 8, 4), (Bytes{0xAA, 0xA9, 0xFF, 0xAA}));
    EXPECT_EQ(Slice(page, 2064, 48), Bytes(48, 0xFF));
}

TEST_F(Gbbm2Xsr, LargePagesWithMarkedSectorsAndSectorCodes) {
    for (bool option8 : {false, true}) {
        SCOPED_TRACE(option8);
        SchemeCase sc = XsrCase(Large16(40, 4), {{1, 2, 0, 5}});
        sc.byteSwapped = option8;
        sc.badBlocks[2] = {5, 20};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        auto order = [&](Bytes p) { return option8 ? p : Swap16(p); };
        auto large = [&](Bytes p) {
            PutSpareLarge(p, shape);
            return order(p);
        };
        Bytes t0 = large(ControlPage(shape, "ULOCKPCH", 33));
        Bytes t1 = large(PartiPage(shape, {{1, 2, 0, 5}}));
        Bytes t2 = large(ControlPage(shape, "LOCKPCHD", 39));
        Bytes t3 = large(MapPage(shape, kHeader, {{20, 34}}, 32));
        Bytes t4 = large(MapPage(shape, kHeaderLocked0, {{5, 38}}, 32));
        // Marked blank sectors: bytes 4-7 01 F8 00 00 and group byte 4 FE,
        // whatever option 8 says.
        Bytes marked(512, 0xFF), markedGroup(16, 0xFF);
        Put(marked, 4, {0x01, 0xF8, 0x00, 0x00});
        markedGroup[4] = 0xFE;
        auto pcb = [](const Bytes& t) { return std::make_pair(Sector(t, 0), Group(t, 0)); };
        auto header = [](const Bytes& t) { return std::make_pair(HeaderSector(t), Group(t, 0)); };
        EXPECT_EQ(Got(out, 2, 32, 0),
                  WithGroupCodes(Composite(2112, {pcb(t0), pcb(t0), {marked, markedGroup}, {marked, markedGroup}})));
        EXPECT_EQ(Got(out, 2, 32, 1), WithGroupCodes(Composite(2112, {pcb(t3), pcb(t3), header(t3), header(t3)})));
        EXPECT_EQ(Got(out, 2, 34, 0), WithGroupCodes(Composite(2112, {pcb(t2), pcb(t2), pcb(t1), pcb(t1)})));
        EXPECT_EQ(Got(out, 2, 34, 1), WithGroupCodes(Composite(2112, {pcb(t4), pcb(t4), header(t4), header(t4)})));
        for (u32 p = 0; p < 4; ++p) {
            EXPECT_EQ(Got(out, 2, 33, p), shape.Blank()) << p;
            if (p >= 2) {
                EXPECT_EQ(Got(out, 2, 34, p), shape.Blank()) << p;
            }
        }
        // The blank page itself stays unmarked after the first page.
        EXPECT_EQ(Got(out, 0, 32, 2), shape.Blank());
        Destroy();
    }
}

TEST_F(Gbbm2Xsr, TracesAndTheBlockNumbered511) {
    // 511 user blocks: metadata block 0 is block 511.
    SchemeCase sc = XsrCase(Small8(520, 1), {});
    sc.features = AreaFeatures(0, 16, 511, 9, false);
    sc.features["Partition Table Format start size"] = 0;
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    std::string text = trace().Text();
    EXPECT_NE(text.find("BBMgr_Samsung_GBBM2_XSR::ctor\n"), std::string::npos);
    EXPECT_NE(text.find("OK1\nm_partition_num = 0\nOK1\n"), std::string::npos);
    EXPECT_NE(text.find("block_num = 511, blk_num = 0\n"), std::string::npos);
    Destroy();
    EXPECT_NE(trace().Text().find("BBMgr_Samsung_GBBM2_XSR: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
    // No "OS:" feature is read.
    for (const auto& c : host().calls) EXPECT_EQ(c.name.find("SFValueGet:OS:"), std::string::npos);
}

}  // namespace

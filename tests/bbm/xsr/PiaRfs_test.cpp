// Scheme 77: the six-block layout with five PCB page types, the job's
// partitions up to the first missing one, one-sector block maps and the
// 4-byte code in the spare of its large pages.
#include <random>

#include "SixBlockPages.h"
#include "XsrCases.h"
#include "xsr/BBMgr_GBBM2_PIA_RFS121.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// The RBA of rbaSize blocks at the device end, unlocked part from 18.
SchemeCase PiaCase(schemetest::Geometry g, const std::vector<Partition>& parts, u32 format = 0, u32 rbaSize = 12) {
    SchemeCase sc;
    sc.schemeId = 77;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    sc.features = AreaFeatures(0, 18, g.devBlocks - rbaSize, rbaSize, false);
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

// The 4-byte code by its definition: byte parities P(i), LP(2k + b) the
// XOR of P(i) over the i whose bit k is b (k = 0 .. 10), CP from the XOR
// of all bytes; bytes 0-2 as the 3-byte code, byte 3 LP18-LP21 high.
Bytes ReferencePiaEcc(const Bytes& d) {
    int lp[22] = {};
    u8 x = 0;
    for (u32 i = 0; i < 512; ++i) {
        int p = __builtin_parity(d[i]);
        for (u32 k = 0; k < 11; ++k) lp[2 * k + ((i >> k) & 1)] ^= p;
        x ^= d[i];
    }
    auto parity = [x](u8 mask) { return __builtin_parity(x & mask); };
    int cp[6] = {parity(0x55), parity(0xAA), parity(0x33), parity(0xCC), parity(0x0F), parity(0xF0)};
    u8 b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    for (int b = 0; b < 8; ++b) {
        b0 |= static_cast<u8>(lp[b] << b);
        b1 |= static_cast<u8>(lp[8 + b] << b);
    }
    b2 = static_cast<u8>(lp[16] | (lp[17] << 1));
    for (int b = 0; b < 6; ++b) b2 |= static_cast<u8>(cp[b] << (2 + b));
    for (int b = 0; b < 4; ++b) b3 |= static_cast<u8>(lp[18 + b] << (4 + b));
    return {static_cast<u8>(~b0), static_cast<u8>(~b1), static_cast<u8>(~b2), static_cast<u8>(~b3 & 0xF0)};
}

class PiaRfs : public schemetest::SchemeHarness {};

TEST(PiaRfsCode, FourByteCode) {
    u8 e[4];
    Bytes erased(512, 0xFF);
    GBBM2_PIA_GetECC(erased.data(), e);
    EXPECT_EQ(Bytes(e, e + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    Bytes one(512, 0x00);
    one[300] = 0x01;
    GBBM2_PIA_GetECC(one.data(), e);
    EXPECT_EQ(e[3], 0xA0);
    std::mt19937 rng(9);
    for (int t = 0; t < 16; ++t) {
        Bytes d(512);
        for (auto& b : d) b = static_cast<u8>(rng());
        GBBM2_PIA_GetECC(d.data(), e);
        EXPECT_EQ(Bytes(e, e + 4), ReferencePiaEcc(d)) << t;
        EccGen3(d.data(), true);
        EXPECT_EQ(Bytes(e, e + 3), Bytes(ecc_gen, ecc_gen + 3)) << t;
    }
}

TEST_F(PiaRfs, PartitionLinesAndCounts) {
    struct Case {
        const char* name;
        std::vector<Partition> given;
        std::vector<Partition> listed;
    } cases[] = {
        {"starts 0, 100, 200", {{1, 1, 0, 10}, {2, 2, 100, 10}, {3, 3, 200, 10}},
         {{1, 1, 0, 10}, {2, 2, 100, 10}, {3, 3, 200, 10}}},
        // Start 0 and Length 0, or Start 100 and Length 0: not counted.
        {"zero lengths", {{1, 1, 0, 0}, {2, 2, 100, 0}, {3, 3, 200, 10}}, {{1, 1, 0, 0}, {2, 2, 100, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& out = Run(PiaCase(Small8(48), c.given));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<std::string> lines;
        for (const auto& l : EventLog())
            if (l.rfind("Partition info", 0) == 0 || l.rfind("Last partition", 0) == 0) lines.push_back(l);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "Partition info number is 3 \n",
                             "Last partition info = 3, ID =    3, Attribute =    3, Start =   C8, m_Length =    A, \n"}));
        EXPECT_EQ(Got(out, 0, 40, 2), PartitionPage(Shape(m_case.geometry), 0x00011000, c.listed));
        Destroy();
    }
}

TEST_F(PiaRfs, StartAndLengthInBlocks) {
    // 64 pages of 1024 16-bit words: 131072 bytes a block.
    SchemeCase sc = PiaCase(Large16(48, 64), {{1, 2, 262144, 131071}, {3, 4, 131072, 5}}, 1);
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    Bytes lpcb = Swap16(Got(out, 0, 40, 0));
    EXPECT_EQ(Slice(lpcb, 1024 + 16, 32),
              (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    Destroy();

    // Required when the pages are built, with no partition too.
    SchemeCase missing = PiaCase(Small8(48), {});
    missing.features.erase("Partition Table Format start size");
    const auto& failed = Run(missing);
    EXPECT_EQ(failed.errorStep, Step::PowerUp);
    EXPECT_EQ(failed.errorMessage, "Missing parameter: Partition Table Format start size");
    EXPECT_EQ(host().errors.back().file, "bbm/xsr/BBMgr_GBBM2_PIA_RFS121.cpp");
}

TEST_F(PiaRfs, MapLimitOf127) {
    // RBA of 134 blocks: 128 listed bad blocks fit the lists, 127 the map.
    SchemeCase sc = PiaCase(Small8(200, 2), {}, 0, 134);
    for (u32 b = 67; b < 194; ++b) sc.badBlocks[0].push_back(b);
    for (u32 b = 67; b < 195; ++b) sc.badBlocks[1].push_back(b);
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({{6, 0x2, 0, 1}});
    EXPECT_EQ(EventLog().back(), "Map table is too small for 128 blocks on DUT2 \n");
}

TEST_F(PiaRfs, LargePagesCopyTheirGroups) {
    for (const auto& g : {Large16(48, 4), Device(48, 2048, 64, 8, 4)}) {
        const bool wide = g.dataWidth == 16;
        SCOPED_TRACE(wide ? "1024 words" : "2048 words");
        SchemeCase sc = PiaCase(g, {{1, 2, 0, 5}});
        sc.badBlocks[0] = {5, 20};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.readBlocks, 42u);
        const PageShape shape = Shape(sc.geometry);
        auto large = [&](Bytes p) {
            PutSpareLarge(p, shape);
            Put(p, 2048 + 8, ReferencePiaEcc(Slice(p, 0, 512)));
            return wide ? Swap16(p) : p;
        };
        Bytes t0 = large(ControlPage(shape, "ULOCKPCH", 39));
        Bytes t1 = large(PartitionPage(shape, 0x00011000, {{1, 2, 0, 5}}));
        // The locked PCB page names the block that carries it.
        Bytes t2 = large(ControlPage(shape, "LOCKPCHD", 47));
        Bytes t3 = large(MapPage(shape, kHeader, {{20, 40}}, 36));
        Bytes t4 = large(MapPage(shape, kHeader, {{5, 45}}, 36));
        auto first = [](const Bytes& t) { return std::make_pair(Sector(t, 0), Group(t, 0)); };
        // Empty map sectors: FE FC 01 00 as the format writes them, with the
        // map's group.
        auto empty = [](const Bytes& t) {
            Bytes s(512, 0xFF);
            Put(s, 0, {0xFE, 0xFC, 0x01, 0x00});
            return std::make_pair(s, Group(t, 0));
        };
        const Bytes none;
        EXPECT_EQ(Got(out, 0, 38, 0), Composite(2112, {first(t0), first(t0), {none, none}, {none, none}}));
        EXPECT_EQ(Got(out, 0, 38, 1), Composite(2112, {first(t3), first(t3), empty(t3), empty(t3)}));
        EXPECT_EQ(Got(out, 0, 40, 0), Composite(2112, {first(t2), first(t2), first(t1), first(t1)}));
        EXPECT_EQ(Got(out, 0, 40, 1), Composite(2112, {first(t4), first(t4), empty(t4), empty(t4)}));
        for (u32 p = 0; p < 4; ++p)
            for (u32 k : {0u, 1u, 3u, 5u}) EXPECT_EQ(Got(out, 0, 36 + k, p), shape.Blank()) << k << " " << p;
        // Read and verify cover the metadata blocks.
        EXPECT_EQ(out.Find(Pass::Read, 0, 41, 0)->data, PageData::ImagePage(41, 0));
        Destroy();
    }
    EXPECT_NE(trace().Text().find("BBMgr_GBBM2_PIA_RFS121::ctor\n"), std::string::npos);
    EXPECT_NE(trace().Text().find("BBMgr_GBBM2_PIA_RFS121: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

TEST_F(PiaRfs, SpareTypeCheck) {
    Build(PiaCase(Large16(48, 2), {}));
    Initialize();
    auto* scheme = static_cast<BBMgr_GBBM2_PIA_RFS121*>(m_scheme);
    Bytes page(2112, 0xFF);
    auto e = EXPECT_HOST_ERROR(scheme->SetSpareAreaValuesLargeDW(page.data(), page.data() + 2048, 5), 552);
    EXPECT_EQ(e.message, "Not a special block.");
    EXPECT_NE(trace().Text().find("special_block = 5\n"), std::string::npos);
}

}  // namespace

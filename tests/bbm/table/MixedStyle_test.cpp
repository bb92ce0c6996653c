// Scheme 156: partition styles, the BB-map pages with their Reed-Solomon
// sector parity, the block-0 exchange, the limits and the read-back.
#include <gtest/gtest.h>

#include <random>

#include "TableHarness.h"
#include "table/BBMgr_MixedStyleMPF.h"

namespace {

using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;

// GF(2^10) over x^10 + x^3 + 1, bit by bit.
u32 GfMul(u32 a, u32 b) {
    u32 r = 0;
    for (int i = 0; i < 10; ++i)
        if ((b >> i) & 1u) r ^= a << i;
    for (int i = 19; i >= 10; --i)
        if ((r >> i) & 1u) r ^= 0x409u << (i - 10);
    return r;
}

// m(x) = sum d[i] x^(519 - i) divided by the generator as the text gives
// it; the remainder packed P0 first into 80 bits, little-endian.
Bytes ReferenceParity(const u8* d) {
    const u32 g[8] = {836, 587, 58, 928, 663, 323, 51, 510};  // x^0 .. x^7, x^8 monic
    u32 r[8] = {};                                            // r[k]: coefficient of x^k
    for (int i = 0; i < 512; ++i) {
        const u32 f = r[7] ^ d[i];
        for (int k = 7; k > 0; --k) r[k] = r[k - 1] ^ GfMul(f, g[k]);
        r[0] = GfMul(f, g[0]);
    }
    Bytes out(10, 0);
    for (int k = 0; k < 8; ++k)
        for (int bit = 0; bit < 10; ++bit)
            if ((r[k] >> bit) & 1u) out[(10 * k + bit) / 8] |= static_cast<u8>(1u << ((10 * k + bit) % 8));
    return out;
}

Bytes SectorParity(const u8* data) {
    Bytes p(10);
    MixedStyleSectorParity(data, p.data());
    return p;
}

// A partition's features; kAbsent leaves one out.
const u32 kAbsent = 0xA5A5A5A5;
struct Partition {
    u32 start, end, length;
    u32 style = kAbsent, attribute = kAbsent, maxBB = kAbsent;
};

class MixedStyle : public tabletest::TableHarness {
protected:
    // The 16-bit target device, one or two pages a block.
    SchemeCase Case(const std::vector<Partition>& parts, u32 imageBlocks, u32 pages = 1) {
        SchemeCase sc;
        sc.schemeId = 156;
        sc.geometry = partitiontest::TargetGeometry(pages);
        sc.imageBlocks = imageBlocks;
        for (size_t j = 0; j < parts.size(); ++j) {
            const std::string n = "QMP Partition " + std::to_string(j + 1) + " ";
            sc.features[n + "Start"] = parts[j].start;
            sc.features[n + "End"] = parts[j].end;
            sc.features[n + "Length"] = parts[j].length;
            if (parts[j].style != kAbsent) sc.features[n + "Style"] = parts[j].style;
            if (parts[j].attribute != kAbsent) sc.features[n + "Attribute"] = parts[j].attribute;
            if (parts[j].maxBB != kAbsent) sc.features[n + "maxBB"] = parts[j].maxBB;
        }
        return sc;
    }
    std::array<u32, 4> Physical(u32 logical) {
        std::array<u32, 4> out{};
        m_scheme->BlockNumTranslate(logical, out.data());
        return out;
    }
    // The page in the order the scheme built it: a 16-bit page is exchanged
    // before and after the map is written.
    Bytes Logical(const Bytes& page) const {
        return m_case.geometry.dataWidth == 16 ? tabletest::Swapped(page) : page;
    }
    void ExpectScanned() { ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage; }
};

TEST_F(MixedStyle, RegistryEntry) {
    schemetest::ExpectRegistryEntry(156, "Mixed style Multiple Partition", "bbm/table/BBMgr_MixedStyleMPF.cpp");
}

TEST_F(MixedStyle, SectorParityMatchesTheGeneratorDivision) {
    Bytes blank(512, 0xFF);
    EXPECT_EQ(SectorParity(blank.data()), (Bytes{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    EXPECT_EQ(SectorParity(Bytes(512, 0).data()), Bytes(10, 0));
    std::mt19937 rng(156);
    for (int n = 0; n < 8; ++n) {
        Bytes d(512);
        for (auto& b : d) b = static_cast<u8>(rng());
        EXPECT_EQ(SectorParity(d.data()), ReferenceParity(d.data())) << n;
    }
}

// The partition line shows how the features decode: style, padding, limit.
TEST_F(MixedStyle, FeaturesDecodeIntoStyleAndLimit) {
    struct Row {
        const char* name;
        Partition part;
        std::string line;
    } rows[] = {
        {"start end length only", {0, 99, 90},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x1, maxBB = #10 "
         "[IN BLOCK]\n"},
        {"style given", {0, 99, 90, 2},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x2, maxBB = #10 "
         "[IN BLOCK]\n"},
        {"attribute 0x83, limit 5", {0, 99, 90, kAbsent, 0x83 | 5u << 16},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) NO PADDING style = 0x3, maxBB = "
         "#5 [IN BLOCK]\n"},
        {"attribute without style or limit", {0, 99, 90, kAbsent, 0xFFFF00FF},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x1, maxBB = #10 "
         "[IN BLOCK]\n"},
        {"style 0 default limit", {0, 99, 90, 0},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x0, maxBB = #99 "
         "[IN BLOCK]\n"},
        {"style 3 default limit", {0, 99, 90, 3},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x3, maxBB = #98 "
         "[IN BLOCK]\n"},
        {"maxBB over attribute", {0, 99, 90, kAbsent, 0x00070002, 3},
         "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) style = 0x2, maxBB = #3 "
         "[IN BLOCK]\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Scan(Case({r.part}, 100));
        ExpectScanned();
        EXPECT_TRUE(Posted(r.line));
        EXPECT_TRUE(Posted("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
                           "supportted!\n"));
        Destroy();
    }
}

// Style 2 at the device's top: image blocks 4094 and 4095 carry map pages
// and skip backward from End.
TEST_F(MixedStyle, BackwardSkipPartitionWithMapPagesAtTheTop) {
    for (u8 width : {16, 8}) {
        SCOPED_TRACE(width);
        SchemeCase sc = Case({{0, 4095, 2, 2}}, 4096);
        if (width == 8) sc.geometry = partitiontest::ByteGeometry(2048, 64, 1);
        sc.badBlocks[1] = {5, 4095};
        sc.badBlocks[3] = {4094};
        Scan(sc);
        ExpectScanned();
        EXPECT_EQ(Physical(4095), (std::array<u32, 4>{4095, 4094, 4095, 4095}));
        EXPECT_EQ(Physical(4094), (std::array<u32, 4>{4094, 4093, 4094, 4093}));
        EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
        EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 0);
        // Blocks outside the partition are not programmed.
        EXPECT_EQ(EnabledRuns(), (partitiontest::Strings{"4094..4095"}));
        for (int s = 0; s < 4; ++s) {
            for (u32 block : {4094u, 4095u}) {
                BadBlockMgr::DATA_MODE_E mode;
                Bytes page = Logical(TablePage(s, block, 0, &mode));
                ASSERT_EQ(page.size(), 2112u);
                EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
                EXPECT_EQ(std::string(page.begin() + 514, page.begin() + 518), block == 4095 ? "Bbt0" : "1tbB");
                EXPECT_EQ(page[528 + 512], 1);
                EXPECT_EQ(page[1], s == 1 ? 0xF3 : 0xFF) << s;
                // Block 4095: sector 1 (blocks 2048..4095), byte 511, pair 3.
                EXPECT_EQ(page[528 + 511], s == 1 ? 0x3F : s == 3 ? 0xCF : 0xFF) << s;
                for (u32 i = 0; i < 4; ++i)
                    EXPECT_EQ(Bytes(page.begin() + 528 * i + 518, page.begin() + 528 * i + 528),
                              SectorParity(&page[528 * i]));
                if (s == 0) {
                    EXPECT_EQ(Bytes(page.begin() + 528 * 2 + 518, page.begin() + 528 * 3),
                              (Bytes{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
                }
                // The image's bytes stay outside the map.
                const u8* image = ImagePagePtr(block, 0);
                const Bytes own = Logical(Bytes(image, image + 2112));
                EXPECT_EQ(page[512], own[512]);
                EXPECT_EQ(page[528 * 3 + 517], own[528 * 3 + 517]);
            }
        }
        Destroy();
    }
}

// Style 0: a block bad on socket index 2 only is not written there.
TEST_F(MixedStyle, InPlaceStylesLeaveBadBlocksUnwritten) {
    SchemeCase sc = Case({{0, 9, 10, 0}, {10, 15, 6, 3}}, 16, 2);
    sc.badBlocks[2] = {4, 12};
    Scan(sc);
    ExpectScanned();
    EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(Physical(4), (std::array<u32, 4>{4, 4, 4, 4}));
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(SocketsWithData(4, 1, &mode), 0xB);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(SocketsWithData(5, 1, &mode), 0xF);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    // Style 3: map page 0 on the good sockets, page 1 the image's.
    EXPECT_EQ(SocketsWithData(12, 0), 0xB);
    EXPECT_EQ(TablePage(0, 12, 1), Bytes(ImagePagePtr(12, 1), ImagePagePtr(12, 1) + 2112));
    const Bytes map = Logical(TablePage(2, 13, 0));
    EXPECT_EQ(map[1], 0xFC);
    EXPECT_EQ(map[3], 0xFC);
    EXPECT_EQ(Logical(TablePage(0, 13, 0))[3], 0xFF);
}

// The last map block and block 0 trade places while a program job
// programs (step 3) or verifies (step 10), not in a read-range verify.
TEST_F(MixedStyle, BlockZeroExchangeOnlyWhileProgramming) {
    // Partition 1 without padding moves partition 2's data down to 8.
    Scan(Case({{0, 9, 8, kAbsent, 0x81}, {10, 11, 2, 3}}, 10));
    ExpectScanned();
    EXPECT_TRUE(Posted("Partition#1: start = 0xA, end = 0xB, length = 0x2, (datafile start = #8) style = 0x3, maxBB = "
                       "#0 [IN BLOCK]\n"));
    for (u32 step : {3u, 10u, 13u}) {
        SCOPED_TRACE(step);
        prog->host.Config().jobStep = step;
        const bool exchanged = step != 13;
        EXPECT_EQ(Physical(0)[0], exchanged ? 11u : 0u);
        EXPECT_EQ(Physical(9)[0], exchanged ? 0u : 11u);
        EXPECT_EQ(Physical(8)[0], 10u);
        Bytes zero = TablePage(0, 0, 0);
        Bytes nine = TablePage(0, 9, 0);
        const u8* image0 = ImagePagePtr(0, 0);
        EXPECT_EQ(zero == Bytes(image0, image0 + 2112), !exchanged);
        const Bytes map = Logical(exchanged ? zero : nine);
        EXPECT_EQ(std::string(map.begin() + 514, map.begin() + 518), "1tbB");
    }
}

TEST_F(MixedStyle, TooManyBadBlocksInAPartition) {
    for (bool refuse : {false, true}) {
        SchemeCase sc = Case({{0, 9, 8}, {10, 15, 6, 3, kAbsent, 1}}, 16);
        sc.badBlocks[2] = {3, 11, 12};
        sc.refuseFailures = refuse;
        Scan(sc);
        EXPECT_EQ(m_outcome.readNotifyResult, refuse ? 1 : 0);
        ExpectFailures({FailureExpect{7, 0x4, 0, 1}});
        EXPECT_TRUE(Posted("There are too many bad blocks(2) in partition#1 on DUT2, only #1 BB allowed\n"));
        Destroy();
    }
}

TEST_F(MixedStyle, LayoutErrors) {
    Scan(Case({{0, 4096, 8}}, 16));
    EXPECT_EQ(m_outcome.errorStep, Step::Initialize);
    EXPECT_EQ(m_outcome.errorCode, 553u);
    EXPECT_EQ(m_outcome.errorMessage, "Partition End Address exceeds device size.");
    TearDown();
    // An image block outside every partition, and an unknown style, cannot be placed.
    Scan(Case({{0, 9, 8}, {10, 15, 2, 7}}, 16));
    ExpectScanned();
    for (u32 block : {8u, 10u}) {
        try {
            Physical(block);
            ADD_FAILURE() << block;
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 40u);
        }
    }
}

// Read-back of map pages as the scheme wrote them: good pages give each
// socket's bad blocks; a page with a wrong signature or parity adds nothing
// from the failed sector on.
TEST_F(MixedStyle, ReadBackOfMapPages) {
    SchemeCase sc = Case({{0, 9, 8}, {10, 15, 2, 3}}, 16);
    sc.badBlocks[0] = {3};
    sc.badBlocks[1] = {2050};
    sc.badBlocks[3] = {7, 4095};
    Scan(sc);
    ExpectScanned();
    Bytes written[4];
    for (int s = 0; s < 4; ++s) written[s] = TablePage(s, 10, 0);
    EXPECT_EQ(m_scheme->BB_TableGetNumPages(), 2);

    auto wideFlip = [&](Bytes page, u32 logicalByte) {
        page[logicalByte ^ 1] ^= 0x01;  // the byte's place after the exchange
        return page;
    };
    struct Row {
        const char* name;
        std::function<Bytes(int s)> device;
        std::vector<u8> expected;  // info of blocks 3, 7, 2050, 4095
        int infoAnswer;
    } rows[] = {
        {"intact", [&](int s) { return written[s]; }, {0x1, 0x8, 0x2, 0x8}, 1},
        {"sector 1 parity wrong on socket 3", [&](int s) { return s == 3 ? wideFlip(written[s], 528 + 520) : written[s]; },
         {0x1, 0x8, 0x2, 0x0}, 1},
        {"signature wrong on socket 1", [&](int s) { return s == 1 ? wideFlip(written[s], 514) : written[s]; },
         {0x1, 0x8, 0x0, 0x8}, 0},
        {"all 0x00", [&](int) { return Filled(0x00); }, {0, 0, 0, 0}, 0},
        {"all 0xFF", [&](int) { return Erased(); }, {0, 0, 0, 0}, 0},
        // Sector 0 is whole, sector 1 fails its parity.
        {"truncated", [&](int s) { return Bytes(written[s].begin(), written[s].begin() + 600); }, {0x1, 0x8, 0, 0}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        tabletest::ReadBack rb = ReadTables([&](int, int s) { return r.device(s); });
        EXPECT_EQ(rb.queried, (std::vector<int>{10, 11}));
        EXPECT_EQ(rb.answers, (std::vector<int>{1, 1}));
        EXPECT_EQ(rb.infoAnswer, r.infoAnswer);
        if (!rb.infoAnswer) continue;
        EXPECT_EQ((std::vector<u8>{rb.info[3], rb.info[7], rb.info[2050], rb.info[4095]}), r.expected);
        EXPECT_EQ(4096 - std::count(rb.info.begin(), rb.info.end(), 0),
                  4 - std::count(r.expected.begin(), r.expected.end(), 0));
    }
}

// At 8192 blocks a map page maps the whole device: page 1 stays the
// image's, and the read-back ends with the page's last sector.
TEST_F(MixedStyle, EightThousandBlocks) {
    SchemeCase sc = Case({{0, 9, 8}, {10, 15, 2, 3}}, 16, 2);
    sc.geometry = partitiontest::ByteGeometry(2048, 64, 2);
    sc.geometry.devBlocks = 8192;
    sc.badBlocks[2] = {8191};
    Scan(sc);
    ExpectScanned();
    EXPECT_EQ(TablePage(2, 10, 1), Bytes(ImagePagePtr(10, 1), ImagePagePtr(10, 1) + 2112));
    Bytes page = TablePage(2, 10, 0);
    EXPECT_EQ(page[528 * 3 + 511], 0x3F);
    tabletest::ReadBack rb = ReadTables([&](int, int s) { return s == 2 ? page : TablePage(s, 10, 0); });
    ASSERT_EQ(rb.infoAnswer, 1);
    EXPECT_EQ(rb.info[8191], 0x4);
}

}  // namespace

// The PCB page formats of the XSR family: the fields, the block-map
// sectors, the spare values of each page type and geometry, the 16-bit byte
// order and the partition table's conversion.
#include "XsrCases.h"
#include "xsr/XsrLayout.h"
#include "xsr/XsrPcbPages.h"
#include "xsr/XsrThreeBlockScheme.h"

namespace {

using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

class PcbPages : public schemetest::SchemeHarness {};

TEST(PcbPageFormats, BlockMapSectorsAndTheirEntries) {
    BadBlockMgr::BadBlkTable list[] = {{3, 0}, {0x1234, 4005}, {0x20000 + 7, 4001}, {5000, 9}};
    // No listed block in [4, 5): the header, then 508 bytes of 0xFF.
    Bytes page(600, 0xFF);
    XsrWriteBlockMap(page.data(), 512, 1, kXsrMapHeader, list, 4, 4, 5, 4000);
    Bytes empty(512, 0xFF);
    Put(empty, 0, kHeader);
    EXPECT_EQ(Slice(page, 0, 512), empty);

    // 0x1234 on RBA start + 5: 34 12 05 00; each field keeps its low 16
    // bits; the filter is from <= b < to, in list order.
    std::fill(page.begin(), page.end(), 0xFF);
    XsrWriteBlockMap(page.data(), 512, 1, kXsrMapHeaderLocked0, list, 4, 4, 0x20008, 4000);
    EXPECT_EQ(Slice(page, 0, 17), (Bytes{0xFE, 0xFC, 0x00, 0x00, 0x34, 0x12, 0x05, 0x00, 0x07, 0x00, 0x01, 0x00,
                                         0x88, 0x13, 0x69, 0xF0, 0xFF}));

    // Four sectors fit 2048 main bytes; on 1024 only two are written and
    // the entries past them are dropped.
    BadBlockMgr::BadBlkTable many[300];
    for (u32 k = 0; k < 300; ++k) many[k] = {k, 100 + k};
    Bytes big(2112, 0xFF);
    XsrWriteBlockMap(big.data(), 2048, 4, kXsrMapHeader, many, 300, 0, 1000, 100);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Slice(big, 512 * s, 4), kHeader) << s;
    EXPECT_EQ(Slice(big, 508, 4), (Bytes{126, 0, 126, 0}));
    EXPECT_EQ(Slice(big, 512 + 4, 4), (Bytes{127, 0, 127, 0}));
    EXPECT_EQ(Slice(big, 1024 + 4 + 4 * 45, 8), (Bytes{299 - 256, 1, 299 - 256, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    Bytes half(1100, 0xFF);
    XsrWriteBlockMap(half.data(), 1024, 4, kXsrMapHeader, many, 300, 0, 1000, 100);
    EXPECT_EQ(Slice(half, 1020, 4), (Bytes{253, 0, 253, 0}));
    EXPECT_EQ(Slice(half, 1024, 76), Bytes(76, 0xFF));
}

TEST(PcbPageFormats, SpareValuesOfA512BytePage) {
    // RBA start 4000, 64 pages a block: 256000 = 0x03E800.
    Bytes page(528, 0xFF);
    XsrWriteControlPage(page.data(), "ULOCKPCH", 4001);
    EccGen3(page.data(), false);
    const Bytes ecc(ecc_gen, ecc_gen + 3);
    struct Case {
        u8 type;
        Bytes spare;
    } cases[] = {
        {0, {0x00, 0xE8, 0x03, 0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // The last device block: (4096 - 1) x 64 = 0x03FFC0.
        {2, {0xC0, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {3, {0x02, 0xE8, 0x03, 0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {4, {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {6, {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1, Bytes(16, 0xFF)},
    };
    for (const auto& c : cases) {
        Bytes spare(16, 0xFF);
        XsrSpareValues512(page.data(), spare.data(), c.type, 4000, 4096, 64);
        EXPECT_EQ(spare, c.spare) << int(c.type);
    }
    // The code is the plain one: of a page of 0xFF bytes it is 00 00 00.
    Bytes erased(528, 0xFF), spare(16, 0xFF);
    XsrSpareValues512(erased.data(), spare.data(), 4, 0, 1, 1);
    EXPECT_EQ(Slice(spare, 3, 3), (Bytes{0, 0, 0}));
}

TEST(PcbPageFormats, PartitionTableStartAndLengthInBlocks) {
    XsrPartitions parts{};
    parts.count = 2;
    parts.id[0] = 0x11;
    parts.attribute[0] = 0x22;
    parts.start[0] = 0x20000;
    parts.length[0] = 0x3FFFF;
    parts.id[1] = 0x33;
    parts.start[1] = 5;
    parts.length[1] = 0x20000;
    Bytes table(496, 0xEE);
    // 64 pages of 2048 main bytes: 0x20000 bytes a block.
    XsrFillPartitionTable(table.data(), parts, 2, true, 64 * 2048);
    EXPECT_EQ(Slice(table, 0, 16), (Bytes{0x11, 0, 0, 0, 0x22, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Slice(table, 16, 16), (Bytes{0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(table[32], 0xEE);
    XsrFillPartitionTable(table.data(), parts, 1, false, 64 * 2048);
    EXPECT_EQ(Slice(table, 8, 8), (Bytes{0, 0, 2, 0, 0xFF, 0xFF, 3, 0}));
}

TEST_F(PcbPages, SixteenBitPagesInTheHostsByteOrder) {
    // 512 words on 16 bits: each scheme's spare values, the whole page
    // pair-swapped unless the host's image data is byte-swapped already.
    struct Case {
        u32 scheme;
        bool swappedImage;
    } cases[] = {{33, false}, {33, true}, {28, false}, {262, false}, {262, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scheme << (c.swappedImage ? " option 8" : ""));
        SchemeCase sc;
        sc.schemeId = c.scheme;
        sc.geometry = Small16(40);
        sc.imageBlocks = 40;
        sc.features = AreaFeatures(0, 16, 32, 8, c.scheme != 262);
        if (c.scheme == 28) sc.features["LPCB location in image file"] = 0;
        if (c.scheme == 262) sc.features["Partition Table Format start size"] = 0;
        sc.byteSwapped = c.swappedImage;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        Bytes t0 = ControlPage(shape, "ULOCKPCH", 33);
        if (c.scheme == 28) PutSpare512(t0, shape, 0, 32, 40, 8);
        if (c.scheme == 262) {
            t0[1024 + 5] = 0xFE;
            t0[1024 + 21] = 0xFE;
        }
        if (!c.swappedImage) t0 = Swap16(t0);
        // 262 hands out the page's first 512 bytes twice.
        if (c.scheme == 262) Put(t0, 512, Slice(t0, 0, 512));
        Bytes got = Got(out, 0, 32, 0);
        EXPECT_EQ(got, t0);
        if (!c.swappedImage) {
            EXPECT_EQ(Slice(got, 0, 4), (Bytes{0x4C, 0x55, 0x43, 0x4F}));
            EXPECT_EQ(Slice(got, 8, 2), (Bytes{0x00, 0x01}));
        }
        Destroy();
    }
}

TEST_F(PcbPages, LargePageSpareGroupAndTheTypeCheck) {
    SchemeCase sc;
    sc.schemeId = 33;
    sc.geometry = Large16(40, 2);
    sc.imageBlocks = 40;
    sc.features = AreaFeatures(0, 16, 32, 8);
    Build(sc);
    Initialize();
    auto* scheme = static_cast<XsrThreeBlockScheme*>(m_scheme);
    Bytes page(2112, 0xFF);
    scheme->SetSpareAreaValuesLargeDW(page.data(), page.data() + 2048, 4);
    EXPECT_EQ(Slice(page, 2048, 17), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    auto e = EXPECT_HOST_ERROR(scheme->SetSpareAreaValuesLargeDW(page.data(), page.data() + 2048, 5), 552);
    EXPECT_EQ(e.message, "Not a special block.");
    EXPECT_NE(trace().Text().find("special_block = 5\n"), std::string::npos);
}

}  // namespace

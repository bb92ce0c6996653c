// Schemes 99 and 157: sixteen required partitions, the code area skipped
// from physical 0 or placed from slots, the boot header, FOTA and
// block-map pages, and the FMD4 regions; x16 pages are never exchanged.
#include <gtest/gtest.h>

#include "MtkCases.h"

namespace {

using namespace mtktest;

class MtkFileTrans : public MtkHarness {
protected:
    // The region table that follows the pattern blocks.
    static std::function<void(std::vector<u8>&)> Table(u32 block, u32 blockBytes, std::vector<u32> entries) {
        return [=](std::vector<u8>& image) { PutSeen(image, block * blockBytes, BE32s(entries), false); };
    }
    void ExpectPattern(int s, u32 block, u32 bad, Spare spare) {
        auto want = DevicePage(block, 0, false);
        StoreLE32At(want, 0x40, 12 + bad);
        StoreLE32At(want, 0x140, 12 + bad);
        spare.kind = Spare::FileSystem;
        spare.hasValue = true;
        spare.value = 12 + bad;
        ExpectGenerated(s, block, 0, want, spare, false);
    }
};

// 99 on an x16 device: four code partitions and a file system at 80 of
// five logical blocks in one region; block-map pages of 64 entries.
TEST_F(MtkFileTrans, FileTransCodeAreaPagesAndRegion) {
    schemetest::Geometry g = SmallPage(16, 340);
    SchemeCase c = WctCase("99", 99, g,
                           OlderFeatures(false, {{0, 3, 1, 0, 0}, {3, 2, 1, 1, 0}, {5, 64, 1, 1, 0}, {69, 3, 1, 0, 0},
                                                 {80, 256, 0, 5, 0}}));
    c.editImage = Table(86, g.PageBytes() * g.pagesPerBlock, {0, 1, 2, 3, 4});
    c.badBlocks = {{{}, {1, 2}, {70, 81}, {82, 83, 84}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({});
    for (u32 b : {72u, 79u, 86u, 200u}) EXPECT_FALSE(Programmed(b)) << b;
    for (u32 b : {0u, 71u, 80u, 85u}) EXPECT_TRUE(Programmed(b)) << b;
    const std::vector<std::vector<u32>> fs = {
        {81, 82, 83, 84, 85}, {81, 82, 83, 84, 85}, {82, 83, 84, 85, 86}, {81, 85, 86, 87, 88}};
    const std::vector<u32> bad = {0, 0, 1, 3};
    const Spare older{Spare::Ordinary, false, false, 0, kOlderFamily};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto& list = c.badBlocks[s];
        auto skip = [&](u32 l) { return schemetest::NthGoodBlock(list, l); };
        for (u32 l = 0; l < 80; l += 7) EXPECT_EQ(PhysicalOf(s, l), skip(l)) << l;
        ExpectBlocks(s, 80, fs[s]);
        EXPECT_EQ(PhysicalOf(s, 85), 80u);
        ExpectPattern(s, 85, bad[s], older);
        ExpectImagePage(s, 85, 1);

        auto boot = DevicePage(0, 0, false);
        PutBootBlocks(boot, {static_cast<u16>(skip(1)), static_cast<u16>(skip(2))});
        ExpectGenerated(s, 0, 0, boot, older, false);

        auto fota = DevicePage(3, 3, false);
        PutList(fota, {{skip(3), "ENFB"}, {skip(5), "ENFB"}, {skip(69), nullptr}, {0, nullptr}, {0, nullptr},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE16(fota.data() + 160, 3);
        ExpectGenerated(s, 3, 3, fota, older, false);

        // Partition 2 (blocks 3-4): logical 4 and 5, the second past it.
        auto map1 = DevicePage(3, 0, false);
        StoreLE32At(map1, 0, skip(4));
        StoreLE32At(map1, 4, skip(5));
        ExpectGenerated(s, 3, 0, map1, older, false);
        ExpectImagePage(s, 3, 1);
        // Partition 3 is one full page of main words / 4 = 64 entries.
        auto map2 = DevicePage(5, 0, false);
        for (u32 t = 0; t < 64; ++t) StoreLE32At(map2, 4 * t, skip(6 + t));
        ExpectGenerated(s, 5, 0, map2, older, false);
        ExpectImagePage(s, 5, 1);
    }
    // A block outside every area translates to the last block.
    trace().Clear();
    u32 physical[4];
    m_scheme->BlockNumTranslate(200, physical);
    EXPECT_EQ(physical[2], 339u);
    EXPECT_TRUE(trace().Contains("unused 200 blk in 2 has called\n"));
}

// 157's full form: partitions 2 and 3 (from 0) skipped, partition 4 right
// after partition 3's last block, partition 5 forty blocks after 4's
// start; the FOTA header, space and list pages on partition 1.
TEST_F(MtkFileTrans, FdmFullFormSlotsAndFotaPages) {
    SchemeCase c = WctCase("157 full", 157, SmallPage(8),
                           OlderFeatures(true,
                                         {{0, 2, 1, 0, 0}, {2, 2, 1, 2, 0}, {4, 3, 1, 1, 0}, {7, 3, 1, 0, 0},
                                          {10, 5, 1, 0, 40}, {15, 4, 1, 2, 0}, {0xFFFFFFFF, 0, 0, 0, 0}},
                                         {{"Feature set", 0}}));
    c.badBlocks = {{{}, {3, 11}, {50, 51}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({});
    const std::vector<std::vector<u32>> code = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10},
                                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const std::vector<std::vector<u32>> p4 = {{10, 11, 12, 13, 14}, {12, 13, 14, 15, 16}, {10, 11, 12, 13, 14}};
    const std::vector<std::vector<u32>> p5 = {{50, 51, 52, 53}, {52, 53, 54, 55}, {52, 53, 54, 55}};
    // Past partition 5 nothing is mapped: left out.
    for (u32 b : {19u, 30u, 55u}) EXPECT_FALSE(Programmed(b)) << b;
    const Spare older{Spare::Ordinary, false, false, 0, kOlderFamily};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ExpectBlocks(s, 0, code[s]);
        ExpectBlocks(s, 10, p4[s]);
        ExpectBlocks(s, 15, p5[s]);
        auto header = DevicePage(2, 0);
        std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
        ExpectGenerated(s, 2, 0, header, Spare{Spare::Kept});
        auto space = DevicePage(2, 1);
        PutSpace(space, 4,
                 {{code[s][4], code[s][6], code[s][6]},
                  {code[s][7], code[s][9], code[s][9]},
                  {p4[s][0], p4[s][4], p4[s][0] + 39},
                  {p5[s][0], p5[s][3], p5[s][3]}},
                 {~0u, ~0u, ~0u, ~0u});
        ExpectGenerated(s, 2, 1, space, older);
        auto list = DevicePage(2, 2);
        PutList(list, {{code[s][4], "ENFB"}, {code[s][7], nullptr}, {p4[s][0], nullptr}, {p5[s][0], "RESB"},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE32At(list, 160, 4);
        ExpectGenerated(s, 2, 2, list, older);
        ExpectImagePage(s, 2, 3);
        // Partition 2 (from 0) has code flag 1 and MR flag 1: its map.
        auto map = DevicePage(4, 0);
        for (u32 t = 0; t < 3; ++t) StoreLE32At(map, 4 * t, t < 2 ? code[s][5 + t] : code[s][7]);
        ExpectGenerated(s, 4, 0, map, older);
    }
}

// 157's short form with "Version" 2 on a large page: one list page on
// partition 1's last page, the version-2 codes on every generated page,
// file-system pages coding sectors 0 and 1 only.
TEST_F(MtkFileTrans, FdmShortFormVersionTwo) {
    schemetest::Geometry g = LargePage(8, 280, 2);
    SchemeCase c = WctCase("157 short v2", 157, g,
                           OlderFeatures(true, {{0, 2, 1, 0, 0}, {2, 2, 1, 1, 0}, {10, 256, 0, 0, 3}},
                                         {{"Version", 2}, {"Feature set", 1}}));
    c.editImage = Table(14, g.PageBytes() * g.pagesPerBlock, {0, 1, 2});
    c.badBlocks = {{{}, {11}, {}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const Spare v2{Spare::Ordinary, true, false, 0, kOlderFamily};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        auto list = DevicePage(2, 1);
        PutList(list, {{2, "ENFB"}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE32At(list, 160, 1);
        ExpectGenerated(s, 2, 1, list, v2);
        ExpectPattern(s, 13, s == 1 ? 1 : 0, v2);
        ExpectBlocks(s, 10, s == 1 ? std::vector<u32>{12, 13, 14} : std::vector<u32>{11, 12, 13});
    }
}

}  // namespace

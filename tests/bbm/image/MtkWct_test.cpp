// Scheme 178 with FMD4: the code partitions in format modes 2 and 3, the
// boot header, FOTA and block-map pages, and the file-system regions.
#include <gtest/gtest.h>

#include "MtkCases.h"

namespace {

using namespace mtktest;

TEST(MtkWctRegistry, NamesTheFourSchemes) {
    schemetest::ExpectRegistryEntry(178, "MTK WCT/SE2/CS5 Style", "bbm/image/BBMgr_MTK_WCT.cpp");
    schemetest::ExpectRegistryEntry(185, "MTK WCT/SE2/CS5 Style V306", "bbm/image/BBMgr_MTK_WCT_V306.cpp");
    schemetest::ExpectRegistryEntry(99, "MTK File Trans format", "bbm/image/BBMgr_MTK.cpp");
    schemetest::ExpectRegistryEntry(157, "MTK NAND FDM 4.5", "bbm/image/BBMgr_MTK_FDM45.cpp");
}

class MtkWct : public MtkHarness {};

// Mode 2 on an x16 device: the code area skipped up to the first partition
// from 2 with a maximum (3), then partition 3 after partition 2's last
// block and partition 4 at partition 3's first block + 8.
TEST_F(MtkWct, ModeTwoSkipsThenPlacesFromSlotsWithItsPages) {
    SchemeCase c = WctCase("mode 2", 178, SmallPage(16),
                           WctFeatures(2, {{1, 3, 0, 0}, {4, 2, 0, 0}, {6, 4, 0, 0}, {12, 5, 0x01, 8},
                                           {20, 3, 0x02 | 0x08, 0}}));
    c.badBlocks = {{{}, {2}, {11, 14}, {9, 10, 12, 13}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({});
    // Logical 1 to 11 by the skip rule, partitions 3 and 4 placed.
    const std::vector<std::vector<u32>> code = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14}};
    const std::vector<std::vector<u32>> p3 = {
        {9, 10, 11, 12, 13}, {10, 11, 12, 13, 14}, {9, 10, 12, 13, 15}, {11, 14, 15, 16, 17}};
    const std::vector<std::vector<u32>> p4 = {{17, 18, 19}, {18, 19, 20}, {17, 18, 19}, {19, 20, 21}};
    for (int s = 0; s < 4; ++s) {
        ExpectBlocks(s, 1, code[s]);
        ExpectBlocks(s, 12, p3[s]);
        ExpectBlocks(s, 20, p4[s]);
    }
    // Below the header, the gaps and the device end are left out; an
    // unmapped block translates to the device's last block.
    for (u32 b : {0u, 10u, 11u, 17u, 19u, 23u, 55u}) EXPECT_FALSE(Programmed(b)) << b;
    for (u32 b : {1u, 9u, 12u, 16u, 20u, 22u}) EXPECT_TRUE(Programmed(b)) << b;
    EXPECT_EQ(PhysicalOf(0, 18), 63u);

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        auto boot = DevicePage(1, 0);
        PutBootBlocks(boot, {static_cast<u16>(code[s][1]), static_cast<u16>(code[s][2])});
        ExpectGenerated(s, 1, 0, boot, Spare{});
        ExpectImagePage(s, 1, 1);

        auto header = DevicePage(4, 0);
        std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
        ExpectGenerated(s, 4, 0, header, Spare{Spare::Kept});
        auto space = DevicePage(4, 1);
        PutSpace(space, 3,
                 {{code[s][5], code[s][8], code[s][8]},
                  {p3[s][0], p3[s][4], p3[s][0] + 7},
                  {p4[s][0], p4[s][2], p4[s][2]}},
                 {~0u, ~0u, ~0u, ~0u});
        ExpectGenerated(s, 4, 1, space, Spare{});
        auto list = DevicePage(4, 2);
        // Partition 4's 0x08 puts its start into the first record.
        PutList(list, {{p4[s][0], nullptr}, {p3[s][0], "ENFB"}, {p4[s][0], "RESB"}, {0, nullptr}, {0, nullptr},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE32At(list, 160, 3);
        ExpectGenerated(s, 4, 2, list, Spare{});
        ExpectImagePage(s, 4, 3);

        // Partition 3's block map: logical 13 to 17, the last one past the
        // partition and unmapped.
        auto map = DevicePage(12, 0);
        for (u32 t = 0; t < 4; ++t) StoreLE32At(map, 4 * t, p3[s][t + 1]);
        StoreLE32At(map, 16, 0xFFFFFFFF);
        ExpectGenerated(s, 12, 0, map, Spare{});
        ExpectImagePage(s, 12, 1);
    }
}

// Mode 3 on an x8 device: one skip run over the whole code area, the list
// page on partition 1's last page, block maps from partition 2; a socket
// whose first blocks are bad still starts on its first good block.
TEST_F(MtkWct, ModeThreeSkipsTheWholeCodeArea) {
    SchemeCase c = WctCase("mode 3", 178, SmallPage(8),
                           WctFeatures(3, {{2, 2, 0, 0}, {4, 3, 0x02, 0}, {7, 3, 0x01 | 0x08, 0}}));
    c.badBlocks = {{{}, {1, 2}, {5}, {8, 40}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    for (u32 b : {0u, 1u, 10u, 30u}) EXPECT_FALSE(Programmed(b)) << b;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::vector<u32> want;
        for (u32 l = 2; l < 12; ++l) want.push_back(schemetest::NthGoodBlock(c.badBlocks[s], l - 2));
        ExpectBlocks(s, 2, want);
        // Partition 0 is two blocks: only logical 3 lies below partition 1.
        auto boot = DevicePage(2, 0);
        PutBootBlocks(boot, {static_cast<u16>(want[1])});
        ExpectGenerated(s, 2, 0, boot, Spare{});
        auto list = DevicePage(4, 3);
        PutList(list, {{want[5], "RESB"}, {want[5], "ENFB"}, {0, nullptr}, {0, nullptr}, {0, nullptr},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE32At(list, 160, 2);
        ExpectGenerated(s, 4, 3, list, Spare{});
        for (u32 p = 0; p < 3; ++p) ExpectImagePage(s, 4, p);
        // Logical 8 to 10: 10 is past the partition but mapped by the run.
        auto map = DevicePage(7, 0);
        for (u32 t = 0; t < 3; ++t) StoreLE32At(map, 4 * t, want[6 + t]);
        ExpectGenerated(s, 7, 0, map, Spare{});
    }
}

// A partition of exactly E = M / 4 blocks fills its first block-map page;
// the next page starts at the size and carries no entry but a new spare.
TEST_F(MtkWct, APartitionOfOneFullMapPage) {
    SchemeCase c = WctCase("E blocks", 178, SmallPage(8, 160, 3),
                           WctFeatures(2, {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 128, 0x01, 0}}));
    c.badBlocks = {{{}, {50}, {}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    for (int s : {0, 1}) {
        auto page0 = DevicePage(4, 0);
        for (u32 t = 0; t < 128; ++t)
            StoreLE32At(page0, 4 * t, schemetest::NthGoodBlock(c.badBlocks[s], 5 + t - 1));
        ExpectGenerated(s, 4, 0, page0, Spare{});
        ExpectGenerated(s, 4, 1, DevicePage(4, 1), Spare{});
        ExpectImagePage(s, 4, 2);
    }
}

// Slots: a partition whose blocks reach past its slot would share blocks
// with the next one; that socket fails, the others go on.
TEST_F(MtkWct, ASocketOverflowingASlotFails) {
    SchemeCase c = WctCase("slot", 178, SmallPage(8),
                           WctFeatures(2, {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 4, 0, 5}, {7, 2, 0, 0}}));
    c.badBlocks = {{{}, {3, 4}, {}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({{6, 0x02, 0, 1}});
    EXPECT_EQ(SchemeLines(), std::vector<std::string>{"Partition 2 exceeds its 5 blocks on DUT3 \n"});
    // Socket 0: partition 2 on 2-5, partition 3 at 2 + 5.
    ExpectBlocks(0, 3, {2, 3, 4, 5});
    ExpectBlocks(0, 7, {7, 8});
}

// The revision in mode 1 without a file system: the skip rule leaves five
// blocks free before partition 3; partition 5 is the first with a maximum,
// so 5 and 6 are placed; block maps from partition 4 also for 0x40.
TEST_F(MtkWct, V306ModeOneLeavesFiveBlocksBeforePartitionThree) {
    SchemeCase c = WctCase("v306 mode 1", 185, SmallPage(8),
                           WctFeatures(1, {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 2, 0, 0}, {9, 3, 0x40, 0},
                                           {12, 2, 0, 4}, {20, 2, 0, 0}}));
    c.badBlocks = {{{}, {13}, {}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectBlocks(0, 1, {0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 17});
    ExpectBlocks(0, 20, {20, 21});
    ExpectBlocks(1, 1, {0, 1, 2, 3, 4, 5, 11, 12, 14, 15, 16, 17, 18});
    ExpectBlocks(1, 20, {21, 22});
    auto space = DevicePage(5, 1);
    PutSpace(space, 4, {{11, 12, 12}, {13, 15, 15}, {16, 17, 19}, {20, 21, 21}}, {~0u, ~0u, ~0u, ~0u});
    ExpectGenerated(0, 5, 1, space, Spare{});
    auto list = DevicePage(5, 2);
    PutList(list, {{0, nullptr}, {11, nullptr}, {13, nullptr}, {16, nullptr}, {20, nullptr}, {0, nullptr},
                   {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
    StoreLE32At(list, 160, 5);
    ExpectGenerated(0, 5, 2, list, Spare{});
    auto map = DevicePage(9, 0);
    for (u32 t = 0; t < 3; ++t) StoreLE32At(map, 4 * t, 14 + t);
    ExpectGenerated(0, 9, 0, map, Spare{});
}

// FMD4: three regions of 256 blocks; the image's table puts two blocks into
// region 0 and two into region 2, so region 1 gets its pattern block only.
TEST_F(MtkWct, Fmd4RegionsPatternBlocksAndAPassedOverRegion) {
    schemetest::Geometry g = SmallPage(8, 820, 2);
    const u32 P = g.PageBytes(), B = P * g.pagesPerBlock;
    const u32 tableOffset = 30 * B + P;  // the pattern page is block 30 page 0
    SchemeCase c = WctCase("fmd4", 178, g,
                           WctFeatures(3, {{1, 4, 0, 0}, {5, 3, 0, 0}},
                                       {{"FielSystem Start Block", 20},
                                        {"FielSystem Start Physical Block", 40},
                                        {"FileSystem Physical number of Blocks", 768},
                                        {"Map Table Offset", tableOffset}}));
    c.editImage = [&](std::vector<u8>& image) { PutSeen(image, tableOffset, BE32s({4, 0, 1, 500, 501}), false); };
    c.badBlocks = {{{}, {40, 297, 553}, {1, 41}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({});
    // Logical 20-23 are the file system, 24-26 the pattern blocks; past them
    // nothing is programmed.
    for (u32 b = 20; b <= 26; ++b) EXPECT_TRUE(Programmed(b)) << b;
    for (u32 b : {8u, 19u, 27u, 300u}) EXPECT_FALSE(Programmed(b)) << b;
    const std::vector<std::vector<u32>> fs = {{41, 42, 553, 554}, {42, 43, 554, 555}, {42, 43, 553, 554}};
    const std::vector<std::vector<u32>> pattern = {{40, 296, 552}, {41, 296, 552}, {40, 296, 552}};
    const std::vector<std::vector<u32>> bad = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ExpectBlocks(s, 20, fs[s]);
        ExpectBlocks(s, 24, pattern[s]);
        for (u32 r = 0; r < 3; ++r) {
            auto want = DevicePage(30, 0);
            StoreLE32At(want, 0x40, 12 + bad[s][r]);
            StoreLE32At(want, 0x140, 12 + bad[s][r]);
            ExpectGenerated(s, 24 + r, 0, want, Spare{Spare::FileSystem, false, true, 12 + bad[s][r]});
            ExpectImagePage(s, 24 + r, 1);
        }
    }
}

// A region without bad blocks holds its 244 file-system blocks on its
// blocks 1 to 244; a code block on the region's blocks fails its socket.
TEST_F(MtkWct, Fmd4FullRegionAndCodeReachingTheArea) {
    schemetest::Geometry g = SmallPage(8, 300, 2);
    const u32 P = g.PageBytes(), B = P * g.pagesPerBlock;
    const u32 tableOffset = 290 * B + P;
    std::vector<u32> table = {244};
    for (u32 j = 0; j < 244; ++j) table.push_back(j);
    SchemeCase c = WctCase("full region", 178, g,
                           WctFeatures(3, {{1, 4, 0, 0}, {5, 3, 0, 0}},
                                       {{"FielSystem Start Block", 10},
                                        {"FielSystem Start Physical Block", 10},
                                        {"FileSystem Physical number of Blocks", 256},
                                        {"Map Table Offset", tableOffset}}));
    c.editImage = [&](std::vector<u8>& image) { PutSeen(image, tableOffset, BE32s(table), false); };
    // Socket 2: four bad blocks push partition 1's last block onto block 10.
    c.badBlocks = {{{}, {}, {2, 3, 5, 7}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({{6, 0x04, 0, 1}});
    EXPECT_EQ(SchemeLines(), std::vector<std::string>{"FS Image start after 10, on DUT2, currently 10 \n"});
    for (u32 j = 0; j < 244; j += 61) EXPECT_EQ(PhysicalOf(0, 10 + j), 11 + j) << j;
    EXPECT_EQ(PhysicalOf(0, 10 + 243), 254u);
    EXPECT_EQ(PhysicalOf(0, 254), 10u);  // the pattern block
}

}  // namespace

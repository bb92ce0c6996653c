// The fixed-layout partition schemes: 93's three partitions with reserves,
// 203's boot and file-system partitions, 213's packed partitions on the
// good-block sequence.
#include <gtest/gtest.h>

#include <cstdio>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::Step;

Geometry Device(u32 blocks = 64, u32 maxBad = 8, u8 width = 16) {
    Geometry g;
    g.devBlocks = blocks;
    g.maxBad = maxBad;
    g.pagesPerBlock = 2;
    g.mainWords = 1024;
    g.spareWords = 32;
    g.dataWidth = width;
    return g;
}

SchemeCase MakeCase(u32 id, Geometry g = Device()) {
    SchemeCase sc;
    sc.name = "id " + std::to_string(id);
    sc.schemeId = id;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    return sc;
}

// Tokens from 10 with 3 reserve blocks before it, OS image from 40 with 4.
SchemeCase PalmCase() {
    SchemeCase sc = MakeCase(93);
    sc.features = {{"PMP: BootCode Parition MaxBB", 3},
                   {"PMP: Tokens Parition MaxBB", 4},
                   {"PMP: Tokens Parition Physical Block starts", 10},
                   {"PMP: OS Image Parition Physical Block starts", 40}};
    return sc;
}

class FixedLayout : public partitiontest::PartitionHarness {
protected:
    u32 Translate(u32 logical, int socket) {
        u32 physical[4] = {};
        m_scheme->BlockNumTranslate(logical, physical);
        return physical[socket];
    }
    // The error a translation raises, 0 without one.
    u32 TranslateError(u32 logical) {
        try {
            Translate(logical, 0);
        } catch (const sim::HostError& e) {
            return e.code;
        }
        return 0;
    }
};

TEST_F(FixedLayout, Registered) {
    schemetest::ExpectRegistryEntry(93, "Palm MultiPartition", "bbm/partition/BBMgr_PalmMP.cpp");
    schemetest::ExpectRegistryEntry(203, "Mixed style Multiple Partition", "bbm/partition/BBMgr_PhoenixSkipType.cpp");
    schemetest::ExpectRegistryEntry(213, "MTK_MTD_MP", "bbm/partition/BBMgr_MTK_MTD_MP.cpp");
}

TEST_F(FixedLayout, PalmReservesAndTheSkipFromEachPartitionStart) {
    SchemeCase sc = PalmCase();
    sc.badBlocks[1] = {5};
    sc.badBlocks[2] = {10};
    sc.badBlocks[3] = {41};
    Run(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnableLog(), (Strings{"off 7..9", "off 36..39", "commit"}));
    EXPECT_EQ(m_scheme->NumBlocksProgGet(), 63u);  // 64 - 8 + 4 + 3
    EXPECT_EQ(m_scheme->NumBlocksReadGet(), 63u);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(Translate(k, 1), k);
    EXPECT_EQ(Translate(5, 1), 6u);
    EXPECT_EQ(Translate(6, 1), 7u);
    EXPECT_EQ(Translate(10, 1), 10u);  // the tokens partition skips from its own start
    // A bad tokens start counts in the boot check and moves the tokens up.
    EXPECT_EQ(Translate(10, 2), 11u);
    EXPECT_EQ(Translate(40, 3), 40u);
    EXPECT_EQ(Translate(41, 3), 42u);
    // Reserve blocks go, on every socket, to the highest block good on all.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Translate(8, s), 63u);
    ExpectFailures({});
}

TEST_F(FixedLayout, PalmReserveBlocksGoBelowBadTopBlocks) {
    SchemeCase sc = PalmCase();
    sc.imageBlocks = 50;
    sc.badBlocks[0] = {63};
    sc.badBlocks[2] = {62};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Translate(37, s), 61u);
    Destroy();
    // With the image filling the program range no good block is left above it.
    sc.imageBlocks = 64;
    Scan(sc);
    try {
        Translate(37, 0);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Too many BadBlocks ERROR: Please use another chip to load!");
    }
}

TEST_F(FixedLayout, PalmSocketChecks) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        const char* line;  // null: passes
    } cases[] = {
        {"boot reserve full", {1, 2, 10}, nullptr},
        {"boot reserve plus the tokens start",
         {1, 2, 3, 10},
         "There are too many bad blocks#4 in bootcode partition on DUT%d \n"},
        {"tokens reserve full", {11, 12, 13, 40}, nullptr},
        {"tokens reserve plus the OS start",
         {11, 12, 13, 14, 40},
         "There are too many bad blocks#5 in tokens partition on DUT%d \n"},
        // The OS partition's spare is the one block the program range leaves.
        {"OS spare full", {50}, nullptr},
        {"OS spare passed", {50, 60}, "There are too many bad blocks#2 in OS image partition on DUT%d \n"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = PalmCase();
        sc.name = c.name;
        sc.badBlocks[2] = c.bad;
        Run(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        if (c.line) {
            char line[100];
            snprintf(line, sizeof line, c.line, 2);
            EXPECT_TRUE(Posted(line)) << c.name;
            ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
        } else {
            ExpectFailures({});
        }
        Destroy();
    }
    // A host that keeps the socket stops the job.
    SchemeCase sc = PalmCase();
    sc.badBlocks[0] = {1, 2, 3, 4};
    sc.refuseFailures = true;
    Scan(sc);
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
}

TEST_F(FixedLayout, PalmLayoutsItRefuses) {
    struct Case {
        const char* name;
        std::map<std::string, u32> set;
        const char* drop;
        const char* message;  // 553; null: passes
    } cases[] = {
        {"boot reserve equal to the tokens start", {{"PMP: BootCode Parition MaxBB", 10}}, nullptr, nullptr},
        {"boot reserve above it",
         {{"PMP: BootCode Parition MaxBB", 11}},
         nullptr,
         "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {"tokens reserve filling the partition",
         {{"PMP: Tokens Parition MaxBB", 30}},
         nullptr,
         "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {"OS start below the tokens start",
         {{"PMP: OS Image Parition Physical Block starts", 5}},
         nullptr,
         "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {"OS start past the device",
         {{"PMP: OS Image Parition Physical Block starts", 64}},
         nullptr,
         "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks"},
        {"all-ones OS start",
         {{"PMP: OS Image Parition Physical Block starts", kAllOnes}},
         nullptr,
         "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks"},
        {"no boot reserve",
         {},
         "PMP: BootCode Parition MaxBB",
         "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        {"no tokens reserve", {}, "PMP: Tokens Parition MaxBB", "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        {"no tokens start",
         {},
         "PMP: Tokens Parition Physical Block starts",
         "Missed PMP: Tokens Parition Physical Block starts'"},
        {"no OS start",
         {},
         "PMP: OS Image Parition Physical Block starts",
         "Missed PMP: OS Image Parition Physical Block starts'"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = PalmCase();
        sc.name = c.name;
        for (const auto& f : c.set) sc.features[f.first] = f.second;
        if (c.drop) sc.features.erase(c.drop);
        Scan(sc);
        if (c.message) {
            EXPECT_EQ(m_outcome.errorCode, 553u) << c.name;
            EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        } else {
            EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        }
        Destroy();
    }
}

TEST_F(FixedLayout, PhoenixBootAndFileSystemPartitions) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::map<u32, u32> at;  // logical -> physical
        bool reported;
    } cases[] = {
        {"no bad blocks", {}, {{0, 0}, {3, 3}, {4, 8}, {5, 9}, {40, 44}}, false},
        {"bad 1 and 2", {1, 2}, {{0, 0}, {1, 3}, {2, 4}, {3, 5}, {4, 8}, {40, 44}}, false},
        {"bad in the file system", {9}, {{3, 3}, {4, 8}, {5, 10}, {40, 45}}, false},
        {"five bad in the boot blocks", {1, 2, 3, 4, 5}, {{0, 0}, {1, 6}, {2, 7}, {3, 8}, {4, 8}}, true},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(203);
        sc.name = c.name;
        sc.badBlocks[1] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        // 64 - 8 - 8 = 48 file-system blocks: image blocks 0..51.
        EXPECT_EQ(EnableLog(), (Strings{"on 0..51", "off 52..63", "commit"})) << c.name;
        for (const auto& a : c.at) EXPECT_EQ(Translate(a.first, 1), a.second) << c.name << " logical " << a.first;
        if (c.reported) {
            EXPECT_TRUE(Posted(ShortMessage("Not enough blocks in partition %d on skt %d \n", 0, 1))) << c.name;
            ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
        } else {
            ExpectFailures({});
        }
        EXPECT_EQ(m_outcome.readNotifyResult, 0);
        EXPECT_TRUE(
            Posted("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                   "remapping function under 16bit mode.\n"));
        Destroy();
    }
}

TEST_F(FixedLayout, PhoenixFileSystemTolerance) {
    struct Case {
        const char* name;
        int length;  // -1: no feature
        u32 bad;     // bad blocks in the file system
        bool reported;
        const char* lastOn;
    } cases[] = {
        // 1024 blocks, 20 bad at most: 996 blocks leave 20 spares.
        {"default length", -1, 20, false, "on 0..999"},
        {"spares below 20 become the tolerance", 1000, 16, false, "on 0..1003"},
        {"one past that tolerance", 1000, 17, true, "on 0..1003"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(203, Device(1024, 20, 8));
        sc.name = c.name;
        if (c.length >= 0) sc.features["Phoenix FileSystem Partition Length"] = static_cast<u32>(c.length);
        for (u32 k = 0; k < c.bad; ++k) sc.badBlocks[0].push_back(100 + 2 * k);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_EQ(EnableLog().at(0), c.lastOn) << c.name;
        EXPECT_EQ(Posted(ShortMessage("Not enough blocks in partition %d on skt %d \n", 1, 0)), c.reported) << c.name;
        EXPECT_FALSE(
            Posted("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                   "remapping function under 16bit mode.\n"));
        Destroy();
    }
    for (u32 length : {57u, kAllOnes}) {
        SchemeCase sc = MakeCase(203);
        sc.features["Phoenix FileSystem Partition Length"] = length;
        Scan(sc);
        EXPECT_EQ(m_outcome.errorCode, 553u) << length;
        EXPECT_EQ(m_outcome.errorMessage, "Phoenix FileSystem Partition Length exceeds the device.") << length;
        Destroy();
    }
    SchemeCase sc = MakeCase(203);
    sc.features["Phoenix FileSystem Partition Length"] = 56;
    EXPECT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
}

TEST_F(FixedLayout, PackedPartitionsOnTheGoodBlockSequence) {
    const u32 block = 2048 * 2;  // main bytes of a block
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        std::vector<u32> bad;
        std::map<u32, u32> at;  // logical -> physical
        u32 firstOff;           // the first disabled block
    } cases[] = {
        {"two partitions",
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 3 * block},
          {"Partition 1 Physical Start", 10 * block},
          {"Partition 1 Data Size", 2 * block}},
         {},
         {{0, 0}, {2, 2}, {3, 10}, {4, 11}},
         5},
        {"a bad block moves both",
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 3 * block},
          {"Partition 1 Physical Start", 10 * block},
          {"Partition 1 Data Size", 2 * block}},
         {1},
         {{0, 0}, {1, 2}, {2, 3}, {3, 11}, {4, 12}},
         5},
        {"a partial block is dropped",
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 2 * block + block / 2},
          {"Partition 1 Physical Start", 10 * block},
          {"Partition 1 Data Size", 2 * block}},
         {},
         {{1, 1}, {2, 10}, {3, 11}},
         4},
        {"an unused number between adds nothing",
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 3 * block},
          {"Partition 2 Physical Start", 20 * block},
          {"Partition 2 Data Size", 1 * block}},
         {},
         {{2, 2}, {3, 20}},
         4},
        {"an unused partition's size still shifts later data",
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 3 * block},
          {"Partition 1 Data Size", 2 * block},
          {"Partition 2 Physical Start", 20 * block},
          {"Partition 2 Data Size", 1 * block}},
         {},
         {{2, 2}, {5, 20}},
         3},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(213);
        sc.name = c.name;
        sc.features = c.features;
        sc.badBlocks[2] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        for (const auto& a : c.at) EXPECT_EQ(Translate(a.first, 2), a.second) << c.name << " logical " << a.first;
        EXPECT_EQ(EnableLog().at(0).rfind("off " + std::to_string(c.firstOff), 0), 0u) << c.name << EnableLog().at(0);
        EXPECT_EQ(TranslateError(40), 40u) << c.name;
        EXPECT_TRUE(Posted("Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#" +
                           std::to_string(c.features.at("Partition 0 Data Size") / block) + "\n"))
            << c.name;
        EXPECT_TRUE(Posted("Please note data blocks should be continuously allocated, NO padding data!!!!\n"));
        EXPECT_TRUE(Posted("Please note FW >= 5.35.00 required!!!!\n"));
        Destroy();
    }
    // Data pushed past the device by bad blocks below it: error 40.
    SchemeCase sc = MakeCase(213);
    sc.features = {{"Partition 0 Physical Start", 62 * block}, {"Partition 0 Data Size", 2 * block}};
    sc.badBlocks[0] = {5};
    Scan(sc);
    EXPECT_EQ(Translate(0, 0), 63u);
    EXPECT_EQ(TranslateError(1), 40u);
    Destroy();
    // All-ones positions and sizes translate without overrun.
    sc = MakeCase(213);
    sc.features = {{"Partition 0 Physical Start", kAllOnes - 1}, {"Partition 0 Data Size", kAllOnes}};
    EXPECT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(TranslateError(0), 40u);
}

}  // namespace

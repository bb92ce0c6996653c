// The 256-partition scheme 265: the exempt partition, blocks past a
// partition's End left without a block and without data on that socket.
#include <gtest/gtest.h>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;

SchemeCase VisteonCase(const std::vector<Part>& layout) {
    SchemeCase sc = partitiontest::TargetCase(265, {}, 128);
    sc.features = partitiontest::LayoutFeatures(layout, partitiontest::Qmp(256));
    return sc;
}

class Visteon : public partitiontest::PartitionHarness {};

TEST_F(Visteon, TheExemptPartitionFailsNoSocketAndLosesItsLastBlocks) {
    schemetest::ExpectRegistryEntry(265, "BBM_Visteon", "bbm/partition/BBMgr_Visteon.cpp");
    struct Case {
        const char* name;
        bool setMtd1;
        u32 mtd1;
        bool reported;
    } cases[] = {{"default: the partition at block 0", false, 0, false},
                 {"MTD1 0", true, 0, false},
                 {"MTD1 200: partition 1 is checked", true, 200, true}};
    const std::vector<Part> layout = {{0, 99, 98}, {100, 199, 90}};
    for (const auto& c : cases) {
        SchemeCase sc = VisteonCase(layout);
        sc.name = c.name;
        if (c.setMtd1) sc.features["MTD1 Start block"] = c.mtd1;
        sc.badBlocks[1] = {10, 11, 12, 13};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        if (c.reported) {
            ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
            EXPECT_TRUE(Posted("Not enough blocks in partition 0 on SKT 3 \n")) << c.name;
        } else {
            ExpectFailures({});
        }
        char line[32];
        snprintf(line, sizeof line, "m_MTD1_StartBLK=%x\n", c.mtd1);
        EXPECT_EQ(trace().Text().find(line) != std::string::npos, c.setMtd1) << c.name;
        ExpectOracleMaps(layout, partitiontest::OraclePastEnd::Unmapped);
        auto map = MapOf(1);
        EXPECT_EQ(map[95], 99u) << c.name;
        for (u32 k = 96; k < 100; ++k) EXPECT_EQ(map[k], kAllOnes) << c.name << " " << k;
        EXPECT_NE(trace().Text().find("m_dwBlockMap[1][60] = 0xFFFFFFFF;\n"), std::string::npos) << c.name;
        // Data blocks 96 and 97 go to the other sockets only, in per-socket mode.
        BadBlockMgr::DATA_MODE_E mode;
        EXPECT_EQ(SocketsWithData(96, 0, &mode), 0xD) << c.name;
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(SocketsWithData(95, 0), 0xF) << c.name;
        Destroy();
    }
}

TEST_F(Visteon, AllTwoHundredFiftySixPartitionsAreReadAndCommitted) {
    std::vector<Part> layout;
    for (u32 j = 0; j < 256; ++j) layout.push_back({16 * j, 16 * j + 15, 15});
    SchemeCase sc = VisteonCase(layout);
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    Strings log = EnableLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 256);
    EXPECT_EQ(EnabledRuns().size(), 256u);
    EXPECT_EQ(EnabledRuns().back(), "4080..4094");
    const std::string t = trace().Text();
    size_t passes = 0;
    for (size_t at = t.find("PassCCCCC\n"); at != std::string::npos; at = t.find("PassCCCCC\n", at + 1)) ++passes;
    EXPECT_EQ(passes, 255u);
    EXPECT_NE(t.find("m_dwPad[0]=0\n"), std::string::npos);
    Destroy();
    sc.features.erase("QMP Partition 200 End");
    EXPECT_EQ(Scan(sc).errorMessage, "Missing parameter: QMP Partition 200 End");
}

TEST_F(Visteon, CleanDevicesMapInsideUsedPartitionsOnly) {
    const std::vector<Part> layout = {{10, 49, 30}, {60, 4095, 4000}};
    SchemeCase sc = VisteonCase(layout);
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto map = MapOf(0);
    EXPECT_EQ(map[9], kAllOnes);
    EXPECT_EQ(map[10], 10u);
    EXPECT_EQ(map[55], kAllOnes);
    EXPECT_EQ(map[4095], 4095u);
    EXPECT_NE(trace().Text().find("m_dwPad[2]=24\n"), std::string::npos);  // 4060..4095 behind partition 2
    EXPECT_NE(trace().Text().find("m_dwPad[0]=a\n"), std::string::npos);
    EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, {{0, 1}}));
}

}  // namespace

// Power-down: the re-scan that fails sockets whose marks changed during the
// device cycle, and the state a cycle leaves behind.
#include "EngineFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class PowerDownTest : public EngineFixture {
protected:
    // Writes zeros over page 0 of a good block on one socket, the way the
    // engine writes single sockets.
    void ProgramZerosOnOneSocket(int index, u32 block) {
        std::vector<u8> zeros(Dev(index).Geometry().PageBytes(), 0);
        u32 blocks[4] = {block, block, block, block};
        EXPECT_EQ(nand()->PageProgramDut(index, block, blocks, 0, zeros.data(), Dev(index).Geometry().PageWords()),
                  0);
    }
};

TEST_F(PowerDownTest, ChangedMarksFailTheirSocket) {
    sim::JobConfig job = Job(kTestSchemeId);
    job.devices[sim::UserSocketOfIndex(0) - 1].badBlocks = {9};
    StartPowered(job);
    ProgramZerosOnOneSocket(1, 5);
    ProgramZerosOnOneSocket(2, 9);
    kv->PowerDown();
    EXPECT_EQ(PostsStartingWith("Inconsistent"),
              (Strings{"Inconsistent Bad Block Info: Block 5 was 0x0, now it's 0x2\n",
                       "Inconsistent Bad Block Info: Block 9 was 0x1, now it's 0x5\n"}));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x6, 0, 0)});
    EXPECT_EQ(SchemeLog().cleanUps, 1);
}

TEST_F(PowerDownTest, NoReScanWhenTheJobSaysSoOrStops) {
    struct Case {
        const char* name;
        bool checkOff;
        bool stop;
    } cases[] = {{"check off", true, false}, {"host stop", false, true}};
    for (const auto& c : cases) {
        sim::JobConfig job = Job(1);
        if (c.checkOff) job.features["Check BB Marker In DataFile"] = sim::FeatureValue::Number(0);
        StartPowered(job);
        ProgramZerosOnOneSocket(1, 5);
        if (c.stop) host().Config().sysEvtAtCall = host().sysEvtCalls + 1;
        host().calls.clear();
        kv->PowerDown();
        EXPECT_TRUE(Failures().empty()) << c.name;
        EXPECT_TRUE(Calls({"BBScanNotify"}).empty()) << c.name;
        EXPECT_EQ(Calls({"Supply3Set"}), Strings{"Supply3Set(0,1)"}) << c.name;
        // The next cycle starts from clean maps.
        host().Config().sysEvtAtCall = -1;
        kv->PowerUp();
        EXPECT_EQ(nand()->IsBlockBad(1, 5), 1) << c.name;
        EXPECT_EQ(nand()->IsBlockBad(1, 6), 0) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

// Blocks the scheme only treats as bad are added back before the compare;
// blocks whose marks a program was to write count as changed unless the
// cycle read the devices.
TEST_F(PowerDownTest, SchemeBlocksAtTheReScan) {
    struct Case {
        int markResult;
        Strings failures;
    } cases[] = {{1, {}}, {0, {Failure(6, 0x1, 0, 0)}}, {2, {}}};
    for (const auto& c : cases) {
        SchemeSetup().markResult = c.markResult;
        SchemeSetup().markBlocks[0] = {20};
        StartPowered(Job(kTestSchemeId));
        EXPECT_EQ(nand()->IsBlockBad(0, 20), c.markResult == 2 ? 0 : 1);
        kv->PowerDown();
        EXPECT_EQ(Failures(), c.failures) << c.markResult;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerDownTest, ACycleAfterAPowerDownStartsClean) {
    SchemeSetup().markResult = 1;
    SchemeSetup().markBlocks[3] = {12};
    sim::JobConfig job = Job(kTestSchemeId);
    job.devices[sim::UserSocketOfIndex(1) - 1].badBlocks = {7};
    StartPowered(job);
    kv->PowerDown();
    EXPECT_EQ(nand()->IsBlockBad(1, 7), 0);
    SchemeLog().calls.clear();
    EXPECT_EQ(kv->PowerUp(), 0);  // no "Memory Leak Detected"
    EXPECT_EQ(nand()->IsBlockBad(1, 7), 1);
    EXPECT_EQ(nand()->IsBlockBad(3, 12), 1);
    kv->PowerDown();
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(SchemeLog().cleanUps, 2);
}

}  // namespace
}  // namespace enginetest

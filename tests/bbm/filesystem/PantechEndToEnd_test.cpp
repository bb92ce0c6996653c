// 118 end to end on the stand-in programmer: the 16-bit device of 2048 +
// 64-byte pages, 2048 blocks of 8 pages, a boot partition of 8 blocks and
// a data-1 partition of 4; factory bad blocks on several sockets; erase,
// program and verify, then each device's blocks and its OKNFS system block.
#include "PantechCases.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using pantechtest::Bytes;
using Strings = std::vector<std::string>;

class PantechEndToEnd : public OperationFixture {};

TEST_F(PantechEndToEnd, SystemBlockOnEachDevice) {
    UseBlocks(2048);
    alg_params.pages_per_blk = 8;
    alg_params.blk_bad_max = 8;
    alg_params.img_blocks = 388;
    MakeImage(388);
    sim::JobConfig job = Job(118);
    job.features["Pantech_Skip: Boot and DMSS Size (in blocks)"] = sim::FeatureValue::Number(8);
    job.features["Pantech_Skip: Data 1 Size (in blocks)"] = sim::FeatureValue::Number(4);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {3};
    Device(job, 2).badBlocks = {200, 384};  // 200 in the boot partition's unused end
    Device(job, 3).badBlocks = {0};
    StartErased(job);
    EXPECT_TRUE(Posted("Block 0 is bad on Skt1"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);

    struct Expect {
        int socket;
        std::vector<u32> drives[3];
        std::map<u32, u32> moved;
    } expects[] = {
        {0, {{}, {}, {}}, {}},
        {1, {{3}, {}, {}}, {{3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}},
        {2, {{}, {384}, {}}, {{384, 385}, {385, 386}, {386, 387}, {387, 388}}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        const Bytes data = pantechtest::SystemData(e.drives);
        for (u32 p = 0; p < 8; ++p) EXPECT_EQ(ReadPage(e.socket, 0, p), pantechtest::PageImage(data, p)) << p;
        for (u32 b : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 384u, 385u, 386u, 387u}) {
            const auto m = e.moved.find(b);
            EXPECT_TRUE(HoldsImageBlock(e.socket, m == e.moved.end() ? b : m->second, b)) << b;
        }
        // The boot partition's unused end stays erased.
        EXPECT_TRUE(BlockErased(e.socket, 100));
        EXPECT_TRUE(BlockErased(e.socket, 389));
    }
    // On the device the label reads with every four bytes reversed.
    const Bytes first = ReadPage(0, 0, 0);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0x46, 0x4E, 0x4B, 0x4F}));
}

}  // namespace
}  // namespace enginetest

// Scheme 111 end to end on the stand-in programmer: one bank of 32 blocks
// in the tests' seven-area layout, factory bad blocks on each socket,
// erase, program and verify, then each device's blocks and context page.
#include <algorithm>

#include "bbm/filesystem/PocketMoryCases.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;

class PocketMoryEndToEnd : public OperationFixture {};

TEST_F(PocketMoryEndToEnd, ContextPagesOnEachDevice) {
    // An 8-bit device of 2048 + 64-byte pages: the format's spare byte 1 is
    // 0x00, a bad-block mark in a 16-bit spare word.
    _parms.data_width = 8;
    alg_params.mainarea_sz = 2048;
    alg_params.spare_sz = 64;
    UseBlocks(32);
    MakeImage(32);
    // An erased page of the image stays unprogrammed.
    std::fill_n(ImagePage(13, 1), PageBytes(), 0xFF);
    sim::JobConfig job = Job(111);
    for (const auto& f : pmtest::Features(pmtest::Layout()))
        job.features[f.first] = sim::FeatureValue::Number(f.second);
    Device(job, 0).badBlocks = {12, 26};      // areas 4 and 7
    Device(job, 1).badBlocks = {6, 23};       // an area-3 pair, a reserved block
    Device(job, 2).badBlocks = {2, 19, 20};   // the TOC, the context area
    Device(job, 3).badBlocks = {11, 12, 13, 14};  // more than the reserved area
    StartErased(job);
    EXPECT_TRUE(Posted("Not enough blocks in VFS reserved area on DUT4 \n"));
    EXPECT_EQ(Failures(), std::vector<std::string>{Failure(6, 0x8, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    struct Expect {
        int socket;
        pmtest::Context context;
        std::vector<std::pair<u32, u32>> moved;
    } expects[] = {
        {0, [] {
             pmtest::Context c;
             c.count = 2;
             c.appended = {12, 26};
             return c;
         }(),
         {{12, 21}, {26, 22}}},
        {1, [] {
             pmtest::Context c;
             c.count = 1;
             c.badReserved = {23};
             return c;
         }(),
         {{5, 7}, {6, 8}, {7, 9}, {8, 10}}},
        {2, [] {
             pmtest::Context c;
             c.count = 2;
             c.status = {0, 1, 0xFF, 0xFF};
             return c;
         }(),
         {{2, 3}}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        const Bytes page = pmtest::ContextPage(e.context, MainBytes(), PageBytes() - MainBytes());
        EXPECT_EQ(ReadPage(e.socket, 17, 0), page);
        for (u32 l : {1u, 2u, 5u, 6u, 7u, 8u, 11u, 12u, 14u, 16u, 18u, 20u, 25u, 26u, 29u}) {
            u32 physical = l;
            for (const auto& m : e.moved)
                if (m.first == l) physical = m.second;
            if (l == 18 || l == 20) continue;  // the context area's other blocks are the image's, below
            EXPECT_TRUE(HoldsImageBlock(e.socket, physical, l)) << l << " on " << physical;
        }
        // The pads stay erased; so does the image's erased page.
        for (u32 b : {4u, 30u, 31u}) EXPECT_TRUE(BlockErased(e.socket, b)) << b;
        EXPECT_EQ(ReadPage(e.socket, 13, 1), Bytes(PageBytes(), 0xFF));
    }
}

}  // namespace
}  // namespace enginetest

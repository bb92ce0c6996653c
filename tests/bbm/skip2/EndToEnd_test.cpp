// The re-mark block, the block-0 table, a zone over its limit and the EFS
// layout on the stand-in programmer: factory bad blocks on several sockets,
// erase, program and verify through the engine, then each device's pages.
#include <algorithm>
#include <cstring>
#include <set>

#include "bytes.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class SkipSchemesEndToEnd : public OperationFixture {
protected:
    // Erase, program and verify the whole image; every socket passes.
    void ProgramAndVerify(const sim::JobConfig& job, u32 imageBlocks) {
        MakeImage(imageBlocks);
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
    }
    bool PageErased(int index, u32 block, u32 page) {
        std::vector<u8> p = ReadPage(index, block, page);
        return std::all_of(p.begin(), p.end(), [](u8 b) { return b == 0xFF; });
    }
    u32 MainBytes() const { return alg_params.mainarea_sz * 2; }
};

TEST_F(SkipSchemesEndToEnd, ReMarkBlockOnEveryDevicesLastBlock) {
    // 12 blocks, reserve 4: 8 image blocks and the re-mark block on block 11.
    UseBlocks(12);
    sim::JobConfig job = Job(238);
    Device(job, 0).badBlocks = {3};
    Device(job, 2).badBlocks = {1, 2};
    Device(job, 3).badBlocks = {7, 9, 10};
    ProgramAndVerify(job, 12);
    std::vector<u8> mark(PageBytes(), 0xFF);
    std::memcpy(mark.data(), "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!", 41);
    mark[2 * 24 + MainBytes()] = 0x00;
    for (size_t k = 0; k < 42; k += 2) std::swap(mark[k], mark[k + 1]);  // 16-bit bus
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (u32 k = 0; k < 8; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << k;
        for (u32 page : {0u, 1u, 60u, 62u}) EXPECT_EQ(ReadPage(s, 11, page), mark) << page;
        std::vector<u8> list(PageBytes(), 0x00);
        const auto& bad = Device(prog->host.Config(), s).badBlocks;
        for (size_t k = 0; k < bad.size(); ++k) StoreBE32(&list[4 * k], bad[k]);
        EXPECT_EQ(ReadPage(s, 11, 63), list);
        for (u32 page : {2u, 30u, 59u, 61u}) EXPECT_TRUE(PageErased(s, 11, page)) << page;
    }
}

TEST_F(SkipSchemesEndToEnd, BlockZeroTableOnEachSocketsFirstGoodBlock) {
    // 12 blocks, reserve 4: 8 entries fit in page 0; a socket's table
    // leaves out as many as it has bad blocks.
    UseBlocks(12);
    sim::JobConfig job = Job(247);
    Device(job, 0).badBlocks = {0, 5};
    Device(job, 1).badBlocks = {9};
    Device(job, 3).badBlocks = {2, 3, 6};
    // Block 0 of socket index 0 is bad: the base check posts it and the
    // host drops that socket; the others go on.
    MakeImage(12);
    StartErased(job);
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x1, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s = 1; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto& bad = Device(prog->host.Config(), s).badBlocks;
        u32 first = KthGoodBlock(s, 0);
        std::vector<u8> table(PageBytes(), 0xFF);
        for (u32 k = 0; k + bad.size() < 8; ++k) StoreBE16(&table[2 * k], static_cast<u16>(KthGoodBlock(s, k)));
        EXPECT_EQ(ReadPage(s, first, 0), table);
        for (u32 page = 1; page < Pages(); ++page) EXPECT_TRUE(PageErased(s, first, page)) << page;
        for (u32 k = 1; k < 8; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << k;
    }
    EXPECT_TRUE(BlockErased(0, 1));
}

TEST_F(SkipSchemesEndToEnd, ZoneOverItsLimitDropsTheSocket) {
    // One zone of 1024 blocks; 23 bad blocks in it are one too many.
    UseBlocks(1024);
    alg_params.blk_bad_max = 30;
    sim::JobConfig job = Job(21);
    Device(job, 0).badBlocks = {2};
    for (u32 b = 500; b < 523; ++b) Device(job, 1).badBlocks.push_back(b);
    Device(job, 3).badBlocks = {1, 1000};
    MakeImage(6);
    StartErased(job);
    EXPECT_TRUE(Posted("Too many bad blocks in DUT2 (Zone 0: 23 blks)"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s : {0, 2, 3})
        for (u32 k = 0; k < 6; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << s << " " << k;
    EXPECT_EQ(Dev(1).PagesStored(), 2 * 23u);  // only its factory marks
}

TEST_F(SkipSchemesEndToEnd, EfsLayoutKeepsTheFileSystemStart) {
    // 16 blocks, reserve 4: code blocks 0-3 from block 0, image block 4
    // left out, the file system (image blocks 5-11) from block 7.
    UseBlocks(16);
    for (u32 id : {9u, 43u}) {
        SCOPED_TRACE(id);
        sim::JobConfig job = Job(id);
        job.features["EFS: Device Start block"] = sim::FeatureValue::Number(7);
        job.features["EFS: Image Start block"] = sim::FeatureValue::Number(5);
        job.features["EFS: Boot/Code Partition Size"] = sim::FeatureValue::Number(4);
        Device(job, 0).badBlocks = {2};
        Device(job, 2).badBlocks = {1, 9};
        Device(job, 3).badBlocks = {10, 11};
        ProgramAndVerify(job, 16);
        for (int s = 0; s < 4; ++s) {
            const auto& list = Device(prog->host.Config(), s).badBlocks;
            std::set<u32> bad(list.begin(), list.end());
            u32 j = 0;
            for (u32 k = 0; k < 4; ++k, ++j) {
                while (bad.count(j)) ++j;
                EXPECT_TRUE(HoldsImageBlock(s, j, k)) << s << " code " << k;
            }
            for (; j < 7; ++j) {
                if (!bad.count(j)) {
                    EXPECT_TRUE(BlockErased(s, j)) << s << " padding " << j;
                }
            }
            for (u32 k = 5; k < 12; ++k, ++j) {
                while (bad.count(j)) ++j;
                EXPECT_TRUE(HoldsImageBlock(s, j, k)) << s << " file system " << k;
            }
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

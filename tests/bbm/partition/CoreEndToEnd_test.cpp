// The gap-form and enable-form partition schemes on the stand-in
// programmer: factory bad blocks on several sockets, erase, program and
// verify through the engine, then each device block by block.
#include <algorithm>

#include "PartitionHarness.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using Strings = std::vector<std::string>;

// 16 blocks of 4 pages: three partitions with 2, 1 and 1 spare blocks.
const std::vector<Part> kLayout = {{0, 4, 3}, {5, 9, 4}, {10, 15, 5}};

class PartitionEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig PartitionJob(u32 id) {
        sim::JobConfig job = Job(id);
        for (const auto& f : partitiontest::LayoutFeatures(kLayout))
            job.features[f.first] = sim::FeatureValue::Number(f.second);
        return job;
    }
    bool PageIs(int s, u32 block, u32 page, u8 value) {
        auto p = ReadPage(s, block, page);
        return std::all_of(p.begin(), p.end(), [&](u8 b) { return b == value; });
    }
    // Each partition's data blocks on the socket's blocks the walk gives;
    // every other good block erased.
    void ExpectDevice(int s, const std::vector<u32>& bad, bool programmed) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        auto map = partitiontest::OracleMap(kLayout, bad, 16);
        std::vector<int> holds(16, -1);
        if (programmed)
            for (const Part& p : kLayout)
                for (u32 k = p.start; k < p.start + p.length; ++k) holds[map[k]] = static_cast<int>(k);
        for (u32 b = 0; b < 16; ++b) {
            if (std::count(bad.begin(), bad.end(), b)) continue;
            if (holds[b] >= 0)
                EXPECT_TRUE(HoldsImageBlock(s, b, static_cast<u32>(holds[b]))) << "block " << b;
            else
                EXPECT_TRUE(BlockErased(s, b)) << "block " << b;
        }
    }
};

TEST_F(PartitionEndToEnd, EachPartitionOnItsGoodBlocksAndTheGapsErased) {
    const std::vector<u32> bad[4] = {{}, {1}, {6, 12}, {5, 7}};
    for (u32 id : {26u, 256u, 116u, 114u}) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        sim::JobConfig job = PartitionJob(id);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
        StartErased(job);
        // Two bad blocks against one spare in partition 2: that socket is dropped.
        EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
        EXPECT_EQ(PostsStartingWith("Not enough blocks in partition 1 on ").size(), 1u);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_EQ(Failures().size(), 1u);
        for (int s = 0; s < 4; ++s) {
            ExpectDevice(s, bad[s], s != 3);
            for (u32 b : bad[s]) EXPECT_TRUE(HasFactoryMark(s, b)) << s << " " << b;
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PartitionEndToEnd, NfcSchemeFindsBadBlocksByItsOwnTableAndZeroFillsThem) {
    sim::JobConfig job = PartitionJob(129);
    job.image = image;
    Start(job);
    // Bad only where spare words 0 and 5 both carry the mark.
    WriteSpareWords(0, 6, 0, {{0, 0}, {5, 0}});
    WriteSpareWords(2, 12, 0, {{0, 0}, {5, 0}});
    WriteSpareWords(2, 2, 0, {{0, 0}});
    kv->Initialize();
    kv->PowerUp();
    EXPECT_EQ(PostsStartingWith("Skt4 bad blocks="), Strings{"Skt4 bad blocks= < 1> 6,"});
    EXPECT_EQ(PostsStartingWith("Skt2 bad blocks="), Strings{"Skt2 bad blocks= < 1> 12,"});
    ASSERT_EQ(alg()->Erase(), 0);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    ExpectDevice(0, {6}, true);
    ExpectDevice(2, {12}, true);
    ExpectDevice(1, {}, true);
    for (u32 page : {0u, 1u}) {
        EXPECT_TRUE(PageIs(0, 6, page, 0x00)) << page;
        EXPECT_TRUE(PageIs(2, 12, page, 0x00)) << page;
    }
}

}  // namespace
}  // namespace enginetest

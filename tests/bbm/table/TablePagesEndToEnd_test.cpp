// Schemes 237, 227 and 244 on the stand-in programmer: 237's LIST and STAT
// pages in each socket's block 0 among the partitions' data, rebuilt from
// the scan at the next power-up; 227 and 244 stop at the target's 16-bit
// geometry.
#include <algorithm>

#include "PartitionHarness.h"
#include "TablePageReference.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using tablepages::Bytes;

const std::vector<Part> kLayout = {{0, 9, 8}, {10, 15, 4}};

class TablePagesEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 5;
        MakeImage(16);
    }
    sim::JobConfig PartitionJob(u32 id) {
        sim::JobConfig job = Job(id);
        for (const auto& f : partitiontest::LayoutFeatures(kLayout))
            job.features[f.first] = sim::FeatureValue::Number(f.second);
        for (int n = 1; n <= 16; ++n)
            job.features["QMP Partition " + std::to_string(n) + " Attribute"] = sim::FeatureValue::Number(0);
        return job;
    }
    // Each partition's data blocks where the skip walk puts them, the rest
    // of the good blocks erased, pages 0 to 3 of block 0 aside.
    void ExpectData(int s, const std::vector<u32>& bad) {
        const auto map = partitiontest::OracleMap(kLayout, bad, 16);
        std::vector<bool> used(16, false);
        for (const Part& p : kLayout)
            for (u32 k = p.start; k < p.start + p.length; ++k) {
                used[map[k]] = true;
                if (k == 0) continue;
                EXPECT_TRUE(HoldsImageBlock(s, map[k], k)) << s << " " << k;
            }
        for (u32 b = 0; b < 16; ++b)
            if (!used[b] && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << s << " " << b;
            }
    }
    void ExpectBlockZero(int s, const std::vector<u32>& bad) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 p = 0; p < 3; ++p) EXPECT_EQ(ReadPage(s, 0, p), tablepages::ListPage(bad)) << p;
        EXPECT_EQ(ReadPage(s, 0, 3), tablepages::StatPage(static_cast<u32>(bad.size())));
        const Bytes page4 = ReadPage(s, 0, 4);
        EXPECT_TRUE(std::equal(page4.begin(), page4.end(), ImagePage(0, 4)));
    }
};

TEST_F(TablePagesEndToEnd, ListAndStatPagesPerSocketRebuiltAtEachPowerUp) {
    std::vector<u32> bad[4] = {{}, {3}, {15}, {12, 14}};
    sim::JobConfig job = PartitionJob(237);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        ExpectBlockZero(s, bad[s]);
        ExpectData(s, bad[s]);
    }
    // Another bad block on socket 2 by the next run: no read-back, the
    // pages come from the new scan.
    kv->PowerDown();
    Dev(2).MarkFactoryBad(6);
    bad[2] = {6, 15};
    ASSERT_EQ(kv->PowerUp(), 0);
    ASSERT_EQ(alg()->Erase(), 0);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        ExpectBlockZero(s, bad[s]);
        ExpectData(s, bad[s]);
    }
}

TEST_F(TablePagesEndToEnd, MirroredTableSchemesRefuseTheTargetGeometry) {
    for (u32 id : {227u, 244u}) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        Start(PartitionJob(id));
        auto e = EXPECT_HOST_ERROR(kv->Initialize(), 553);
        EXPECT_EQ(e.message, "Not supported NAND GEOMETRY ");
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

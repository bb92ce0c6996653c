// Schemes 237, 227 and 244 on the stand-in programmer: 237's LIST and STAT
// pages in each socket's block 0 among the partitions' data, rebuilt from
// the scan at the next power-up; 227 and 244's header and status pages in
// each socket's two highest good blocks of an 8-bit device, and their stop
// at the target's 16-bit geometry.
#include <algorithm>

#include "PartitionHarness.h"
#include "SchemeHarness.h"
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
    sim::JobConfig PartitionJob(u32 id, const std::vector<Part>& layout = kLayout) {
        sim::JobConfig job = Job(id);
        for (const auto& f : partitiontest::LayoutFeatures(layout))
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
    bool PageHolds(int s, u32 block, u32 page, u32 imageBlock) {
        const Bytes p = ReadPage(s, block, page);
        return std::equal(p.begin(), p.end(), ImagePage(imageBlock, page));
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

TEST_F(TablePagesEndToEnd, MirroredTablesInTheTwoHighestGoodBlocks) {
    // 2048 + 64-byte pages on an 8-bit bus; the schemes move the factory
    // mark to spare byte 48, past the codes.
    _parms.data_width = 8;
    alg_params.mainarea_sz = 2048;
    alg_params.spare_sz = 64;
    MakeImage(16);
    const std::vector<Part> layout = {{0, 5, 5}, {6, 11, 5}};
    const std::vector<u32> bad[4] = {{}, {3}, {15}, {12, 14}};
    const u32 primary[4] = {15, 15, 14, 15}, mirror[4] = {14, 14, 13, 13};
    for (u32 id : {227u, 244u}) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        sim::JobConfig job = PartitionJob(id, layout);
        job.image = image;
        Start(job);
        for (int s = 0; s < 4; ++s)
            for (u32 b : bad[s]) {
                Bytes page(PageBytes(), 0xFF);
                page[MainBytes() + 48] = 0;
                Dev(s).WritePage(b, 0, page.data());
                Dev(s).WritePage(b, 1, page.data());
            }
        kv->Initialize();
        ASSERT_EQ(kv->PowerUp(), 0);
        ASSERT_EQ(alg()->Erase(), 0);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE("socket index " + std::to_string(s));
            const u32 n = static_cast<u32>(bad[s].size());
            EXPECT_EQ(ReadPage(s, primary[s], 0), tablepages::HeaderPage(0, n));
            EXPECT_EQ(ReadPage(s, primary[s], 1), tablepages::StatusPage(bad[s]));
            EXPECT_EQ(ReadPage(s, mirror[s], 0), tablepages::HeaderPage(1, n));
            EXPECT_EQ(ReadPage(s, mirror[s], 1), tablepages::StatusPage(bad[s]));
            EXPECT_TRUE(PageHolds(s, primary[s], 2, 15));
            EXPECT_TRUE(PageHolds(s, mirror[s], 4, 14));
            // 227: D - M = 12 image blocks by the skip; 244: the partitions.
            const auto map = id == 227 ? std::vector<u32>() : partitiontest::OracleMap(layout, bad[s], 16);
            for (u32 k = 0; k < (id == 227 ? 12u : 11u); ++k) {
                if (id == 244 && k == 5) continue;  // partition 0's spare
                const u32 at = id == 227 ? schemetest::NthGoodBlock(bad[s], k) : map[k];
                EXPECT_TRUE(HoldsImageBlock(s, at, k)) << k;
            }
        }
        prog->Disconnect();
        kv = nullptr;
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

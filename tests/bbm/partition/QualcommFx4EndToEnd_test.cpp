// Scheme 279 end to end on the stand-in programmer (16-bit, 2048-byte
// pages): the partition part below the last partition, the FlashFX part
// from it, four sockets with bad blocks in partition 0, the FlashFX user
// area, its top block and its reserve; erase, program and verify, then
// each device against the skip rule, the FlashFX map and 210's map page
// with the tag.
#include <algorithm>
#include <set>

#include "PartitionHarness.h"
#include "bbm/filesystem/FlashFxModel.h"
#include "bbm/filesystem/Fx41Model.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;
using partitiontest::Part;

// 256 blocks, F = 64: the FlashFX part sees 192 blocks (reserve 4,
// U = 188, Fn = 190), its map blocks are image blocks 252 and 253.
// Partition 0 programs 60 of its 64 blocks.
constexpr u32 kD = 256, kF = 64, kFx = kD - kF, kFxR = 4, kFxU = kFx - kFxR, kLength0 = 60;

class QualcommFx4EndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(kD);
        alg_params.pages_per_blk = 2;
        alg_params.blk_bad_max = 16;
        MakeImage(kD);
    }
    std::vector<u32> Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }
};

TEST_F(QualcommFx4EndToEnd, PartitionAndFlashFxAreasOnFourSockets) {
    sim::JobConfig job = Job(279);
    const std::vector<Part> parts = {{0, kF - 1, kLength0}, {kF, kD - 1, kFx}};
    for (const auto& f : partitiontest::LayoutFeatures(parts, partitiontest::Pattern("QMP Partition", 0, 2)))
        job.features[f.first] = sim::FeatureValue::Number(f.second);
    job.features["QMP Max Partitions"] = sim::FeatureValue::Number(2);
    job.features["QMP Data Offset"] = sim::FeatureValue::Number(0);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {10};         // partition 0
    Device(job, 2).badBlocks = {100, 255};   // a FlashFX user block, the top block
    Device(job, 3).badBlocks = {5, 7, 253};  // partition 0 twice, the FlashFX reserve
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());

    const ffxmodel::Header h{kFx - kFxR, 2 * 2048, kFxR};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto bad = Bad(s);
        std::set<u32> used;
        // Partition 0: its first 60 image blocks on the good blocks from 0.
        u32 physical = 0;
        for (u32 b = 0; b < kLength0; ++b, ++physical) {
            while (std::count(bad.begin(), bad.end(), physical)) ++physical;
            used.insert(physical);
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
        }
        std::vector<u32> areaBad;
        for (u32 b : bad)
            if (b >= kF) areaBad.push_back(b - kF);
        const auto model = ffxmodel::Scheme76(kFx, kFxR, areaBad);
        for (u32 a = 0; a < kFxU; ++a) {
            auto it = model.replacement.find(a);
            const u32 at = kF + (it == model.replacement.end() ? a : it->second);
            used.insert(at);
            EXPECT_TRUE(HoldsImageBlock(s, at, kF + a)) << kF + a << " on " << at;
        }
        for (int copy = 0; copy < 2; ++copy) {
            const u32 block = kF + model.copy0 + copy;
            used.insert(block);
            const Bytes page76 = ffxmodel::Page(2048, 64, h, copy, model.entries, 2);
            EXPECT_EQ(ReadPage(s, block, 0), fx41model::WithTag(fx41model::WithSpare(page76, 2048, 2, {}), 2048))
                << copy;
            const u32 image = kF + kFxU + copy;
            EXPECT_EQ(ReadPage(s, block, 1), Bytes(ImagePage(image, 1), ImagePage(image, 1) + PageBytes())) << copy;
        }
        for (u32 b = 0; b < kD; ++b)
            if (!used.count(b) && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << b;
            }
    }
    EXPECT_EQ(ffxmodel::Scheme76(kFx, kFxR, {36, 191}).replacement, (std::map<u32, u32>{{36, 188}}));
    EXPECT_EQ(ffxmodel::Scheme76(kFx, kFxR, {189}).copy0, 190u);
    EXPECT_TRUE(Posted("m_FXstartBlock= #64 \n"));
}

}  // namespace
}  // namespace enginetest

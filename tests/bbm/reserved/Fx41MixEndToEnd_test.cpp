// Scheme 236 end to end on the stand-in programmer (16-bit, 2048-byte
// pages): four sockets with factory bad blocks in the front area, the
// FlashFX user area, the FlashFX reserve and the front scheme's reserve;
// erase, program and verify, then each device against the models of the
// NR table, the FlashFX map and 210's map page with the tag.
#include <algorithm>
#include <set>

#include "NrCases.h"
#include "bbm/filesystem/FlashFxModel.h"
#include "bbm/filesystem/Fx41Model.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;

// 232 blocks, F = 6, R = 8: the FlashFX part gets blocks 6 - 223 (218,
// reserve 5, U = 213), its map blocks are image blocks 219 and 220; the
// front scheme's reserve is 224 - 231.
constexpr u32 kD = 232, kF = 6, kR = 8, kFx = kD - kF - kR, kFxR = 5, kFxU = kFx - kFxR;

class Fx41MixEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(kD);
        alg_params.pages_per_blk = 2;
        alg_params.blk_bad_max = 16;
        MakeImage(kD);
    }
    std::vector<u32> Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }
    Bytes Image(u32 block, u32 page) { return Bytes(ImagePage(block, page), ImagePage(block, page) + PageBytes()); }
};

TEST_F(Fx41MixEndToEnd, FrontAndFlashFxAreasOnFourSockets) {
    sim::JobConfig job = Job(236);
    job.features["MON: Number of Reserved blocks"] = sim::FeatureValue::Number(kR);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {40};             // a FlashFX user block
    Device(job, 2).badBlocks = {3, 223};         // a front block, the FlashFX top block
    Device(job, 3).badBlocks = {100, 222, 228};  // FlashFX user and reserve, front reserve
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
        // The front area: NR replacements from the top of the device for
        // every listed block, the table on block 0's last page.
        const auto repl = nrtest::ReplacementsDown(bad, kD);
        for (u32 b = 0; b < kF; ++b) {
            auto it = std::find(bad.begin(), bad.end(), b);
            const u32 physical = it == bad.end() ? b : static_cast<u32>(repl[it - bad.begin()]);
            used.insert(physical);
            if (b != 0) {
                EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b;
                continue;
            }
            EXPECT_EQ(ReadPage(s, 0, 0), Image(0, 0));
            EXPECT_EQ(ReadPage(s, 0, 1),
                      nrtest::TablePage(ImagePage(0, 1), PageBytes(), kR, bad, repl, kD - kR, WordBytes()));
        }
        // The FlashFX area in its own numbers, shifted by F.
        std::vector<u32> areaBad;
        for (u32 b : bad)
            if (b >= kF && b < kD - kR) areaBad.push_back(b - kF);
        const auto model = ffxmodel::Scheme76(kFx, kFxR, areaBad);
        for (u32 a = 0; a < kFxU; ++a) {
            auto it = model.replacement.find(a);
            const u32 physical = kF + (it == model.replacement.end() ? a : it->second);
            used.insert(physical);
            EXPECT_TRUE(HoldsImageBlock(s, physical, kF + a)) << kF + a << " on " << physical;
        }
        for (int copy = 0; copy < 2; ++copy) {
            const u32 block = kF + model.copy0 + copy;
            used.insert(block);
            const Bytes page76 = ffxmodel::Page(2048, 64, h, copy, model.entries, 2);
            EXPECT_EQ(ReadPage(s, block, 0),
                      fx41model::WithTag(fx41model::WithSpare(page76, 2048, 2, {}), 2048))
                << copy;
            EXPECT_EQ(ReadPage(s, block, 1), Image(kF + kFxU + copy, 1)) << copy;
        }
        for (u32 b = 0; b < kD; ++b)
            if (!used.count(b) && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << b;
            }
    }
    // The placements the models give for two sockets.
    EXPECT_EQ(ffxmodel::Scheme76(kFx, kFxR, {34}).replacement, (std::map<u32, u32>{{34, 215}}));
    EXPECT_EQ(ffxmodel::Scheme76(kFx, kFxR, {94, 216}).copy0, 214u);
    EXPECT_TRUE(Posted("Bad blocking scheme = Datalight FlashFX Pro 4.1"));
}

}  // namespace
}  // namespace enginetest

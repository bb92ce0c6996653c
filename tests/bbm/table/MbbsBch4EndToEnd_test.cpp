// Scheme 249 on the stand-in programmer: an in-place U-Boot partition and a
// skipped one, factory bad blocks on several sockets (one on the last
// block), program and verify, each socket's table page in its top good
// reserved blocks, then a power-up that takes the bad blocks from them.
#include <algorithm>

#include "BCH.h"
#include "TableHarness.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using tabletest::Bytes;

const std::vector<u32> kBad[4] = {{}, {1}, {15}, {7, 14}};

class MbbsBch4EndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig MbbsJob() {
        sim::JobConfig job = Job(249);
        auto set = [&](const std::string& name, u32 v) { job.features[name] = sim::FeatureValue::Number(v); };
        set("ALG_MBBS: Partition 0 Start", 0);
        set("ALG_MBBS: Partition 0 Length", 3);
        set("ALG_MBBS: Partition 0 Size", 6);
        set("ALG_MBBS: Partition 1 Start", 6);
        set("ALG_MBBS: Partition 1 Length", 4);
        set("ALG_MBBS: Partition 1 Size", 6);
        set("bad block detection", 2);
        return job;
    }
    // Socket index s's table page as programmed (16-bit: pairs exchanged).
    Bytes TablePage(int s, bool mirror) {
        Bytes logical(2112, 0xFF);
        for (u32 b : kBad[s]) tabletest::ClearEntry(logical, b / 4, b);
        std::copy_n(mirror ? "1tbB" : "Bbt0", 4, logical.begin() + 2048 + 56);
        for (u32 k = 0; k < 4; ++k) BCH_4bits_m13(&logical[512 * k], &logical[2048 + 8 * k]);
        Bytes page;
        for (u32 k = 0; k < 4; ++k) {
            page.insert(page.end(), logical.begin() + 512 * k, logical.begin() + 512 * (k + 1));
            page.insert(page.end(), logical.begin() + 2048 + 8 * k, logical.begin() + 2048 + 8 * (k + 1));
        }
        page.insert(page.end(), logical.begin() + 2080, logical.end());
        return tabletest::Swapped(page);
    }
    std::vector<u32> BadOn(int s) {
        std::vector<u32> out;
        for (u32 b = 0; b < 16; ++b)
            if (nand()->IsBlockBad(static_cast<u32>(s), b)) out.push_back(b);
        return out;
    }
};

TEST_F(MbbsBch4EndToEnd, TablesInTheReservedBlocksAndReadBack) {
    const u32 mainAt[4] = {15, 15, 14, 15}, mirrorAt[4] = {14, 14, 13, 13};
    sim::JobConfig job = MbbsJob();
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kBad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        // Partition 0 in place, its bad block left out; partition 1 skipped.
        for (u32 k = 0; k < 3; ++k) {
            if (k == 1 && s == 1) continue;
            EXPECT_TRUE(HoldsImageBlock(s, k, k)) << k;
        }
        u32 next = 6;
        for (u32 k = 6; k < 10; ++k, ++next) {
            while (std::count(kBad[s].begin(), kBad[s].end(), next)) ++next;
            EXPECT_TRUE(HoldsImageBlock(s, next, k)) << k;
        }
        for (u32 spare : {3u, 4u, 5u}) EXPECT_TRUE(BlockErased(s, spare)) << spare;
        EXPECT_EQ(ReadPage(s, mainAt[s], 0), TablePage(s, false));
        EXPECT_EQ(ReadPage(s, mirrorAt[s], 0), TablePage(s, true));
        for (u32 p = 1; p < Pages(); ++p) {
            EXPECT_TRUE(Dev(s).PageErased(mainAt[s], p)) << p;
            EXPECT_TRUE(Dev(s).PageErased(mirrorAt[s], p)) << p;
        }
    }
    // The next power-up takes the bad blocks from the tables: an erase
    // wipes socket index 1's mark of block 1.
    kv->PowerDown();
    EXPECT_TRUE(Failures().empty());
    Dev(1).EraseBlock(1);
    ASSERT_FALSE(HasFactoryMark(1, 1));
    ASSERT_EQ(kv->PowerUp(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), kBad[s]) << s;
}

}  // namespace
}  // namespace enginetest

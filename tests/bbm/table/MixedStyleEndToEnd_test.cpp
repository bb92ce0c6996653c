// Scheme 156 on the stand-in programmer: a forward-skip partition and a
// backward-skip partition with BB-map pages at the device's top, factory
// bad blocks on several sockets (one on the last block), program and
// verify with the block-0 exchange, the map pages in the devices, then a
// power-up that takes the bad blocks from them.
#include <algorithm>

#include "PartitionHarness.h"
#include "TableHarness.h"
#include "engine/OperationFixture.h"
#include "table/BBMgr_MixedStyleMPF.h"

namespace enginetest {
namespace {

using tabletest::Bytes;
using Strings = std::vector<std::string>;

const std::vector<u32> kBad[4] = {{}, {3}, {15}, {5, 14}};

class MixedStyleEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig MixedJob() {
        sim::JobConfig job = Job(156);
        auto set = [&](const std::string& name, u32 v) { job.features[name] = sim::FeatureValue::Number(v); };
        set("QMP Partition 1 Start", 0);
        set("QMP Partition 1 End", 11);
        set("QMP Partition 1 Length", 10);
        set("QMP Partition 2 Start", 12);
        set("QMP Partition 2 End", 15);
        set("QMP Partition 2 Length", 2);
        set("QMP Partition 2 Style", 2);
        set("bad block detection", 2);
        return job;
    }
    // Page 0 of image block `block` as socket index s's map page: the
    // 16-bit page exchanged, the sectors' maps, signature and parity.
    Bytes MapPage(int s, u32 block) {
        Bytes page = tabletest::Swapped(Bytes(ImagePage(block, 0), ImagePage(block, 0) + PageBytes()));
        for (u32 i = 0; i < 4; ++i) {
            u8* sector = &page[528 * i];
            std::fill(sector, sector + 512, 0xFF);
            for (u32 b : kBad[s])
                if (b / 2048 == i) tabletest::ClearEntry(page, 528 * i + (b % 2048) / 4, b);
            if (i == 0) std::copy_n(block == 15 ? "Bbt0" : "1tbB", 4, sector + 514);
            if (i == 1) sector[512] = 1;
            MixedStyleSectorParity(sector, sector + 518);
        }
        return tabletest::Swapped(page);
    }
    std::vector<u32> BadOn(int s) {
        std::vector<u32> out;
        for (u32 b = 0; b < 16; ++b)
            if (nand()->IsBlockBad(static_cast<u32>(s), b)) out.push_back(b);
        return out;
    }
};

TEST_F(MixedStyleEndToEnd, MapPagesWrittenPerSocketAndReadBack) {
    // Image blocks 15 and 14 from the top good block down.
    const u32 at15[4] = {15, 15, 14, 15}, at14[4] = {14, 14, 13, 13};
    sim::JobConfig job = MixedJob();
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kBad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 k = 0; k < 10; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << k;
        for (u32 block : {14u, 15u}) {
            const u32 device = block == 15 ? at15[s] : at14[s];
            EXPECT_EQ(ReadPage(s, device, 0), MapPage(s, block)) << block;
            for (u32 p = 1; p < Pages(); ++p)
                EXPECT_TRUE(std::equal(ImagePage(block, p), ImagePage(block, p) + PageBytes(),
                                       ReadPage(s, device, p).begin()))
                    << block << " " << p;
        }
    }
    // The next power-up takes the bad blocks from the map pages, not from
    // the marks: an erase wipes socket index 1's mark of block 3.
    kv->PowerDown();
    EXPECT_TRUE(Failures().empty());
    Dev(1).EraseBlock(3);
    ASSERT_FALSE(HasFactoryMark(1, 3));
    ASSERT_EQ(kv->PowerUp(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), kBad[s]) << s;
}

}  // namespace
}  // namespace enginetest

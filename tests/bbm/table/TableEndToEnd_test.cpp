// The Bbt0 table schemes on the stand-in programmer: factory bad blocks on
// several sockets, erase, program and verify through the engine, the
// table pages in the devices, then later power-ups that read them back.
#include <algorithm>

#include "PartitionHarness.h"
#include "TableHarness.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using tabletest::Bytes;
using Strings = std::vector<std::string>;

// 16 blocks of 4 pages: a data partition with 2 spares, the table
// partition holding the main copy and the mirror.
const std::vector<Part> kLayout = {{0, 9, 8}, {10, 15, 2}};

class TableEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig TableJob(u32 id, const std::vector<Part>& layout) {
        sim::JobConfig job = Job(id);
        for (const auto& f : partitiontest::LayoutFeatures(layout))
            job.features[f.first] = sim::FeatureValue::Number(f.second);
        job.features["bad block detection"] = sim::FeatureValue::Number(2);
        job.features["Debug Messages in Eventlog"] = sim::FeatureValue::Number(0);
        return job;
    }
    void ExpectData(int s, const std::vector<u32>& bad, u32 first, u32 count) {
        auto map = partitiontest::OracleMap({{first, first + count - 1 + 8, count}}, bad, 16);
        for (u32 k = first; k < first + count; ++k) EXPECT_TRUE(HoldsImageBlock(s, map[k], k)) << s << " " << k;
    }
    // Pages 1 and up of a table block carry the image's pages of block.
    bool ImagePagesFromOne(int s, u32 deviceBlock, u32 block) {
        for (u32 p = 1; p < Pages(); ++p) {
            Bytes page = ReadPage(s, deviceBlock, p);
            if (!std::equal(page.begin(), page.end(), ImagePage(block, p))) return false;
        }
        return true;
    }
    std::vector<u32> BadOn(int s) {
        std::vector<u32> out;
        for (u32 b = 0; b < 16; ++b)
            if (nand()->IsBlockBad(static_cast<u32>(s), b)) out.push_back(b);
        return out;
    }
};

TEST_F(TableEndToEnd, NfcTablesWrittenPerSocketAndReadBackAtTheNextPowerUp) {
    const std::vector<u32> bad[4] = {{}, {3}, {15}, {12, 14}};
    // Where each socket's main copy and mirror go.
    const u32 mainAt[4] = {15, 15, 14, 15}, mirrorAt[4] = {14, 14, 13, 13};
    sim::JobConfig job = TableJob(220, kLayout);
    job.features["BBT Enabled"] = sim::FeatureValue::Number(0);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        ExpectData(s, bad[s], 0, 8);
        EXPECT_EQ(ReadPage(s, mainAt[s], 0), tabletest::NfcReferencePage(bad[s], false, true));
        EXPECT_EQ(ReadPage(s, mirrorAt[s], 0), tabletest::NfcReferencePage(bad[s], true, true));
        EXPECT_TRUE(ImagePagesFromOne(s, mainAt[s], 15));
        EXPECT_TRUE(ImagePagesFromOne(s, mirrorAt[s], 14));
    }

    // The next power-up takes the bad blocks from the tables, not from the
    // marks: an erase wipes socket 1's mark of block 3.
    kv->PowerDown();
    EXPECT_TRUE(Failures().empty());
    Dev(1).EraseBlock(3);
    ASSERT_FALSE(HasFactoryMark(1, 3));
    ASSERT_EQ(kv->PowerUp(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), bad[s]) << s;

    // A fresh device among programmed ones is failed.
    kv->PowerDown();
    Dev(1).EraseBlock(15);
    kv->PowerUp();
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0x4242, 1)});
    EXPECT_TRUE(Posted("Fresh and Reprogram devices are mixed 3"));
}

}  // namespace
}  // namespace enginetest

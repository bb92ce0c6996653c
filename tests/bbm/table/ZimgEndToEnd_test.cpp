// Scheme 75 on the stand-in programmer: factory bad blocks on several
// sockets (one at the device's last block), program and verify through the
// engine, each socket's table pages and block-head pages in its devices,
// then later power-ups that take the bad blocks from the tables. The first
// chunk's code fills spare word 0, so the job moves the marks to word 7.
#include <algorithm>

#include "PartitionHarness.h"
#include "TablePageReference.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using tablepages::Bytes;
using Strings = std::vector<std::string>;

// Block heads in blocks 5..7 and 10..12; the tables above the partitions.
const std::vector<Part> kLayout = {{0, 4, 3}, {5, 9, 4}, {10, 13, 3}};
const std::vector<u32> kBad[4] = {{}, {3}, {15}, {7, 14}};
const u32 kMainAt[4] = {15, 15, 14, 15}, kMirrorAt[4] = {14, 14, 13, 13};

class ZimgEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig ZimgJob() {
        sim::JobConfig job = Job(75);
        for (const auto& f : partitiontest::LayoutFeatures(kLayout))
            job.features[f.first] = sim::FeatureValue::Number(f.second);
        job.features["ZIMG: SwVersion"] = sim::FeatureValue::Number(0x0102);
        job.features["ZIMG: TotalBlocks"] = sim::FeatureValue::Number(2);
        job.features["bad block detection"] = sim::FeatureValue::Number(2);
        job.features["BB: mark position"] = sim::FeatureValue::Number(7);
        return job;
    }
    // Factory marks in spare word 7 of pages 0 and 1.
    void MarkAtWordSeven(int s, u32 block) {
        Bytes page(PageBytes(), 0xFF);
        page[MainBytes() + 14] = page[MainBytes() + 15] = 0;
        Dev(s).WritePage(block, 0, page.data());
        Dev(s).WritePage(block, 1, page.data());
    }
    std::vector<u32> BadOn(int s) {
        std::vector<u32> out;
        for (u32 b = 0; b < 16; ++b)
            if (nand()->IsBlockBad(static_cast<u32>(s), b)) out.push_back(b);
        return out;
    }
};

TEST_F(ZimgEndToEnd, TablesAndBlockHeadsPerSocketReadBackAtTheNextPowerUp) {
    sim::JobConfig job = ZimgJob();
    job.image = image;
    Start(job);
    for (int s = 0; s < 4; ++s)
        for (u32 b : kBad[s]) MarkAtWordSeven(s, b);
    kv->Initialize();
    ASSERT_EQ(kv->PowerUp(), 0);
    ASSERT_EQ(alg()->Erase(), 0);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const Bytes table = tablepages::ZimgTable(kBad[s]);
        EXPECT_EQ(ReadPage(s, kMainAt[s], 0), tablepages::ZimgPage(table, 64, "Bbt0"));
        EXPECT_EQ(ReadPage(s, kMirrorAt[s], 0), tablepages::ZimgPage(table, 64, "1tbB"));
        for (u32 p = 1; p < Pages(); ++p) {
            const Bytes page = ReadPage(s, kMainAt[s], p);
            EXPECT_TRUE(std::equal(page.begin(), page.end(), ImagePage(15, p))) << p;
        }
        // The data walk: partition 1 skips socket 3's bad block 7.
        const auto map = partitiontest::OracleMap(kLayout, kBad[s], 16);
        Bytes head(2048, 0);
        head[0] = 0x02;
        head[1] = 0x01;
        head[4] = static_cast<u8>(map[8] - map[5]);
        head[8] = static_cast<u8>(map[9] - map[5]);
        for (u32 logical : {5u, 6u, 7u, 10u, 11u, 12u}) {
            EXPECT_EQ(ReadPage(s, map[logical], 0), tablepages::ZimgPage(head, 64, nullptr)) << logical;
            EXPECT_EQ(ReadPage(s, map[logical], 3), tablepages::ZimgPage(Bytes(2048, 0), 64, nullptr)) << logical;
        }
        for (u32 logical : {0u, 1u, 2u, 8u}) EXPECT_TRUE(HoldsImageBlock(s, map[logical], logical)) << logical;
    }

    // The next power-up takes the bad blocks from the tables: an erase
    // wipes socket 1's mark of block 3.
    kv->PowerDown();
    Dev(1).EraseBlock(3);
    ASSERT_EQ(kv->PowerUp(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), kBad[s]) << s;
    // A fresh device where a programmed one was.
    kv->PowerDown();
    Dev(1).EraseBlock(15);
    Dev(1).EraseBlock(14);
    kv->PowerUp();
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0x4242, 1)});
    EXPECT_TRUE(Posted("Fresh and Reprogram devices are mixed 1"));
}

TEST_F(ZimgEndToEnd, MarksInSpareWordZeroStopTheProgram) {
    sim::JobConfig job = ZimgJob();
    job.features.erase("BB: mark position");
    StartErased(job);
    auto e = EXPECT_HOST_ERROR(Program(), 553);
    EXPECT_NE(e.message.find("m_BadBlkmarkOffset = 0"), std::string::npos) << e.message;
    EXPECT_TRUE(Posted("Datafile has invalid bad block mark: blk=5, page=0\n"));
}

}  // namespace
}  // namespace enginetest

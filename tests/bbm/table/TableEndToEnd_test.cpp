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
// Factory bad blocks per socket index.
const std::vector<u32> kBad[4] = {{}, {3}, {15}, {12, 14}};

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
    // The next power-up takes the bad blocks from the tables, not from the
    // marks: an erase wipes socket 1's mark of block 3. A fresh device among
    // programmed ones is then failed.
    void ExpectReadBack() {
        kv->PowerDown();
        EXPECT_TRUE(Failures().empty());
        Dev(1).EraseBlock(3);
        ASSERT_FALSE(HasFactoryMark(1, 3));
        ASSERT_EQ(kv->PowerUp(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), kBad[s]) << s;
        kv->PowerDown();
        Dev(1).EraseBlock(15);
        kv->PowerUp();
        EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0x4242, 1)});
        EXPECT_TRUE(Posted("Fresh and Reprogram devices are mixed 3"));
    }
    std::vector<u32> BadOn(int s) {
        std::vector<u32> out;
        for (u32 b = 0; b < 16; ++b)
            if (nand()->IsBlockBad(static_cast<u32>(s), b)) out.push_back(b);
        return out;
    }
};

TEST_F(TableEndToEnd, NfcTablesWrittenPerSocketAndReadBackAtTheNextPowerUp) {
    // Where each socket's main copy and mirror go.
    const u32 mainAt[4] = {15, 15, 14, 15}, mirrorAt[4] = {14, 14, 13, 13};
    struct Case {
        u32 id;
        Bytes (*page)(const std::vector<u32>&, bool, bool);
    } cases[] = {{220, tabletest::NfcReferencePage}, {234, tabletest::MeccReferencePage}};
    for (const auto& c : cases) {
        SCOPED_TRACE("scheme " + std::to_string(c.id));
        sim::JobConfig job = TableJob(c.id, kLayout);
        job.features["BBT Enabled"] = sim::FeatureValue::Number(0);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kBad[s];
        StartErased(job);
        EXPECT_TRUE(Failures().empty());
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE("socket index " + std::to_string(s));
            ExpectData(s, kBad[s], 0, 8);
            EXPECT_EQ(ReadPage(s, mainAt[s], 0), c.page(kBad[s], false, true));
            EXPECT_EQ(ReadPage(s, mirrorAt[s], 0), c.page(kBad[s], true, true));
            EXPECT_TRUE(ImagePagesFromOne(s, mainAt[s], 15));
            EXPECT_TRUE(ImagePagesFromOne(s, mirrorAt[s], 14));
        }
        ExpectReadBack();
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(TableEndToEnd, Imx25TableAreaAndBlankTablePages) {
    // Logical 15 down to 12 on each socket.
    const u32 area[4][4] = {{15, 14, 13, 12}, {15, 14, 13, 12}, {14, 13, 12, 11}, {15, 13, 11, 10}};
    sim::JobConfig job = TableJob(252, kLayout);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kBad[s];
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        ExpectData(s, kBad[s], 0, 8);
        for (u32 k = 0; k < 2; ++k) {
            EXPECT_EQ(ReadPage(s, area[s][k], 0), tabletest::Imx25ReferencePage(kBad[s], k == 1, true, 16));
            for (u32 p = 1; p < Pages(); ++p) EXPECT_EQ(ReadPage(s, area[s][k], p), Bytes(PageBytes(), 0xFF));
        }
        EXPECT_TRUE(HoldsImageBlock(s, area[s][2], 13));
        EXPECT_TRUE(HoldsImageBlock(s, area[s][3], 12));
    }
    ExpectReadBack();
}

// 270: both copies in the reserved blocks after the partitions; a device
// whose main copy is gone is read from its mirror.
TEST_F(TableEndToEnd, ReservedTableBlocksAndTheMirror) {
    const std::vector<Part> layout = {{0, 11, 9}};
    const std::vector<u32> bad[4] = {{}, {3}, {15}, {13, 14}};
    const u32 mainAt[4] = {15, 15, 14, 15}, mirrorAt[4] = {14, 14, 13, 12};
    sim::JobConfig job = TableJob(270, layout);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        ExpectData(s, bad[s], 0, 9);
        EXPECT_EQ(ReadPage(s, mainAt[s], 0), tabletest::QuarterReferencePage(Bytes(PageBytes(), 0xFF), 256, bad[s], false, true));
        EXPECT_EQ(ReadPage(s, mirrorAt[s], 0), tabletest::QuarterReferencePage(Bytes(PageBytes(), 0xFF), 256, bad[s], true, true));
        for (u32 p = 1; p < Pages(); ++p) EXPECT_TRUE(Dev(s).PageErased(mainAt[s], p)) << p;
    }
    kv->PowerDown();
    Dev(1).EraseBlock(3);
    Dev(0).EraseBlock(15);  // socket 0 keeps only its mirror
    ASSERT_EQ(kv->PowerUp(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(BadOn(s), bad[s]) << s;
    // A fresh device in a socket that held a programmed one.
    kv->PowerDown();
    Dev(2).EraseBlock(14);
    Dev(2).EraseBlock(13);
    kv->PowerUp();
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x4, 0x4242, 1)});
}

// 53 and 72: the list block in each socket's first good block, the image
// after it; 39: the list page in page 15 of block 0 with its CRC-32.
TEST_F(TableEndToEnd, SkipListsInTheirBlocks) {
    const std::vector<u32> bad[4] = {{}, {0}, {2, 5}, {1}};
    const u32 firstGood[4] = {0, 1, 0, 0};
    for (u32 id : {53u, 72u}) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        sim::JobConfig job = Job(id);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
        StartErased(job);
        // Socket index 1's bad block 0 fails it at the base checks.
        EXPECT_EQ(Failures().size(), 1u);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        const u32 images = 16 - kSmallMaxBad;  // D - M image blocks, then the list block
        for (int s = 0; s < 4; ++s) {
            if (s == 1) continue;
            SCOPED_TRACE("socket index " + std::to_string(s));
            Bytes page = ReadPage(s, firstGood[s], 0);
            EXPECT_EQ(std::string(page.begin(), page.begin() + 13), id == 53 ? "NAND128MMODE4" : "NAND002GMODE5");
            const u32 at = id == 53 ? 19 : 20;
            EXPECT_EQ(page[16], bad[s].size() + 1);
            for (size_t k = 0; k < bad[s].size(); ++k) EXPECT_EQ(page[at + 2 * k], bad[s][k]);
            EXPECT_EQ(ReadPage(s, firstGood[s], 3), page);
            for (u32 k = 0; k < images; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k + 1), k)) << k;
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(TableEndToEnd, PalmOneListPage) {
    alg_params.pages_per_blk = 16;
    MakeImage(16);
    const std::vector<u32> bad[4] = {{}, {2}, {1, 3}, {5}};
    sim::JobConfig job = Job(39);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        Bytes page = ReadPage(s, 0, 15);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 5), (Bytes{0xCE, 0xFA, 0xAD, 0xBA, static_cast<u8>(bad[s].size())}));
        const size_t tail = 8 + 4 * bad[s].size();
        EXPECT_EQ(Bytes(page.begin() + tail, page.begin() + tail + 4), (Bytes{0xAF, 0xDE, 0xFE, 0xCA}));
        for (size_t k = 0; k < bad[s].size(); ++k) EXPECT_EQ(page[8 + 4 * k], bad[s][k]);
        EXPECT_NE(Bytes(page.begin() + 2049, page.begin() + 2053), Bytes(4, 0xFF));
        for (u32 p = 0; p < 15; ++p)
            EXPECT_TRUE(std::equal(ImagePage(0, p), ImagePage(0, p) + PageBytes(), ReadPage(s, 0, p).begin())) << p;
        for (u32 k = 1; k < 16 - kSmallMaxBad; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << k;
    }
}

// 197: one byte-addressed partition of 12 blocks; the main table page on
// each socket's highest good block, the mirror on the next good one below,
// the image's last two blocks in their other pages.
TEST_F(TableEndToEnd, Imx51TablePagesOnTheTopGoodBlocks) {
    const u32 k = MainBytes() * Pages();  // partition addresses count main bytes
    const std::vector<u32> bad[4] = {{}, {0}, {15}, {5, 14}};
    const u32 mainAt[4] = {15, 0, 14, 15}, mirrorAt[4] = {14, 0, 13, 13};
    sim::JobConfig job = Job(197);
    job.features["SMP Partition Number"] = sim::FeatureValue::Number(1);
    job.features["SMP Partition 1 Start"] = sim::FeatureValue::Number(0);
    job.features["SMP Partition 1 End"] = sim::FeatureValue::Number(12 * k - 1);
    job.features["SMP Partition 1 Length"] = sim::FeatureValue::Number(12 * k);
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    const Bytes blankCode[2] = {{0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F},
                                {0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}};
    for (int s = 0; s < 4; ++s) {
        if (s == 1) continue;
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 n = 0; n < 12; ++n) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, n), n)) << n;
        Bytes entries(512, 0xFF);
        for (u32 b : bad[s]) entries[b / 4] &= static_cast<u8>(~(3u << (2 * (b % 4))));
        for (int copy = 0; copy < 2; ++copy) {
            Bytes page = ReadPage(s, copy ? mirrorAt[s] : mainAt[s], 0);
            EXPECT_EQ(Bytes(page.begin(), page.begin() + 512), entries) << copy;
            const Bytes sig = copy ? Bytes{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF}
                                   : Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 520), sig) << copy;
            const Bytes code(page.begin() + 520, page.begin() + 528);
            if (bad[s].empty())
                EXPECT_EQ(code, blankCode[copy]) << copy;
            else
                EXPECT_NE(code, blankCode[copy]) << copy;
            EXPECT_EQ(Bytes(page.begin() + 528, page.end()), Bytes(page.size() - 528, 0xFF)) << copy;
            EXPECT_TRUE(ImagePagesFromOne(s, copy ? mirrorAt[s] : mainAt[s], copy ? 14 : 15)) << copy;
        }
    }
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// 183 patches fixed places of 4096-byte pages of 128-page blocks: the
// 16-bit test device stops the job at its start.
TEST_F(TableEndToEnd, PairSkipTableRefusesTheDeviceShape) {
    Start(Job(183));
    auto e = EXPECT_HOST_ERROR(kv->Initialize(), 552);
    EXPECT_EQ(e.message, "Skip in Partitions with Table needs pages of 4096+128 bytes and 128 pages per block.");
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace enginetest

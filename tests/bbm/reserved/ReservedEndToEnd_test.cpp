// Reserve schemes with tables of their own end to end on the stand-in
// programmer (16-bit device): factory bad blocks on several sockets, erase,
// program and verify through the engine, then each device's blocks and
// table pages.
#include <algorithm>

#include "DebugTrace.h"
#include "bytes.h"
#include "engine/OperationFixture.h"
#include "reserved/BBMgr_HyundaiTelecom.h"
#include "reserved/BBMgr_Lexmark_RBA.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<u8>;

class ReservedEndToEnd : public OperationFixture {};

// 11 on 16 blocks with 4 reserve blocks (12 - 15): bad blocks move up into
// the reserve, page 0 of block 0 carries the map behind the image's first
// eight bytes; the socket with a bad block 0 is dropped.
TEST_F(ReservedEndToEnd, FsMapOnEachDevice) {
    UseBlocks(16);
    MakeImage(12);
    sim::JobConfig job = Job(11);
    Device(job, 0).badBlocks = {5};
    Device(job, 1).badBlocks = {2, 13};  // one in the reserve
    Device(job, 2).badBlocks = {};
    Device(job, 3).badBlocks = {0};
    StartErased(job);
    EXPECT_TRUE(Posted("Block 0 is bad on Skt1"));
    EXPECT_TRUE(Posted("Block 0 for map table is bad on DUT4."));
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    const std::vector<std::vector<std::pair<u32, u32>>> moved = {{{5, 12}}, {{2, 12}, {13, 14}}, {}};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        Bytes want(ImagePage(0, 0), ImagePage(0, 0) + PageBytes());
        std::fill(want.begin() + 8, want.end(), 0xFF);
        u32 at = 8;
        for (const auto& m : moved[s]) {
            StoreBE16(&want[at], static_cast<u16>(m.first));
            StoreBE16(&want[at + 2], static_cast<u16>(m.second));
            at += 4;
        }
        EXPECT_EQ(ReadPage(s, 0, 0), want);
        for (u32 p = 1; p < Pages(); ++p)
            EXPECT_EQ(ReadPage(s, 0, p), Bytes(ImagePage(0, p), ImagePage(0, p) + PageBytes())) << p;
        for (u32 b = 1; b < 12; ++b) {
            u32 physical = b;
            for (const auto& m : moved[s])
                if (m.first == b) physical = m.second;
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
        }
    }
}

// 218 on a 2-page, 1024-block device: reserve 1003 - 1021 handed out from
// the top, the table page on page 0 of blocks 1022 and 1023; a socket with
// a bad table block is reported and dropped.
TEST_F(ReservedEndToEnd, HyundaiTablesOnEachDevice) {
    UseBlocks(1024);
    alg_params.pages_per_blk = 2;
    alg_params.blk_bad_max = 8;
    MakeImage(1024);
    sim::JobConfig job = Job(218);
    Device(job, 0).badBlocks = {5, 1021};
    Device(job, 1).badBlocks = {};
    Device(job, 2).badBlocks = {1023};
    Device(job, 3).badBlocks = {100};
    StartErased(job);
    EXPECT_TRUE(Posted("Not enough blocks for bad block table area 1023 on DUT2 \n"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x4, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    struct Expect {
        int socket;
        Bytes head;
        std::vector<std::pair<u32, u32>> moved;
    } expects[] = {
        {0, {0x81, 0x7E, 0x02, 0x00, 0x05, 0x00, 0xFC, 0x03, 0xFD, 0x03, 0x00, 0x00}, {{5, 1020}}},
        {1, {0x81, 0x7E, 0x00, 0x00}, {}},
        {3, {0x81, 0x7E, 0x01, 0x00, 0x64, 0x00, 0xFD, 0x03}, {{100, 1021}}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        Bytes page(PageBytes(), 0xFF);
        std::copy(e.head.begin(), e.head.end(), page.begin());
        BBMgrHYUNDAI::Calculate_ECC(page.data(), &page[2048 + 6]);
        for (u32 table : {1022u, 1023u}) {
            EXPECT_EQ(ReadPage(e.socket, table, 0), page) << table;
            EXPECT_EQ(ReadPage(e.socket, table, 1), Bytes(ImagePage(table, 1), ImagePage(table, 1) + PageBytes()));
        }
        for (u32 l : {5u, 6u, 100u, 1001u}) {
            u32 physical = l;
            for (const auto& m : e.moved)
                if (m.first == l) physical = m.second;
            EXPECT_TRUE(HoldsImageBlock(e.socket, physical, l)) << l << " on " << physical;
        }
        EXPECT_TRUE(BlockErased(e.socket, 1010));
    }
}

// 222 on 16 blocks of 64 pages with 4 reserve blocks (12 - 15) and a short
// image: replacements counted down from 15, socket 1's 2 -> 15 -> 14 chain,
// the header fields and the list with their codes in block 0. A second job
// on the same devices reads the lists back instead of the marks; a list
// naming a block past the device sends it back to the marks, which then
// take block 0 for bad.
TEST_F(ReservedEndToEnd, LexmarkListsAndTheirReadBack) {
    UseBlocks(16);
    alg_params.pages_per_blk = 64;
    alg_params.img_blocks = 6;
    MakeImage(6);
    // The image leaves the list's 64 read-back slots erased.
    std::fill(ImagePage(0, 63) + 1024, ImagePage(0, 63) + 1280, 0xFF);
    sim::JobConfig job = Job(222);
    const std::map<std::string, u32> features = {{"Lex: Manufactory ID", 0xEC},
                                                 {"Lex: Device ID", 0xDA},
                                                 {"Lex: Number of Reserved blocks", 4},
                                                 // The code chunk puts 0x00 on spare byte 0 of page 0.
                                                 {"Check BB Marker In DataFile", 0}};
    for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    const std::vector<std::vector<u32>> bad = {{3}, {2, 15}, {}, {4, 13}};
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    EXPECT_TRUE(Failures().empty());
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());

    // (bad, replacement) per socket; the blocks the image moved to.
    const std::vector<std::vector<std::pair<u32, u32>>> lists = {
        {{3, 15}}, {{2, 15}, {15, 14}}, {}, {{4, 15}, {13, 14}}};
    const std::vector<std::map<u32, u32>> moved = {{{3, 15}}, {{2, 14}}, {}, {{4, 15}}};
    const u32 main = MainBytes();
    auto code = [&](Bytes& page, u32 sector) {
        u32 parity = 0;
        u8 crc = 0;
        BBMgrLexmarkRBA::GenerateECCandCRC_512(&page[512 * sector], &parity, &crc);
        u8* chunk = &page[main + 16 * sector];
        chunk[0] = 0x00;
        chunk[1] = chunk[2] = chunk[3] = crc;
        for (u32 c = 0; c < 3; ++c) StoreLE32(chunk + 4 + 4 * c, parity);
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        Bytes header(ImagePage(0, 0), ImagePage(0, 0) + PageBytes());
        const u32 blockWords = alg_params.mainarea_sz * 64;
        StoreLE32(&header[68], 0xDAEC);
        StoreLE32(&header[72], blockWords);
        StoreLE32(&header[76], 16 * blockWords);
        StoreLE32(&header[104], alg_params.blk_bad_max);
        StoreLE32(&header[108], 130048);
        StoreLE32(&header[132], 2048);
        code(header, 0);
        EXPECT_EQ(ReadPage(s, 0, 0), header);
        Bytes list(ImagePage(0, 63), ImagePage(0, 63) + PageBytes());
        for (size_t k = 0; k < lists[s].size(); ++k)
            StoreLE32(&list[1024 + 4 * k], lists[s][k].first << 16 | lists[s][k].second);
        code(list, 2);
        EXPECT_EQ(ReadPage(s, 0, 63), list);
        EXPECT_EQ(ReadPage(s, 0, 1), Bytes(ImagePage(0, 1), ImagePage(0, 1) + PageBytes()));
        for (u32 b = 1; b < 6; ++b) {
            const auto m = moved[s].find(b);
            const u32 physical = m == moved[s].end() ? b : m->second;
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
        }
        for (u32 b = 6; b < 14; ++b) {
            const bool listed = std::find(bad[s].begin(), bad[s].end(), b) != bad[s].end();
            EXPECT_TRUE(listed || BlockErased(s, b)) << b;
        }
    }

    // The second job: socket 2 has gained a marked block that its list
    // does not name.
    sim::JobConfig second = job;
    second.features["bad block detection"] = sim::FeatureValue::Number(2);
    for (int s = 0; s < 4; ++s) ASSERT_TRUE(prog->DumpSocket(sim::UserSocketOfIndex(s), Device(second, s).contents));
    Device(second, 2).badBlocks = {4};
    second.image = image;
    prog->Disconnect();
    kv = nullptr;
    trace().Clear();
    StartPowered(second);
    EXPECT_TRUE(trace().Contains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
    for (const char* line : {"Skt4 bad blocks= < 1> 3,", "Skt3 bad blocks= < 2> 2, 15,", "Skt2 bad blocks= < 0>",
                             "Skt1 bad blocks= < 2> 4, 13,"})
        EXPECT_TRUE(Posted(line)) << line;
    EXPECT_TRUE(Failures().empty());

    // Socket 2's list damaged to name block 4096: the marks decide.
    Bytes page = ReadPage(2, 0, 63);
    page[1026] = 0x00;
    page[1027] = 0x10;
    Dev(2).WritePage(0, 63, page.data());
    const size_t from = prog->host.eventLog.size();
    kv->PowerDown();
    EXPECT_EQ(kv->PowerUp(), 0);
    const auto& log = prog->host.eventLog;
    auto since = [&](const std::string& line) {
        return std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), line) != log.end();
    };
    EXPECT_TRUE(since("Use BBMARK_DEFAULT BB mark style As error met\n"));
    // The code chunk's 0x00 lies on page 0's mark word: the mark scan takes
    // block 0 for bad on every socket.
    EXPECT_TRUE(since("Skt2 bad blocks= < 2> 0, 4,"));
    EXPECT_TRUE(since("Skt3 bad blocks= < 3> 0, 2, 15,"));
    EXPECT_TRUE(since("Block 0 is bad on Skt2"));
}

}  // namespace
}  // namespace enginetest

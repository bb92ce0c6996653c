// Reserve schemes with tables of their own end to end on the stand-in
// programmer (16-bit device): factory bad blocks on several sockets, erase,
// program and verify through the engine, then each device's blocks and
// table pages.
#include <algorithm>

#include "BCH.h"
#include "DebugTrace.h"
#include "bytes.h"
#include "engine/OperationFixture.h"
#include "reserved/BBMgr_HyundaiTelecom.h"
#include "reserved/BBMgr_Lexmark_RBA.h"
#include "reserved/BBMgr_Motorola_NAND.h"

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


// The PAN schemes have no row for a 16-bit device of 1024 main words: the
// job stops when the engine builds them.
TEST_F(ReservedEndToEnd, PanSchemesStopAtConstructionOnSixteenBits) {
    for (const auto& id : {std::make_pair(127u, "bbm/reserved/BBMgr_PAN_No_Map.cpp"),
                           std::make_pair(169u, "bbm/reserved/BBMgr_PAN_No_Map_Config.cpp")}) {
        SCOPED_TRACE(id.first);
        UseBlocks(16);
        MakeImage(4);
        Start(Job(id.first));
        const sim::HostError e = EXPECT_HOST_ERROR(kv->Initialize(), 40);
        EXPECT_EQ(e.message, "Device with these parameters is not found in table");
        EXPECT_EQ(e.file, id.second);
        prog->Disconnect();
        kv = nullptr;
    }
}

// 275's table page from its fields (main area 0x00, entries big-endian), or
// the page it writes on the later pages (no fields): both with the BCH-4
// code of each sector.
Bytes RbaPage(bool fields, u32 count, u32 redirect, const std::vector<std::pair<u32, u32>>& entries) {
    Bytes page(2112, 0x00);
    std::fill(page.begin() + 2048, page.end(), 0xFF);
    if (fields) {
        std::vector<u32> words = {0x8192A5A7, count, redirect};
        for (const auto& e : entries) {
            words.push_back(e.first);
            words.push_back(e.second);
        }
        for (size_t k = 0; k < words.size(); ++k) StoreBE32(&page[4 * k], words[k]);
    }
    for (u32 i = 0; i < 4; ++i) BCH_4bits_m14(&page[512 * i], &page[2048 + 16 * i], &page[2048 + 16 * i + 9]);
    return page;
}

// 275 and 280 on 4096 blocks of 2 pages with images reaching their table
// blocks: the BBT and its duplicate on each socket's first good blocks of
// the table area, replacements from the top down, the image in place.
TEST_F(ReservedEndToEnd, RbaLgeTablesOnEachDevice) {
    struct Socket {
        std::vector<u32> bad;
        u32 count, redirect;
        std::vector<std::pair<u32, u32>> entries;
        u32 bbt, dup;
    };
    struct Case {
        u32 id, imageBlocks, tableLogical;
        std::vector<Socket> sockets;
    } cases[] = {
        {275, 1978, 1976,
         {{{100, 4095}, 2, 4093, {{100, 4094}}, 1976, 1983},
          {{10, 20}, 2, 4093, {{10, 4095}, {20, 4094}}, 1976, 1983},
          {{}, 0, 4095, {}, 1976, 1983},
          {{1976}, 0, 4094, {{1976, 4095}}, 1977, 1983}}},
        {280, 3954, 3952,
         {{{7, 3952}, 1, 4093, {{7, 4095}, {3952, 4094}}, 3953, 3967},
          {{}, 0, 4095, {}, 3952, 3967},
          {{}, 0, 4095, {}, 3952, 3967},
          {{}, 0, 4095, {}, 3952, 3967}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        UseBlocks(4096);
        alg_params.pages_per_blk = 2;
        alg_params.blk_bad_max = 64;
        MakeImage(c.imageBlocks);
        sim::JobConfig job = Job(c.id);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = c.sockets[s].bad;
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const Socket& k = c.sockets[s];
            const Bytes table = RbaPage(true, k.count, k.redirect, k.entries);
            for (u32 b : {k.bbt, k.dup}) {
                EXPECT_EQ(ReadPage(s, b, 0), table) << b;
                EXPECT_EQ(ReadPage(s, b, 1), RbaPage(false, 0, 0, {})) << b;
            }
            std::map<u32, u32> moved;
            for (const auto& e : k.entries)
                if (e.first < c.tableLogical) moved[e.first] = e.second;
            for (u32 l : {1u, 7u, 10u, 20u, 100u, c.tableLogical - 1}) {
                const auto m = moved.find(l);
                const u32 physical = m == moved.end() ? l : m->second;
                EXPECT_TRUE(HoldsImageBlock(s, physical, l)) << l << " on " << physical;
            }
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// 174 on an 8-bit device of 64 blocks with 8 reserved: data blocks 0 - 55,
// the five table copies (logical 51 - 55) on each socket's highest good
// blocks, bad data blocks replaced upward from 51; the table pages carry
// the copy's marker, the BBT bits or BBM entries and a code per sector.
TEST_F(ReservedEndToEnd, MotorolaTablesOnEachDevice) {
    _parms.data_width = 8;
    alg_params.mainarea_sz = 2048;
    alg_params.spare_sz = 64;
    UseBlocks(64);
    alg_params.pages_per_blk = 2;
    alg_params.blk_bad_max = 8;
    MakeImage(64);
    sim::JobConfig job = Job(174);
    const std::vector<std::vector<u32>> bad = {{10, 63}, {}, {3, 20, 51}, {60}};
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    struct Expect {
        std::vector<u32> copies;
        std::map<u32, u32> moved;
    } expects[] = {
        {{62, 61, 60, 59, 58}, {{10, 51}}},
        {{63, 62, 61, 60, 59}, {}},
        {{63, 62, 61, 60, 59}, {{3, 52}, {20, 53}}},
        {{63, 62, 61, 59, 58}, {}},
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Expect& e = expects[s];
        for (u32 k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const Bytes page = ReadPage(s, e.copies[k], 0);
            EXPECT_EQ(std::string(page.begin() + 2108, page.end()), markers[k]);
            EXPECT_EQ(page[2049], 0x00);
            for (u32 sector = 0; sector < 4; ++sector) {
                u8 ecc[3];
                BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(&page[512 * sector], ecc, 1);
                EXPECT_EQ(Bytes(&page[2088 + 3 * sector], &page[2091 + 3 * sector]), Bytes(ecc, ecc + 3)) << sector;
            }
            if (k < 3) {
                // Two bits a block, four blocks a byte: 0 for each bad block.
                for (u32 b = 0; b < 64; ++b) {
                    const bool listed = std::find(bad[s].begin(), bad[s].end(), b) != bad[s].end();
                    EXPECT_EQ((page[b / 4] >> (2 * (b % 4))) & 3u, listed ? 0u : 3u) << b;
                }
            } else {
                for (u32 b = 0; b < 51; ++b) {
                    const auto m = e.moved.find(b);
                    EXPECT_EQ(LoadLE16(&page[2 * b]), m == e.moved.end() ? 0xFFFF : m->second - 51) << b;
                }
            }
            EXPECT_EQ(ReadPage(s, e.copies[k], 1), Bytes(PageBytes(), 0xFF));
        }
        for (u32 b : {0u, 5u, 10u, 20u, 50u}) {
            const auto m = e.moved.find(b);
            const u32 physical = m == e.moved.end() ? b : m->second;
            if (std::find(bad[s].begin(), bad[s].end(), physical) == bad[s].end()) {
                EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
            }
        }
    }
}

// 148 on 64 blocks of 5 pages with T = 20: reserve 42 - 61, the table on
// logical 63 and 62 (each socket's two highest good blocks) over the
// image's pages: page 0 the next free reserve block, page 3 the bit mask,
// page 4 the list; bad blocks below the reserve replaced upward from 42.
TEST_F(ReservedEndToEnd, WspTablesOnEachDevice) {
    UseBlocks(64);
    alg_params.pages_per_blk = 5;
    alg_params.blk_bad_max = 8;
    MakeImage(64);
    sim::JobConfig job = Job(148);
    job.features["Bad Block Table Size"] = sim::FeatureValue::Number(20);
    job.features["Bit Mask Table Size"] = sim::FeatureValue::Number(8);
    const std::vector<std::vector<u32>> bad = {{5, 42}, {}, {63}, {7, 30}};
    for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    struct Expect {
        u32 first, second, nextFree;
        std::map<u32, u32> moved;
        Bytes list, mask;
    } expects[] = {
        {63, 62, 44, {{5, 43}}, {0x05, 0x00, 0xFF}, {0xDF, 0xFF}},
        {63, 62, 42, {}, {0xFF}, {0xFF}},
        {62, 61, 42, {}, {0xFF}, {0xFF}},
        {63, 62, 44, {{7, 42}, {30, 43}}, {0x07, 0x00, 0x1E, 0x00, 0xFF}, {0x7F, 0xFF, 0xFF, 0xBF}},
    };
    // The 16-bit bus carries each byte pair of the scheme's stream swapped.
    auto stream = [](const Bytes& device, u32 at, size_t n) {
        Bytes out;
        for (size_t k = 0; k < n; ++k) out.push_back(device[(at + k) ^ 1]);
        return out;
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Expect& e = expects[s];
        for (u32 table : {e.first, e.second}) {
            SCOPED_TRACE(table);
            const Bytes p0 = ReadPage(s, table, 0), p3 = ReadPage(s, table, 3), p4 = ReadPage(s, table, 4);
            EXPECT_EQ(LoadLE16(stream(p0, 12, 2).data()), e.nextFree);
            EXPECT_EQ(stream(p3, 0, e.mask.size()), e.mask);
            EXPECT_EQ(stream(p4, 0, e.list.size()), e.list);
            const u32 logical = table == e.first ? 63 : 62;
            EXPECT_EQ(ReadPage(s, table, 1), Bytes(ImagePage(logical, 1), ImagePage(logical, 1) + PageBytes()));
        }
        for (u32 b : {1u, 5u, 7u, 30u, 41u}) {
            const auto m = e.moved.find(b);
            const u32 physical = m == e.moved.end() ? b : m->second;
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
        }
    }
}

// 16 on 64 blocks of 3 pages with 8 reserved: the info page and the BFFI
// table on each socket's highest good block (logical 55), replacements
// from below it downward, every data block one page earlier than the image.
TEST_F(ReservedEndToEnd, SamsungCeInfoBlockOnEachDevice) {
    UseBlocks(64);
    alg_params.pages_per_blk = 3;
    alg_params.blk_bad_max = 8;
    MakeImage(64);
    sim::JobConfig job = Job(16);
    const std::vector<std::vector<u32>> bad = {{5, 63}, {}, {10, 61}, {40}};
    // The scheme's marks are in spare word 2 of pages 0 and 1.
    for (int s = 0; s < 4; ++s) {
        Bytes& contents = Device(job, s).contents;
        contents.assign(static_cast<size_t>(64) * BlockBytes(), 0xFF);
        for (u32 b : bad[s])
            for (u32 p = 0; p < 2; ++p) {
                const size_t at = static_cast<size_t>(b) * BlockBytes() + p * PageBytes() + MainBytes() + 4;
                contents[at] = contents[at + 1] = 0x00;
            }
    }
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    struct Expect {
        u32 info, count;
        std::map<u32, u32> entries;
    } expects[] = {
        {62, 3, {{5, 61}, {63, 60}}},
        {63, 0, {}},
        {63, 3, {{10, 62}, {61, 60}}},
        {63, 1, {{40, 62}}},
    };
    const u32 linear = Pages();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Expect& e = expects[s];
        EXPECT_EQ(ReadPage(s, e.info, 0), Bytes(ImagePage(0, 0), ImagePage(0, 0) + PageBytes()));
        const Bytes table = ReadPage(s, e.info, 1);
        EXPECT_EQ(LoadLE16(&table[0]), e.count);
        for (u32 b = 0; b < 64; ++b) {
            const auto m = e.entries.find(b);
            EXPECT_EQ(LoadLE16(&table[2 + 2 * b]), m == e.entries.end() ? 0xFFFF : m->second) << b;
        }
        for (u32 b : {0u, 5u, 10u, 40u, 54u}) {
            const auto m = e.entries.find(b);
            const u32 physical = m == e.entries.end() ? b : m->second;
            for (u32 p = 0; p < linear; ++p) {
                const u32 at = b * linear + p + 1;
                const u8* want = ImagePage(at / linear, at % linear);
                EXPECT_EQ(ReadPage(s, physical, p), Bytes(want, want + PageBytes())) << b << " page " << p;
            }
        }
    }
}

}  // namespace
}  // namespace enginetest

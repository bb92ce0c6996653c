// Reserve schemes with tables of their own end to end on the stand-in
// programmer (16-bit device): factory bad blocks on several sockets, erase,
// program and verify through the engine, then each device's blocks and
// table pages.
#include <algorithm>

#include "bytes.h"
#include "engine/OperationFixture.h"
#include "reserved/BBMgr_HyundaiTelecom.h"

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

}  // namespace
}  // namespace enginetest

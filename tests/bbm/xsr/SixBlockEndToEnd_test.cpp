// Schemes 172 and 77 on the stand-in programmer: the loader area and the six
// metadata blocks of every socket after program and verify, and a socket
// over the map limit dropped.
#include "SixBlockEndToEnd.h"
#include "xsr/BBMgr_ADI_XSR.h"
#include "xsr/BBMgr_GBBM2_PIA_RFS121.h"

namespace enginetest {
namespace {

using namespace xsrtest;
using Strings = std::vector<std::string>;

const std::vector<Partition> kParts = {{1, 0x10, 0, 10}, {2, 0x20, 10, 8}};

// Sector 0 and spare group 0 both start at even offsets, so they can be cut out after the 16-bit
// pair swap.
std::pair<Bytes, Bytes> First(const Bytes& t) { return {Sector(t, 0), Group(t, 0)}; }

TEST_F(SixBlockEndToEnd, AdiXsrWithItsLoaderArea) {
    sim::JobConfig job = SixJob(172);
    Set(job, "BootCode SizeBlock", 3);
    Set(job, "Partition Table Format start size", 0);
    SetPartitions(job, kParts);
    // Socket index 0 also loses loader block 1: its loader goes on 0, 2, 4.
    Device(job, 0).badBlocks = {1, 3};
    ProgramAndVerify(job, kSixD);
    EXPECT_TRUE(Failures().empty());
    // The code is computed over the first 512 bytes before the pair swap, since swapped bytes
    // would give another code. It fills group bytes 8-10 and byte 11 stays 0xFF, so the swap
    // leaves the third code byte at 11.
    auto large = [&](Bytes p) {
        PutSpareLarge(p, shape);
        u8 e[3];
        ADI_XSR_GetECC(p.data(), e, true);
        Put(p, 2048 + 8, Bytes(e, e + 3));
        return Swap16(p);
    };
    Bytes t1 = large(PartitionPage(shape, 0x00010000, kParts));
    Bytes t5 = large(MapPage(shape, kHeader, {}, kSixR));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const u32* m = kSixSockets[s].meta;
        // kSixSockets lists only block 3 for this socket, so ExpectUserBlocks would look for image
        // block 1 on block 1, which is bad here.
        if (s == 0) {
            EXPECT_TRUE(HoldsImageBlock(0, 0, 0));
            EXPECT_TRUE(HoldsImageBlock(0, 2, 1));
            EXPECT_TRUE(HoldsImageBlock(0, 4, 2));
        } else {
            ExpectUserBlocks(s, 0, 3);
        }
        // The loader blocks past the loader are not programmed.
        for (u32 b = s == 0 ? 5 : 3; b < 8; ++b) EXPECT_TRUE(BlockErased(s, b)) << b;
        ExpectUserBlocks(s, 8, kSixR);
        Bytes t0 = large(ControlPage(shape, "ULOCKPCH", m[3]));
        // The page names metadata block 5 (30 on socket 0) although it is read from block 4 (31);
        // under scheme 77 it names block 4 itself.
        Bytes t2 = large(ControlPage(shape, "LOCKPCHD", m[5]));
        Bytes t3 = large(MapPage(shape, kHeader, Entries(s, kSixUnlocked, kSixR), kSixR));
        // Starting at 8 keeps the loader area's bad blocks out of the map. Socket 3 has block 9 on
        // 28, stored as 9 and 28 - 20 = 8.
        Bytes t4 = large(MapPage(shape, kHeader, Entries(s, 8, kSixUnlocked), kSixR));
        const Bytes none;
        EXPECT_EQ(ReadPage(s, m[2], 0), Composite(2112, {First(t0), First(t0), {none, none}, {none, none}}));
        EXPECT_EQ(ReadPage(s, m[2], 1), Composite(2112, {First(t3), First(t3), First(t5), First(t5)}));
        EXPECT_EQ(ReadPage(s, m[4], 0), Composite(2112, {First(t2), First(t2), First(t1), First(t1)}));
        EXPECT_EQ(ReadPage(s, m[4], 1), Composite(2112, {First(t4), First(t4), First(t5), First(t5)}));
        ExpectBlankMetadata(s);
    }
}

TEST_F(SixBlockEndToEnd, PiaRfsOnFourSockets) {
    sim::JobConfig job = SixJob(77);
    Set(job, "UBA area: Start block", 0);
    // 0 keeps Start and Length as given, in blocks. The scheme needs this feature even for a job
    // with no partition.
    Set(job, "Partition Table Format start size", 0);
    SetPartitions(job, kParts);
    ProgramAndVerify(job, kSixD);
    EXPECT_TRUE(Failures().empty());
    auto large = [&](Bytes p) {
        PutSpareLarge(p, shape);
        u8 e[4];
        GBBM2_PIA_GetECC(p.data(), e);
        Put(p, 2048 + 8, Bytes(e, e + 4));
        return Swap16(p);
    };
    // One partition with a Start and a Length: 1 + 1 entries.
    Bytes t1 = large(PartitionPage(shape, 0x00011000, kParts));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // Bad blocks shift the metadata: with 21 bad, socket 2 uses 20, 22, 23, 24; with 31 bad,
        // socket 3 uses 30 and 29.
        const u32* m = kSixSockets[s].meta;
        ExpectUserBlocks(s, 0, kSixR);
        Bytes t0 = large(ControlPage(shape, "ULOCKPCH", m[3]));
        Bytes t2 = large(ControlPage(shape, "LOCKPCHD", m[4]));
        Bytes t3 = large(MapPage(shape, kHeader, Entries(s, kSixUnlocked, kSixR), kSixR));
        // There is no loader area here, so the locked map starts at block 0 and socket 0 lists
        // block 3 as 3 and 29 - 20 = 9.
        Bytes t4 = large(MapPage(shape, kHeader, Entries(s, 0, kSixUnlocked), kSixR));
        // Not pair-swapped, unlike the maps beside it: these sectors begin FE FC 01 00, the
        // swapped ones FC FE 00 01.
        Bytes empty(512, 0xFF);
        Put(empty, 0, kHeader);
        const Bytes none;
        EXPECT_EQ(ReadPage(s, m[2], 0), Composite(2112, {First(t0), First(t0), {none, none}, {none, none}}));
        EXPECT_EQ(ReadPage(s, m[2], 1),
                  Composite(2112, {First(t3), First(t3), {empty, Group(t3, 0)}, {empty, Group(t3, 0)}}));
        EXPECT_EQ(ReadPage(s, m[4], 0), Composite(2112, {First(t2), First(t2), First(t1), First(t1)}));
        EXPECT_EQ(ReadPage(s, m[4], 1),
                  Composite(2112, {First(t4), First(t4), {empty, Group(t4, 0)}, {empty, Group(t4, 0)}}));
        ExpectBlankMetadata(s);
    }
}

// A map sector holds a 4-byte header and 127 entries of 4 bytes, exactly 512 bytes, so 128 bad
// blocks are one too many.
TEST_F(SixBlockEndToEnd, AdiXsrSocketOverTheMapLimitIsDropped) {
    // RBA of 134 blocks at 9-142, the unlocked part block 8 alone; socket
    // index 1 has 128 bad blocks, all in the RBA.
    UseBlocks(143);
    sim::JobConfig job = Job(172);
    Set(job, "Unlocked area: Start block", 8);
    Set(job, "RBA area: Start block", 9);
    Set(job, "RBA area: Number of blocks", 134);
    Set(job, "BootCode SizeBlock", 2);
    // Blocks 10-137 are bad, which leaves 9 and 138-142, six good blocks for the six metadata
    // blocks; only the map limit is exceeded.
    for (u32 b = 10; b < 138; ++b) Device(job, 1).badBlocks.push_back(b);
    MakeImage(143);
    StartErased(job);
    // The socket is dropped at the start, before programming, and the other three still program
    // and verify with result 0.
    EXPECT_TRUE(Posted("Map table is too small for 128 blocks on DUT2 \n"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s : {0, 2, 3}) {
        EXPECT_TRUE(HoldsImageBlock(s, 1, 1)) << s;
        EXPECT_TRUE(HoldsImageBlock(s, 8, 8)) << s;
        // Block 11 is RBA start + 2, the metadata block whose page 0 holds the unlocked control
        // page.
        EXPECT_FALSE(PageErased(s, 11, 0)) << s;
    }
    EXPECT_EQ(Dev(1).PagesStored(), 2 * 128u);  // only its factory marks
}

}  // namespace
}  // namespace enginetest

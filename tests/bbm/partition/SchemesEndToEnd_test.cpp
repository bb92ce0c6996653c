// The page-addressed, data-offset, in-place, on-die ECC and fixed-layout
// partition schemes on the stand-in programmer: factory bad blocks on
// several sockets, erase, program and verify through the engine, then each
// device block by block.
#include <algorithm>
#include <map>

#include "PartitionHarness.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using Strings = std::vector<std::string>;
const u32 kNone = 0xFFFFFFFF;

// Each test builds a job with Job(id), adds the partition features and factory bad blocks, and
// calls StartErased. It then checks the reported failures, programs, verifies and compares every
// device block. The failure checks come before Program, so they see only what the start of the job
// reported.
class SchemesEndToEnd : public OperationFixture {
protected:
    // The small geometry carries the literal numbers in the tests. With 16 blocks of four pages,
    // page 31 is the last page of block 7 and page 63 the last of the device. Changing it here
    // means recomputing every layout, bad block list and expected map below.
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    void SetNumber(sim::JobConfig& job, const std::string& name, u32 value) {
        job.features[name] = sim::FeatureValue::Number(value);
    }
    void SetLayout(sim::JobConfig& job, const std::vector<Part>& parts, const partitiontest::FeaturePattern& p) {
        for (const auto& f : partitiontest::LayoutFeatures(parts, p)) SetNumber(job, f.first, f.second);
    }
    // List s replaces the bad blocks of socket index s. The parameter is a reference to an array
    // of exactly four lists, so a test that forgets a socket in the array's declared size does not
    // compile.
    void SetBad(sim::JobConfig& job, const std::vector<u32> (&bad)[4]) {
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
    }
    // Each listed device block holds its image block; every other good block
    // is erased.
    void ExpectDevice(int s, const std::vector<u32>& bad, const std::map<u32, u32>& holds) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 b = 0; b < 16; ++b) {
            // Bad blocks are passed over before the lookup, so a map entry for a bad block is
            // never compared. Their factory marks are checked separately with HasFactoryMark where
            // a test cares about them.
            if (std::count(bad.begin(), bad.end(), b)) continue;
            auto it = holds.find(b);
            if (it != holds.end())
                EXPECT_TRUE(HoldsImageBlock(s, b, it->second)) << "block " << b << " image " << it->second;
            else
                EXPECT_TRUE(BlockErased(s, b)) << "block " << b;
        }
    }
    // Tests that loop over schemes call this at the end of each pass, so that the next job starts
    // after a disconnect. kv is cleared only once the disconnect is done.
    void Finish() {
        prog->Disconnect();
        kv = nullptr;
    }
};

// The (n + 1)-th good block at or above start.
u32 NthGood(const std::vector<u32>& bad, u32 start, u32 n) {
    // n counts down once per good block, and bad blocks do not use it up. With bad blocks 8 and
    // 12, start 7 and n = 1, block 7 takes n to 0, 8 is passed over and 9 is returned. The search
    // has no upper limit: with too few spares the answer lies beyond the partition, so callers ask
    // only for sockets that kept enough good blocks.
    for (u32 b = start;; ++b) {
        if (std::count(bad.begin(), bad.end(), b)) continue;
        if (n-- == 0) return b;
    }
}

// Each partition's data is taken d blocks further on in the image than its own start, while bad
// blocks are skipped as usual. With d = 2, partition 0 holds image blocks 2 to 6 and partition 1
// holds 9 to 13.
TEST_F(SchemesEndToEnd, DataOffsetSchemeProgramsShiftedImageBlocks) {
    // Two leading image blocks without device data; two partitions.
    const std::vector<Part> layout = {{0, 6, 5}, {7, 13, 5}};
    const u32 d = 2;
    // Each partition has seven blocks for five data blocks, so two spares. Socket 2 uses up both
    // in partition 1: blocks 7, 9, 10, 11 and 13 hold image blocks 9 to 13, and 13 is the
    // partition's last block.
    const std::vector<u32> bad[4] = {{}, {1}, {8, 12}, {3, 4, 5}};
    for (u32 id : {115u, 266u}) {
        SCOPED_TRACE("scheme " + std::to_string(id));
        sim::JobConfig job = Job(id);
        SetLayout(job, layout, partitiontest::Pattern("QMP Partition", 0, 2));
        SetNumber(job, "QMP Max Partitions", 2);
        // The feature takes half the byte count, so an offset of two blocks comes to exactly one
        // BlockBytes().
        SetNumber(job, "QMP Data Offset", d * BlockBytes() / 2);
        SetBad(job, bad);
        StartErased(job);
        // Three bad blocks against two spares in partition 0.
        EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
        // The text counts sockets the other way round from the index: DUT1 is socket index 3, the
        // one whose bit is set in the failure mask 0x8.
        EXPECT_EQ(PostsStartingWith("Not enough blocks in partition 0 on DUT1"),
                  Strings{"Not enough blocks in partition 0 on DUT1 \n"});
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        // Socket 3 was dropped at the start, so only the first three have data to compare.
        for (int s = 0; s < 3; ++s) {
            std::map<u32, u32> holds;
            for (const Part& p : layout)
                for (u32 k = 0; k < p.length; ++k) holds[NthGood(bad[s], p.start, k)] = p.start + d + k;
            ExpectDevice(s, bad[s], holds);
        }
        // The dropped socket must not be touched by programming: each of its blocks is either
        // factory bad or still erased.
        for (u32 b = 0; b < 16; ++b)
            EXPECT_TRUE(bad[3].end() != std::find(bad[3].begin(), bad[3].end(), b) || BlockErased(3, b));
        Finish();
    }
}

// The expected maps are written out by hand, since NthGood knows neither pairs nor repeated boot
// copies. ExpectDevice also demands that every good block missing from a map is erased, so unused
// spares and the good half of a rejected pair are covered too.
TEST_F(SchemesEndToEnd, PageAddressedPartitionsAndPairs) {
    struct Case {
        u32 id;
        std::vector<Part> pages;  // four pages a block
        // Socket 3 has a bad list but no map. In cases 66 and 120 it has one bad block more than
        // the spares (three against two, two against one) and is dropped; in case 215 it has none
        // and its contents are not compared.
        std::vector<u32> bad[4];
        // Keying by device block lets several blocks name the same image block, which case 120
        // needs: device blocks 0, 1 and 2 all hold image block 0.
        std::map<u32, u32> holds[3];  // device block -> image block, sockets 0..2
        // This is a bit mask by socket index, so 0x8 is socket 3. Zero means that no failure may
        // be reported at all.
        u8 dropped;
    } cases[] = {
        // Blocks 0..7 and 8..15, six data blocks each.
        {66,
         {{0, 31, 24}, {32, 63, 24}},
         {{}, {2}, {9, 10}, {3, 4, 5}},
         {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}},
          {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}},
          {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {11, 9}, {12, 10}, {13, 11}, {14, 12}, {15, 13}}},
         0x8},
        // One partition, ten data blocks, pairs over blocks 4..11.
        {215,
         {{0, 63, 40}},
         {{}, {5}, {8}, {}},
         {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}},
          {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}},
          {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {10, 8}, {11, 9}}},
         0},
        // Boot area 0..3: each programmed block holds image block 0.
        {120,
         {{0, 15, 4}, {16, 63, 32}},
         {{}, {1}, {6}, {1, 2}},
         {{{0, 0}, {1, 0}, {2, 0}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}},
          {{0, 0}, {2, 0}, {3, 0}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}},
          {{0, 0}, {1, 0}, {2, 0}, {4, 4}, {5, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10}, {12, 11}}},
         0x8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scheme " + std::to_string(c.id));
        sim::JobConfig job = Job(c.id);
        SetLayout(job, c.pages, partitiontest::Pattern("SMP Partition", 1, static_cast<u32>(c.pages.size())));
        SetNumber(job, "SMP Partition Number", static_cast<u32>(c.pages.size()));
        // One bad block in the range takes its partner with it. On socket 1 bad block 5 rules out
        // 4 as well, so image blocks 4 and 5 go to 6 and 7, and 8 and 9 end on 10 and 11, the last
        // pair of the range.
        if (c.id == 215) {
            SetNumber(job, "SWP: Special Range Start Block", 4);
            SetNumber(job, "SWP: Special Range End Block", 11);
        }
        SetBad(job, c.bad);
        StartErased(job);
        if (c.dropped)
            EXPECT_EQ(Failures(), Strings{Failure(6, c.dropped, 0, 1)});
        else
            EXPECT_TRUE(Failures().empty());
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        for (int s = 0; s < 3; ++s) ExpectDevice(s, c.bad[s], c.holds[s]);
        // Socket 1 has a bad block in every case, so this shows each time that erasing and
        // programming left the factory mark in place.
        for (u32 b : c.bad[1]) EXPECT_TRUE(HasFactoryMark(1, b));
        Finish();
    }
}

TEST_F(SchemesEndToEnd, PageAddressedWithoutTheFirstTailAndGaps) {
    // 149 leaves partition 1's tail enabled: here it has none.
    const std::vector<Part> blocks = {{0, 5, 6}, {6, 15, 8}};
    // All the bad blocks lie in the second partition, because the first has six blocks for six
    // data blocks and could not lose one. The second has two spares: sockets 1 and 2 use one each,
    // and the three bad blocks of socket 3 drop it.
    const std::vector<u32> bad[4] = {{}, {9}, {12}, {6, 7, 8}};
    sim::JobConfig job = Job(149);
    std::vector<Part> pages;
    // Block numbers become page numbers, with an inclusive end. At four pages a block, {6, 15, 8}
    // turns into start 24, end 15 * 4 + 3 = 63 and length 32.
    for (const Part& p : blocks)
        pages.push_back({p.start * Pages(), p.end * Pages() + Pages() - 1, p.length * Pages()});
    SetLayout(job, pages, partitiontest::Pattern("SMP Partition", 1, 2));
    SetNumber(job, "SMP Partition Number", 2);
    SetBad(job, bad);
    StartErased(job);
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s = 0; s < 3; ++s) {
        std::map<u32, u32> holds;
        for (const Part& p : blocks)
            for (u32 k = 0; k < p.length; ++k) holds[NthGood(bad[s], p.start, k)] = p.start + k;
        ExpectDevice(s, bad[s], holds);
    }
    Finish();
}

TEST_F(SchemesEndToEnd, InPlaceBootPartitionsAtEveryDetectionValue) {
    // Kernel block 8: partitions 0 and 1 keep their blocks, their bad pages
    // unprogrammed; partition 2 skips.
    const std::vector<Part> layout = {{0, 3, 2}, {4, 7, 2}, {8, 15, 6}};
    const std::vector<u32> bad[4] = {{}, {1}, {9}, {5}};
    // Scheme 284 looks at these three bytes when it programs and refuses an image with wrong ones,
    // so they are set once, before the first job.
    u8* sig = ImagePage(1, 0);
    sig[1] = 0xED;
    sig[2] = 0xAC;
    sig[3] = 0xA1;
    // The maps are built once, outside the loop, because the detection value must make no
    // difference to where the data goes.
    std::map<u32, u32> holds[4];
    for (int s = 0; s < 4; ++s) {
        // An in-place partition loses the data of a bad block instead of moving it. On socket 1
        // image block 1 is nowhere on the device, and the good blocks 2 and 3 behind it must stay
        // erased.
        for (u32 b : {0u, 1u, 4u, 5u})
            if (!std::count(bad[s].begin(), bad[s].end(), b)) holds[s][b] = b;
        // From block 8 on, bad blocks are skipped: on socket 2 image block 9 goes to block 10, and
        // the last one, 13, to block 14.
        for (u32 k = 0; k < 6; ++k) holds[s][NthGood(bad[s], 8, k)] = 8 + k;
    }
    for (u32 detection : {0u, 1u, 2u}) {
        SCOPED_TRACE("detection " + std::to_string(detection));
        sim::JobConfig job = Job(284);
        SetLayout(job, layout, partitiontest::Qmp());
        SetNumber(job, "Kernel Block #", 8);
        SetNumber(job, "bad block detection", detection);
        SetBad(job, bad);
        StartErased(job);
        // Sockets 1 and 3 are short of a boot block, yet that is no failure for a partition kept
        // in place.
        EXPECT_TRUE(Failures().empty());
        EXPECT_EQ(PostsStartingWith("Skt P StartB EndB Size BB").size(), 4u);
        EXPECT_EQ(PostsStartingWith("SKT:2, Blocks mapped 9 --> 10"), Strings{"SKT:2, Blocks mapped 9 --> 10"});
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        for (int s = 0; s < 4; ++s) {
            ExpectDevice(s, bad[s], holds[s]);
            for (u32 b : bad[s]) EXPECT_TRUE(HasFactoryMark(s, b)) << s << " " << b;
        }
        Finish();
    }
}

TEST_F(SchemesEndToEnd, OnDieEccRangeReachesTheEngine) {
    // A single bad block fits the spares of every layout below, so no socket is dropped and all
    // four can be compared.
    const std::vector<u32> bad[4] = {{}, {3}, {9}, {}};
    struct Case {
        u32 id;
        std::vector<Part> layout;
        // Scheme 257 counts from this block: 8 covers the second partition, while 16 is past the
        // last block and covers nothing. Both rows of 259 pass 0 and differ only in their layout,
        // so there it is the second partition that brings in the device's ECC.
        u32 eccStart;
        bool onDie;  // some programmed block uses the device's ECC
    } cases[] = {
        {257, {{0, 7, 6}, {8, 15, 6}}, 8, true},
        {257, {{0, 7, 6}, {8, 15, 6}}, 16, false},
        {259, {{0, 7, 6}, {8, 15, 6}}, 0, true},
        {259, {{0, 15, 12}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scheme " + std::to_string(c.id) + " from " + std::to_string(c.eccStart));
        sim::JobConfig job = Job(c.id);
        SetLayout(job, c.layout, partitiontest::Qmp());
        SetNumber(job, "Internal ECC Starting Block #", c.eccStart);
        SetBad(job, bad);
        StartErased(job);
        // The streamed path is left for blocks the device corrects itself.
        EXPECT_EQ(PostsStartingWith("Disable VC as On-Chip ECC enabled.").size(), c.onDie ? 1u : 0u);
        EXPECT_TRUE(Failures().empty());
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        for (int s = 0; s < 4; ++s) {
            std::map<u32, u32> holds;
            for (const Part& p : c.layout)
                for (u32 k = 0; k < p.length; ++k) holds[NthGood(bad[s], p.start, k)] = p.start + k;
            ExpectDevice(s, bad[s], holds);
        }
        Finish();
    }
}

// In the packed case a start position counts good blocks, not block addresses. Socket 1 with bad
// block 1 has its position 8 at block 9, so image blocks 3 to 5 land on 9 to 11. On socket 2 block
// 9 is bad, so position 8 is still block 8 and only the later blocks move.
TEST_F(SchemesEndToEnd, FixedLayouts) {
    const u32 blockBytes = 2 * alg_params.mainarea_sz * Pages();  // main bytes only
    struct Case {
        const char* name;
        u32 id;
        std::map<std::string, u32> features;
        std::vector<u32> bad[4];
        std::map<u32, u32> holds[4];  // device block -> image block
        u8 dropped;
    } cases[] = {
        // Tokens from 5 (one reserve block before), OS image from 10 (two
        // before); 16 - 4 + 3 = 15 blocks programmed at most.
        {"three partitions with reserves",
         93,
         {{"PMP: BootCode Parition MaxBB", 1},
          {"PMP: Tokens Parition MaxBB", 2},
          {"PMP: Tokens Parition Physical Block starts", 5},
          {"PMP: OS Image Parition Physical Block starts", 10}},
         {{}, {2}, {6, 11}, {1, 2}},
         {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}},
          {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 6}, {7, 7}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}},
          {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}, {7, 6}, {8, 7}, {10, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}},
          {}},
         0x8},
        // Image blocks 0-3 in blocks 0-7, six more from block 8 on.
        {"boot plus file system",
         203,
         {{"Phoenix FileSystem Partition Length", 6}},
         {{}, {1}, {9}, {1, 2, 3, 4, 5}},
         {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 4}, {9, 5}, {10, 6}, {11, 7}, {12, 8}, {13, 9}},
          {{0, 0}, {2, 1}, {3, 2}, {4, 3}, {8, 4}, {9, 5}, {10, 6}, {11, 7}, {12, 8}, {13, 9}},
          {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 4}, {10, 5}, {11, 6}, {12, 7}, {13, 8}, {14, 9}},
          {{0, 0}, {6, 1}, {7, 2}, {8, 3}, {8, 4}}},
         0x8},
        // Packed: image 0-2 at position 0, image 3-5 at position 8.
        {"packed partitions",
         213,
         {{"Partition 0 Physical Start", 0},
          {"Partition 0 Data Size", 3 * blockBytes},
          {"Partition 1 Physical Start", 8 * blockBytes},
          {"Partition 1 Data Size", 3 * blockBytes}},
         {{}, {1}, {9}, {3, 12}},
         {{{0, 0}, {1, 1}, {2, 2}, {8, 3}, {9, 4}, {10, 5}},
          {{0, 0}, {2, 1}, {3, 2}, {9, 3}, {10, 4}, {11, 5}},
          {{0, 0}, {1, 1}, {2, 2}, {8, 3}, {10, 4}, {11, 5}},
          {{0, 0}, {1, 1}, {2, 2}, {9, 3}, {10, 4}, {11, 5}}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::JobConfig job = Job(c.id);
        for (const auto& f : c.features) SetNumber(job, f.first, f.second);
        SetBad(job, c.bad);
        StartErased(job);
        if (c.dropped)
            EXPECT_EQ(Failures(), Strings{Failure(6, c.dropped, 0, 1)});
        else
            EXPECT_TRUE(Failures().empty());
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        // The mask decides which sockets are compared, so the map given for a dropped socket has
        // no effect.
        for (int s = 0; s < 4; ++s)
            if (!(c.dropped & (1u << s))) ExpectDevice(s, c.bad[s], c.holds[s]);
        // Socket 2 has at least one bad block in every case, so the loop is never empty.
        for (u32 b : c.bad[2]) EXPECT_TRUE(HasFactoryMark(2, b));
        Finish();
    }
}

TEST_F(SchemesEndToEnd, NcPartitionZeroInPlaceWithAnOffset) {
    // D = 1: partition 0 (blocks 0..5) holds image 1..5 on blocks 0..4 in
    // place, a bad one and End (image 6) left unprogrammed; partition 1
    // (6..15) skips.
    const std::vector<Part> layout = {{0, 5, 6}, {6, 15, 8}};
    // One bad block is enough to drop a socket here: block 7 does it on socket 3 although
    // partition 1 has two spares, while block 9 on socket 2 is simply skipped.
    const std::vector<u32> bad[4] = {{}, {2}, {9}, {7}};
    sim::JobConfig job = Job(182);
    SetLayout(job, layout, partitiontest::Pattern("QMP Partition", 0, 2));
    SetNumber(job, "QMP Max Partitions", 2);
    SetNumber(job, "QMP Data Offset", BlockBytes() / 2);
    SetBad(job, bad);
    StartErased(job);
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
    EXPECT_EQ(PostsStartingWith("Block#7 is bad on DUT1"), Strings{"Block#7 is bad on DUT1 \n"});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s = 0; s < 3; ++s) {
        std::map<u32, u32> holds;
        // Blocks 0 to 4 hold the image block one higher than themselves. Bad block 2 on socket 1
        // means that image block 3 is missing there. Block 5 is left out of the map, so it must be
        // erased on every socket.
        for (u32 b = 0; b < 5; ++b)
            if (!std::count(bad[s].begin(), bad[s].end(), b)) holds[b] = b + 1;
        // The shift of one applies here as well: block 6 holds image block 7. On socket 2 the bad
        // block 9 moves image block 10 to block 10, and the last, 14, to block 14.
        for (u32 k = 0; k < 8; ++k) holds[NthGood(bad[s], 6, k)] = 7 + k;
        ExpectDevice(s, bad[s], holds);
    }
    Finish();
}

}  // namespace
}  // namespace enginetest

// The data-offset partition schemes (115, 266 which builds it, and 182):
// the offset in blocks, the host's enables around it, the maps of shifted
// image blocks, 182's partition 0 and block 7, the mark tables, and the
// jobs they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kShort = "Not enough blocks in partition %d on DUT%d \n";

// 128 blocks of one page of 1024 + 32 words: one block is 1056 words.
Geometry Small(u8 width = 16) {
    Geometry g = partitiontest::TargetGeometry();
    g.devBlocks = 128;
    g.maxBad = 8;
    g.dataWidth = width;
    return g;
}

SchemeCase OffsetCase(u32 id, const std::vector<Part>& parts, u32 offsetBlocks, Geometry g = Small()) {
    SchemeCase sc;
    sc.name = "id " + std::to_string(id);
    sc.schemeId = id;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    const u32 n = static_cast<u32>(parts.size());
    sc.features = partitiontest::LayoutFeatures(parts, partitiontest::Pattern("QMP Partition", 0, n));
    sc.features["QMP Max Partitions"] = n;
    // The offset feature is a count of bus units with the spare area included, not a block number:
    // 2 blocks of one page become 2 * 1 * 1,056 = 2,112.
    sc.features["QMP Data Offset"] = offsetBlocks * g.pagesPerBlock * (g.mainWords + g.spareWords);
    return sc;
}

// Logical block k of a skipping partition with data offset d: the
// (k - d - Start)-th good block from Start.
std::vector<u32> ShiftedMap(const std::vector<Part>& parts, const std::vector<u32>& bad, u32 dev, u32 d) {
    // kAllOnes marks an image block that has no device block; the first d entries and those
    // between partitions keep it.
    std::vector<u32> map(dev, kAllOnes);
    for (const Part& p : parts) {
        if (p.start == kAllOnes || p.start > p.end) continue;
        // The walk covers the partition up to End, not just its Length, and the block it yields
        // may lie past End when there are bad ones. For {0, 49, 45}, d = 2 and bad {1, 3}, k = 2,
        // 3, 4 give blocks 0, 2, 4, and k = 51 gives 51. The test on dev drops image blocks that
        // the shift pushes past the device.
        for (u64 k = p.start + d; k <= p.end + d && k < dev; ++k)
            map[k] = schemetest::NthGoodBlock(bad, static_cast<u32>(k - d), p.start);
    }
    return map;
}

class Offset : public partitiontest::PartitionHarness {};

TEST_F(Offset, Registered) {
    schemetest::ExpectRegistryEntry(115, "Qualcomm Multiple Partition v2.1", "bbm/partition/BBMgr_QualcommMPF_21.cpp");
    schemetest::ExpectRegistryEntry(266, "QMP v2.1 Enhance", "bbm/partition/BBMgr_QualcommMPF_21_Enhance.cpp");
    schemetest::ExpectRegistryEntry(182, "NComputing L300 0.4", "bbm/partition/BBMgr_NC_L300_04.cpp");
}

TEST_F(Offset, OffsetMustBeWholeBlocksOfBusWords) {
    // The offset is counted in units of the bus width, so the same block is 64 * 2,112 = 135,168
    // on 8 bits and 64 * 1,056 = 67,584 on 16. An offset that leaves a remainder is refused with
    // code 553.
    struct Case {
        const char* name;
        Geometry g;
        u32 offset;
        bool accepted;
    } cases[] = {
        // 64 pages of 2048 + 64 bytes: 135,168 units a block.
        {"8-bit two blocks",
         [] {
             auto g = partitiontest::ByteGeometry(2048, 64, 64);
             g.devBlocks = 16;
             return g;
         }(),
         270336, true},
        {"8-bit one unit more",
         [] {
             auto g = partitiontest::ByteGeometry(2048, 64, 64);
             g.devBlocks = 16;
             return g;
         }(),
         270337, false},
        // The same block on a 16-bit bus counts 1,056 words a page.
        {"16-bit one block",
         [] {
             auto g = partitiontest::TargetGeometry(64);
             g.devBlocks = 16;
             return g;
         }(),
         67584, true},
        {"16-bit counted in bytes",
         [] {
             // 135,168 alone would be two whole 16-bit blocks and pass. The extra 1,056 words, one
             // page, leave a remainder, so the case is refused.
             auto g = partitiontest::TargetGeometry(64);
             g.devBlocks = 16;
             return g;
         }(),
         135168 + 1056, false},
    };
    for (const auto& c : cases) {
        SchemeCase sc = OffsetCase(115, {{0, 15, 4}}, 0, c.g);
        sc.name = c.name;
        // Replaces the zero offset from OffsetCase, which can express whole blocks only.
        sc.features["QMP Data Offset"] = c.offset;
        Scan(sc);
        if (c.accepted) {
            EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        } else {
            EXPECT_EQ(m_outcome.errorCode, 553u) << c.name;
            EXPECT_EQ(m_outcome.errorMessage, "This algorithm only supports data beginning at a block offset.")
                << c.name;
        }
        Destroy();
    }
}

TEST_F(Offset, LeadingBlocksAndBlocksOutsideTheDataAreSwitchedOff) {
    for (u32 id : {115u, 266u, 182u}) {
        SchemeCase sc = OffsetCase(id, {{0, 99, 90}}, 2);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << id << ": " << m_outcome.errorMessage;
        // The two leading blocks appear twice in the log, so the comparison covers repeated calls
        // as well as the result. The data takes 90 blocks from block 2, that is 2..91, and the
        // rest from 92 goes off before the single commit.
        EXPECT_EQ(EnableLog(), (Strings{"off 0..1", "off 0..1", "off 92..127", "commit"})) << id;
        EXPECT_EQ(EnabledRuns(), (Strings{"2..91"})) << id;
        // The block counts stay at the full device: blocks left out are switched off, not taken
        // from the count.
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 128u) << id;
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), 128u) << id;
        Destroy();
    }
}

TEST_F(Offset, ShiftedImageBlocksSkipEachSocketsBadBlocks) {
    // The spares are 5, 10 and 6 blocks, and no socket below uses up more than that, so no failure
    // may be reported. Bad blocks 49, 50 and 51 fall on both sides of an edge: one counts against
    // partition 0 and two against partition 1.
    const std::vector<Part> layout = {{0, 49, 45}, {50, 99, 40}, {100, 125, 20}};
    struct Case {
        u32 d;
        std::array<std::vector<u32>, 4> bad;
    } cases[] = {
        {0, {{{}, {3}, {49, 50, 51}, {100, 101}}}},
        {2, {{{}, {1, 3}, {48, 49, 50}, {125}}}},
    };
    for (const auto& c : cases) {
        for (u32 id : {115u, 266u}) {
            SchemeCase sc = OffsetCase(id, layout, c.d);
            sc.badBlocks = c.bad;
            ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(MapOf(s), ShiftedMap(layout, c.bad[s], 128, c.d))
                    << "id " << id << " D " << c.d << " s " << s;
            EXPECT_TRUE(m_outcome.placements.empty());
            ExpectFailures({});
            Destroy();
        }
    }
    // D = 2 spot checks: image block 2 is device block 0's data, and the last
    // partition's image blocks stop at the device end.
    SchemeCase sc = OffsetCase(115, layout, 2);
    // Good blocks on socket 1 begin 0, 2, 4, 5, and image block k takes the one at index k - 2,
    // which gives entries 2 to 5 below. The last partition has no bad block there, so image block
    // 127 is simply 127 - 2 = 125.
    sc.badBlocks[1] = {1, 3};
    Scan(sc);
    auto map = MapOf(1);
    EXPECT_EQ(map[0], kAllOnes);
    EXPECT_EQ(map[1], kAllOnes);
    EXPECT_EQ(map[2], 0u);
    EXPECT_EQ(map[3], 2u);
    EXPECT_EQ(map[4], 4u);
    EXPECT_EQ(map[5], 5u);
    EXPECT_EQ(map[127], 125u);
}

TEST_F(Offset, TooFewSpareBlocksReportTheSocket) {
    // Spares are Size less Length: partition 0 has 10 - 8 = 2 and partition 1 has none. Equal
    // counts pass, so socket 0 is not reported, while sockets 2 and 3 are, with the masks 1 << 2 =
    // 0x4 and 1 << 3 = 0x8.
    SchemeCase sc = OffsetCase(115, {{0, 9, 8}, {10, 19, 10}}, 1);
    sc.badBlocks[0] = {1, 2};     // exactly the spares
    sc.badBlocks[2] = {1, 2, 3};  // one too many in partition 0
    sc.badBlocks[3] = {15};       // partition 1 has no spare
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    ExpectFailures({FailureExpect{6, 0x4, 0, 1}, FailureExpect{6, 0x8, 0, 1}});
    EXPECT_TRUE(Posted(ShortMessage(kShort, 0, 2)));
    EXPECT_TRUE(Posted(ShortMessage(kShort, 1, 3)));
    // Reporting short sockets does not by itself stop the job; the result turns to 1 when the
    // report is refused, as in the next test.
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    // The map is built all the same: partition 1's last block runs past End.
    EXPECT_EQ(MapOf(3)[1 + 19], 20u);
}

TEST_F(Offset, RefusedReportStopsTheJob) {
    // Length equals Size, so the one bad block on socket 1 already leaves the partition short and
    // brings on the report.
    SchemeCase sc = OffsetCase(115, {{0, 9, 10}}, 0);
    sc.badBlocks[1] = {4};
    sc.refuseFailures = true;
    Scan(sc);
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
}

TEST_F(Offset, NcPartitionZeroStaysInPlaceAndBlockSevenMustBeGood) {
    // Partition 0 = 0..9 with block 3 bad: entries 0..8 on themselves, 3 and
    // End itself without a block.
    const std::vector<Part> layout = {{0, 9, 10}, {10, 49, 30}, {50, 99, 40}};
    // Scheme 182 does not skip in partition 0: a good block below End holds its own image block,
    // and a bad one leaves its image block without a place. Socket 2 has eight bad blocks there
    // against no spare and is still not reported.
    SchemeCase sc = OffsetCase(182, layout, 0);
    sc.badBlocks[0] = {3};
    sc.badBlocks[1] = {7, 12};
    sc.badBlocks[2] = {1, 2, 3, 4, 5, 6, 8, 9};  // partition 0 is never counted
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto map = MapOf(0);
    EXPECT_EQ(std::vector<u32>(map.begin(), map.begin() + 11),
              (std::vector<u32>{0, 1, 2, kAllOnes, 4, 5, 6, 7, 8, kAllOnes, 10}));
    // Block 7 posts once for each later used partition.
    char line[64];
    snprintf(line, sizeof line, "Block#7 is bad on DUT%d \n", 3);
    auto log = EventLog();
    // Two used partitions follow partition 0, so the message and the failure with socket mask 0x2
    // both come twice. Another used partition in the layout would change both counts.
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(line)), 2);
    ExpectFailures({FailureExpect{6, 0x2, 0, 1}, FailureExpect{6, 0x2, 0, 1}});
    auto map1 = MapOf(1);
    EXPECT_EQ(map1[7], kAllOnes);
    EXPECT_EQ(map1[11], 11u);
    EXPECT_EQ(map1[12], 13u);
    EXPECT_EQ(map1[49], 50u);  // partition 1 has ten spares; the last entry passes End only with the bad one
    EXPECT_EQ(MapOf(2)[4], kAllOnes);

    // Image blocks without a device block get no page on that socket.
    ProgramPass();
    // Socket 0 has no device block for image block 3 and gets no data, while socket 1 gets the
    // image page at the same address. Image block 9 on socket 2 has no place for two reasons:
    // block 9 is bad there and is also partition 0's End.
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 3, 0)->data, schemetest::PageData::None());
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 3, 0)->data, schemetest::PageData::ImagePage(3, 0));
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 2, 9, 0)->data, schemetest::PageData::None());

    // With D = 2 partition 0's image blocks 2 .. 10 go to device blocks 0 .. 8.
    Destroy();
    sc = OffsetCase(182, layout, 2);
    sc.badBlocks[0] = {3};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    map = MapOf(0);
    // Entry k now stands for block k - 2: bad block 3 empties entry 5, End 9 empties entry 11, and
    // entry 12 is the first of partition 1 on block 10. The two leading entries belong to no
    // partition.
    EXPECT_EQ(std::vector<u32>(map.begin(), map.begin() + 13),
              (std::vector<u32>{kAllOnes, kAllOnes, 0, 1, 2, kAllOnes, 4, 5, 6, 7, 8, kAllOnes, 10}));
}

TEST_F(Offset, MarkTables) {
    // On a 16-bit bus scheme 115 halves the position, so 5 gives entry 5 / 2 = 2 and 125 gives 62,
    // while 182 takes 5 as it stands. The position adds to the entry that the page gives by
    // itself: 5 for 8-bit pages of 512 bytes, 0 for the other pages here.
    struct Case {
        const char* name;
        u32 id;
        Geometry g;
        int position;  // -1: no feature
        std::map<u32, u16> kinds;
    } cases[] = {
        {"16-bit, no position", 115, Small(), -1, {{0, 1}}},
        {"16-bit position 5 counts bytes", 115, Small(), 5, {{0, 1}, {2, 1}}},
        {"16-bit position 5 on 182 counts words", 182, Small(), 5, {{0, 1}, {5, 1}}},
        {"8-bit 512-byte page",
         115,
         [] {
             auto g = partitiontest::ByteGeometry(512, 16);
             g.devBlocks = 128;
             return g;
         }(),
         -1,
         {{5, 3}}},
        {"8-bit 512-byte page and position 7",
         182,
         [] {
             auto g = partitiontest::ByteGeometry(512, 16);
             g.devBlocks = 128;
             return g;
         }(),
         7,
         {{5, 3}, {7, 3}}},
        {"8-bit 2048-byte page and position 1",
         115,
         [] {
             auto g = partitiontest::ByteGeometry(2048, 64);
             g.devBlocks = 128;
             return g;
         }(),
         1,
         {{0, 3}, {1, 3}}},
        {"16-bit highest position", 115, Small(), 125, {{0, 1}, {62, 1}}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = OffsetCase(c.id, {{0, 9, 9}}, 0, c.g);
        sc.name = c.name;
        // -1 must not reach the features: as a u32 it would be all ones, a position the schemes
        // refuse.
        if (c.position >= 0) sc.features["BB Mark position"] = static_cast<u32>(c.position);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1) << c.name;
        EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, c.kinds)) << c.name;
        Destroy();
    }
}

TEST_F(Offset, JobsTheyRefuse) {
    // Both schemes must give the same answer to a case. set is applied before drop, on top of the
    // features built from layout, so a case can contradict its own layout: a count of 2 with one
    // partition fails on the missing features of partition 1.
    struct Case {
        const char* name;
        std::vector<Part> layout;
        std::map<std::string, u32> set;  // features changed after the layout's
        std::vector<std::string> drop;   // features left out
        Step step;
        u32 code;
        const char* message;
    } cases[] = {
        {"no partitions",
         {{0, 9, 9}},
         {{"QMP Max Partitions", 0}},
         {},
         Step::Initialize,
         553,
         "Image Error: Number of Partitions set to 0."},
        {"more partitions than blocks",
         {{0, 9, 9}},
         {{"QMP Max Partitions", 129}},
         {},
         Step::Initialize,
         553,
         "QMP Max Partitions exceeds the device's blocks."},
        {"all-ones count",
         {{0, 9, 9}},
         {{"QMP Max Partitions", kAllOnes}},
         {},
         Step::Initialize,
         553,
         "QMP Max Partitions exceeds the device's blocks."},
        {"count above the features given",
         {{0, 9, 9}},
         {{"QMP Max Partitions", 2}},
         {},
         Step::Initialize,
         553,
         "Missing parameter: QMP Partition 1 Start"},
        {"no offset",
         {{0, 9, 9}},
         {},
         {"QMP Data Offset"},
         Step::Initialize,
         553,
         "Missing parameter: QMP Data Offset"},
        {"names count from 0",
         {{0, 9, 9}},
         {},
         {"QMP Partition 0 Length"},
         Step::Initialize,
         553,
         "Missing parameter: QMP Partition 0 Length"},
        {"End past the device",
         {{0, 128, 9}},
         {},
         {},
         Step::Initialize,
         553,
         "Partition End Address exceeds device size."},
        {"End below Start",
         {{0, 9, 9}, {20, 10, 1}},
         {},
         {},
         Step::Initialize,
         553,
         "Partition Start address exceeds end address."},
        {"Length above Size", {{0, 9, 11}}, {}, {}, Step::Initialize, 553, "Partition length exceeds partition size."},
        {"wrapped Length",
         {{0, 9, kAllOnes}},
         {},
         {},
         Step::Initialize,
         553,
         "Partition length exceeds partition size."},
        {"mark position past the table",
         {{0, 9, 9}},
         {{"BB Mark position", 126}},
         {},
         Step::Initialize,
         553,
         "BB Mark position exceeds the mark table."},
        {"all-ones mark position",
         {{0, 9, 9}},
         {{"BB Mark position", kAllOnes}},
         {},
         Step::Initialize,
         553,
         "BB Mark position exceeds the mark table."},
        // A used End of all ones passes the layout checks and stops the scan.
        {"used End of all ones",
         {{0, 9, 9}, {10, kAllOnes, 9}},
         {},
         {},
         Step::PowerUp,
         32,
         "assert failed: endPart<m_dev_blocks"},
        // An offset past the device leaves nothing to program.
        {"offset past the device", {{0, 9, 9}}, {{"QMP Data Offset", 1056u * 4000}}, {}, Step::None, 0, ""},
        {"all-ones offset", {{0, 9, 9}}, {{"QMP Data Offset", 1056u * (kAllOnes / 1056)}}, {}, Step::None, 0, ""},
    };
    for (const auto& c : cases) {
        for (u32 id : {115u, 182u}) {
            SchemeCase sc = OffsetCase(id, c.layout, 0);
            sc.name = c.name;
            for (const auto& f : c.set) sc.features[f.first] = f.second;
            for (const auto& f : c.drop) sc.features.erase(f);
            sc.badBlocks[1] = {4, 127};
            Scan(sc);
            EXPECT_EQ(m_outcome.errorStep, c.step) << c.name << " " << id << ": " << m_outcome.errorMessage;
            EXPECT_EQ(m_outcome.errorCode, c.code) << c.name << " " << id;
            EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name << " " << id;
            // An offset past the device is accepted, not refused. 1,056 * (kAllOnes / 1,056) is
            // the largest whole-block offset that fits in 32 bits, so it passes the block check,
            // and the scheme must then enable nothing rather than wrap round to low blocks.
            if (c.step == Step::None) {
                EXPECT_TRUE(EnabledRuns().empty()) << c.name;
            }
            Destroy();
        }
    }
}

TEST_F(Offset, NoMemoryForTheMapsStopsTheJob) {
    // The maps are required and the mark table is not: the first call comes back with an error
    // text, the later one with an empty text and a null table. Users of GetSpecialBBmark therefore
    // have to allow for null.
    EXPECT_EQ(InitializeWithBuffers(OffsetCase(115, {{0, 9, 9}}, 0), 2), "Allocation of partition block maps Failed.");
    Destroy();
    // Without memory for the mark table the scheme goes on without one.
    EXPECT_EQ(InitializeWithBuffers(OffsetCase(182, {{0, 9, 9}}, 0), 4), "");
    EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr);
}

}  // namespace

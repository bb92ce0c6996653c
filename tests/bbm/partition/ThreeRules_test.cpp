// Scheme 243: partitions in place, in aligned pairs and skipped, by two
// boundary partitions; blocks without a physical block get no data on
// that socket.
#include <gtest/gtest.h>

#include <cstdio>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kSkt = "Not enough blocks in partition %d on SKT %d \n";

// Unlike Part, the last value is the number of blocks and not an end address: {10, 6, 10} is
// blocks 10 to 19 with six of data and four spare.
struct Mbbs {
    u32 start, length, size;
};

// Partitions 0.. of the three features; boundaries when given.
SchemeCase MbbsCase(const std::vector<Mbbs>& parts, int bbs0 = -1, int bbs1 = -1) {
    SchemeCase sc = partitiontest::TargetCase(243, {});
    // TargetCase brings features of its own; they are cleared so that the scheme sees only the
    // ones set below.
    sc.features.clear();
    char name[48];
    for (size_t p = 0; p < parts.size(); ++p) {
        snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", static_cast<int>(p));
        sc.features[name] = parts[p].start;
        snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", static_cast<int>(p));
        sc.features[name] = parts[p].length;
        snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", static_cast<int>(p));
        sc.features[name] = parts[p].size;
    }
    // -1 leaves the feature out, and the scheme then behaves as with 0 and 1. The first boundary
    // is the last in-place partition and the second the last paired one, so 1 and 2 put partitions
    // 0 and 1 in place, 2 in pairs and the rest on skipping.
    if (bbs0 >= 0) sc.features["ALG_MBBS: BBS 0 partition"] = static_cast<u32>(bbs0);
    if (bbs1 >= 0) sc.features["ALG_MBBS: BBS 1 partition"] = static_cast<u32>(bbs1);
    return sc;
}

// 0-9 in place, 10-19 in pairs, 20-39 skipped with 5 spare blocks.
const std::vector<Mbbs> kDefaults = {{0, 8, 10}, {10, 6, 10}, {20, 15, 20}};

class ThreeRules : public partitiontest::PartitionHarness {};

TEST_F(ThreeRules, DefaultBoundariesInPlacePairsAndSkip) {
    schemetest::ExpectRegistryEntry(243, "Multi bad block scheme multi partition style",
                                    "bbm/partition/BBMgr_MBBS_MPF.cpp");
    SchemeCase sc = MbbsCase(kDefaults);
    // Socket 0 has one bad block under each of the three rules. Socket 2 has six in the skipping
    // partition, one more than its spares.
    sc.badBlocks = {{{3, 13, 25}, {}, {20, 21, 22, 23, 24, 26}, {}}};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    // Two boundary commits, then the gap rule's sixteen.
    Strings log = EnableLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 18);
    EXPECT_EQ(log.front(), "commit");
    EXPECT_EQ(EnabledRuns(), (Strings{"0..7", "10..15", "20..34"}));

    auto m0 = MapOf(0);
    EXPECT_EQ(m0[2], 2u);
    EXPECT_EQ(m0[3], kAllOnes);
    EXPECT_EQ(m0[4], 4u);
    // Block 13 is the bad one, but 12 is its partner and is lost with it. The pair's data is not
    // moved: 14 and 15 still map to themselves.
    EXPECT_EQ(m0[12], kAllOnes);
    EXPECT_EQ(m0[13], kAllOnes);
    EXPECT_EQ(m0[14], 14u);
    EXPECT_EQ(m0[15], 15u);
    EXPECT_EQ(m0[24], 24u);
    EXPECT_EQ(m0[25], 26u);
    EXPECT_EQ(m0[38], 39u);
    // Blocks outside the partitions have no physical block in this scheme, rather than mapping to
    // themselves.
    EXPECT_EQ(m0[40], kAllOnes);
    auto m1 = MapOf(1);
    for (u32 b = 0; b < 40; ++b) EXPECT_EQ(m1[b], b) << b;
    EXPECT_EQ(m1[40], kAllOnes);
    // Six bad blocks against five spares: reported, and still mapped.
    ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
    EXPECT_TRUE(Posted(ShortMessage(kSkt, 2, 2)));
    auto m2 = MapOf(2);
    // Blocks 20 to 24 are bad, so logical 20 goes to 25 and, with 26 bad too, 21 goes to 27. From
    // there the distance is six: 33 reaches 39, the partition's last block, and 34 runs over to
    // 40.
    EXPECT_EQ(m2[20], 25u);
    EXPECT_EQ(m2[33], 39u);
    EXPECT_EQ(m2[34], 40u);

    // Logical 3 and 13 go to the other sockets only.
    BadBlockMgr::DATA_MODE_E mode;
    // In 0xE the bit of socket 0 is clear, since logical block 3 has no physical block there. One
    // missing socket is enough to change the mode from common to per socket.
    EXPECT_EQ(SocketsWithData(3, 0, &mode), 0xE);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(SocketsWithData(13, 0), 0xE);
    EXPECT_EQ(SocketsWithData(4, 0, &mode), 0xF);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);

    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
    EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, {{0, 1}}));
    // Another power-up with other bad blocks rebuilds every map.
    EXPECT_EQ(Rescan({{{}, {4}, {}, {}}}), 0);
    // Block 3 was bad on socket 0 before the second power-up; its old entry must not survive.
    EXPECT_EQ(MapOf(0)[3], 3u);
    EXPECT_EQ(MapOf(1)[4], kAllOnes);
    Destroy();
    // The destructor writes this line, so the trace can be read only after Destroy(). The buffer
    // count of 0 then shows that the scheme gave back all it had taken.
    EXPECT_NE(trace().Text().find("BBMgr_MBBS_MPF: dtor\n"), std::string::npos);
    EXPECT_EQ(HostBuffers(), 0u);
}

TEST_F(ThreeRules, BoundariesMoveTheGroups) {
    // 0-1 in place, 2 in pairs, 3 on skipped.
    SchemeCase sc = MbbsCase({{0, 8, 10}, {10, 6, 10}, {20, 6, 10}, {30, 8, 10}}, 1, 2);
    sc.badBlocks[0] = {13, 21, 31};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto m = MapOf(0);
    EXPECT_EQ(m[12], 12u);
    // Partition 1 is now in place, so bad block 13 costs only itself and 12 stays usable. Under
    // the default boundaries, 12 would be lost too.
    EXPECT_EQ(m[13], kAllOnes);
    EXPECT_EQ(m[20], kAllOnes);
    EXPECT_EQ(m[21], kAllOnes);
    EXPECT_EQ(m[22], 22u);
    EXPECT_EQ(m[30], 30u);
    EXPECT_EQ(m[31], 32u);
    EXPECT_EQ(m[38], 39u);
    ExpectFailures({});
}

TEST_F(ThreeRules, PartitionsWithoutAGoodBlockOrPairEndTheirGroup) {
    struct Case {
        const char* name;
        std::vector<Mbbs> parts;
        int bbs0, bbs1;
        std::vector<u32> bad;  // socket index 1
        u32 failed;            // partition in the line
        std::vector<u32> unmapped;
    } cases[] = {
        {"group 1 all bad: the next in-place partition is not mapped", {{2, 2, 2}, {4, 4, 4}, {8, 2, 2}}, 1, 2,
         {2, 3}, 0, {2, 3, 4, 5, 6, 7}},
        {"group 2 without a good pair", {{0, 2, 2}, {2, 2, 4}, {6, 2, 2}}, 0, 2, {2, 5}, 1, {2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second case the pairs are 2-3 and 4-5. Blocks 3 and 4 are good, but each has a
        // bad partner, so the partition has no usable pair. Partition 2, in the same group, is
        // then left unmapped although 6 and 7 are good.
        SchemeCase sc = MbbsCase(c.parts, c.bbs0, c.bbs1);
        sc.badBlocks[1] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
        EXPECT_TRUE(Posted(ShortMessage(kSkt, c.failed, 1)));
        auto m = MapOf(1);
        for (u32 b : c.unmapped) EXPECT_EQ(m[b], kAllOnes) << b;
        // Socket 0 has no bad blocks and still maps the last of these blocks to itself, so the
        // loss is confined to the socket that failed.
        EXPECT_EQ(MapOf(0)[c.unmapped.back()], c.unmapped.back());
        Destroy();
    }
    // A Size of 0 holds no block, on any socket; the pairs still map.
    SchemeCase sc = MbbsCase({{0, 0, 0}, {2, 2, 2}});
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    ExpectFailures({FailureExpect{6, 0x1, 0, 1}, FailureExpect{6, 0x2, 0, 1}, FailureExpect{6, 0x4, 0, 1},
                    FailureExpect{6, 0x8, 0, 1}});
    EXPECT_EQ(MapOf(3)[0], kAllOnes);
    EXPECT_EQ(MapOf(3)[3], 3u);
    Destroy();
    // A host that keeps the socket stops the job.
    sc = MbbsCase(cases[0].parts, 1, 2);
    sc.badBlocks[1] = cases[0].bad;
    // The bad blocks are those of the first case, where the host accepted the dropped socket and
    // the scan went on; here the refusal comes back as the notify result.
    sc.refuseFailures = true;
    Scan(sc);
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
}

TEST_F(ThreeRules, OddPairsReachTheNextPartitionOrFallOffTheDevice) {
    // Partition 1 of nine blocks: its last pair reaches block 19, which
    // partition 2 maps again.
    SchemeCase sc = MbbsCase({{0, 8, 10}, {10, 8, 9}, {19, 5, 10}});
    // The bad block lies just outside partition 1, in the second half of its last pair, 18-19. It
    // therefore costs logical block 18, while partition 2 skips it and sends 19 to 20.
    sc.badBlocks[0] = {19};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(MapOf(0)[18], kAllOnes);
    EXPECT_EQ(MapOf(0)[19], 20u);
    EXPECT_EQ(MapOf(1)[19], 19u);
    Destroy();
    // The device's last block has no partner.
    sc = MbbsCase({{0, 8, 10}, {4093, 2, 3}});
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto m = MapOf(0);
    // Pairs are counted from the partition's start, even an odd one: 4093 and 4094 form the first
    // pair and 4095 is left alone.
    EXPECT_EQ(m[4094], 4094u);
    EXPECT_EQ(m[4095], kAllOnes);
    ExpectFailures({});
}

TEST_F(ThreeRules, MalformedLayoutsAnswerWithTheirError) {
    struct Case {
        const char* name;
        std::vector<Mbbs> parts;
        int bbs0, bbs1;
        // The step matters as much as the message. A partition past the device is refused at
        // Initialize under the first two rules, but only at power-up when it skips. The wrapping
        // case has 0xFFFFFFF0 + 0x20 = 0x10 in 32 bits, so a plain comparison of that sum with the
        // device size would let it through.
        Step step;
        const char* message;
    } cases[] = {
        {"size below length", {{0, 11, 10}}, -1, -1, Step::Initialize, "Partition size too small for data."},
        {"partition 2 over partition 1", {{0, 8, 10}, {10, 8, 10}, {19, 5, 10}}, -1, -1, Step::Initialize,
         "Partition overlap."},
        {"used partition 3 after an unused partition 2",
         {{0, 8, 10}, {10, 8, 10}, {kAllOnes, 0, 0}, {40, 5, 10}}, -1, -1, Step::Initialize, "Partition overlap."},
        {"boundary past 15", {{0, 8, 10}}, 16, -1, Step::Initialize, "BBS Partition index error."},
        {"boundary 1 below boundary 0", {{0, 8, 10}}, 3, 2, Step::Initialize, "BBS Partition index error."},
        {"in-place partition past the device", {{4090, 8, 10}}, -1, -1, Step::Initialize,
         "Partition End Address exceeds device size."},
        {"pair partition wrapping past the device", {{0, 8, 10}, {0xFFFFFFF0, 8, 0x20}}, -1, -1, Step::Initialize,
         "Partition End Address exceeds device size."},
        {"skip partition past the device", {{0, 8, 10}, {10, 8, 10}, {4090, 8, 10}}, -1, -1, Step::PowerUp,
         "assert failed: endPart<m_dev_blocks"},
        // Partition 1 is never compared with 0; a partition without Size is unused.
        {"partition 1 over partition 0", {{0, 8, 10}, {5, 4, 10}}, -1, -1, Step::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MbbsCase(c.parts, c.bbs0, c.bbs1);
        // A Start of all ones in the table stands for an unused partition, and for that its Size
        // feature must be absent. A Size given as 0 is different: it makes a partition without
        // blocks, which drops every socket in the job further up.
        for (size_t p = 0; p < c.parts.size(); ++p)
            if (c.parts[p].start == kAllOnes) sc.features.erase("ALG_MBBS: Partition " + std::to_string(p) + " Size");
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, c.step);
        EXPECT_EQ(m_outcome.errorMessage, c.message);
        Destroy();
    }
    // Main areas without a table length.
    SchemeCase sc = MbbsCase(kDefaults);
    sc.geometry = partitiontest::ByteGeometry(1024, 32);
    EXPECT_EQ(Scan(sc).errorMessage, "Page Size is not supported");
    Destroy();
    // No memory for the flags after the four maps.
    EXPECT_EQ(InitializeWithBuffers(MbbsCase(kDefaults), 4), "Allocation of bad block flags Failed.");
}

}  // namespace

// The walk policies and count checks of the partition model that later
// partition schemes choose from, on small lists and maps.
#include <gtest/gtest.h>

#include <vector>

#include "PartitionHarness.h"
#include "partition/PartitionModel.h"

namespace {

const u32 N = PART_NO_BLOCK;

std::vector<BadBlockMgr::BadBlkTable> ListOf(const std::vector<u32>& blocks) {
    std::vector<BadBlockMgr::BadBlkTable> l;
    for (u32 b : blocks) l.push_back({b, 0});
    return l;
}

struct WalkCase {
    const char* name;
    WalkPolicy policy;
    WalkSpan span;
    std::vector<u32> bad;
    std::vector<u32> map;  // entries from span.first on; the map has 24 entries
};

WalkPolicy Policy(PartitionWalk walk, PastEnd pastEnd = PastEnd::Overrun, BadSearch search = BadSearch::Ascending) {
    WalkPolicy p;
    p.walk = walk;
    p.pastEnd = pastEnd;
    p.search = search;
    return p;
}
WalkPolicy Pairs(u32 first, u32 last) {
    WalkPolicy p;
    p.pairs = true;
    p.pairFirst = first;
    p.pairLast = last;
    return p;
}

TEST(PartitionWalk, PoliciesPlaceEachLogicalBlock) {
    const WalkCase cases[] = {
        {"skip, no bad blocks", Policy(PartitionWalk::Skip), {2, 7, 2, 2, 7}, {}, {2, 3, 4, 5, 6, 7}},
        {"skip, a run from Start", Policy(PartitionWalk::Skip), {2, 7, 2, 2, 7}, {1, 2, 3, 5}, {4, 6, 7, 8, 9, 10}},
        {"skip past End, unmapped", Policy(PartitionWalk::Skip, PastEnd::Unmapped), {2, 7, 2, 2, 7}, {3, 4},
         {2, 5, 6, 7, N, N}},
        // The ascending walk misses an entry out of order; the order-free
        // search does not.
        {"skip, list out of order", Policy(PartitionWalk::Skip), {2, 7, 2, 2, 7}, {5, 3}, {2, 3, 4, 6, 7, 8}},
        {"order-free search", Policy(PartitionWalk::Skip, PastEnd::Overrun, BadSearch::Anywhere), {2, 7, 2, 2, 7},
         {5, 3}, {2, 4, 6, 7, 8, 9}},
        // Logical blocks shifted up, candidates from Start.
        {"shifted logical blocks", Policy(PartitionWalk::Skip), {4, 7, 2, 2, 5}, {3}, {2, 4, 5, 6}},
        {"candidate below the logical block", Policy(PartitionWalk::Skip), {4, 7, 2, 4, 7}, {2, 5}, {2, 3, 4, 6}},
        {"in place, bad or not", Policy(PartitionWalk::InPlace), {2, 7, 2, 2, 7}, {3, 4}, {2, 3, 4, 5, 6, 7}},
        {"in place, bad unmapped", Policy(PartitionWalk::InPlaceGood), {2, 7, 2, 2, 7}, {3, 4},
         {2, N, N, 5, 6, 7}},
        {"aligned pairs", Policy(PartitionWalk::AlignedPairs), {10, 15, 10, 10, 15}, {13}, {10, 11, N, N, 14, 15}},
        // The last pair of an odd partition takes the next block along.
        {"aligned pairs, odd size", Policy(PartitionWalk::AlignedPairs), {10, 14, 10, 10, 14}, {}, {10, 11, 12, 13, 14, 15}},
        // Candidate pairs: a bad block costs its partner, later blocks move
        // up by two.
        {"pairs, second of a pair bad", Pairs(4, 9), {4, 9, 4, 4, 11}, {7}, {4, 5, 8, 9, 10, 11}},
        {"pairs, both of a pair bad", Pairs(4, 9), {4, 11, 4, 4, 13}, {6, 7, 11}, {4, 5, 8, 9, 12, 13, 14, 15}},
        {"pairs after a single skip", Pairs(4, 7), {2, 7, 2, 2, 9}, {3}, {2, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        std::vector<u32> map(24, 0xA5A5A5A5);
        auto list = ListOf(c.bad);
        WalkPartition(map.data(), static_cast<u32>(map.size()), BadBlockList{list.data(), static_cast<u32>(list.size())},
                      c.span, c.policy, 0, 0);
        std::vector<u32> got(map.begin() + c.span.first, map.begin() + c.span.first + c.map.size());
        EXPECT_EQ(got, c.map) << c.name;
        EXPECT_EQ(map[c.span.first - 1], 0xA5A5A5A5u) << c.name << ": written before the span";
    }
}

TEST(PartitionWalk, NeverWritesPastTheMap) {
    const WalkPolicy policies[] = {Policy(PartitionWalk::Skip), Policy(PartitionWalk::InPlace),
                                   Policy(PartitionWalk::InPlaceGood), Policy(PartitionWalk::AlignedPairs),
                                   Pairs(0, 0xFFFFFFFF)};
    for (const auto& p : policies) {
        std::vector<u32> map(9, 0xA5A5A5A5);  // 8 entries and a guard
        auto list = ListOf({6});
        WalkPartition(map.data(), 8, BadBlockList{list.data(), 1}, WalkSpan{4, 0xFFFFFFFF, 4, 4, 0xFFFFFFFF}, p, 0, 0);
        EXPECT_EQ(map[8], 0xA5A5A5A5u) << static_cast<int>(p.walk) << " pairs " << p.pairs;
    }
    // The pair at the device's last block has no second block: unmapped.
    std::vector<u32> map(9, 0xA5A5A5A5);
    WalkPartition(map.data(), 8, BadBlockList(), WalkSpan{6, 7, 6, 6, 7},
                  Policy(PartitionWalk::AlignedPairs), 0, 0);
    EXPECT_EQ(map[6], 6u);
    EXPECT_EQ(map[7], 7u);
    WalkPartition(map.data(), 8, BadBlockList(), WalkSpan{7, 7, 7, 7, 7},
                  Policy(PartitionWalk::AlignedPairs), 0, 0);
    EXPECT_EQ(map[7], N);
    EXPECT_EQ(map[8], 0xA5A5A5A5u);
}

TEST(PartitionWalk, ObserverSeesUnmappedAndKeptBlocks) {
    struct Seen : WalkObserver {
        std::vector<u32> unmapped, kept;
        void Unmapped(int, u32, u32 logical) override { unmapped.push_back(logical); }
        void KeptInPlace(int, u32, u32 listPos, u32 logical, u32 block) override { kept.push_back(logical * 100 + listPos); }
    } seen;
    std::vector<u32> map(16);
    const u32 list[] = {1, 3, 4};  // a converted list of plain block numbers
    WalkPolicy p = Policy(PartitionWalk::InPlace);
    p.observer = &seen;
    WalkPartition(map.data(), 16, BadBlockList(list, 3), WalkSpan{2, 5, 2, 2, 5}, p, 0, 0);
    EXPECT_EQ(seen.kept, (std::vector<u32>{302, 403}));  // block 1 is below Start
    p = Policy(PartitionWalk::Skip, PastEnd::Unmapped);
    p.observer = &seen;
    WalkPartition(map.data(), 16, BadBlockList(list, 3), WalkSpan{2, 5, 2, 2, 5}, p, 0, 0);
    EXPECT_EQ(seen.unmapped, (std::vector<u32>{4, 5}));
}

TEST(PartitionWalk, CountChecks) {
    struct Case {
        CountCheck check;
        u32 count, size, length;
        bool fails;
    } cases[] = {
        {CountCheck::Unsigned, 10, 100, 90, false}, {CountCheck::Unsigned, 11, 100, 90, true},
        // Length above Size: the spare count wraps and the test never fires.
        {CountCheck::Unsigned, 50, 10, 11, false},  {CountCheck::Signed, 50, 10, 11, true},
        {CountCheck::Signed, 10, 100, 90, false},   {CountCheck::Signed, 11, 100, 90, true},
        {CountCheck::AllBad, 9, 10, 5, false},      {CountCheck::AllBad, 10, 10, 5, true},
        {CountCheck::None, 100, 10, 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountFails(c.check, c.count, c.size, c.length), c.fails)
            << static_cast<int>(c.check) << " " << c.count << " " << c.size << " " << c.length;
}

// MapSocket with a rule per partition: an exempt partition, one in place,
// the rest skipping; the identity outside them.
class PartitionRulesTest : public SimFixture {};

TEST_F(PartitionRulesTest, EachPartitionFollowsItsRule) {
    MakeProgrammer();
    u32 start[3] = {0, 10, 20}, end[3] = {9, 19, 29}, length[3] = {8, 8, 8}, size[3] = {10, 10, 10};
    PartitionModel model(nullptr, &host(), 32, {start, end, length, size, 3});
    struct Rules : PartitionRules {
        PartitionRule For(u32 j) const override {
            PartitionRule r;
            r.message = "Short %d on %d\n";
            if (j == 0) {
                r.walk.walk = PartitionWalk::InPlace;
                r.check = CountCheck::AllBad;
            }
            if (j == 2) r.check = CountCheck::None;
            return r;
        }
    } rules;
    auto list = ListOf({1, 2, 3, 11, 12, 13, 21, 22, 23});
    std::vector<u32> map(32);
    u32 counts[3];
    EXPECT_EQ(model.MapSocket(2, BadBlockList{list.data(), 9}, map.data(), counts, rules, true), 0);
    EXPECT_EQ(map[1], 1u);
    EXPECT_EQ(map[10], 10u);
    EXPECT_EQ(map[11], 14u);
    EXPECT_EQ(map[19], 25u);  // past End: the walk runs on
    EXPECT_EQ(map[20], 20u);
    EXPECT_EQ(map[29], 32u);
    EXPECT_EQ(map[30], 30u);  // identity outside the partitions
    EXPECT_EQ(std::vector<u32>(counts, counts + 3), (std::vector<u32>{3, 3, 3}));
    ASSERT_EQ(host().eventLog.size(), 1u);
    EXPECT_EQ(host().eventLog[0], "Short 1 on 2\n");  // socket index 2 shows as 2
    ASSERT_EQ(host().failures.size(), 1u);
    EXPECT_EQ(host().failures[0].sockets, 0x4);
}

TEST_F(PartitionRulesTest, OffsetRulesWalkShiftedImageBlocks) {
    MakeProgrammer();
    // Data offset 2: partition blocks 0..9 carry image blocks 2..11.
    u32 start[1] = {0}, end[1] = {9}, length[1] = {8}, size[1] = {10};
    PartitionModel model(nullptr, &host(), 16, {start, end, length, size, 1});
    PartitionRule rule;
    rule.logicalOffset = 2;
    auto list = ListOf({4});
    std::vector<u32> map(16);
    model.MapSocket(0, BadBlockList{list.data(), 1}, map.data(), nullptr, OneRule(rule));
    EXPECT_EQ(map[1], N);
    EXPECT_EQ(map[2], 0u);
    EXPECT_EQ(map[6], 5u);
    EXPECT_EQ(map[11], 10u);
    EXPECT_EQ(map[12], N);
}

}  // namespace

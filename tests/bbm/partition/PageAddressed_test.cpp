// The page-addressed partition schemes (66, 120, 149 and 215): pages to
// blocks, tails and gaps, the maps, 120's boot copy, 215's pairs, 66's mark
// table, and the jobs they refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::Geometry;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kShort = "Not enough blocks in partition %d on DUT%d \n";

// With the default of one page a block, page and block numbers are the same, so such layouts read
// directly as blocks; the cases with 64, 2 or 4 pages a block bring in the conversion.
Geometry Blocks(u32 dev, u32 pages = 1) {
    Geometry g = partitiontest::TargetGeometry(pages);
    g.devBlocks = dev;
    g.maxBad = 8;
    return g;
}

// Partitions in pages.
SchemeCase SmpCase(u32 id, const std::vector<Part>& pages, Geometry g = Blocks(128)) {
    SchemeCase sc;
    sc.name = "id " + std::to_string(id);
    sc.schemeId = id;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    const u32 n = static_cast<u32>(pages.size());
    // Names count from 1, while the partition number in the kShort line counts from 0. The count
    // is a feature of its own, so a test can raise it above the partitions described.
    sc.features = partitiontest::LayoutFeatures(pages, partitiontest::Pattern("SMP Partition", 1, n));
    sc.features["SMP Partition Number"] = n;
    return sc;
}

class PageAddressed : public partitiontest::PartitionHarness {};

TEST_F(PageAddressed, Registered) {
    schemetest::ExpectRegistryEntry(66, "Skip with Partition style", "bbm/partition/BBMgr_Skip_Partition.cpp");
    schemetest::ExpectRegistryEntry(120, "Skip with Partition style",
                                    "bbm/partition/BBMgr_Skip_Partition_OMAP_boot.cpp");
    schemetest::ExpectRegistryEntry(149, "Skip with Partition style",
                                    "bbm/partition/BBMgr_Skip_Partition_NO_OMAP_boot.cpp");
    schemetest::ExpectRegistryEntry(215, "Skip with Partition V21 style", "bbm/partition/BBMgr_Skip_Partition_V21.cpp");
}

TEST_F(PageAddressed, PagesBecomeBlocksTailsAndGapsSwitchedOff) {
    // Start and End divide down to blocks and Length rounds up: 64, 191 and 65 pages give blocks 1
    // and 2 and a length of 2. Scheme 66 switches off the tails first, last partition to first and
    // from End downwards, and then the gaps in rising order.
    struct Case {
        const char* name;
        u32 id;
        Geometry g;
        std::vector<Part> pages;
        Strings log;
    } cases[] = {
        // Start 1, End 2, Length 65 pages = 2 blocks: no tail.
        {"64 pages a block", 66, Blocks(16, 64), {{64, 191, 65}}, {"off 0", "off 3..15", "commit"}},
        // The End page inside block 2 counts the whole block.
        {"End page inside a block", 66, Blocks(16, 64), {{64, 130, 64}}, {"off 2", "off 0", "off 3..15", "commit"}},
        {"two partitions",
         66,
         Blocks(400),
         {{0, 99, 90}, {200, 299, 95}},
         {"off 299..295", "off 99..90", "off 100..199", "off 300..399", "commit"}},
        // Without partitions 66 switches every block off, 149 none.
        {"no partitions 66", 66, Blocks(16), {}, {"off 0..15", "commit"}},
        {"no partitions 149", 149, Blocks(16), {}, {"commit"}},
        // 149 and 120 leave the first partition's tail and the gaps alone.
        {"149 keeps partition 1's tail", 149, Blocks(400), {{0, 99, 90}, {200, 299, 95}}, {"off 299..295", "commit"}},
        {"120 boot area",
         120,
         Blocks(400),
         {{0, 9, 3}, {200, 299, 95}},
         {"on 0..8", "off 9", "off 299..295", "commit"}},
        {"215 as 66",
         215,
         Blocks(400),
         {{0, 99, 90}, {200, 299, 95}},
         {"off 299..295", "off 99..90", "off 100..199", "off 300..399", "commit"}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = SmpCase(c.id, c.pages, c.g);
        sc.name = c.name;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        // The whole log is compared, so the order counts as well as the blocks. Scheme 120 does
        // not use the Length of 3 given for its boot partition 0..9: it switches on nine blocks
        // and leaves the last one off.
        EXPECT_EQ(EnableLog(), c.log) << c.name;
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), c.g.devBlocks) << c.name;
        if (c.pages.empty()) {
            // The expected size of 16 is written out, so a case without partitions has to use a
            // 16-block device.
            for (int s = 0; s < 4; ++s) EXPECT_EQ(MapOf(s), std::vector<u32>(16, kAllOnes)) << c.name;
        }
        Destroy();
    }
}

TEST_F(PageAddressed, EachPartitionSkipsItsSocketsBadBlocks) {
    // The spares are 10, 2 and 8 blocks. Socket 2 has three bad blocks in the second partition and
    // is short by one; socket 3 has one bad block in each of the last two partitions and passes.
    const std::vector<Part> blocks = {{1, 40, 30}, {41, 80, 38}, {90, 127, 30}};
    for (u32 id : {66u, 120u, 149u, 215u}) {
        SchemeCase sc = SmpCase(id, blocks);
        sc.badBlocks = {{{}, {3, 4}, {41, 42, 43}, {80, 126}}};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << id << ": " << m_outcome.errorMessage;
        std::vector<Part> walked = blocks;
        // 120 uses 39 of the 40 blocks in place of the Length of 30, and the expected walk has to
        // follow.
        if (id == 120) walked[0].length = 39;
        ExpectOracleMaps(walked);
        // 120's boot partition keeps one spare: two bad blocks drop the socket.
        if (id == 120) {
            ExpectFailures({FailureExpect{6, 0x2, 0, 1}, FailureExpect{6, 0x4, 0, 1}});
            EXPECT_TRUE(Posted(ShortMessage(kShort, 0, 1)));
        } else {
            ExpectFailures({FailureExpect{6, 0x4, 0, 1}});  // partition 2 has two spares
            EXPECT_TRUE(Posted(ShortMessage(kShort, 1, 2)));
        }
        Destroy();
    }
}

TEST_F(PageAddressed, BootAreaGetsImageBlockZeroOnEveryProgrammedBlock) {
    // Two pages a block: blocks 0..3 and 4..15.
    const std::vector<Part> pages = {{0, 7, 1}, {8, 31, 16}};
    struct Case {
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> boot;  // logical, physical of the boot blocks programmed
    } cases[] = {
        {{}, {{0, 0}, {1, 1}, {2, 2}}},
        {{2}, {{0, 0}, {1, 1}, {2, 3}}},
    };
    for (const auto& c : cases) {
        // Partition 0 covers blocks 0..3, of which 120 programs three. With block 2 bad on socket
        // 1, logical block 2 moves to physical block 3, the one spare, and still carries image
        // block 0.
        SchemeCase sc = SmpCase(120, pages, Blocks(16, 2));
        sc.badBlocks[1] = c.bad;
        Run(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        for (const auto& b : c.boot)
            for (u32 page = 0; page < 2; ++page) {
                const auto* p = m_outcome.Find(schemetest::Pass::Program, 1, b.first, page);
                ASSERT_NE(p, nullptr) << b.first;
                EXPECT_EQ(p->physical, b.second);
                // The image page is looked up in block 0 whatever b.first is; that is the copy
                // being tested. These pages are recorded as bytes and not as an image page, so
                // their content is compared.
                const u8* want = ImagePagePtr(0, page);
                ASSERT_EQ(p->data.kind, PageData::Bytes);
                EXPECT_EQ(p->data.bytes, std::vector<u8>(want, want + sc.geometry.PageBytes())) << b.first;
            }
        // Logical block 3 is the boot partition's switched-off last block, so no program call may
        // exist for it, even where physical block 3 served as the replacement.
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 3, 0), nullptr);
        // Later blocks are the image's own pages.
        const auto* later = m_outcome.Find(schemetest::Pass::Program, 0, 5, 1);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->data, PageData::ImagePage(5, 1));
        Destroy();
    }
}

// Inside the range a bad block costs its partner too, and pairs are counted from the range's first
// block. With 21 bad, 20 and 21 are both passed over, so logical 20 goes to 22. With 19 bad, just
// outside the range, one block is lost and logical 20 goes to 21.
TEST_F(PageAddressed, PairsInTheSpecialRange) {
    // One partition over blocks 0..99 with the range 20..59.
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::map<u32, u32> at;  // logical -> physical
        bool reported;
    } cases[] = {
        {"no bad blocks", {}, {{19, 19}, {20, 20}, {21, 21}, {59, 59}, {60, 60}}, false},
        {"second of a pair", {21}, {{19, 19}, {20, 22}, {21, 23}, {59, 61}, {60, 62}}, false},
        {"both of a pair, a later one still skipped", {20, 21, 30}, {{20, 22}, {27, 29}, {28, 32}, {59, 63}}, false},
        {"one before the range", {19}, {{18, 18}, {19, 20}, {20, 21}, {21, 22}, {59, 60}}, false},
        // Two bad blocks against three spares, but four blocks lost: the last
        // data block passes End.
        {"partners lost past End", {30, 50}, {{96, 100}}, true},
    };
    for (const auto& c : cases) {
        // Length 97 leaves 3 spares. Bad blocks 30 and 50 take 31 and 51 with them, four in all,
        // so logical 96 lands on 96 + 4 = 100, past End 99. Comparing just the number of bad
        // blocks with the spares, 2 against 3, would not report this.
        SchemeCase sc = SmpCase(215, {{0, 99, c.reported ? 97u : 90u}});
        sc.name = c.name;
        sc.features["SWP: Special Range Start Block"] = 20;
        sc.features["SWP: Special Range End Block"] = 59;
        sc.badBlocks[2] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        auto map = MapOf(2);
        for (const auto& a : c.at) EXPECT_EQ(map[a.first], a.second) << c.name << " logical " << a.first;
        if (c.reported) {
            ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
            EXPECT_TRUE(Posted(ShortMessage(kShort, 0, 2))) << c.name;
        } else {
            ExpectFailures({});
        }
        Destroy();
    }
    // A partition holding only part of the range walks one by one; without
    // the features the range is 509..3708.
    SchemeCase sc = SmpCase(215, {{0, 40, 30}, {41, 127, 80}});
    sc.features["SWP: Special Range Start Block"] = 20;
    sc.features["SWP: Special Range End Block"] = 59;
    sc.badBlocks[0] = {21};
    Scan(sc);
    EXPECT_EQ(MapOf(0)[20], 20u);
    EXPECT_EQ(MapOf(0)[21], 22u);
    Destroy();
    // The device has to be large enough for the whole default range. Pairs start at the odd block
    // 509, so bad 509 takes 510 with it, logical 509 goes to 511, and the shift of 2 lasts past
    // the range: 3709 goes to 3711.
    sc = SmpCase(215, {{0, 4095, 4000}}, Blocks(4096));
    sc.badBlocks[0] = {509};
    Scan(sc);
    EXPECT_EQ(MapOf(0)[508], 508u);
    EXPECT_EQ(MapOf(0)[509], 511u);
    EXPECT_EQ(MapOf(0)[3709], 3711u);
}

TEST_F(PageAddressed, MarkTableOfTheReferenceScheme) {
    Geometry word256 = Blocks(16);
    word256.mainWords = 256;
    word256.spareWords = 8;
    Geometry byte2048 = partitiontest::ByteGeometry(2048, 64);
    byte2048.devBlocks = 16;
    Geometry byte512 = partitiontest::ByteGeometry(512, 16);
    byte512.devBlocks = 16;
    // On 16-bit pages of 256 words entries 0 and 5 are there even without the valid feature. With
    // it, the marker offset adds an entry and the masks change the value in all three; on 8 bits
    // the value stays 3 whatever the masks.
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, u32> features;
        std::map<u32, u16> kinds;
    } cases[] = {
        {"16-bit 256 words, masks 2",
         word256,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {3, 5}, {5, 5}}},
        {"16-bit 256 words, masks 1",
         word256,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {3, 3}, {5, 3}}},
        {"16-bit offset without valid", word256, {{"Bad Block Marker Offset", 3}}, {{0, 1}, {5, 1}}},
        {"8-bit 2048 bytes", byte2048, {}, {{0, 3}}},
        {"8-bit 512 bytes, offset 7, masks unused",
         byte512,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
         {{0, 3}, {5, 3}, {7, 3}}},
    };
    for (const auto& c : cases) {
        for (u32 id : {66u, 215u}) {
            SchemeCase sc = SmpCase(id, {{0, 15, 10}}, c.g);
            for (const auto& f : c.features) sc.features[f.first] = f.second;
            ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
            EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, c.kinds)) << c.name << " " << id;
            Destroy();
        }
    }
    // These two schemes offer no mark table, so the flag must be 0 and the pointer null.
    for (u32 id : {120u, 149u}) {
        Scan(SmpCase(id, {{0, 15, 10}}, Blocks(16)));
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 0) << id;
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr) << id;
        Destroy();
    }
}

TEST_F(PageAddressed, JobsTheyRefuse) {
    struct Want {
        Step step;
        u32 code;
        std::string message;
    };
    const Want pass{Step::None, 0, ""};
    // A refusal at Initialize carries code 553. The all-ones End gets past Initialize and is
    // stopped by the assert at power-up instead, with code 32.
    auto at = [](const std::string& m) { return Want{Step::Initialize, 553, m}; };
    const Want assertion{Step::PowerUp, 32, "assert failed: endPart<m_dev_blocks"};
    struct Case {
        const char* name;
        std::vector<Part> pages;
        std::map<std::string, u32> set;
        // The count limits differ: at 17 scheme 66 gets past the count and fails on the missing
        // partition 2, while 120 and 149 refuse the count itself; at 29 all of them refuse it.
        Want w66, w120, w149;  // 215 answers as 66
    } cases[] = {
        {"count past 16",
         {{0, 9, 9}},
         {{"SMP Partition Number", 17}},
         at("Missing parameter: SMP Partition 2 Start"),
         at("SMP Partition Number exceeds the partition table."),
         at("SMP Partition Number exceeds the partition table.")},
        {"count past 28",
         {{0, 9, 9}},
         {{"SMP Partition Number", 29}},
         at("SMP Partition Number exceeds the partition table."),
         at("SMP Partition Number exceeds the partition table."),
         at("SMP Partition Number exceeds the partition table.")},
        {"all-ones count",
         {{0, 9, 9}},
         {{"SMP Partition Number", kAllOnes}},
         at("SMP Partition Number exceeds the partition table."),
         at("SMP Partition Number exceeds the partition table."),
         at("SMP Partition Number exceeds the partition table.")},
        {"no boot partition", {}, {}, pass, at("SMP Partition Number must name the boot partition."), pass},
        {"End past the device",
         {{0, 128, 9}},
         {},
         at("Partition End Address exceeds device size."),
         at("Partition End Address exceeds device size."),
         at("Partition End Address exceeds device size.")},
        {"End below Start",
         {{20, 10, 1}},
         {},
         at("Partition Start address exceeds end address."),
         at("Partition Start address exceeds end address."),
         at("Partition Start address exceeds end address.")},
        // 120 sets its boot partition's Length itself.
        {"Length above Size",
         {{0, 9, 11}},
         {},
         at("Partition length exceeds partition size."),
         pass,
         at("Partition length exceeds partition size.")},
        {"wrapped Length",
         {{0, 9, 10}, {10, 19, kAllOnes}},
         {},
         at("Partition length exceeds partition size."),
         at("Partition length exceeds partition size."),
         at("Partition length exceeds partition size.")},
        {"descending",
         {{50, 59, 5}, {0, 9, 5}},
         {},
         at("Partition 2 starts below the partition before it."),
         pass,
         pass},
        // An End of all ones passes the layout checks and stops the scan.
        {"End of all ones", {{0, 9, 9}, {10, kAllOnes, 9}}, {}, assertion, assertion, assertion},
    };
    for (const auto& c : cases) {
        for (u32 id : {66u, 120u, 149u, 215u}) {
            // 120 replaces its boot partition's Length, so one that is too large passes there, but
            // the wrapped Length sits in the second partition and is refused. Descending
            // partitions are refused by 66 and 215 alone.
            const Want& w = id == 120 ? c.w120 : id == 149 ? c.w149 : c.w66;
            SchemeCase sc = SmpCase(id, c.pages);
            sc.name = c.name;
            for (const auto& f : c.set) sc.features[f.first] = f.second;
            // Block 200 is past the 128-block device; the expected answers must hold with such an
            // entry in the list.
            sc.badBlocks[3] = {5, 200};
            Scan(sc);
            EXPECT_EQ(m_outcome.errorStep, w.step) << c.name << " " << id << ": " << m_outcome.errorMessage;
            EXPECT_EQ(m_outcome.errorCode, w.code) << c.name << " " << id;
            EXPECT_EQ(m_outcome.errorMessage, w.message) << c.name << " " << id;
            Destroy();
        }
    }
    // 215's range is checked before any partition.
    SchemeCase sc = SmpCase(215, {});
    sc.features.erase("SMP Partition Number");
    sc.features["SWP: Special Range Start Block"] = 100;
    sc.features["SWP: Special Range End Block"] = 100;
    Scan(sc);
    EXPECT_EQ(m_outcome.errorMessage, "The special Range must have even number of blocks!");
    Destroy();
    // 120's work space must hold one block.
    sc = SmpCase(120, {{0, 3, 1}}, Blocks(16, 4));
    // A block has 4 pages here, so a work space of 3 pages is one page short.
    sc.workspaceBytes = 3 * sc.geometry.PageBytes();
    Scan(sc);
    EXPECT_EQ(m_outcome.errorCode, 545u);
    EXPECT_EQ(m_outcome.errorMessage, "Work Space not large enough, check Database !!!");
}

}  // namespace

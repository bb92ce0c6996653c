// The strictly validated enable-form schemes 284 (first partitions in place,
// boot signature, unprogrammed bad pages below the kernel block) and 257
// (on-die ECC from a block on), and the gap-form 259 with its on-die ECC
// range: layouts, maps, pages, lines and the jobs they refuse.
#include <gtest/gtest.h>

#include <cstdio>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::Geometry;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

// Kernel block 20; partitions 0..9, 10..19 (five data blocks each) and 20..99.
const std::vector<Part> kLayout = {{0, 9, 5}, {10, 19, 5}, {20, 99, 70}};

// Image block 1 page 0 with these bytes 1 to 3.
std::function<void(std::vector<u8>&)> Signature(u8 a, u8 b, u8 c, u32 pageBytes) {
    // The lambda runs after this function has returned, so it captures by value; references to the
    // parameters would dangle. at() throws if the image is too short, instead of writing past its
    // end.
    return [=](std::vector<u8>& image) {
        image.at(pageBytes + 1) = a;
        image.at(pageBytes + 2) = b;
        image.at(pageBytes + 3) = c;
    };
}

SchemeCase StrictCase(u32 id, const std::vector<Part>& parts = kLayout) {
    // The default layout ends at block 99 of 128, which leaves 100 to 127 outside every partition
    // for the tests that check the identity mapping there.
    SchemeCase sc = TargetCase(id, parts, 128);
    sc.geometry.devBlocks = 128;
    sc.geometry.maxBad = 12;
    // The page size is read now, from the geometry TargetCase gave. A test that replaces
    // sc.geometry afterwards and programs the image has to set editImage again.
    sc.editImage = Signature(0xED, 0xAC, 0xA1, sc.geometry.PageBytes());
    // Block 20 is where partition 2 of the default layout starts, so the kernel boundary and the
    // first skipping partition coincide unless a test overrides one of them.
    if (id == 284) sc.features["Kernel Block #"] = 20;
    return sc;
}

// Scan and Run leave their result in m_outcome and the scheme in m_scheme. A test with several
// jobs calls Destroy() between them, so anything needed from the old scheme has to be copied or
// checked first.
class StrictLayout : public partitiontest::PartitionHarness {};

TEST_F(StrictLayout, Registered) {
    schemetest::ExpectRegistryEntry(284, "MPF - Davinci", "bbm/partition/BBMgr_MPF_DaVinci.cpp");
    schemetest::ExpectRegistryEntry(257, "MPF IECC", "bbm/partition/BBMgr_MPF_IECC.cpp");
    schemetest::ExpectRegistryEntry(259, "Skip with mixed ECC", "bbm/partition/BBMgr_Skip_MixedECC.cpp");
}

TEST_F(StrictLayout, FirstPartitionsStayInPlaceAndBadPagesBelowTheKernelAreLeftOut) {
    SchemeCase sc = StrictCase(284);
    // Each of the two sockets gets one bad block in an in-place partition (3, 12) and one in the
    // skipping partition (25, 40), so both rules show in the same map.
    sc.badBlocks[0] = {3, 25};
    sc.badBlocks[2] = {12, 40};
    Run(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnabledRuns(), (Strings{"0..4", "10..14", "20..89"}));
    auto map0 = MapOf(0);
    // The bad block still maps to itself. What keeps it from being programmed is that its pages
    // carry no data, which the loop below checks for every page.
    EXPECT_EQ(map0[3], 3u);
    EXPECT_EQ(map0[25], 26u);
    EXPECT_EQ(map0[100], 100u);  // the identity outside the partitions
    EXPECT_EQ(MapOf(2)[12], 12u);
    EXPECT_EQ(MapOf(2)[40], 41u);
    for (u32 page = 0; page < sc.geometry.pagesPerBlock; ++page) {
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 3, page)->data, PageData::None());
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 3, page)->data, PageData::ImagePage(3, page));
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 2, 12, page)->data, PageData::None());
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 25, page)->physical, 26u);
        EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 25, page)->data, PageData::ImagePage(25, page));
    }
    ExpectFailures({});
    EXPECT_TRUE(Posted("Device bad block igored DUT 4 block#: 3"));
    // This line prints the block in hexadecimal: socket index 2 is DUT 2 and its block 12 appears
    // as c.
    EXPECT_TRUE(Posted("Device bad block igored DUT 2 block#: c"));
    // The partition table of each active socket and the moved blocks.
    for (const char* line :
         {"Skt P StartB EndB Size BB", "  4 0    0    9    5    1", "  4 2   20   99   70    1",
          "  2 1   10   19    5    1", "SKT:4, Blocks mapped 25 --> 26", "SKT:2, Blocks mapped 40 --> 41"})
        EXPECT_TRUE(Posted(line)) << line;
    // This line belongs to debug level 2, as the DebugLevels test shows, and the job here sets no
    // level.
    EXPECT_FALSE(Posted("SKT:4, Blocks mapped 3 --> Not used"));
    EXPECT_EQ(m_scheme->BB_QueryStyle(), 0);
    EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(m_scheme->GetNumBlocksPreProg(), 0);
    EXPECT_EQ(m_scheme->NumBlocksReadGet(), 128u);
}

TEST_F(StrictLayout, PagesBelowTheKernelFollowTheDeviceBlockTheyGoTo) {
    // A kernel block above partition 2's start: image 25 goes to good block
    // 26 and is programmed; image 24 is on its own good block.
    SchemeCase sc = StrictCase(284);
    // Partition 2 starts at 20, so its blocks 20 to 49 are now below the kernel block although
    // they skip bad blocks. Image block 25 may only be left out if the device block it goes to is
    // bad, and 26 is good.
    sc.features["Kernel Block #"] = 50;
    sc.badBlocks[1] = {25};
    Run(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 25, 0)->physical, 26u);
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 25, 0)->data, PageData::ImagePage(25, 0));
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 24, 0)->data, PageData::ImagePage(24, 0));
}

TEST_F(StrictLayout, DebugLevels) {
    for (u32 level : {0u, 2u}) {
        SchemeCase sc = StrictCase(284);
        // Level 0 must silence all three lines and level 2 must post them all. The last one is
        // also posted when the feature is not set, as the first test of scheme 284 expects.
        sc.features["Debug Messages in Eventlog"] = level;
        sc.badBlocks[0] = {3};
        Run(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(Posted("SKT:4, Blocks mapped 3 --> Not used"), level == 2);
        EXPECT_EQ(Posted("BB found & ignored for Skt: 4 P: 0 i:1 LogB:    3 Map2:    3 EndP:    9"), level == 2);
        EXPECT_EQ(Posted("Device bad block igored DUT 4 block#: 3"), level != 0);
        Destroy();
    }
}

TEST_F(StrictLayout, AllBadBootPartitionDropsTheSocket) {
    const std::vector<Part> layout = {{1, 10, 5}, {11, 20, 5}, {21, 99, 70}};
    // Partition 0 covers blocks 1 to 10. Nine bad blocks leave one good one, which is enough to
    // keep the socket even though the partition wants five data blocks; only the tenth drops it.
    for (u32 bad : {9u, 10u}) {
        SchemeCase sc = StrictCase(284, layout);
        for (u32 b = 1; b <= bad; ++b) sc.badBlocks[3].push_back(b);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        const std::string line = ShortMessage("Not enough good blocks in partition %d on DUT%d \n", 0, 3);
        EXPECT_EQ(Posted(line), bad == 10) << bad;
        if (bad == 10) {
            // The mask 0x8 is socket index 3, the only one with bad blocks in this job.
            ExpectFailures({FailureExpect{6, 0x8, 0, 1}});
        } else {
            ExpectFailures({});
        }
        Destroy();
    }
}

TEST_F(StrictLayout, BootSignature) {
    struct Case {
        const char* name;
        u8 a, b, c;
        // The signature is checked only with a kernel block above 1 in these cases: the same wrong
        // bytes fail with 20 and pass with 1. A single zero among the three bytes also turns the
        // check off, whatever the other two are.
        u32 kernel;
        bool fails;
    } cases[] = {
        {"right", 0xED, 0xAC, 0xA1, 20, false},
        {"zeros are not checked", 0, 0, 0, 20, false},
        {"one zero is enough", 0x11, 0x00, 0x22, 20, false},
        {"wrong", 0xED, 0xAC, 0xA0, 20, true},
        {"kernel block 1 checks nothing", 0xED, 0xAC, 0xA0, 1, false},
    };
    for (const auto& c : cases) {
        SchemeCase sc = StrictCase(284);
        sc.name = c.name;
        sc.features["Kernel Block #"] = c.kernel;
        sc.editImage = Signature(c.a, c.b, c.c, sc.geometry.PageBytes());
        // Bad block 1 gives the passing cases something more to show. It is below kernel block 20,
        // so its page gets no data; it is not below kernel block 1, so there it is programmed.
        sc.badBlocks[0] = {1};
        Run(sc);
        if (c.fails) {
            EXPECT_EQ(m_outcome.errorStep, Step::Program) << c.name;
            EXPECT_EQ(m_outcome.errorCode, 552u) << c.name;
            EXPECT_EQ(m_outcome.errorMessage, "Signature missing in image.") << c.name;
            // The message also prints the byte after the three checked ones. The test does not set
            // that byte, so it is read from the image the host really holds.
            const u8 fourth = host().Config().image.at(sc.geometry.PageBytes() + 4);
            char line[80];
            snprintf(line, sizeof line, "Image does not have proper Signature- ED AC A0 %2X!", fourth);
            EXPECT_TRUE(Posted(line)) << c.name;
        } else {
            EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            // With kernel block 1, socket 0's bad block 1 is programmed like any other.
            EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 1, 0)->data == PageData::None(), c.kernel == 20)
                << c.name;
        }
        Destroy();
    }
}

TEST_F(StrictLayout, OnDieEccRanges) {
    struct Case {
        u32 id;
        std::vector<Part> layout;
        std::map<std::string, u32> features;
        // The mask 15 has a bit for each of the four sockets. Without its feature, 257 answers 15
        // from block 0 on. For 259 the range begins at the second partition, block 40, and runs on
        // past that partition's end to block 127; with one partition there is no range.
        std::map<int, int> answers;  // block -> mask
    } cases[] = {
        {257, kLayout, {}, {{0, 15}, {127, 15}}},
        {257, kLayout, {{"Internal ECC Starting Block #", 100}}, {{0, 0}, {99, 0}, {100, 15}, {127, 15}}},
        {259, {{0, 39, 30}, {40, 99, 50}}, {}, {{0, 0}, {39, 0}, {40, 15}, {127, 15}}},
        {259, {{0, 39, 30}}, {}, {{0, 0}, {40, 0}, {127, 0}}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = StrictCase(c.id, c.layout);
        for (const auto& f : c.features) sc.features[f.first] = f.second;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.id << ": " << m_outcome.errorMessage;
        for (const auto& a : c.answers)
            EXPECT_EQ(m_scheme->QueryExpOnChipECCState(a.first), a.second) << c.id << " block " << a.first;
        Destroy();
    }
}

TEST_F(StrictLayout, IeccSkipsInEveryPartitionAndNamesItsTablePages) {
    SchemeCase sc = StrictCase(257);
    // Block 3 is in a partition that scheme 284 would keep in place, 25 is in the large one and
    // 110 is outside them all.
    sc.badBlocks[0] = {3, 25, 110};
    Run(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnabledRuns(), (Strings{"0..4", "10..14", "20..89"}));
    for (int s = 0; s < 4; ++s) {
        // The oracle is asked for blocks 0 to 99 only, the part the layout covers, so the map is
        // cut to the same length before the two are compared.
        auto want = partitiontest::OracleMap(kLayout, sc.badBlocks[s], 100);
        auto got = MapOf(s);
        EXPECT_EQ(std::vector<u32>(got.begin(), got.begin() + 100), want) << s;
        EXPECT_EQ(got[110], 110u);  // the identity outside the partitions
    }
    // The same bad block 3 stays at 3 under scheme 284; here it moves to 4 and the image page is
    // programmed.
    EXPECT_EQ(MapOf(0)[3], 4u);
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 0, 3, 0)->data, PageData::ImagePage(3, 0));
    EXPECT_TRUE(Posted("SKT:4, Blocks mapped 3 --> 4"));
    EXPECT_TRUE(Posted("SKT:4, Blocks mapped 25 --> 26"));
    EXPECT_TRUE(Posted("SKT:4, Blocks mapped 110 --> 110"));  // every listed block, moved or not
    EXPECT_EQ(m_scheme->BB_QueryStyle(), 0);
    EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 0);
    for (int i = 0; i < 5; ++i) {
        // Both start at -1 so that the fifth query can show that it left the block alone when it
        // answers 0. The first four name page 0 of the last four blocks, 124 to 127.
        int block = -1, page = -1;
        EXPECT_EQ(m_scheme->BB_TableQueryPage(i, block, page), i < 4 ? 1 : 0) << i;
        if (i < 4) {
            EXPECT_EQ(block, 124 + i);
            EXPECT_EQ(page, 0);
        } else {
            EXPECT_EQ(block, -1);
        }
    }
}

TEST_F(StrictLayout, MixedEccIsTheGapFormWithItsTableKept) {
    const std::vector<Part> layout = {{0, 39, 30}, {40, 99, 50}};
    // Scheme 26 runs first to give the reference. Its enable log is copied before Destroy(), and
    // 259 must then produce the same log even with bad blocks on one socket: they change the maps,
    // not the enabled blocks.
    SchemeCase sc = StrictCase(26, layout);
    Scan(sc);
    const Strings log26 = EnableLog();
    Destroy();
    sc = StrictCase(259, layout);
    sc.badBlocks[1] = {5, 45};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnableLog(), log26);
    ExpectOracleMaps(layout);
    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 0);
    EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr);
    Destroy();
    // Too few spares: the family's line.
    sc = StrictCase(259, {{0, 9, 9}});
    // Nine data blocks in ten leave one spare, so the second bad block drops socket index 2, mask
    // 0x4.
    sc.badBlocks[2] = {3, 4};
    Scan(sc);
    EXPECT_TRUE(Posted(ShortMessage("Not enough blocks in partition %d on SKT %d \n", 0, 2)));
    ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
    Destroy();
    // A main area of 1024 bytes has no page size of the family.
    sc = StrictCase(259, {{0, 9, 9}});
    sc.geometry = partitiontest::ByteGeometry(1024, 32);
    // Assigning a new geometry discards the block count StrictCase had set, so it has to be given
    // again.
    sc.geometry.devBlocks = 128;
    Scan(sc);
    EXPECT_EQ(m_outcome.errorMessage, "Page Size is not supported");
}

TEST_F(StrictLayout, MarkTables) {
    Geometry byte512 = partitiontest::ByteGeometry(512, 16);
    Geometry byte2048 = partitiontest::ByteGeometry(2048, 64);
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, u32> features;
        // Only the entries that differ from the table's default are listed. The special mark
        // features add one entry at the given offset, 9 or 2, beside the usual entry 0.
        std::map<u32, u16> kinds;
    } cases[] = {
        {"8-bit 512 bytes: entry 5 only", byte512, {}, {{5, 3}}},
        {"8-bit 2048 bytes: entry 0 only",
         byte2048,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}},
         {{0, 3}, {9, 3}}},
        {"16-bit 1024 words",
         partitiontest::TargetGeometry(),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {2, 3}}},
    };
    for (const auto& c : cases) {
        // Both schemes have to build the same table from the same geometry and features.
        for (u32 id : {284u, 257u}) {
            SchemeCase sc = StrictCase(id);
            sc.geometry = c.g;
            sc.geometry.devBlocks = 128;
            for (const auto& f : c.features) sc.features[f.first] = f.second;
            ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, c.kinds)) << c.name << " " << id;
            EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
            Destroy();
        }
    }
}

TEST_F(StrictLayout, JobsTheyRefuse) {
    const char* const kEndPast = "Partition End Address exceeds device size.";
    const char* const kEndBelow = "Partition Start address exceeds end address.";
    const char* const kLength = "Partition length exceeds partition size.";
    const char* const kOverlap = "Partition overlap.";
    struct Case {
        const char* name;
        std::vector<Part> layout;
        // Ends are inclusive, which decides the edge cases: End 128 is one past the last block
        // 127, a Length of 11 is one more than 0 to 9 can hold, and a partition starting at 9
        // shares that block with one ending at 9. An unused partition may be followed only by
        // unused ones.
        const char* message;  // 553 at Initialize; null: passes
    } cases[] = {
        {"End past the device", {{0, 128, 5}}, kEndPast},
        {"End below Start", {{10, 9, 0}}, kEndBelow},
        {"unused Start with a real End", {{0, 9, 5}, {kAllOnes, 20, 0}}, kEndBelow},
        {"Length above Size", {{0, 9, 11}}, kLength},
        {"wrapped Length", {{0, 9, kAllOnes}}, kLength},
        {"touching the partition before", {{0, 9, 5}, {9, 19, 5}}, kOverlap},
        {"used after an unused one", {{0, 9, 5}, partitiontest::Unused(), {20, 29, 5}}, kOverlap},
        {"descending", {{20, 29, 5}, {0, 9, 5}}, kOverlap},
        {"unused between unused", {{0, 9, 5}, partitiontest::Unused(), partitiontest::Unused()}, nullptr},
    };
    for (const auto& c : cases) {
        for (u32 id : {284u, 257u}) {
            SchemeCase sc = StrictCase(id, c.layout);
            sc.name = c.name;
            Scan(sc);
            if (c.message) {
                EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name << " " << id;
                EXPECT_EQ(m_outcome.errorCode, 553u) << c.name << " " << id;
                EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name << " " << id;
            } else {
                EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << " " << id << ": " << m_outcome.errorMessage;
            }
            Destroy();
        }
    }
    // A used End of all ones passes the checks and stops the scan.
    Scan(StrictCase(284, {{0, 9, 5}, {10, kAllOnes, 5}}));
    // The code differs from the 553 of the refusals above because this job gets through Initialize
    // and stops later, in the scan.
    EXPECT_EQ(m_outcome.errorCode, 32u);
    EXPECT_EQ(m_outcome.errorMessage, "assert failed: endPart<m_dev_blocks");
    Destroy();
    // A block past the device has no translation.
    Scan(StrictCase(257));
    u32 physical[4];
    try {
        // Blocks run from 0 to 127, so 128 is the first number that must be refused. ADD_FAILURE
        // catches a call that returns normally instead of throwing.
        m_scheme->BlockNumTranslate(128, physical);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "Wrong Block # Passed In");
    }
    Destroy();
    // The job has no fault of its own here; it is the limit of 3 buffers that makes Initialize
    // fail.
    EXPECT_EQ(InitializeWithBuffers(StrictCase(284), 3), "Malloc is not successful.");
}

}  // namespace

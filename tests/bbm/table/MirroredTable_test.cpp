// The skip schemes 227 and 244 with a "BBT" header page and a two-bit
// status page per socket, primary and mirror in the socket's two highest
// good blocks, each page with eight 16-bit codes in its spare area.
#include <gtest/gtest.h>

#include <cstring>

#include "HammingEcc.h"
#include "TableHarness.h"
#include "TablePageReference.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;
using tablepages::HeaderPage;
using tablepages::ReferenceCode;
using tablepages::StatusPage;

// Checks where schemes 227 and 244 put their bad block tables, what the pages hold and how the
// tables and the data blocks keep apart. The tables are addressed as logical blocks 63 and 62 on
// every socket, while the block map gives the physical block, which depends on that socket's bad
// blocks. TableCase builds the input, Scan runs it, and ExpectTables compares pages and map for
// one socket. Expected pages and maps come from reference helpers or from numbers written out in
// the tests.
const u32 kNone = 0xFFFFFFFF;

// Scan has to run before ExpectTables, which reads the pages and the map of the last scan. A test
// that goes on to another case calls Destroy first.
class MirroredTable : public tabletest::TableHarness {
protected:
    // 64 blocks of 4 pages, 2048 + 64 bytes, at most 8 bad blocks.
    SchemeCase TableCase(u32 id, const std::vector<Part>& parts = {}) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.name = "id " + std::to_string(id);
        sc.geometry = partitiontest::ByteGeometry(2048, 64, 4);
        sc.geometry.devBlocks = 64;
        sc.geometry.maxBad = 8;
        sc.imageBlocks = 64;
        // Scheme 227 ignores the parts argument, so a loop over both schemes can pass the same
        // layout to each.
        if (id == 244) {
            sc.features = partitiontest::LayoutFeatures(parts);
            // Every attribute must be present, even for partitions the layout does not use;
            // Initialize rejects a missing one.
            for (u32 n = 1; n <= 16; ++n) sc.features["QMP Partition " + std::to_string(n) + " Attribute"] = 0;
        }
        return sc;
    }
    // The last two arguments are the physical blocks expected behind logical 63 and 62. The pages
    // are always asked for by logical number, wherever the tables have moved.
    void ExpectTables(int s, const std::vector<u32>& bad, u32 primary, u32 mirror) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        BadBlockMgr::DATA_MODE_E mode;
        const u32 n = static_cast<u32>(bad.size());
        EXPECT_EQ(TablePage(s, 63, 0, &mode), HeaderPage(0, n));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(TablePage(s, 63, 1), StatusPage(bad));
        // The header's first argument tells the mirror (1) from the primary (0); the status page
        // is the same in both.
        EXPECT_EQ(TablePage(s, 62, 0), HeaderPage(1, n));
        EXPECT_EQ(TablePage(s, 62, 1), StatusPage(bad));
        // Past the header and status pages a table block still takes its data from the image, in
        // common for all sockets.
        EXPECT_EQ(TablePage(s, 62, 2, &mode), Bytes(ImagePagePtr(62, 2), ImagePagePtr(62, 2) + 2112));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        const auto map = MapOf(s);
        EXPECT_EQ(map[63], primary);
        EXPECT_EQ(map[62], mirror);
    }
};

TEST_F(MirroredTable, RegistryEntriesAndTheChunkCode) {
    schemetest::ExpectRegistryEntry(227, "Skip_SG_BBT", "bbm/table/BBMgr_Skip_SG_BBT.cpp");
    schemetest::ExpectRegistryEntry(244, "Skip_SG_BBT_MPF", "bbm/table/BBMgr_Skip_SG_BBT_MPF.cpp");
    struct Case {
        const char* name;
        Bytes head;
        u8 fill;
        // Zeros and an erased chunk both give code 0, so the code alone does not tell them apart.
        u16 code;
    } cases[] = {
        {"abc", {'a', 'b', 'c'}, 0x00, 0xB00B},
        {"zeros", {}, 0x00, 0},
        {"erased", {}, 0xFF, 0},
        {"bit 0 of byte 0", {1}, 0x00, 0xB000},
    };
    for (const auto& c : cases) {
        Bytes chunk(256, c.fill);
        std::copy(c.head.begin(), c.head.end(), chunk.begin());
        EXPECT_EQ(NAND_m_Ecc1Calculate(chunk.data()), c.code) << c.name;
        // The reference is held to the same fixed values, so the random rounds below compare
        // against something already checked.
        EXPECT_EQ(ReferenceCode(chunk.data()), c.code) << c.name;
    }
    // A fixed seed makes every run use the same 20 chunks.
    u32 seed = 7;
    for (int round = 0; round < 20; ++round) {
        Bytes chunk(256);
        // Bits 16 to 23 of the generator's state are taken because the low bits of such a
        // generator repeat after a short period.
        for (u8& b : chunk) b = static_cast<u8>((seed = seed * 1103515245u + 12345u) >> 16);
        EXPECT_EQ(NAND_m_Ecc1Calculate(chunk.data()), ReferenceCode(chunk.data())) << round;
    }
}

TEST_F(MirroredTable, PagesAndPlacesPerSocket) {
    // Socket index -> bad blocks, primary, mirror.
    struct Case {
        std::vector<u32> bad;
        // Both places are found by going down from block 63 past bad ones. With 30, 61, 62 and 63
        // bad, the primary lands on 60 and the mirror on 59.
        u32 primary, mirror;
    } cases[] = {{{}, 63, 62}, {{63}, 62, 61}, {{5, 62}, 63, 61}, {{30, 61, 62, 63}, 60, 59}};
    for (u32 id : {227u, 244u}) {
        SchemeCase sc = TableCase(id, {{0, 29, 24}, {30, 63, 26}});
        for (int s = 0; s < 4; ++s) sc.badBlocks[s] = cases[s].bad;
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(m_outcome.readNotifyResult, 0);
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 64u);
        for (int s = 0; s < 4; ++s) {
            ExpectTables(s, cases[s].bad, cases[s].primary, cases[s].mirror);
            const auto map = MapOf(s);
            if (id == 227) {
                // The 56 data blocks are the 64 of the device less the 8 allowed bad ones. Each
                // maps to the k-th good block: with block 5 bad, logical 5 goes to 6.
                for (u32 k = 0; k < 56; ++k) EXPECT_EQ(map[k], schemetest::NthGoodBlock(cases[s].bad, k)) << s << " " << k;
                // The entries between the data and the two table addresses stay unmapped.
                for (u32 k = 56; k < 62; ++k) EXPECT_EQ(map[k], kNone) << s << " " << k;
            } else {
                // Spare entries past a partition's data that reach a table
                // block lose it.
                auto oracle = partitiontest::OracleMap({{0, 29, 24}, {30, 63, 26}}, cases[s].bad, 64);
                for (u32 k = 0; k < 62; ++k) {
                    // On socket index 1 block 63 is bad and the mirror sits on 61, so logical 61,
                    // past the data blocks 30 to 55, must lose its block.
                    const bool table = oracle[k] == cases[s].primary || oracle[k] == cases[s].mirror;
                    EXPECT_EQ(map[k], table ? kNone : oracle[k]) << s << " " << k;
                }
            }
        }
        // Two bits per block, cleared when bad: block 5 is in byte 5 / 4 = 1 at bits 2 and 3, so
        // 0xFF becomes 0xF3.
        EXPECT_EQ(TablePage(2, 63, 1)[1], 0xF3);  // block 5
        // Byte 63 / 4 = 15, bits 6 and 7, gives 0x3F.
        EXPECT_EQ(TablePage(1, 63, 1)[15], 0x3F);  // block 63
        ExpectFailures({});
        Destroy();
    }
}

TEST_F(MirroredTable, EnablesOfBothSchemes) {
    Scan(TableCase(227));
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    // The spare blocks go off first, then the tables go on from 63 down to 62, and the commit must
    // come last.
    EXPECT_EQ(EnableLog(), (Strings{"off 56..61", "on 63..62", "commit"}));
    Destroy();
    SchemeCase sc = TableCase(244, {{2, 20, 10}, partitiontest::Unused(), {30, 49, 5}});
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    // The table blocks are enabled although they lie in no partition.
    EXPECT_EQ(EnabledRuns(), (Strings{"2..11", "30..34", "62..63"}));
    const Strings log = EnableLog();
    EXPECT_EQ(log.back(), "commit");
    // One commit has to cover the whole set of enables.
    EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 1);
}

TEST_F(MirroredTable, DataBlocksNeverShareATableBlock) {
    // 227 skips blocks below D - M = 56: with M - 1 bad blocks below them
    // block 55 reaches 62. A 244 partition up to the top: logical 62 and
    // 63 become the tables, and a bad block pushes data block 61 onto the
    // mirror.
    struct Case {
        u32 id;
        std::vector<u32> bad;  // socket index 1
        // The data block expected to lose its place, or kNone when nothing clashes.
        u32 clashing;
        bool refuse;
    } cases[] = {
        {227, {1, 2, 3, 4, 5, 6}, kNone, false},
        {227, {1, 2, 3, 4, 5, 6, 7}, 55, false},
        {227, {1, 2, 3, 4, 5, 6, 7}, 55, true},
        {244, {}, kNone, false},
        {244, {40}, 61, false},
    };
    for (const auto& c : cases) {
        // Scheme 244's second partition holds data in 32 to 61, right below the two table
        // addresses.
        SchemeCase sc = TableCase(c.id, {{0, 31, 30}, {32, 63, 30}});
        sc.badBlocks[1] = c.bad;
        sc.refuseFailures = c.refuse;
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        const auto map = MapOf(1);
        EXPECT_EQ(map[63], 63u);
        EXPECT_EQ(map[62], 62u);
        // No data entry may point at a table block, whether or not a clash was reported, or
        // programming would put image data and table in the same block.
        for (u32 k = 0; k < 62; ++k) EXPECT_TRUE(map[k] != 62 && map[k] != 63) << c.id << " " << k;
        if (c.clashing == kNone) {
            ExpectFailures({});
            EXPECT_EQ(m_outcome.readNotifyResult, 0);
        } else {
            // In a clash the table keeps the block and the data block ends up unmapped. For 227
            // with seven bad blocks, 55 + 7 = 62 is the mirror; with six, block 55 stops at 61.
            EXPECT_EQ(map[c.clashing], kNone);
            ExpectFailures({FailureExpect{6, 0x2, 0, 0x4444}});
            EXPECT_TRUE(Posted("Bad block table block 62 is needed by data block " + std::to_string(c.clashing) +
                               " on DUT3"));
            // The failure is reported either way, but the scan returns 1 just when the report is
            // refused.
            EXPECT_EQ(m_outcome.readNotifyResult, c.refuse ? 1 : 0);
        }
        if (c.id == 244) {
            // Bad block 40 shifts logical 60 to 61, the last block below the mirror, so it keeps
            // its place while 61 does not.
            EXPECT_EQ(map[60], c.bad.empty() ? 60u : 61u);
        }
        Destroy();
    }
}

TEST_F(MirroredTable, TooManyBadBlocksInAPartition) {
    SchemeCase sc = TableCase(244, {{0, 9, 8}, {10, 63, 40}});
    // Partition 0 has ten blocks and needs eight; three bad ones leave seven.
    sc.badBlocks[2] = {3, 4, 5};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_TRUE(Posted(ShortMessage("Not enough blocks in partition %d on DUT%d \n", 0, 2)));
    ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
    // A partition short of good blocks does not stop the socket's tables, which still list all
    // three bad blocks.
    ExpectTables(2, {3, 4, 5}, 63, 62);
}

TEST_F(MirroredTable, EachPowerUpRebuildsTheTables) {
    SchemeCase sc = TableCase(227);
    sc.badBlocks[0] = {5, 63};
    Scan(sc);
    ExpectTables(0, {5, 63}, 62, 61);
    // Nothing is kept from the first scan: block 63 counts as good again and takes the primary
    // back from 62.
    ASSERT_EQ(Rescan({{{9}, {}, {}, {}}}), 0);
    ExpectTables(0, {9}, 63, 62);
    ExpectTables(1, {}, 63, 62);
}

TEST_F(MirroredTable, GeometryFeatureAndWorkspaceErrors) {
    struct Case {
        const char* name;
        u32 id;
        std::function<void(SchemeCase&)> edit;
        // A Construct row leaves no scheme behind, while an Initialize row leaves one that must
        // still be destroyed.
        Step step;
        u32 code;
        std::string message;
    } cases[] = {
        {"16-bit 1024 words", 227, [](SchemeCase& c) { c.geometry = partitiontest::TargetGeometry(4); }, Step::Construct,
         553, "Not supported NAND GEOMETRY "},
        {"16-bit 1024 words", 244, [](SchemeCase& c) { c.geometry = partitiontest::TargetGeometry(4); }, Step::Construct,
         553, "Not supported NAND GEOMETRY "},
        {"512-byte pages", 227, [](SchemeCase& c) { c.geometry = partitiontest::ByteGeometry(512, 16, 4); },
         Step::Construct, 553, "Not supported NAND GEOMETRY "},
        {"16 pages exactly", 227, [](SchemeCase& c) { c.workspaceBytes = 16 * 2112; }, Step::None, 0, ""},
        {"one byte short", 227, [](SchemeCase& c) { c.workspaceBytes = 16 * 2112 - 1; }, Step::Initialize, 545,
         "Work Space not large enough, check Database !!!"},
        {"16-bit 2048 words", 227,
         [](SchemeCase& c) {
             c.geometry.mainWords = 2048;
             c.geometry.dataWidth = 16;
             // This is 16 * 2112, enough for sixteen pages of 2112 bytes but not when each page
             // holds 2112 words of 16 bits.
             c.workspaceBytes = 33792;
         },
         Step::Initialize, 545, "Work Space not large enough, check Database !!!"},
        {"status page full", 227,
         [](SchemeCase& c) {
             // At four blocks a byte, 8192 blocks fill the 2048 main bytes exactly.
             c.geometry.devBlocks = 8192;
             c.geometry.pagesPerBlock = 2;
         },
         Step::None, 0, ""},
        {"past the status page", 227,
         [](SchemeCase& c) {
             // One block more would need byte 2048, which is past the main area.
             c.geometry.devBlocks = 8193;
             c.geometry.pagesPerBlock = 2;
         },
         Step::Initialize, 553, "Device blocks do not fit the bad block status page."},
        {"spare below the codes", 227, [](SchemeCase& c) { c.geometry.spareWords = 15; }, Step::Initialize, 553,
         "Spare area too small for the bad block table codes."},
        {"missing attribute", 244, [](SchemeCase& c) { c.features.erase("QMP Partition 3 Attribute"); },
         Step::Initialize, 553, "Missing parameter: QMP Partition 3 Attribute"},
        {"end past the device", 244, [](SchemeCase& c) { c.features["QMP Partition 1 End"] = 64; }, Step::Initialize,
         553, "Partition End Address exceeds device size."},
        {"start past the device", 244,
         [](SchemeCase& c) {
             // A start of 65 lies past the 64 blocks, while the end of 63 is a valid last block,
             // so the error comes from the start alone.
             c.features["QMP Partition 2 Start"] = 65;
             c.features["QMP Partition 2 End"] = 63;
         },
         Step::Initialize, 553, "Partition Start Address is invalid value."},
        {"length past the device", 244, [](SchemeCase& c) { c.features["QMP Partition 2 Length"] = 40; },
         Step::Initialize, 553, "Partition Length is invalid value."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TableCase(c.id, {{0, 29, 24}, {30, 63, 26}});
        c.edit(sc);
        Scan(sc);
        if (c.step != Step::Construct) {
            // Checked also for rows that fail in Initialize, so the offset must be set before that
            // step gives up.
            EXPECT_EQ(m_markOffset, 48u) << c.name;
        }
        EXPECT_EQ(m_outcome.errorStep, c.step) << c.name << " " << c.id;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name << " " << c.id;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name << " " << c.id;
        // After a Construct error there is nothing to destroy.
        if (m_scheme) Destroy();
    }
}

}  // namespace

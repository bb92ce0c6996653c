// Skip schemes with their own mark tables (60, 150) and with a range that
// must be good (88, 94).
#include <gtest/gtest.h>

#include "DebugTrace.h"
#include "SkipCases.h"

namespace {

using schemetest::At;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using skiptest::Kinds;
using skiptest::LargePage;
using skiptest::MarkTable;

class OwnMarks : public skiptest::SkipHarness {};

TEST_F(OwnMarks, MarkTablesByBusAndSettings) {
    struct Case {
        const char* name;
        u32 id;
        u8 width;
        std::map<std::string, u32> features;
        int hasSpecial;
        std::vector<u16> table;
    } cases[] = {
        {"60 8-bit offset 8", 60, 8, {{"Bad Block Marker Offset", 8}}, 1, Kinds(32, {{0, 3}, {5, 3}, {8, 3}, {31, 15}})},
        {"60 16-bit masks 2", 60, 16, {{"Bad Block Marker Offset", 10}, {"Bad Block Mark Masks", 2}}, 1,
         Kinds(32, {{0, 5}, {5, 5}, {10, 5}, {31, 15}})},
        {"60 16-bit masks 1", 60, 16, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}}, 1,
         Kinds(32, {{0, 3}, {5, 3}, {7, 3}, {31, 15}})},
        {"60 16-bit no masks", 60, 16, {{"Bad Block Marker Offset", 30}}, 1, Kinds(32, {{0, 1}, {5, 1}, {30, 1}, {31, 15}})},
        {"60 16-bit masks 3 checks nothing", 60, 16, {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 3}}, 1,
         Kinds(32, {{31, 15}})},
        {"88 8-bit", 88, 8, {}, 0, Kinds(64, {{5, 4}, {21, 4}, {37, 4}, {53, 4}, {63, 15}})},
        {"88 16-bit", 88, 16, {}, 0, Kinds(64, {{0, 1}, {63, 15}})},
        {"94 8-bit", 94, 8, {{"Required good block area: Start block", 20}, {"Required good block area: Number of blocks", 5}},
         0, Kinds(64, {{5, 3}, {63, 15}})},
        {"94 16-bit", 94, 16, {{"Required good block area: Start block", 20}, {"Required good block area: Number of blocks", 5}},
         0, Kinds(64, {{0, 1}, {63, 15}})},
        {"150 8-bit", 150, 8, {}, 1, Kinds(64, {{5, 3}, {63, 15}})},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = c.id;
        sc.geometry = LargePage(c.width);
        sc.features = c.features;
        Build(sc);
        Initialize();
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), c.hasSpecial) << c.name;
        EXPECT_EQ(MarkTable(m_scheme, c.table.size()), c.table) << c.name;
        // A second Initialize keeps the table it has.
        const u16* table = m_scheme->GetSpecialBBmark();
        m_scheme->Initialize();
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), table) << c.name;
        Destroy();
    }
}

TEST_F(OwnMarks, SettingsAndDevicesTheSchemesRefuse) {
    const std::map<std::string, u32> area = {{"Required good block area: Start block", 0},
                                             {"Required good block area: Number of blocks", 4}};
    const skiptest::RefusedCase cases[] = {
        {"60 without offset", 60, LargePage(8), {}, "Missing parameter: Bad Block Marker Offset"},
        // Entry 31 ends the table: an offset there or beyond would end it
        // early or write past it.
        {"60 offset 31", 60, LargePage(8), {{"Bad Block Marker Offset", 31}}, "Invalid setting for \"BB Marker Offset\""},
        {"60 offset 200", 60, LargePage(16), {{"Bad Block Marker Offset", 200}}, "Invalid setting for \"BB Marker Offset\""},
        {"88 small spare", 88, LargePage(16, 32), {}, "Only Large page devices supportted by this BBM now"},
        {"94 small spare", 94, LargePage(16, 32), area, "Only Large page devices supportted by this BBM now"},
        {"94 without start", 94, LargePage(8), {{"Required good block area: Number of blocks", 4}},
         "Missed Special Feature 'Required good block area: Start block'"},
        {"94 without size", 94, LargePage(8), {{"Required good block area: Start block", 4}},
         "Missed Special Feature 'Required good block area: Number of blocks'"},
        {"150 16-bit", 150, LargePage(16), {}, "device data width specified niether 16 nor 8!?"},
    };
    for (const auto& c : cases) ExpectRefused(c);
}

TEST_F(OwnMarks, AllFourSkipFromBlockZeroOverTheReserve) {
    for (u32 id : {60u, 88u, 94u, 150u}) {
        SchemeCase sc;
        sc.name = "id " + std::to_string(id);
        sc.schemeId = id;
        sc.geometry = LargePage(8);
        sc.imageBlocks = 60;  // more than the 56 blocks outside the reserve
        sc.features = {{"Bad Block Marker Offset", 8},
                       {"Required good block area: Start block", 40},
                       {"Required good block area: Number of blocks", 2}};
        sc.badBlocks = {{{12, 13, 30}, {}, {20, 55}, {1, 2, 3, 4, 5, 6, 7, 8}}};
        if (id == 88) sc.badBlocks[3] = {11, 12, 13, 14, 15, 16, 17, 18};  // blocks 0 to 9 must be good
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << sc.name << ": " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 56u) << sc.name;
        EXPECT_EQ(out.readBlocks, 56u) << sc.name;
        ExpectSkipPlacements();
        ExpectPlacements({At(3, 55, 63), At(2, 55, 57)});
        EXPECT_TRUE(host().failures.empty()) << sc.name;
        // Past the reserve the translation fails whether or not the socket
        // takes part.
        u32 physical[4];
        EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(56, physical), 40);
        Destroy();
    }
}

TEST_F(OwnMarks, BadBlocksInsideTheRangeFailTheirSocketAndAreNotListed) {
    struct Case {
        const char* name;
        u32 id;
        std::map<std::string, u32> features;
        std::vector<u32> bad;  // on socket index 2
        u32 failing;           // the one inside the range
        const char* trace;
    } cases[] = {
        {"88", 88, {}, {7, 10}, 7,
         "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#7 found within the block#0~#9 is not allowed\n"},
        {"94", 94, {{"Required good block area: Start block", 20}, {"Required good block area: Number of blocks", 5}},
         {19, 24, 25}, 24, "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#24 found within the block#20~#24 is not allowed\n"},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = c.id;
        sc.geometry = LargePage(8);
        sc.imageBlocks = 40;
        sc.features = c.features;
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorMessage;
        ExpectFailures({{6, 0x4, c.failing * 4096 + 2048, 0}});
        EXPECT_TRUE(trace().Contains(c.trace)) << c.name;
        // Only the blocks outside the range are skipped.
        std::vector<u32> listed;
        for (u32 b : c.bad)
            if (b != c.failing) listed.push_back(b);
        for (u32 logical = 0; logical < 30; ++logical)
            ExpectPlacements({At(2, logical, schemetest::NthGoodBlock(listed, logical))});
        Destroy();
    }
    // Id 88's example: block 7 is reported at page address 30,720.
    EXPECT_EQ(7u * 4096 + 2048, 30720u);
}

TEST_F(OwnMarks, AHostThatKeepsTheSocketStopsTheJob) {
    SchemeCase sc;
    sc.schemeId = 88;
    sc.geometry = LargePage(16);
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    m_scheme->NewDevicesNotify();
    EXPECT_EQ(m_scheme->ReportBadBlock(0x3, 9), 1);
    ExpectFailures({{6, 0x1, 9 * 4096 + 2048, 0}, {6, 0x2, 9 * 4096 + 2048, 0}});
    EXPECT_EQ(m_scheme->ReportBadBlock(0x3, 10), 0);
}

TEST_F(OwnMarks, RangeSchemesNeedTheirInitialize) {
    for (u32 id : {88u, 94u}) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = LargePage(8);
        Build(sc);
        auto e = EXPECT_HOST_ERROR(m_scheme->ReportBadBlock(1, 3), 32);
        EXPECT_EQ(e.message, "not intialized");
        Destroy();
    }
}

TEST_F(OwnMarks, DestructorsTraceAndReturnTheirTables) {
    struct Case {
        u32 id;
        const char* trace;
        size_t tablesKept;  // id 60 leaves its table with the host
    } cases[] = {
        {60, "BBMgr_Skip_BBMark: dtor\n", 1},
        {88, "BBMgr_Skip_Inventec: dtor\n", 0},
        {94, "BBMgr_Skip_RGB: dtor\n", 0},
        {150, "BBMgr_Magellan_Nav_Skip: dtor\n", 0},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = LargePage(8);
        sc.features = {{"Bad Block Marker Offset", 8},
                       {"Required good block area: Start block", 40},
                       {"Required good block area: Number of blocks", 2}};
        Build(sc);
        Initialize();
        size_t before = host().MemBufLive();
        trace().Clear();
        Destroy();
        EXPECT_EQ(host().MemBufLive(), before - 1 + c.tablesKept) << c.id;
        EXPECT_TRUE(trace().Text().rfind(std::string(c.trace) + "BadBlockMgr: dtor\n", 0) == 0) << trace().Text();
    }
}

}  // namespace

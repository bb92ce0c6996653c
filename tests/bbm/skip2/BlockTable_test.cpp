// The skip scheme with a block map table in block 0 (247).
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

using schemetest::At;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;
using skip2test::TraceHas;

// 8 entries of 16 bits per page (16 main bytes), 4 spare bytes.
schemetest::Geometry TableDevice(u32 devBlocks, u32 maxBad) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = 8;
    g.maxBad = maxBad;
    g.mainWords = 8;
    g.spareWords = 2;
    g.dataWidth = 16;
    return g;
}

// Table page p of a socket: entries p x 8 onward, count of them, high byte
// first, the rest of the page 0xFF.
std::vector<u8> TablePage(const std::vector<u32>& bad, u32 first, u32 count) {
    std::vector<u8> page(20, 0xFF);
    for (u32 k = 0; k < count; ++k) {
        u32 physical = schemetest::NthGoodBlock(bad, first + k);
        page[2 * k] = static_cast<u8>(physical >> 8);
        page[2 * k + 1] = static_cast<u8>(physical);
    }
    return page;
}

class BlockTable : public schemetest::SchemeHarness {};

TEST_F(BlockTable, BlockZeroHoldsEachSocketsTable) {
    // f = 40 - 5 = 35 entries: pages 0 to 3 full, page 4 with 3 entries
    // less the socket's bad-block count.
    SchemeCase sc;
    sc.schemeId = 247;
    sc.geometry = TableDevice(40, 5);
    sc.imageBlocks = 50;
    sc.badBlocks = {{{}, {1, 2}, {10, 11, 12}, {20}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 35u);
    std::vector<schemetest::Expected> table;
    for (int s = 0; s < 4; ++s) {
        const auto& bad = sc.badBlocks[s];
        u32 first = schemetest::NthGoodBlock(bad, 0);
        for (u32 page = 0; page < 4; ++page)
            table.push_back(At(s, 0, page, first, PageData::Data(TablePage(bad, 8 * page, 8))));
        u32 L = static_cast<u32>(bad.size());
        table.push_back(At(s, 0, 4, first, PageData::Data(TablePage(bad, 32, L < 3 ? 3 - L : 0))));
        for (u32 logical = 1; logical < 35; ++logical)
            table.push_back(At(s, logical, schemetest::NthGoodBlock(bad, logical)));
    }
    // Socket 2's three bad blocks use up page 4; its full pages keep all
    // their entries.
    ExpectPlacements(table);
    // Literal entries: no bad blocks 00 00 00 01 00 02, bad 1 and 2 give
    // 00 00 00 03 00 04.
    EXPECT_EQ(std::vector<u8>(out.Find(schemetest::Pass::Program, 0, 0, 0)->data.bytes.begin(),
                              out.Find(schemetest::Pass::Program, 0, 0, 0)->data.bytes.begin() + 6),
              (std::vector<u8>{0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(std::vector<u8>(out.Find(schemetest::Pass::Program, 1, 0, 0)->data.bytes.begin(),
                              out.Find(schemetest::Pass::Program, 1, 0, 0)->data.bytes.begin() + 6),
              (std::vector<u8>{0, 0, 0, 3, 0, 4}));
    // Pages above the table are the request buffer's page, erased-looking;
    // the image's own block 0 never reaches the device.
    for (u32 page = 5; page < 8; ++page) {
        EXPECT_EQ(out.Find(schemetest::Pass::Program, 2, 0, page)->data, PageData::ImagePage(0, page));
        const u8* p = ImagePagePtr(0, page);
        EXPECT_EQ(std::vector<u8>(p, p + 20), std::vector<u8>(20, 0xFF)) << "page " << page;
    }
}

TEST_F(BlockTable, AWholeNumberOfTablePagesLeavesPageGErased) {
    // f = 40 - 8 = 32 = 4 pages exactly.
    SchemeCase sc;
    sc.schemeId = 247;
    sc.geometry = TableDevice(40, 8);
    sc.imageBlocks = 32;
    sc.badBlocks[0] = {5};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(out.Find(schemetest::Pass::Program, s, 0, 4)->data, PageData::Data(std::vector<u8>(20, 0xFF)))
            << "socket " << s;
        EXPECT_EQ(out.Find(schemetest::Pass::Program, s, 0, 3)->data,
                  PageData::Data(TablePage(sc.badBlocks[s], 24, 8)));
    }
}

TEST_F(BlockTable, EndBlockSwitchesTheDevicesTailOff) {
    struct Case {
        const char* name;
        bool set;
        u32 end;
        u32 firstOff;  // first block switched off, 40 for none
    } cases[] = {
        {"absent", false, 0, 40},
        {"end 30", true, 30, 30},
        {"end 0 keeps block 0", true, 0, 1},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 247;
        sc.geometry = TableDevice(40, 5);
        if (c.set) sc.features["Special partition end block"] = c.end;
        Build(sc);
        host().Config().disabledBlocks[1].insert(0);
        Initialize();
        for (u32 b = 0; b < 40; ++b)
            EXPECT_EQ(host().BlockEnableGet(1, b), b == 0 || b < c.firstOff ? 1 : 0) << c.name << " block " << b;
        EXPECT_EQ(host().CallCount("BlockEnableCommit"), 1u) << c.name;
        Destroy();
    }
}

TEST_F(BlockTable, ASecondScanRebuildsTheTables) {
    SchemeCase sc;
    sc.schemeId = 247;
    sc.geometry = TableDevice(40, 5);
    sc.imageBlocks = 40;
    sc.badBlocks[2] = {1, 2, 3};
    Build(sc);
    Initialize();
    PowerUp();
    m_case.badBlocks[2] = {4};
    PowerUp();
    ProgramPass();
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 2, 0, 0)->data, PageData::Data(TablePage({4}, 0, 8)));
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 2, 0, 4)->data, PageData::Data(TablePage({4}, 32, 2)));
    Destroy();
    EXPECT_TRUE(TraceHas("BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"));
    EXPECT_EQ(host().MemBufLive(), 0u);
}

}  // namespace

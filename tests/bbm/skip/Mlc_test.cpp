// Skip schemes for MLC devices: fixed pages of the first logical block, or
// every blank page, are left unprogrammed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DebugTrace.h"
#include "SkipCases.h"

namespace {

using schemetest::At;
using schemetest::Pass;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

class Mlc : public schemetest::SchemeHarness {
protected:
    // 128-page blocks of a small page, as on the MLC devices.
    static SchemeCase MlcCase(u32 id) {
        SchemeCase sc;
        sc.name = "id " + std::to_string(id);
        sc.schemeId = id;
        sc.geometry.devBlocks = 16;
        sc.geometry.maxBad = 4;
        sc.geometry.pagesPerBlock = 128;
        sc.imageBlocks = 3;
        sc.badBlocks = {{{1}, {}, {1, 2}, {}}};
        return sc;
    }
};

TEST_F(Mlc, FixedPagesOfTheFirstLogicalBlockStayErased) {
    const std::vector<u32> mlc = {2, 3, 4, 5, 126, 127};
    const std::vector<u32> mlc2 = {4, 5, 6, 7, 8, 9, 126, 127};
    struct Case {
        u32 id;
        std::vector<u32> leftOut;
        const char* dtor;
    } cases[] = {
        {98, mlc, "BBMgr_Skip_MLC: dtor\n"},
        {138, mlc2, "BBMgr_Skip_MLC2: dtor\n"},
        {176, mlc2, "BBMgr_Skip_MLC4: dtor\n"},
        {186, mlc2, "BBMgr_Skip_MLC5: dtor\n"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MlcCase(c.id);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << sc.name << ": " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 3u);
        EXPECT_EQ(out.readBlocks, 3u);
        for (const auto& p : out.placements) {
            EXPECT_EQ(p.physical, schemetest::NthGoodBlock(sc.badBlocks[p.socket], p.logical)) << sc.name;
            bool gone = p.pass == Pass::Program && p.logical == 0 &&
                        std::find(c.leftOut.begin(), c.leftOut.end(), p.page) != c.leftOut.end();
            // Read still takes every page, the left-out ones included.
            EXPECT_EQ(p.data, gone ? PageData::None() : PageData::ImagePage(p.logical, p.page))
                << sc.name << " socket " << p.socket << " logical " << p.logical << " page " << p.page;
        }
        trace().Clear();
        Destroy();
        EXPECT_EQ(trace().Text(), std::string(c.dtor) + "BadBlockMgr: dtor\n");
    }
}

TEST_F(Mlc, BlankPagesAreNotProgrammedButStillVerified) {
    for (u8 width : {8, 16}) {
        SchemeCase sc = MlcCase(139);
        sc.geometry.pagesPerBlock = 4;
        sc.geometry.dataWidth = width;
        Build(sc);
        Initialize();
        ASSERT_EQ(PowerUp(), 0);
        const u32 pageBytes = sc.geometry.PageBytes();
        std::memset(ImagePagePtr(0, 1), 0xFF, pageBytes);
        std::memset(ImagePagePtr(2, 3), 0xFF, pageBytes);
        // Blank in the first half only: the data behind it must be written.
        std::memset(ImagePagePtr(1, 2), 0xFF, pageBytes / 2 + 1);
        trace().Clear();
        ProgramPass();
        for (const auto& p : m_outcome.placements) {
            bool blank = (p.logical == 0 && p.page == 1) || (p.logical == 2 && p.page == 3);
            EXPECT_EQ(p.data, blank ? PageData::None() : PageData::ImagePage(p.logical, p.page))
                << int(width) << "-bit logical " << p.logical << " page " << p.page;
        }
        EXPECT_EQ(trace().Text(), "Page Skip on Blk = 0, Page = 1\nPage Skip on Blk = 2, Page = 3\n");

        host().Config().jobStep = 10;  // verify
        ImagePageInfo info = WholeImage();
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m_scheme->PageDataGet(0, 1, mode, data, info);
        for (u8* d : data) EXPECT_EQ(d, ImagePagePtr(0, 1));
        Destroy();
    }
}

}  // namespace

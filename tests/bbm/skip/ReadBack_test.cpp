// Scheme 140: which device blocks a read job takes, where they land in the
// image, and which pages it leaves out.
#include <gtest/gtest.h>

#include "DebugTrace.h"
#include "SkipCases.h"

namespace {

using schemetest::Pass;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kBanner[] = {
    "BBMgr_ReadBack::Initialize()\n",
    "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
    "This BBM can only be used for 'Load Master' or 'Read Job'\n",
    "If you machine get dead while read or verify, Please ask Brannick Algo Engineer\n",
    "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
    "\nAnd, it's prefered to close the 'partial download' feature\n",
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
};
const char* const kSettingsHead[] = {
    "\nAccording the default settings and/or the special feature settings, \n",
    "This BBM will work as below information: \n",
};
const char* const kReadBadBlocks[] = {
    "As enabled to read the bad block, Please pay attention to the below settings:\n",
    "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
    "___2nd, Verify may have errors because of the error-bits;\n\n",
};
const char* const kLast =
    "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n";

class ReadBack : public skiptest::SkipHarness {
protected:
    static SchemeCase ReadCase(std::map<std::string, u32> features) {
        SchemeCase sc;
        sc.schemeId = 140;
        sc.geometry.spareWords = 8;
        sc.imageBlocks = 16;
        sc.features = std::move(features);
        // Block 0 bad passes: the scheme fails no socket.
        sc.badBlocks = {{{0, 12}, {3}, {5}, {2}}};
        return sc;
    }

    // The event-log lines of Initialize for a range, after any mark line.
    static std::vector<std::string> InitLog(u32 first, u32 total, bool moved, bool readBad,
                                            std::vector<std::string> markLines = {}) {
        std::vector<std::string> log(std::begin(kBanner), std::end(kBanner));
        log.insert(log.end(), markLines.begin(), markLines.end());
        log.insert(log.end(), std::begin(kSettingsHead), std::end(kSettingsHead));
        if (readBad) log.insert(log.end(), std::begin(kReadBadBlocks), std::end(kReadBadBlocks));
        const std::string f = std::to_string(first), l = std::to_string(first + total - 1);
        log.push_back("Only blocks #" + f + "th ~ #" + l +
                      "th of the chip will be read and other location of the image file is meaningless\n");
        if (moved)
            log.push_back("#" + f + "th ~ #" + l + "th blocks of the chip will located from 0th ~ #" +
                          std::to_string(total - 1) + "th blocks of the image file.\n");
        else
            log.push_back("#" + f + "th ~ #" + l + "th blocks of the chip will located at the same location of the image file.\n");
        log.push_back(kLast);
        return log;
    }

    std::vector<std::string> InitializeLog(const SchemeCase& sc) {
        Build(sc);
        size_t from = host().eventLog.size();
        Initialize();
        return std::vector<std::string>(host().eventLog.begin() + static_cast<std::ptrdiff_t>(from),
                                        host().eventLog.end());
    }
};

TEST_F(ReadBack, RangesFromTheSettings) {
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        u32 first, total;
        bool moved;
    } cases[] = {
        {"no settings", {}, 0, 16, false},
        {"in place", {{"BBM RB: Read Chip Blocks From", 4}, {"BBM RB: Total Read Blocks", 6}}, 4, 6, false},
        {"in place, total cut", {{"BBM RB: Read Chip Blocks From", 4}, {"BBM RB: Total Read Blocks", 100}}, 4, 12, false},
        {"in place, start past the image", {{"BBM RB: Read Chip Blocks From", 16}}, 0, 16, false},
        {"moved", {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 5}},
         10, 5, true},
        {"moved, total cut to the device", {{"BBM RB: Move Read Blocks", 7}, {"BBM RB: Read Chip Blocks From", 60},
                                            {"BBM RB: Total Read Blocks", 10}}, 60, 4, true},
        {"moved, total cut to the image", {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 20}}, 20, 16, true},
        {"moved, start past the device", {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 64}}, 0, 16, true},
    };
    for (const auto& c : cases) {
        SchemeCase sc = ReadCase(c.features);
        sc.name = c.name;
        EXPECT_EQ(InitializeLog(sc), InitLog(c.first, c.total, c.moved, false)) << c.name;
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), c.moved ? c.total : 16u) << c.name;
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), m_scheme->NumBlocksProgGet()) << c.name;
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 0) << c.name;
        Destroy();
    }
}

TEST_F(ReadBack, BlocksReadInPlaceLeaveOutBadBlocksAndTheRest) {
    SchemeCase sc = ReadCase({{"BBM RB: Read Chip Blocks From", 2}, {"BBM RB: Total Read Blocks", 8}});
    trace().Clear();
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.readNotifyResult, 0);
    EXPECT_TRUE(host().failures.empty());
    for (const auto& p : out.placements) {
        bool bad = std::count(sc.badBlocks[p.socket].begin(), sc.badBlocks[p.socket].end(), p.logical) > 0;
        EXPECT_EQ(p.physical, bad ? 0u : p.logical) << "socket " << p.socket << " block " << p.logical;
        // A block any socket lists is left out on all of them.
        bool anyBad = p.logical == 2 || p.logical == 3 || p.logical == 5 || p.logical == 12 || p.logical == 0;
        bool inRange = p.logical >= 2 && p.logical < 10;
        EXPECT_EQ(p.data, inRange && !anyBad ? PageData::ImagePage(p.logical, p.page) : PageData::None())
            << "block " << p.logical << " page " << p.page;
    }
    EXPECT_TRUE(trace().Contains("PageDataGetRead Block #0 over range A\n"));
    EXPECT_TRUE(trace().Contains("PageDataGetRead Block #10 over range A\n"));
    EXPECT_FALSE(trace().Contains("PageDataGetRead Block #10 over range A\nPageDataGetRead Block #10"));
    EXPECT_TRUE(trace().Contains("PageDataGetRead Bad block at dut #1, block #3\n"));
    EXPECT_TRUE(trace().Contains("BlockNumTranslate Bad block at dut #2, block #5\n"));
}

// Moved blocks are tested for bad blocks where they are read: image block
// k comes from device block F + k.
TEST_F(ReadBack, MovedBlocksAreTestedAtTheDeviceBlockRead) {
    SchemeCase sc = ReadCase(
        {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 5}});
    trace().Clear();
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.readBlocks, 5u);
    for (const auto& p : out.placements) {
        // Device block 12 is bad on socket index 0; socket 3's bad block 2 is
        // never read.
        bool bad = p.logical == 2;
        EXPECT_EQ(p.physical, bad && p.socket == 0 ? 0u : 10 + p.logical) << "socket " << p.socket;
        EXPECT_EQ(p.data, bad ? PageData::None() : PageData::ImagePage(p.logical, p.page)) << "block " << p.logical;
    }
    EXPECT_TRUE(trace().Contains("PageDataGetRead Bad block at dut #0, block #12\n"));
    EXPECT_TRUE(trace().Contains("BlockNumTranslate Bad block at dut #0, block #12\n"));

    // Past the total, nothing is read.
    ImagePageInfo info = WholeImage();
    u8* data = ImagePagePtr(0, 0);
    trace().Clear();
    m_scheme->PageDataGetRead(5, 0, data, info);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(trace().Text(), "PageDataGetRead Block #5 over range B\n");
}

TEST_F(ReadBack, ReadingBadBlocksLeavesNothingOut) {
    SchemeCase sc = ReadCase({{"BBM RB: Read Bad Blocks", 2}});
    EXPECT_EQ(InitializeLog(sc), InitLog(0, 16, false, true));
    Destroy();
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    for (const auto& p : out.placements) {
        EXPECT_EQ(p.physical, p.logical);
        EXPECT_EQ(p.data, PageData::ImagePage(p.logical, p.page));
    }
}

TEST_F(ReadBack, MarkTableFromStyleAndLocation) {
    SchemeCase sc = ReadCase({{"BBM RB: BB Mark Style", 2}, {"BBM RB: BB Mark Location", 3}});
    EXPECT_EQ(InitializeLog(sc),
              InitLog(0, 16, false, false, {"BB mark located at #3th of spare area, style is 0x2\n"}));
    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
    EXPECT_EQ(skiptest::MarkTable(m_scheme, 9), (std::vector<u16>{0, 0, 0, 2, 15, 15, 15, 15, 15}));
    const size_t live = host().MemBufLive();
    trace().Clear();
    Destroy();
    EXPECT_EQ(host().MemBufLive(), live - 1);
    EXPECT_EQ(trace().Text(), "BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n");

    const skiptest::RefusedCase cases[] = {
        {"no location", 140, sc.geometry, {{"BBM RB: BB Mark Style", 1}}, "'BBM RB: BB Mark Location' missed"},
        {"location past the spare area", 140, sc.geometry, {{"BBM RB: BB Mark Style", 1}, {"BBM RB: BB Mark Location", 8}},
         "'BBM RB: BB Mark Location' has bad value"},
    };
    for (const auto& c : cases) ExpectRefused(c);
}

TEST_F(ReadBack, APageOutsideTheRequestBufferStopsTheRead) {
    SchemeCase sc = ReadCase({});
    Build(sc);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    const u32 pageBytes = sc.geometry.PageBytes();
    ImagePageInfo info = WholeImage();
    info.end_data_p -= 1;  // one byte short of the last page
    u8* data = nullptr;
    m_scheme->PageDataGetRead(15, 0, data, info);
    EXPECT_EQ(data, ImagePagePtr(15, 0));
    EXPECT_HOST_ERROR(m_scheme->PageDataGetRead(15, 1, data, info), 40);
    // A buffer that starts at block 4: block 4 is its first page, block 3
    // lies before it.
    info = WholeImage();
    info.beg_data_p = ImagePagePtr(4, 0);
    info.beg_addr_lo = 4 * 2 * pageBytes;
    m_scheme->PageDataGetRead(4, 0, data, info);
    EXPECT_EQ(data, ImagePagePtr(4, 0));
    EXPECT_HOST_ERROR(m_scheme->PageDataGetRead(3, 1, data, info), 40);
    BadBlockMgr::DATA_MODE_E mode;
    u8* slots[4];
    EXPECT_HOST_ERROR(m_scheme->PageDataGet(3, 1, mode, slots, info), 40);
}

}  // namespace

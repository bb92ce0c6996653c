// The HiFFS schemes through the scheme harness: 214 (the map sector in the
// two lowest good reserve blocks) and 163 (boot area, map-table pages).
#include <gtest/gtest.h>

#include <algorithm>

#include "HiffsCases.h"

namespace {

using hiffstest::Bytes;
using hiffstest::Sector;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

TEST(HiffsSchemes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(214, "MTK_MTD_MP", "bbm/filesystem/BBMgr_TD_HIFFS.cpp");
}

class Hiffs : public schemetest::SchemeHarness {
protected:
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, socket, logical, page);
    }
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = At(socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    Bytes PageOf(int socket, u32 logical, u32 page) {
        const auto* p = At(socket, logical, page);
        return p ? p->data.bytes : Bytes{};
    }
    bool Logged(const std::string& line) {
        const auto log = EventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    u32 Disabled() {
        u32 off = 0;
        for (const auto& call : host().calls)
            if (call.name == "BlockEnableSet" && call.args[2] == 0) ++off;
        return off;
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

// D = 4096, M = 80: reserve 4014 .. 4095, 82 entries.
TEST_F(Hiffs, TdMapSectors) {
    struct Case {
        const char* name;
        u32 imageBlocks, maxBad;
        std::vector<u32> bad;
        u32 copy1Block, copy0Block;  // logical
        u32 copy1At, copy0At;        // physical
        std::map<u32, u32> entries;
        std::vector<std::pair<u32, u32>> moved;
        u32 disabled;
    } cases[] = {
        {"no bad blocks", 4096, 80, {}, 4014, 4015, 4014, 4015, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}, {}, 80},
        {"0x123 and the last block", 4096, 80, {0x123, 4095}, 4014, 4015, 4014, 4015,
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {80, 0x00000123}, {81, 0x00FFFFF9}}, {{0x123, 4094}}, 80},
        {"the reserve start", 4096, 80, {4014}, 4014, 4015, 4015, 4016,
         {{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}}, {}, 80},
        {"two image blocks, the top two bad", 4096, 80, {5, 6, 4094, 4095}, 4014, 4015, 4014, 4015,
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {78, 6}, {79, 5}, {80, 0x00FFFFF9}, {81, 0x00FFFFF9}},
         {{5, 4093}, {6, 4092}}, 80},
        // The map blocks follow the image's end; the reserve is the device's.
        {"short image", 100, 80, {50}, 18, 19, 4014, 4015,
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {81, 50}}, {{50, 4095}}, 0},
        // 118 is the largest maximum whose 120 entries the sector holds.
        {"the largest maximum", 4096, 118, {3, 4095}, 3976, 3977, 3976, 3977,
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {118, 3}, {119, 0x00FFFFF9}}, {{3, 4094}}, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 214;
        sc.geometry = hiffstest::SmallPage(4096, c.maxBad);
        sc.imageBlocks = c.imageBlocks;
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, c.imageBlocks);
        EXPECT_TRUE(host().failures.empty());
        const std::string line = "The two sectors(#" + std::to_string(c.copy0Block) + ", #" +
                                 std::to_string(c.copy1Block) +
                                 ") of sector table are reserved as 'BBM map blocks' and there should be empty in "
                                 "your data file\n";
        EXPECT_TRUE(Logged(line));
        EXPECT_EQ(Disabled(), c.disabled);
        EXPECT_EQ(PhysicalOf(1, c.copy1Block), c.copy1At);
        EXPECT_EQ(PhysicalOf(1, c.copy0Block), c.copy0At);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(1, m.first), m.second) << m.first;

        const Bytes one = Sector(1, 0, c.maxBad + 2, c.entries);
        Bytes zero = one;
        zero[4] = 0;
        hiffstest::Put32(zero, 508, hiffstest::Get32(one, 508) - 1);
        EXPECT_EQ(hiffstest::Get32(zero, 508), hiffstest::WordSum(zero));
        Bytes page1(PageOf(1, c.copy1Block, 0)), page0(PageOf(1, c.copy0Block, 0));
        ASSERT_EQ(page1.size(), 528u);
        ASSERT_EQ(page0.size(), 528u);
        EXPECT_EQ(Bytes(page1.begin(), page1.begin() + 512), one);
        EXPECT_EQ(Bytes(page0.begin(), page0.begin() + 512), zero);
        EXPECT_TRUE(std::all_of(page1.begin() + 512, page1.end(), [](u8 v) { return v == 0xFF; }));
        // A socket without bad blocks gets its own sectors.
        const Bytes clean = PageOf(0, c.copy1Block, 0);
        ASSERT_EQ(clean.size(), 528u);
        EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 512),
                  Sector(1, 0, c.maxBad + 2, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}));
        // The map blocks' other pages are the image's.
        ASSERT_NE(At(1, c.copy1Block, 1), nullptr);
        EXPECT_EQ(At(1, c.copy1Block, 1)->data, schemetest::PageData::ImagePage(c.copy1Block, 1));
        Done();
    }
}

TEST_F(Hiffs, TdRefusedSettings) {
    struct Case {
        const char* name;
        u32 mainBytes, maxBad, imageBlocks;
        u32 code;
        const char* message;
        const char* line;
    } cases[] = {
        {"maximum above 120", 512, 121, 4096, 553, "Too many bad block allowed",
         "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"},
        {"maximum 119", 512, 119, 4096, 553, "Too many bad block allowed",
         "ERROR: ONLY 118 bad blocks at maximum fit the BBM map sector, but currently m_blk_bad_max = #119\n"},
        {"image shorter than the reserve", 512, 80, 82, 553, "Too few blocks for the BBM map blocks.", nullptr},
        {"page below a sector", 256, 80, 4096, 552, "Page too small for the BBM map sector.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 214;
        sc.geometry = hiffstest::SmallPage(4096, c.maxBad);
        sc.geometry.mainWords = c.mainBytes;
        sc.imageBlocks = c.imageBlocks;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, c.code);
        EXPECT_EQ(out.errorMessage, c.message);
        if (c.line) {
            EXPECT_TRUE(Logged(c.line));
        }
        Done();
    }
}

}  // namespace

// Scheme 108: the reserve walk, the NR remap table on block 0's last page in
// both byte orders, the 6-byte codes, the fill pages, the lookup, the
// failed sockets and the errors of Initialize.
#include <gtest/gtest.h>

#include "NrHarness.h"

namespace {

using nrtest::NrExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kReserved = "MON: Number of Reserved blocks";
const char* const kTop = "MON: Next Block of Reserved Area";
const char* const kFill = "MON: Force filling FF to reserved bad block tables";
const char* const kSpare = "Spare area";
const char* const kFile = "bbm/reserved/BBMgr_Monahans.cpp";

class Monahans : public nrtest::NrHarness {};

TEST(NrSchemes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(108, "Monahans BBM", "bbm/reserved/BBMgr_Monahans.cpp");
    schemetest::ExpectRegistryEntry(201, "Monahans with AtmelECC", "bbm/reserved/BBMgr_Monahans_AtmelECC.cpp");
    schemetest::ExpectRegistryEntry(225, "Boot Rom", "bbm/reserved/BBMgr_BootRom.cpp");
    schemetest::ExpectRegistryEntry(230, "Monahans with InternalECC", "bbm/reserved/BBMgr_Monahans_InternalECC.cpp");
    schemetest::ExpectRegistryEntry(233, "Monahans with InternalECC V2",
                                    "bbm/reserved/BBMgr_Monahans_InternalECC_V2.cpp");
    schemetest::ExpectRegistryEntry(248, "Monahans with BCH ECC", "bbm/reserved/BBMgr_Monahans_with_BCH_ECC.cpp");
}

struct LayoutCase {
    const char* name;
    u8 width;
    std::map<std::string, u32> features;
    std::array<std::vector<u32>, 4> bad;
    u32 top;  // T the job gives, or D
    u8 failed = 0;
    u32 pages = 4;
    u32 imageBlocks = 16;
};

TEST_F(Monahans, ReplacementsTablesAndPagesOfEachSocket) {
    const LayoutCase cases[] = {
        {"no bad blocks, 8-bit", 8, {{kReserved, 8}, {kSpare, 1}}, {}, 64},
        {"no bad blocks, 16-bit, no spare area", 16, {{kReserved, 8}}, {}, 64},
        // 5 and T - 1: T - 1 is passed over; 5 and 9: the two top blocks.
        {"5 and T-1, 5 and 9, 16-bit", 16, {{kReserved, 8}, {kSpare, 1}}, {{{5, 63}, {5, 9}, {}, {1, 2, 3}}}, 64},
        {"5 and T-1, 5 and 9, 8-bit", 8, {{kReserved, 8}, {kSpare, 1}}, {{{5, 63}, {5, 9}, {}, {1, 2, 3}}}, 64},
        // Counted down from T = 40; the 0xFFFF rule from T - R = 32; the
        // disabled blocks and the program range still follow D.
        {"T below D", 16, {{kReserved, 8}, {kSpare, 1}, {kTop, 40}}, {{{3, 33, 39}, {35, 36}, {}, {10}}}, 40},
        // A socket with more bad blocks than R gets no table and keeps
        // every block; the others get theirs.
        {"more than R on one socket", 16, {{kReserved, 3}, {kSpare, 1}}, {{{7}, {}, {4, 5, 6, 7}, {60, 61, 62}}}, 64,
         0x4},
        {"fill 1 on 64 pages", 8, {{kReserved, 8}, {kFill, 1}}, {{{}, {1}, {}, {}}}, 64, 0, 64, 2},
        {"fill 2 on 64 pages", 8, {{kReserved, 8}, {kFill, 2}}, {{{}, {1}, {}, {}}}, 64, 0, 64, 2},
        // Fewer than 24 pages: the fill runs from page 0.
        {"fill 1 on 4 pages", 16, {{kReserved, 8}, {kFill, 1}, {kSpare, 1}}, {{{2}, {}, {}, {}}}, 64},
        {"one page per block", 16, {{kReserved, 8}, {kFill, 1}, {kSpare, 1}}, {{{2}, {}, {}, {}}}, 64, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(c.width, 64, c.pages);
        sc.imageBlocks = c.imageBlocks;
        sc.features = c.features;
        sc.badBlocks = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const u32 R = c.features.at(kReserved);
        EXPECT_EQ(out.progBlocks, std::min(c.imageBlocks, 64 - R));
        NrExpect e;
        e.R = R;
        e.top = c.top;
        e.failed = c.failed;
        e.fillFF = c.features.count(kFill) && c.features.at(kFill) == 1;
        if (c.features.count(kSpare)) e.code = [&](std::vector<u8>& p) { nrtest::SixByteCodes(p, c.width / 8); };
        ExpectNrLayout(e);
        EXPECT_EQ(out.readNotifyResult, 0);
        m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
}

TEST_F(Monahans, TableBytesAsTheBusHoldsThem) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(width);
        sc.features = {{kReserved, 8}};
        sc.badBlocks = {{{5, 63}, {}, {}, {}}};
        Run(sc);
        auto page = TablePageOf(0);
        ASSERT_EQ(page.size(), 2112u);
        // 'N' 'R', count 2, 5 -> 62 (T - 1 is bad), 63 -> FF FF, then FF
        // up to 4R + 3.
        std::vector<u8> want8 = {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0x3E, 0x00, 0x3F, 0x00, 0xFF, 0xFF};
        std::vector<u8> want16 = {0x52, 0x4E, 0x00, 0x02, 0x00, 0x05, 0x00, 0x3E, 0x00, 0x3F, 0xFF, 0xFF};
        EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 12), width == 8 ? want8 : want16);
        EXPECT_EQ(std::vector<u8>(page.begin() + 12, page.begin() + 36), std::vector<u8>(24, 0xFF));
        // The image part, spare area included, as the image holds it.
        auto image = ImageCopy(0, 3);
        EXPECT_EQ(std::vector<u8>(page.begin() + 36, page.end()), std::vector<u8>(image.begin() + 36, image.end()));
        // The bad reserve block still used block 61.
        u32 physical[4] = {};
        m_scheme->BlockNumTranslate(63, physical);
        EXPECT_EQ(physical[0], 61u);
        EXPECT_EQ(physical[1], 63u);
        m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
}

TEST_F(Monahans, SocketWithTooManyBadBlocksIsReported) {
    for (bool refuse : {false, true}) {
        SchemeCase sc;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(16);
        sc.features = {{kReserved, 2}};
        sc.badBlocks = {{{}, {3, 4, 5}, {}, {1, 2}}};
        sc.refuseFailures = refuse;
        const auto& out = Run(sc);
        EXPECT_EQ(out.readNotifyResult, refuse ? 1 : 0);
        EXPECT_TRUE(Logged("Found too many bad blocks: 3, on DUT3, max allowed is 2 \n"));
        ExpectFailures({{6, 0x2, 0, 1}});
        m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
}

TEST_F(Monahans, TopBlocksAreDisabledForProgramming) {
    SchemeCase sc;
    sc.schemeId = 108;
    sc.geometry = nrtest::LargePage(16);
    sc.features = {{kReserved, 3}, {kTop, 20}};
    Run(sc);
    std::vector<std::string> calls;
    for (const auto& c : host().calls)
        if (c.name == "BlockEnableSet" || c.name == "BlockEnableCommit") {
            std::string s = c.name;
            for (u64 a : c.args) s += " " + std::to_string(a);
            calls.push_back(s);
        }
    EXPECT_EQ(calls, (std::vector<std::string>{"BlockEnableSet 1 61 0", "BlockEnableSet 1 62 0",
                                               "BlockEnableSet 1 63 0", "BlockEnableCommit"}));
    EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans::Initialize () m_dev_word_size = #2Byte\n"));
    EXPECT_TRUE(nrtest::TraceHas("Number of Reserved blocks=#3\n"));
}

TEST_F(Monahans, InitializeErrors) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        const char* message;  // nullptr: Initialize completes
    } cases[] = {
        {"32 spare bytes", [] {
             auto g = nrtest::LargePage(16);
             g.spareWords = 16;
             return g;
         }(), {{kReserved, 4}}, "Only Large page devices supportted by this BBM now"},
        {"no reserve feature", nrtest::LargePage(16), {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"R > D", nrtest::LargePage(16), {{kReserved, 65}},
         "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"R = D on 500 blocks", nrtest::LargePage(16, 500), {{kReserved, 500}}, nullptr},
        {"R = D on 4096 blocks", nrtest::LargePage(16, 4096), {{kReserved, 4096}},
         "No Enough space for the BB table\n"},
        {"R = (M - 4) / 4", nrtest::LargePage(8, 600), {{kReserved, 511}}, "No Enough space for the BB table\n"},
        {"R = (M - 8) / 4", nrtest::LargePage(8, 600), {{kReserved, 510}}, nullptr},
        // Six code bytes per sector from spare byte 40 fit four sectors only.
        {"4096 main bytes with codes", [] {
             auto g = nrtest::LargePage(16);
             g.mainWords = 2048;
             return g;
         }(), {{kReserved, 4}, {kSpare, 1}}, "ECC field does not fit the spare area"},
        {"4096 main bytes without codes", [] {
             auto g = nrtest::LargePage(16);
             g.mainWords = 2048;
             return g;
         }(), {{kReserved, 4}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 108;
        sc.geometry = c.geometry;
        sc.features = c.features;
        const auto& out = Run(sc);
        if (!c.message) {
            EXPECT_EQ(out.errorStep, Step::None) << out.errorMessage;
        } else {
            EXPECT_EQ(out.errorStep, Step::Initialize);
            EXPECT_EQ(out.errorCode, 553u);
            EXPECT_EQ(out.errorMessage, c.message);
            ASSERT_FALSE(host().errors.empty());
            EXPECT_EQ(host().errors.back().file, kFile);
        }
        if (m_scheme) {
            m_scheme->DeleteObj();
            m_scheme = nullptr;
        }
    }
}

TEST_F(Monahans, NoHostMemoryStopsInitialize) {
    for (int grants : {0, 7}) {
        SchemeCase sc;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(16);
        sc.features = {{kReserved, 4}};
        Build(sc);
        Destroy();
        schemetest::HostWithBuffers poor(fpga(), host().Config(), grants);
        auto params = Params();
        params.flashapi_p = &poor;
        BadBlockMgr* scheme = BadBlockMgr::Construct(&params, nullptr);
        ASSERT_NE(scheme, nullptr);
        auto e = EXPECT_HOST_ERROR(scheme->Initialize(), 553);
        EXPECT_EQ(e.message, "No Enough memory allocated\n");
        EXPECT_EQ(e.file, kFile);
        scheme->DeleteObj();
        EXPECT_EQ(poor.MemBufLive(), 0u) << grants;
    }
}

// Settings that would put a bad image block's data outside the reserve
// fail that socket; replacements outside the program range are allowed.
TEST_F(Monahans, ReplacementsOutsideTheReserve) {
    struct Case {
        const char* name;
        u32 R, top, imageBlocks;
        std::array<std::vector<u32>, 4> bad;
        u8 failed;
        std::vector<std::string> lines;
    } cases[] = {
        {"T past D", 4, 70, 16, {{{5}, {}, {40}, {}}}, 0x1,
         {"Replacement block 69 for block 5 is out of the reserved area on DUT4 \n"}},
        {"T below R", 4, 2, 16, {{{}, {1}, {3}, {}}}, 0x6,
         {"Replacement block 0 for block 1 is out of the reserved area on DUT3 \n",
          "Replacement block 1 for block 3 is out of the reserved area on DUT2 \n"}},
        {"T below the image end", 4, 10, 16, {{{}, {}, {}, {5, 12}}}, 0x8,
         {"Replacement block 9 for block 5 is out of the reserved area on DUT1 \n"}},
        // Past block 0 for a block outside the one-block image: allowed,
        // every entry 0xFFFF.
        {"T below R, one image block", 4, 2, 1, {{{1, 5}, {}, {}, {}}}, 0, {}},
        {"T below D, bad blocks above the image", 8, 40, 16, {{{20}, {5, 45}, {}, {}}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(16);
        sc.imageBlocks = c.imageBlocks;
        sc.features = {{kReserved, c.R}, {kTop, c.top}, {kSpare, 1}};
        sc.badBlocks = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(LoggedStartingWith("Replacement block"), c.lines);
        std::vector<schemetest::FailureExpect> reports;
        for (int s = 0; s < 4; ++s)
            if ((c.failed >> s) & 1) reports.push_back({6, static_cast<u8>(1u << s), 0, 1});
        ExpectFailures(reports);
        NrExpect e;
        e.R = c.R;
        e.top = c.top;
        e.failed = c.failed;
        e.code = [](std::vector<u8>& p) { nrtest::SixByteCodes(p, 2); };
        ExpectNrLayout(e);
        m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
}

}  // namespace

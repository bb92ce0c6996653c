// Schemes 225 and 248: the NR remap table with the boot-ROM BCH parity, the
// reserve of the "RBA area: ..." features walked down or up, and the parity
// input on each bus.
#include <gtest/gtest.h>

#include "BCH.h"
#include "NrHarness.h"

namespace {

using nrtest::NrExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kRbaCount = "RBA area: Number of blocks";
const char* const kRbaStart = "RBA area: Start block";
const char* const kDirection = "Reserved block direction";
const char* const kReserved = "MON: Number of Reserved blocks";
const char* const kSpare = "Spare area";

std::array<u8, 30> Parity(const std::vector<u8>& page) {
    std::array<u8, 30> p{};
    CalBootRomEcc(page.data(), p.data());
    return p;
}

// The parity reversed into spare bytes 32 .. 61, one bus word per pair on
// 16 bits.
void PlaceParity(std::vector<u8>& page, const std::array<u8, 30>& parity, u32 wordSize) {
    for (int m = 0; m < 30; ++m) page[2048 + 32 + m] = parity[wordSize == 2 ? (29 - m) ^ 1 : 29 - m];
}

class BootRom : public nrtest::NrHarness {
protected:
    void Next() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
    // The parity of the page as the buffer holds it.
    static std::function<void(std::vector<u8>&)> BufferParity(u32 wordSize) {
        return [wordSize](std::vector<u8>& p) { PlaceParity(p, Parity(p), wordSize); };
    }
};

TEST_F(BootRom, ByDefaultTheTableOfScheme108WithTheParity) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc;
        sc.schemeId = 108;
        sc.geometry = nrtest::LargePage(width);
        sc.features = {{kReserved, 6}};
        sc.badBlocks = {{{5, 63}, {}, {3, 4, 60}, {9}}};
        ASSERT_EQ(Run(sc).errorStep, Step::None);
        std::vector<std::vector<u8>> nr;
        for (int s = 0; s < 4; ++s) nr.push_back(TablePageOf(s));
        Next();

        sc.schemeId = 225;
        sc.features = {{kRbaCount, 6}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 16u);
        for (int s = 0; s < 4; ++s) {
            std::vector<u8> want = nr[s];
            PlaceParity(want, Parity(nr[s]), width / 8);
            EXPECT_EQ(TablePageOf(s), want) << s;
        }
        NrExpect e;
        e.R = 6;
        e.top = 64;
        e.code = BufferParity(width / 8);
        ExpectNrLayout(e);
        EXPECT_TRUE(nrtest::TraceHas("BBMgr_BootRom::Initialize () m_dev_word_size = #"));
        Next();
        EXPECT_TRUE(nrtest::TraceHas("BBMgr_BootRom: dtor\n"));
    }
}

TEST_F(BootRom, ParityBytesReversedIntoTheSpareArea) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc;
        sc.schemeId = 225;
        sc.geometry = nrtest::LargePage(width);
        sc.features = {{kRbaCount, 6}};
        sc.badBlocks = {{{7}, {}, {}, {}}};
        ASSERT_EQ(Run(sc).errorStep, Step::None);
        auto page = TablePageOf(0);
        // The parity input: the page before the parity, spare 32 .. 61 the image's.
        auto input = page;
        auto image = ImageCopy(0, 3);
        std::copy(image.begin() + 2080, image.begin() + 2110, input.begin() + 2080);
        auto p = Parity(input);
        if (width == 8) {
            EXPECT_EQ(page[2048 + 32], p[29]);
            EXPECT_EQ(page[2048 + 61], p[0]);
        } else {
            EXPECT_EQ(page[2048 + 32], p[28]);
            EXPECT_EQ(page[2048 + 33], p[29]);
            EXPECT_EQ(page[2048 + 60], p[0]);
            EXPECT_EQ(page[2048 + 61], p[1]);
        }
        EXPECT_EQ(page[2048 + 62], image[2048 + 62]);
        EXPECT_EQ(page[2048 + 31], image[2048 + 31]);
        Next();
    }
}

TEST_F(BootRom, ReserveWalkedUpOrDown) {
    struct Case {
        const char* name;
        u32 devBlocks, imageBlocks, R;
        std::map<std::string, u32> features;  // direction and start
        std::array<std::vector<u32>, 4> bad;
        bool down;
        u32 start, top;
        u8 failed;
        std::vector<std::string> lines;
    } cases[] = {
        // 5 -> S + 1; S is at T - R, gets 0xFFFF and uses S + 2.
        {"up from S = 20 past a short image", 64, 16, 4, {{kDirection, 0}, {kRbaStart, 20}},
         {{{5, 20}, {}, {21}, {}}}, false, 20, 24, 0, {}},
        {"up from S = D - R - 1, full image", 64, 64, 4, {{kDirection, 0}, {kRbaStart, 59}},
         {{{5, 59}, {}, {}, {60, 61}}}, false, 59, 63, 0, {}},
        {"up from a low S, full image", 64, 64, 4, {{kDirection, 0}, {kRbaStart, 10}},
         {{{5, 10}, {}, {}, {}}}, false, 10, 14, 0x1,
         {"Replacement block 11 for block 5 is out of the reserved area on DUT4 \n"}},
        {"direction 2 is up", 64, 16, 4, {{kDirection, 2}, {kRbaStart, 20}}, {{{}, {5, 20}, {}, {}}}, false, 20, 24,
         0, {}},
        {"direction 1 is down from T", 64, 16, 4, {{kDirection, 1}, {kRbaStart, 20}}, {{{}, {5, 23}, {}, {}}}, true,
         20, 24, 0, {}},
        // start + R reaches D: the start is taken, T stays D.
        {"start + R = D", 64, 16, 4, {{kDirection, 0}, {kRbaStart, 60}}, {{{}, {}, {5, 60}, {}}}, false, 60, 64, 0,
         {}},
        {"start + R past D", 64, 16, 4, {{kDirection, 0}, {kRbaStart, 62}}, {{{}, {}, {5}, {7, 62, 63}}}, false, 62, 64,
         0x8, {"Replacement block 64 for block 7 is out of the reserved area on DUT1 \n"}},
        // Without a start block the upward walk starts at D - 2D/100 = 4015
        // whatever R is; 0xFFFF from D - R.
        {"up without a start, 4096 blocks", 4096, 16, 4, {{kDirection, 0}}, {{{5, 4095}, {}, {}, {3}}}, false, 4015,
         4096, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 225;
        sc.geometry = nrtest::LargePage(16, c.devBlocks);
        sc.imageBlocks = c.imageBlocks;
        sc.features = c.features;
        sc.features[kRbaCount] = c.R;
        sc.badBlocks = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, std::min(c.imageBlocks, c.devBlocks - c.R));
        EXPECT_EQ(LoggedStartingWith("Replacement block"), c.lines);
        NrExpect e;
        e.R = c.R;
        e.down = c.down;
        e.start = c.start;
        e.top = c.top;
        e.failed = c.failed;
        e.code = BufferParity(2);
        ExpectNrLayout(e);
        // The disabled blocks follow D, not the start block.
        EXPECT_EQ(host().CallCount("BlockEnableSet"), c.R);
        for (u32 b = c.devBlocks - c.R; b < c.devBlocks; ++b) EXPECT_FALSE(host().BlockEnableGet(1, b)) << b;
        Next();
    }
    // The entry at T - R still uses a reserve block.
    SchemeCase sc;
    sc.schemeId = 225;
    sc.geometry = nrtest::LargePage(16);
    sc.features = {{kRbaCount, 4}, {kDirection, 0}, {kRbaStart, 20}};
    sc.badBlocks = {{{5, 20}, {}, {}, {}}};
    ASSERT_EQ(Run(sc).errorStep, Step::None);
    u32 physical[4] = {};
    m_scheme->BlockNumTranslate(20, physical);
    EXPECT_EQ(physical[0], 22u);
    m_scheme->BlockNumTranslate(5, physical);
    EXPECT_EQ(physical[0], 21u);
    auto page = TablePageOf(0);
    EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 12),
              (std::vector<u8>{0x52, 0x4E, 0x00, 0x02, 0x00, 0x05, 0x00, 0x15, 0x00, 0x14, 0xFF, 0xFF}));
    Next();
}

TEST_F(BootRom, BchSchemeParityOnlyWithSpareArea) {
    for (u8 width : {8, 16})
        for (bool spare : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (spare ? " with" : " without") + " spare area");
            SchemeCase sc;
            sc.schemeId = 248;
            sc.geometry = nrtest::LargePage(width);
            sc.features = {{kReserved, 6}};
            if (spare) sc.features[kSpare] = 1;
            sc.badBlocks = {{{5}, {9, 63}, {}, {2}}};
            ASSERT_EQ(Run(sc).errorStep, Step::None);
            NrExpect e;
            e.R = 6;
            e.top = 64;
            if (spare) {
                // On 16 bits the parity covers the device's byte stream: the
                // page with every pair exchanged, all 2080 bytes.
                e.code = [width](std::vector<u8>& p) {
                    auto stream = p;
                    if (width == 16)
                        for (size_t k = 0; k < stream.size(); k += 2) std::swap(stream[k], stream[k + 1]);
                    PlaceParity(p, Parity(stream), width / 8);
                };
            }
            ExpectNrLayout(e);
            EXPECT_EQ(host().MemBufLive(), 8u);  // the temporary copies went back
            Next();
        }
    // The traces name the reference scheme.
    EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans::Initialize () m_dev_word_size = #2Byte\n"));
    EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans: dtor\n"));
    EXPECT_FALSE(nrtest::TraceHas("BBMgr_Monahans_with_BCH_ECC"));
}

TEST_F(BootRom, InitializeErrors) {
    auto smallPage = [] {
        auto g = nrtest::LargePage(16);
        g.mainWords = 512;  // 1024 + 64 bytes: less than the parity's 2080
        return g;
    };
    struct Case {
        const char* name;
        u32 id;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        const char* message;  // nullptr: Initialize completes
    } cases[] = {
        {"32 spare bytes", 225, [] {
             auto g = nrtest::LargePage(8);
             g.spareWords = 32;
             return g;
         }(), {{kRbaCount, 4}}, "Only Large page devices supportted by this BBM now"},
        {"no count", 225, nrtest::LargePage(16), {}, "Missed Special Feature 'RBA area: Number of blocks'"},
        {"R > D", 225, nrtest::LargePage(16), {{kRbaCount, 65}},
         "the value of 'RBA area: Number of blocks' is over range!"},
        // The table area 4 + 4R would reach past the main area.
        {"R past the page", 225, nrtest::LargePage(8, 600), {{kRbaCount, 511}}, "No Enough space for the BB table\n"},
        {"R just fits", 225, nrtest::LargePage(8, 600), {{kRbaCount, 510}}, nullptr},
        {"1088-byte page", 225, smallPage(), {{kRbaCount, 4}}, "Only Large page devices supportted by this BBM now"},
        {"1088-byte page, 248 with parity", 248, smallPage(), {{kReserved, 4}, {kSpare, 1}},
         "Only Large page devices supportted by this BBM now"},
        {"1088-byte page, 248 without parity", 248, smallPage(), {{kReserved, 4}}, nullptr},
        {"248 keeps the fit check", 248, nrtest::LargePage(8, 600), {{kReserved, 511}},
         "No Enough space for the BB table\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = c.geometry;
        sc.features = c.features;
        sc.badBlocks = {{{3}, {}, {}, {}}};
        const auto& out = Run(sc);
        if (!c.message) {
            EXPECT_EQ(out.errorStep, Step::None) << out.errorMessage;
        } else {
            EXPECT_EQ(out.errorStep, Step::Initialize);
            EXPECT_EQ(out.errorCode, 553u);
            EXPECT_EQ(out.errorMessage, c.message);
            ASSERT_FALSE(host().errors.empty());
            EXPECT_EQ(host().errors.back().file,
                      c.id == 225 ? "bbm/reserved/BBMgr_BootRom.cpp" : "bbm/reserved/BBMgr_Monahans_with_BCH_ECC.cpp");
        }
        Next();
    }
}

// A host with no memory beyond the scheme's own buffers: 248's temporary
// copy on 16 bits stops the page with 553.
TEST_F(BootRom, NoMemoryForTheParityCopy) {
    SchemeCase sc;
    sc.schemeId = 248;
    sc.geometry = nrtest::LargePage(16);
    sc.features = {{kReserved, 4}, {kSpare, 1}};
    Build(sc);
    Destroy();
    schemetest::HostWithBuffers poor(fpga(), host().Config(), 8);
    auto params = Params();
    params.flashapi_p = &poor;
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(scheme, nullptr);
    scheme->Initialize();
    scheme->NewDevicesNotify();
    EXPECT_EQ(scheme->BadBlocksReadNotify(), 0);
    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    scheme->PageDataGet(0, 2, mode, data, info);
    auto e = EXPECT_HOST_ERROR(scheme->PageDataGet(0, 3, mode, data, info), 553);
    EXPECT_EQ(e.message, "No Enough memory allocated\n");
    EXPECT_EQ(e.file, "bbm/reserved/BBMgr_Monahans_with_BCH_ECC.cpp");
    scheme->DeleteObj();
    EXPECT_EQ(poor.MemBufLive(), 0u);
}

}  // namespace

// Scheme 142: the walk down from the top block and its sector codes in the
// spare area, the sockets whose walk leaves the reserve, and the page forms
// it refuses.
#include <gtest/gtest.h>

#include "FlashFxModel.h"
#include "SchemeHarness.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;
using Strings = std::vector<std::string>;

const u32 MAP = 0x7FFFFFFF, BAD = 0x7FFFFFFE;

schemetest::Geometry Page2K(u8 width, u32 devBlocks = 256) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = 2;
    g.mainWords = 2048 * 8 / width;
    g.spareWords = 64 * 8 / width;
    g.dataWidth = width;
    return g;
}

Bytes CodedPage(const ffxmodel::Header& h, int copy, const std::vector<u32>& entries, int w) {
    return ffxmodel::WithSectorCodes(ffxmodel::Page(2048, 64, h, copy, entries, w), 2048, w);
}

struct SocketExpect {
    std::vector<u32> entries;
    u32 copy0;
    std::map<u32, u32> replacement;
};

class MarvellEcc : public schemetest::SchemeHarness {
protected:
    void ExpectSocket(int s, const SocketExpect& e) {
        SCOPED_TRACE(s);
        const u32 U = m_outcome.progBlocks - 2;
        const int w = m_case.geometry.dataWidth / 8;
        const ffxmodel::Header h{250, 0x1000, 6};  // 2 pages of 2048 bytes: the size as the code
        for (u32 b = 0; b < U; ++b) {
            auto it = e.replacement.find(b);
            const u32 want = it == e.replacement.end() ? b : it->second;
            ExpectPlacements({schemetest::At(s, b, want), schemetest::ReadAt(s, b, want)});
        }
        for (int copy = 0; copy < 2; ++copy) {
            const auto* p = m_outcome.Find(Pass::Program, s, U + static_cast<u32>(copy), 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->physical, e.copy0 + static_cast<u32>(copy));
            EXPECT_EQ(p->data.bytes, CodedPage(h, copy, e.entries, w)) << copy;
            // The codes' bytes only: spare bytes 0 - 39 stay 0xFF.
            EXPECT_EQ(Bytes(p->data.bytes.begin() + 2048, p->data.bytes.begin() + 2088), Bytes(40, 0xFF));
            const auto* page1 = m_outcome.Find(Pass::Program, s, U + static_cast<u32>(copy), 1);
            ASSERT_NE(page1, nullptr);
            EXPECT_EQ(page1->data.bytes, Bytes(2112, 0xFF));
        }
    }
};

TEST(FlashFx, MarvellEccRegistryEntry) {
    schemetest::ExpectRegistryEntry(142, "FlashFX Pro 3.0 with MarvelECC", "bbm/filesystem/BBMgr_Datalight_v3_MVECC.cpp");
}

TEST_F(MarvellEcc, WalkFromTheTopOnEachSocket) {
    for (u8 width : {16, 8}) {
        SCOPED_TRACE(int(width));
        SchemeCase sc;
        sc.schemeId = 142;
        sc.geometry = Page2K(width);
        sc.imageBlocks = 32;
        sc.badBlocks = {{{}, {255}, {5, 254}, {10, 20, 252}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_TRUE(host().failures.empty());
        // Clean; top bad; D - 2 bad with D - 1 given up, 5 -> D - 5; 10 ->
        // D - 3, D - 4 passed, 20 -> D - 5.
        ExpectSocket(0, {{MAP, MAP}, 254, {}});
        ExpectSocket(1, {{BAD, MAP, MAP}, 253, {}});
        ExpectSocket(2, {{BAD, BAD, MAP, MAP, 0x80000005}, 252, {{5, 251}}});
        ExpectSocket(3, {{MAP, MAP, 0x8000000A, BAD, 0x80000014}, 254, {{10, 253}, {20, 251}}});
        EXPECT_EQ(std::count_if(host().eventLog.begin(), host().eventLog.end(),
                                [](const std::string& l) { return l.find("Area bad blocks") != std::string::npos; }),
                  0);
        Destroy();
    }
}

TEST_F(MarvellEcc, SocketsWhoseWalkLeavesTheReserveKeepTheirBlocks) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        SchemeCase sc;
        sc.schemeId = 142;
        sc.geometry = Page2K(16);
        sc.imageBlocks = 32;
        sc.badBlocks = {{
            {250},            // at D - R: a replacement, no entry
            {251, 253, 255},  // alternating top: the pair would fall below D - R
            {3, 4, 5, 254},   // the third replacement would be D - R - 1
            {},
        }};
        sc.refuseFailures = refuse;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, refuse ? 1 : 0);
        ExpectFailures({{6, 0x2, 0, 1}, {6, 0x4, 0, 1}});
        Strings posts;
        for (const auto& l : EventLog())
            if (l.rfind("Reserved block", 0) == 0) posts.push_back(l);
        EXPECT_EQ(posts, (Strings{"Reserved block array too small, need:3 blocks on DUT2 \n",
                                  "Reserved block array too small, need:4 blocks on DUT3 \n"}));
        if (!refuse) {
            ExpectSocket(0, {{MAP, MAP}, 254, {}});
            ExpectSocket(3, {{MAP, MAP}, 254, {}});
            for (u32 b : {3u, 4u, 5u}) ExpectPlacements({schemetest::At(2, b, b)});
            const auto* p = m_outcome.Find(Pass::Program, 2, 26, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->data.bytes, Bytes(2112, 0xFF));
        }
        Destroy();
    }
}

TEST_F(MarvellEcc, PagesWhoseSpareCannotTakeTheCodesAreRefused) {
    struct {
        u32 mainBytes, spareBytes;
        bool refused;
    } cases[] = {{512, 16, true}, {512, 46, false}, {2048, 64, false}, {4096, 64, true}, {4096, 128, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainBytes);
        SchemeCase sc;
        sc.schemeId = 142;
        sc.geometry = Page2K(8);
        sc.geometry.mainWords = c.mainBytes;
        sc.geometry.spareWords = c.spareBytes;
        sc.imageBlocks = 32;
        Build(sc);
        try {
            Initialize();
            EXPECT_FALSE(c.refused);
        } catch (const sim::HostError& e) {
            EXPECT_TRUE(c.refused) << e.message;
            EXPECT_EQ(e.code, 552u);
        }
        Destroy();
    }
}

}  // namespace

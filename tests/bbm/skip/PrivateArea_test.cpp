// Scheme 107 programs no more than its private area; scheme 23 is plain
// skipping under its own name.
#include <gtest/gtest.h>

#include "DebugTrace.h"
#include "SkipCases.h"

namespace {

using schemetest::At;
using schemetest::SchemeCase;
using schemetest::Step;
using skiptest::LargePage;

class PrivateArea : public skiptest::SkipHarness {};

TEST_F(PrivateArea, BlockCountsAndSkipping) {
    struct Case {
        const char* name;
        u32 id;
        u32 imageBlocks;
        std::map<std::string, u32> features;
        u32 blocks;
    } cases[] = {
        {"107 area below the image", 107, 20, {{"Blocks of Private Area", 10}}, 10},
        {"107 image below the area", 107, 6, {{"Blocks of Private Area", 10}}, 6},
        {"107 area up to the reserve", 107, 60, {{"Blocks of Private Area", 56}}, 56},
        {"23", 23, 60, {}, 56},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = c.id;
        sc.geometry = LargePage(16);
        sc.imageBlocks = c.imageBlocks;
        sc.features = c.features;
        sc.badBlocks = {{{5}, {1, 2}, {}, {4, 5, 6}}};
        trace().Clear();
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, c.blocks) << c.name;
        EXPECT_EQ(out.readBlocks, c.blocks) << c.name;
        ExpectSkipPlacements();
        ExpectPlacements({At(0, 5, 6), At(3, 4, 7)});
        if (c.id == 107) {
            EXPECT_TRUE(trace().Contains("BBMgr_Skip_PRA::Initialize ()\n"));
            EXPECT_TRUE(trace().Contains("Blocks of Private Area=#" + std::to_string(c.features.begin()->second) + "\n"));
        }
        Destroy();
    }
}

TEST_F(PrivateArea, SettingsTheAreaSchemeRefuses) {
    const skiptest::RefusedCase cases[] = {
        {"no area", 107, LargePage(16), {}, "Missed Special Feature 'Blocks of Private Area'"},
        {"area into the reserve", 107, LargePage(16), {{"Blocks of Private Area", 57}},
         "the value of 'Blocks of Private Area' is over range!"},
        {"small page", 107, LargePage(8, 16), {{"Blocks of Private Area", 10}},
         "Only Large page devices supportted by this BBM now"},
    };
    for (const auto& c : cases) ExpectRefused(c);
}

TEST_F(PrivateArea, PastTheDeviceFailsOnEverySocketAndDestructorsTrace) {
    struct Case {
        u32 id;
        const char* dtor;
    } cases[] = {{107, "BBMgr_Skip_PRA: dtor\n"}, {23, "BBMgr_Thales_Nav_Skip: dtor\n"}};
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = LargePage(16);
        sc.features = {{"Blocks of Private Area", 10}};
        sc.disabledSockets = 0x4;  // socket index 2 takes no part
        sc.badBlocks[2] = {60, 61};
        Build(sc);
        Initialize();
        ASSERT_EQ(PowerUp(), 0);
        u32 physical[4];
        m_scheme->BlockNumTranslate(61, physical);
        EXPECT_EQ(physical[2], 63u);
        EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(62, physical), 40);
        trace().Clear();
        Destroy();
        EXPECT_EQ(trace().Text(), std::string(c.dtor) + "BadBlockMgr: dtor\n");
    }
}

}  // namespace

// Plain skip variants with fixed blocks and their own checks (209, 254,
// 228, 146, 192, 251).
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

using schemetest::At;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using skip2test::TraceHas;

class PlainVariants : public schemetest::SchemeHarness {
protected:
    // The bad block lists are ordered by socket index 0 to 3, and each test changes the returned
    // case before building it. The default leaves all four sockets without bad blocks.
    SchemeCase MakeCase(u32 id, std::array<std::vector<u32>, 4> bad = {}) {
        SchemeCase sc;
        sc.name = "id " + std::to_string(id);
        sc.schemeId = id;
        sc.imageBlocks = 70;  // more than the device's 64 blocks
        sc.badBlocks = bad;
        return sc;
    }
};

TEST_F(PlainVariants, CountsTranslationAndPages) {
    // progBlocks is the scheme's own limit before the image size is applied, and dtor is the trace
    // text in the order in which the destructors run, derived class first.
    struct Case {
        u32 id;
        u32 progBlocks;
        bool block0Fixed;
        int needErase;
        const char* dtor;
    } cases[] = {
        {209, 64, false, 0, "BBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {254, 56, true, 1, "BBMgr_Skip_with_Check_image_ECC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {228, 56, true, 0, "BBMgr_SKIP_OMAP4FX7500: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {146, 56, false, 0, "BBMgr_EMP_SDKR2A:\tdtor\nBadBlockMgr: dtor\n"},
        {192, 56, false, 0, "BBMgr_Skip_Monahans_ECC: dtor\nBadBlockMgr: dtor\n"},
        {251, 56, false, 0, "BBMgr_Skip_BCH24EC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(c.id, {{{5, 6}, {}, {12, 30, 31}, {2}}});
        // 209 skips over the whole device: an image that reaches its end
        // would run off it with any bad block.
        if (c.id == 209) sc.imageBlocks = 60;
        // Mask 0x4 takes out socket index 2, the one with three bad blocks. The loop below still
        // expects its read placements, so its translation has to work although it takes no part.
        sc.disabledSockets = 0x4;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << sc.name << ": " << out.errorMessage;
        // The smaller of limit and image counts: for 254 it is 56 out of 70 image blocks, for 209
        // it is 60 out of a limit of 64.
        EXPECT_EQ(out.progBlocks, std::min(c.progBlocks, sc.imageBlocks)) << sc.name;
        EXPECT_EQ(out.readBlocks, out.progBlocks) << sc.name;
        // Id 209 leaves blocks 1 to 62 disabled, as its own test below shows, so a placement for
        // every image block cannot be expected of it.
        if (c.id != 209) ExpectSkipPlacements();
        for (int s = 0; s < 4; ++s)
            for (u32 logical = 0; logical < out.readBlocks; ++logical)
                ExpectPlacements({schemetest::ReadAt(s, logical, schemetest::NthGoodBlock(sc.badBlocks[s], logical))});
        EXPECT_TRUE(host().failures.empty()) << sc.name;
        EXPECT_EQ(m_scheme->NeedBBMStyleErase(), c.needErase) << sc.name;
        // Past the device the translation fails, also on a socket that
        // takes no part: logical 61 reaches block 64 on socket 2 only.
        u32 physical[4];
        // Socket 2 has bad blocks 12, 30 and 31, which makes 61 + 3 = 64. Socket 0 ends on 61 + 2
        // = 63 and socket 3 on 62, both still on the 64-block device.
        EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(61, physical), 40);
        // The destructors write the trace that is checked next, so the scheme must be gone first.
        Destroy();
        EXPECT_TRUE(TraceHas(c.dtor)) << sc.name;
    }
}

TEST_F(PlainVariants, BlockZeroFixedOnPhysicalZero) {
    for (u32 id : {254u, 228u}) {
        Build(MakeCase(id, {{{0}, {}, {3}, {}}}));
        Initialize();
        PowerUp();
        u32 physical[4];
        m_scheme->BlockNumTranslate(0, physical);
        // Socket 0 gets physical 0 although that block is in its bad list.
        EXPECT_EQ(std::vector<u32>(physical, physical + 4), (std::vector<u32>{0, 0, 0, 0})) << id;
        // A bad block 0 still shifts the blocks behind it.
        m_scheme->BlockNumTranslate(1, physical);
        // On socket 0 the good blocks are counted from 1, so logical 0 would be block 1 and
        // logical 1 is block 2. As logical 0 is pinned to block 0, no logical block uses physical
        // 1 there.
        EXPECT_EQ(std::vector<u32>(physical, physical + 4), (std::vector<u32>{2, 1, 1, 1})) << id;
        m_scheme->BlockNumTranslate(3, physical);
        // Socket 2 steps over its bad block 3 and lands on 4, the same block that socket 0 reaches
        // because of its bad block 0.
        EXPECT_EQ(std::vector<u32>(physical, physical + 4), (std::vector<u32>{4, 3, 4, 3})) << id;
        Destroy();
    }
}

TEST_F(PlainVariants, OwnChecksOf254And228) {
    // The required area covers blocks 0 to 3, so a bad block 4 is the first one outside it.
    const std::map<std::string, u32> area = {{"Required good block area: Start block", 0},
                                             {"Required good block area: Number of blocks", 4}};
    // Nine is one more than the eight blocks that remain when 56 of the 64 are programmed.
    const std::vector<u32> nine = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    struct Case {
        const char* name;
        u32 id;
        std::map<std::string, u32> features;
        std::vector<u32> bad;  // on socket index 1
        const char* message;   // null: passes
    } cases[] = {
        {"254 block 0", 254, {}, {0, 9}, nullptr},
        {"228 block 0", 228, {}, {0, 9}, "Block 0 is bad on Skt3"},
        {"254 block 0 inside the area", 254, area, {0}, nullptr},
        {"228 block 0 inside the area", 228, area, {0}, "Block 0 is bad on Skt3"},
        {"254 block 3 inside the area", 254, area, {0, 3}, "Bad block in Required good block area on Skt3"},
        {"228 block 4 past the area", 228, area, {4}, nullptr},
        {"254 too many", 254, {}, nine, "To many bad blocks on Skt3, need:10 blocks"},
        {"228 too many", 228, {}, nine, "To many bad blocks on Skt3, need:10 blocks"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(c.id);
        sc.name = c.name;
        sc.features = c.features;
        sc.badBlocks[1] = c.bad;
        Build(sc);
        Initialize();
        EXPECT_EQ(PowerUp(), 0) << c.name;
        if (c.message) {
            // The text numbers sockets downwards from 4, so index 1 is Skt3, while the failure
            // mask counts upwards and gives 0x2.
            EXPECT_EQ(EventLog().back(), c.message) << c.name;
            ExpectFailures({{6, 0x2, 0, 1}});
        } else {
            EXPECT_TRUE(host().failures.empty()) << c.name;
        }
        u32* list = nullptr;
        // The table holds no more than eight entries: the case with nine bad blocks reports 8, the
        // others their full count.
        EXPECT_EQ(m_scheme->GetBadBlockTable(1, &list), std::min<u32>(8, static_cast<u32>(c.bad.size()))) << c.name;
        Destroy();
    }
    // A refusing host stops the job, and the next sockets are still checked.
    SchemeCase sc = MakeCase(254, {{{7}, {}, {}, {}}});
    // The area is now blocks 5 to 9. Block 7 on socket index 0 and block 9 on index 3 both lie in
    // it, which gives the masks 0x1 and 0x8.
    sc.features = {{"Required good block area: Start block", 5}, {"Required good block area: Number of blocks", 5}};
    sc.badBlocks[3] = {9};
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 1);
    ExpectFailures({{6, 0x1, 0, 1}, {6, 0x8, 0, 1}});
}

TEST_F(PlainVariants, Block0OnlyEnablesBlock0AndLeavesTheLastBlock) {
    for (bool lastOff : {false, true}) {
        SchemeCase sc = MakeCase(209);
        Build(sc);
        // The host's settings are changed between Build and Initialize, because Initialize is the
        // step that reworks the block enables.
        if (lastOff) host().Config().disabledBlocks[1].insert(63);
        host().Config().disabledBlocks[1].insert(0);
        Initialize();
        // Block 0 is switched on even though the job had disabled it, whereas block 63 below keeps
        // whatever the job said.
        EXPECT_EQ(host().BlockEnableGet(1, 0), 1);
        for (u32 b = 1; b <= 62; ++b) EXPECT_EQ(host().BlockEnableGet(1, b), 0) << b;
        EXPECT_EQ(host().BlockEnableGet(1, 63), lastOff ? 0 : 1);
        // All 64 blocks are settled with a single commit, not one for each block.
        EXPECT_EQ(host().CallCount("BlockEnableCommit"), 1u);
        Destroy();
    }
    EXPECT_TRUE(TraceHas("BBMgr_Block0OnlyType: construct\n"));
    EXPECT_TRUE(TraceHas("*******StdNand was built at "));
    // With the whole device in the image and one bad block, the last block
    // (left enabled) translates past the device.
    SchemeCase sc = MakeCase(209, {{{}, {}, {20}, {}}});
    sc.imageBlocks = 64;
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Program);
    EXPECT_EQ(out.errorCode, 40u);
    // The error comes late in the pass: block 0 has been programmed by then, and logical 63 on
    // socket 2 then translates to 63 + 1 = 64.
    ExpectPlacements({At(2, 0, 0)});
}

TEST_F(PlainVariants, EmpMarkTableAndFileSystemBlocks) {
    for (u8 width : {u8(8), u8(16)}) {
        SchemeCase sc = MakeCase(146);
        sc.geometry.dataWidth = width;
        Build(sc);
        Initialize();
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
        const u16* table = m_scheme->GetSpecialBBmark();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::vector<u16>(table, table + 7), (std::vector<u16>{3, 3, 0, 0, 0, 3, 15}));
        // A second Initialize must keep the table it has. A new buffer would change the pointer,
        // and the old one could show up in the live count after Destroy.
        m_scheme->Initialize();
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), table);
        Destroy();
        EXPECT_EQ(host().MemBufLive(), 0u);
    }

    // Blocks 0 and 1 bad on socket index 2: the base check reports block 0;
    // when the host drops the socket, both blocks are reported again with
    // expected 0 and the index + 1 as DUT.
    SchemeCase sc = MakeCase(146, {{{}, {1}, {0, 1}, {}}});
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 0);
    auto log = EventLog();
    ASSERT_GE(log.size(), 4u);
    // The tail of the log shows the order of checks. The base check comes first, then the sockets
    // in turn, with MBBS standing for block 0 and IFBS for block 1. Index 1 has just block 1 bad
    // and so gets one line, index 2 gets two.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"Block 0 is bad on Skt2", "\tIFBS block of DUT2\tis bad\n",
                                        "\tMBBS block of DUT3\tis bad\n", "\tIFBS block of DUT3\tis bad\n"}));
    // The first entry is the base check's and expects 1. The other three come from the scheme's
    // own check, one for each log line after the first.
    ExpectFailures({{6, 0x4, 0, 1}, {6, 0x2, 0, 0}, {6, 0x4, 0, 0}, {6, 0x4, 0, 0}});
    Destroy();

    // A refusing host ends it at the base check; an IFBS block alone fails
    // with the job stopped.
    sc = MakeCase(146, {{{1}, {}, {}, {}}});
    // Block 1 is not looked at by the base check, so here the refusal is met in the scheme's own
    // check and PowerUp still returns 1.
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 1);
    EXPECT_EQ(EventLog().back(), "\tIFBS block of DUT1\tis bad\n");
    Destroy();
    sc = MakeCase(146, {{{0, 1}, {}, {}, {}}});
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 1);
    EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt4");
    // Block 1 is bad as well, but there is a single failure because the job ends before the
    // scheme's own check.
    ExpectFailures({{6, 0x1, 0, 1}});
}

}  // namespace

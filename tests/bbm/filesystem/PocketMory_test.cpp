// Scheme 111 through the scheme harness: its code, the context and status
// pages, the block moves of each area, the socket reports and the layouts
// it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "FsHarness.h"
#include "PocketMoryCases.h"

namespace {

using pmtest::Bytes;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

TEST(PocketMoryCode, Vectors) {
    Bytes parity(7, 0xAA);
    const Bytes zeros(512, 0);
    PocketMoryBch(zeros.data(), 512, parity.data());
    EXPECT_EQ(parity, Bytes(7, 0));
    const u8 abc[] = {'a', 'b', 'c'};
    PocketMoryBch(abc, 3, parity.data());
    EXPECT_EQ(parity, (Bytes{0x86, 0x94, 0x10, 0x26, 0x25, 0x40, 0xC0}));
    // 53 bits: the three low bits of the last byte stay clear.
    Bytes ones(512, 0xFF);
    PocketMoryBch(ones.data(), 512, parity.data());
    EXPECT_EQ(parity[6] & 0x07, 0);
    schemetest::ExpectRegistryEntry(111, "Samsung PocketMory Filesystem", "bbm/filesystem/BBMgr_SAM_PocketMory.cpp");
}

schemetest::Geometry Pages(u32 devBlocks, u32 pages, u32 mainBytes = 2048, u32 spareBytes = 64) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = pages;
    g.maxBad = 16;
    g.dataWidth = 8;
    g.mainWords = mainBytes;
    g.spareWords = spareBytes;
    return g;
}

class PocketMory : public fstest::FsHarness {};

// One bank of 32 blocks, bad blocks on socket 1.
TEST_F(PocketMory, OneBank) {
    struct Case {
        const char* name;
        u32 option0;
        std::vector<u32> bad;
        pmtest::Context context;
        u32 contextBlock;
        std::vector<std::pair<u32, u32>> moved;  // logical, physical
    } cases[] = {
        {"clean", 0, {}, {}, 17, {{2, 2}, {5, 5}, {8, 8}, {12, 12}, {26, 26}}},
        {"area 4 and 7", 0, {12, 15, 26},
         [] {
             pmtest::Context c;
             c.count = 3;
             c.appended = {12, 15, 26};
             return c;
         }(),
         17, {{12, 21}, {15, 22}, {26, 23}, {13, 13}}},
        {"TOC and area 3", 0, {2, 6},
         [] {
             pmtest::Context c;
             return c;
         }(),
         17, {{2, 3}, {5, 7}, {6, 8}, {7, 9}, {8, 10}}},
        // Pairs of two: the context area's status bytes one a block.
        {"pair divisor 2, context block 17 bad", 0x00010000, {17, 30},
         [] {
             pmtest::Context c;
             c.pairDiv = 2;
             c.count = 2;
             c.appended = {30};
             c.status = {1, 0, 0xFF, 0xFF};
             c.word140 = 0;
             return c;
         }(),
         18, {{27, 27}}},
        {"bad reserved block", 0, {23},
         [] {
             pmtest::Context c;
             c.count = 1;
             c.badReserved = {23};
             return c;
         }(),
         17, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 111;
        sc.geometry = Pages(32, 2);
        sc.imageBlocks = 32;
        sc.features = pmtest::Features(pmtest::Layout(), c.option0);
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        EXPECT_TRUE(host().failures.empty());
        EXPECT_EQ(out.progBlocks, 32u);
        // The pads: 3, 4 before area 3, 9, 10 before area 4, 30, 31 after
        // area 7; and the reserved area, which holds the replacements.
        for (u32 l : {3u, 4u, 9u, 10u, 21u, 24u, 30u, 31u}) EXPECT_EQ(At(1, l, 0), nullptr) << l;
        for (u32 l : {0u, 1u, 2u, 11u, 16u, 17u, 20u, 25u, 29u}) EXPECT_NE(At(1, l, 0), nullptr) << l;
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(1, m.first), m.second) << m.first;
        EXPECT_EQ(PhysicalOf(1, 17), c.contextBlock);
        EXPECT_EQ(PageOf(1, 17, 0), pmtest::ContextPage(c.context, 2048, 64));
        // The context page's other pages and other sockets' pages.
        EXPECT_EQ(At(1, 17, 1)->data, schemetest::PageData::ImagePage(17, 1));
        EXPECT_EQ(PageOf(0, 17, 0), pmtest::ContextPage(pmtest::Clean(c.context.bank, c.context.pairDiv), 2048, 64));
        Done();
    }
}

TEST_F(PocketMory, StatusPageAndBlankPages) {
    for (u32 pages : {64u, 128u}) {
        SCOPED_TRACE(pages);
        SchemeCase sc;
        sc.schemeId = 111;
        sc.geometry = Pages(32, pages);
        sc.imageBlocks = 32;
        sc.features = pmtest::Features(pmtest::Layout());
        sc.badBlocks[3] = {20};  // with 19 it shares status byte 1, the last one written
        sc.editImage = [&](Bytes& image) {
            const size_t page = sc.geometry.PageBytes();
            std::fill_n(image.begin() + static_cast<std::ptrdiff_t>((12 * pages + 5) * page), page, 0xFF);
        };
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        const auto* status = At(3, 0, 126);
        if (pages == 64) {
            EXPECT_EQ(status, nullptr);
        } else {
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->data.bytes, pmtest::StatusPage({0, 1, 0xFF, 0xFF}, 2048, 64));
        }
        ASSERT_NE(At(3, 12, 5), nullptr);
        EXPECT_EQ(At(3, 12, 5)->data, schemetest::PageData::None());
        EXPECT_EQ(At(3, 12, 6)->data, schemetest::PageData::ImagePage(12, 6));
        Done();
    }
}

TEST_F(PocketMory, FourKibPages) {
    SchemeCase sc;
    sc.schemeId = 111;
    sc.geometry = Pages(32, 2, 4096, 128);
    sc.imageBlocks = 32;
    sc.features = pmtest::Features(pmtest::Layout());
    sc.badBlocks[0] = {14};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
    pmtest::Context c;
    c.count = 1;
    c.appended = {14};
    EXPECT_EQ(PageOf(0, 17, 0), pmtest::ContextPage(c, 4096, 128));
    EXPECT_EQ(PhysicalOf(0, 14), 21u);
}

// Two banks of 32 on 64 blocks (and the pair divisor), four of 16 on 64.
TEST_F(PocketMory, Banks) {
    SchemeCase sc;
    sc.schemeId = 111;
    sc.geometry = Pages(64, 2);
    sc.imageBlocks = 64;
    sc.features = pmtest::Features(pmtest::Layout(), 0x01010000);
    sc.badBlocks[2] = {44, 60};  // bank 1's 12 and 28
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
    EXPECT_TRUE(host().failures.empty());
    pmtest::Context bank1;
    bank1.bank = 1;
    bank1.pairDiv = 2;
    bank1.count = 2;
    bank1.appended = {12, 28};
    bank1.status = {0, 0, 0xFF, 0xFF};
    EXPECT_EQ(PageOf(2, 49, 0), pmtest::ContextPage(bank1, 2048, 64));
    EXPECT_EQ(PageOf(2, 17, 0), pmtest::ContextPage(pmtest::Clean(0, 2), 2048, 64));
    EXPECT_EQ(PhysicalOf(2, 44), 53u);
    EXPECT_EQ(PhysicalOf(2, 60), 54u);
    EXPECT_EQ(PhysicalOf(2, 49), 49u);
    EXPECT_EQ(PhysicalOf(2, 12), 12u);
    Done();

    // Four banks of 16: a layout that fits into 16 blocks.
    const std::vector<pmtest::Area> small = {{1, 1, 1}, {2, 2, 1}, {3, 6, 2}, {7, 8, 2},
                                             {9, 10, 2}, {11, 12, 2}, {13, 15, 2}};
    sc.features = pmtest::Features(small, 0x11000000);
    sc.badBlocks[2] = {40};  // bank 2's 8, in area 4
    const auto& four = Run(sc);
    ASSERT_EQ(four.errorStep, Step::None) << four.errorCode << " " << four.errorMessage;
    for (u32 bank = 0; bank < 4; ++bank) {
        pmtest::Context c;
        c.bank = bank;
        c.s6 = 13, c.s5 = 11;
        c.status = {0, 0xFF, 0xFF, 0xFF};  // context area 9, 10
        if (bank == 2) {
            c.count = 1;
            c.appended = {8};
        }
        EXPECT_EQ(PageOf(2, 16 * bank + 9, 0), pmtest::ContextPage(c, 2048, 64)) << bank;
    }
    EXPECT_EQ(PhysicalOf(2, 40), 43u);
    Done();
}

TEST_F(PocketMory, SocketReports) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        bool refuse;
        std::vector<std::string> lines;
        std::vector<schemetest::FailureExpect> failures;
        int result;
    } cases[] = {
        {"bad system block of bank 1", {32}, false, {"System block is bad, 32 bad block in socket 3 \n"},
         {{6, 0x2, 0, 1}}, 0},
        {"bad system block, refused", {32}, true, {"System block is bad, 32 bad block in socket 3 \n"},
         {{6, 0x2, 0, 1}}, 1},
        {"VFS reserve short", {11, 12, 13, 14}, false, {"Not enough blocks in VFS reserved area on DUT2 \n"},
         {{6, 0x2, 0, 1}}, 0},
        {"TOC short", {2, 3, 4, 5}, false, {"Not enough blocks in TOC on DUT2 \n"}, {{6, 0x2, 0, 1}}, 0},
        // Replaced onto a bad reserved block; area 3 past its pairs; the
        // context block itself bad.
        {"replacement on a bad reserved block", {12, 21}, false,
         {"Not enough good blocks for the PocketMory layout in bank 0 on DUT2 \n"}, {{6, 0x2, 0, 1}}, 0},
        {"area 3 without good pairs", {6, 9}, true,
         {"Not enough good blocks for the PocketMory layout in bank 0 on DUT2 \n"}, {{6, 0x2, 0, 1}}, 1},
        {"context block bad", {18}, false,
         {"Not enough good blocks for the PocketMory layout in bank 0 on DUT2 \n"}, {{6, 0x2, 0, 1}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 111;
        sc.geometry = Pages(64, 2);
        sc.imageBlocks = 64;
        sc.features = pmtest::Features(pmtest::Layout(), 0x01000000);
        sc.badBlocks[1] = c.bad;
        sc.refuseFailures = c.refuse;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        std::vector<std::string> lines = Lines("DUT"), system = Lines("in socket");
        lines.insert(lines.begin(), system.begin(), system.end());
        EXPECT_EQ(lines, c.lines);
        ExpectFailures(c.failures);
        EXPECT_EQ(out.readNotifyResult, c.result);
        Done();
    }
}

// The VFL table holds 800 entries. The reserved area's 800 blocks give the
// VFS count check a spare of 799, so 800 bad blocks in area 4 fail there;
// one more fails the table itself before it runs on into the context's
// bitmap. Area 4's own six blocks stay good.
TEST_F(PocketMory, TableOf800Entries) {
    const std::vector<pmtest::Area> layout = {{1, 1, 1},        {2, 4, 1},       {5, 10, 4},     {11, 999, 6},
                                              {1000, 1003, 4}, {1004, 1803, 4}, {1804, 2047, 5}};
    const struct {
        u32 bad;
        const char* line;
    } cases[] = {{800, "Not enough blocks in VFS reserved area on DUT2 \n"},
                 {801, "Not enough good blocks for the PocketMory layout in bank 0 on DUT2 \n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bad) + " bad blocks in area 4");
        SchemeCase sc;
        sc.schemeId = 111;
        sc.geometry = Pages(2048, 2);
        sc.geometry.maxBad = 1000;
        sc.imageBlocks = 64;
        sc.features = pmtest::Features(layout);
        for (u32 b = 20; b < 20 + c.bad; ++b) sc.badBlocks[1].push_back(b);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        EXPECT_EQ(Lines("DUT"), std::vector<std::string>{c.line});
        ExpectFailures({{6, 0x2, 0, 1}});
        EXPECT_EQ(out.readNotifyResult, 0);
        Done();
    }
}

TEST_F(PocketMory, RefusedLayouts) {
    auto with = [](std::vector<pmtest::Area> a, int area, pmtest::Area v) {
        a[area] = v;
        return a;
    };
    const auto base = pmtest::Layout();
    struct Case {
        const char* name;
        u32 devBlocks, mainBytes, spareBytes;
        std::map<std::string, u32> features;
        u32 code;
        const char* message;
    } cases[] = {
        {"no features", 32, 2048, 64, {}, 553, "Missing parameter: PocketMory 1 Start"},
        {"an End past the bank", 32, 2048, 64, pmtest::Features(with(base, 2, {5, 32, 4})), 553,
         "Partition End Address exceeds device size."},
        {"E_6 all ones", 32, 2048, 64, pmtest::Features(with(base, 6, {25, 0xFFFFFFFF, 5})), 553,
         "Partition End Address exceeds device size."},
        {"E_6 past the second bank", 64, 2048, 64, pmtest::Features(with(base, 6, {25, 40, 5}), 0x01000000), 553,
         "Partition End Address exceeds device size."},
        {"area 4 before area 3 ends", 32, 2048, 64, pmtest::Features(with(base, 3, {8, 16, 6})), 553,
         "PocketMory areas overlap."},
        {"area 7 past its End", 32, 2048, 64, pmtest::Features(with(base, 6, {25, 28, 5})), 553,
         "PocketMory areas overlap."},
        {"huge length", 32, 2048, 64, pmtest::Features(with(base, 0, {1, 1, 0xFFFFFFFF})), 553,
         "PocketMory areas overlap."},
        {"context area over 8 blocks", 32, 2048, 64,
         pmtest::Features({{1, 1, 1}, {2, 4, 1}, {5, 10, 4}, {11, 12, 1}, {12, 20, 4}, {21, 24, 4}, {25, 31, 5}}),
         553, "PocketMory context area exceeds its status bytes."},
        {"reserved area over 800 blocks", 1024, 2048, 64,
         pmtest::Features({{1, 1, 1}, {2, 4, 1}, {5, 10, 4}, {11, 16, 6}, {17, 20, 4}, {21, 1000, 4}, {822, 1023, 5}}),
         553, "PocketMory reserved area exceeds the VFL table."},
        {"small page", 32, 512, 16, pmtest::Features(base), 552, "Page too small for the VFL context page."},
        {"2 KiB page, short spare", 32, 2048, 16, pmtest::Features(base), 552,
         "Page too small for the VFL context page."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 111;
        sc.geometry = Pages(c.devBlocks, 2, c.mainBytes, c.spareBytes);
        sc.imageBlocks = 32;
        sc.features = c.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, c.code);
        EXPECT_EQ(out.errorMessage, c.message);
        Done();
    }
}

}  // namespace

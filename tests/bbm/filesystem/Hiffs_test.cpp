// The HiFFS schemes through the scheme harness: 214 (the map sector in the
// two lowest good reserve blocks) and 163 (boot area, map-table pages).
#include <gtest/gtest.h>

#include <algorithm>

#include "FsHarness.h"
#include "HiffsCases.h"
#include "filesystem/BBMgr_HiFFS_ADI.h"

namespace {

using hiffstest::Bytes;
using hiffstest::Sector;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

// Each scheme id is tied to the name and source path it is registered under, so renaming a scheme
// or moving its source means changing this test as well.
TEST(HiffsSchemes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(214, "MTK_MTD_MP", "bbm/filesystem/BBMgr_TD_HIFFS.cpp");
    schemetest::ExpectRegistryEntry(163, "ADI With HiFFS System", "bbm/filesystem/BBMgr_HiFFS_ADI.cpp");
}

// Run plays a whole job from a SchemeCase, and the harness then answers questions about placed
// pages, translated blocks and the log. The tests still query m_scheme after Run, so Done has to
// be the last call of a case.
class Hiffs : public fstest::FsHarness {};

// D = 4096, M = 80: reserve 4014 .. 4095, 82 entries.
TEST_F(Hiffs, TdMapSectors) {
    // Numbers in a row depend on each other: changing imageBlocks, maxBad or bad shifts the map
    // blocks, the entry indexes and the replacement blocks together.
    struct Case {
        const char* name;
        u32 imageBlocks, maxBad;
        std::vector<u32> bad;
        // Copy 1 takes the lower block: copy1Block is imageBlocks - (maxBad + 2) and copy0Block
        // the one after it. For 4096 blocks and a maximum of 80 that gives 4014 and 4015; for the
        // 100-block image it gives 18 and 19.
        u32 copy1Block, copy0Block;  // logical
        // These count from the device's end and skip bad reserve blocks. With 4014 bad, logical
        // 4014 and 4015 land on 4015 and 4016.
        u32 copy1At, copy0At;        // physical
        // Index is the physical block less the reserve start, here 4014. 0x00FFFFFC marks a block
        // holding a map copy, 0x00FFFFF9 a bad reserve block, and another value is the bad block
        // that this reserve block replaces. With 0x123 and 4095 bad, entry 81 is 0x00FFFFF9 and
        // entry 80 (block 4094) holds 0x123.
        std::map<u32, u32> entries;
        // Pairs of a bad logical block and its replacement. Replacements are handed out from the
        // top of the reserve downwards, passing over bad ones: with 5, 6, 4094 and 4095 bad, 5
        // goes to 4093 and 6 to 4092.
        std::vector<std::pair<u32, u32>> moved;
        // A full 4096-block image has 80 blocks behind its map blocks, 4016 to 4095, which get no
        // place of their own. The 100-block image ends long before the reserve, so its count is 0.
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
        // Bad blocks go to socket 1 alone. Socket 0 stays without any, which the comparison with
        // the clean sector further down depends on.
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, c.imageBlocks);
        EXPECT_TRUE(host().failures.empty());
        // The log gives the logical numbers with copy 0 first, so the higher block comes first:
        // #4015, #4014. Bad blocks do not change the line, even where the physical blocks have
        // moved.
        const std::string line = "The two sectors(#" + std::to_string(c.copy0Block) + ", #" +
                                 std::to_string(c.copy1Block) +
                                 ") of sector table are reserved as 'BBM map blocks' and there should be empty in "
                                 "your data file\n";
        EXPECT_TRUE(Logged(line));
        EXPECT_EQ(Disabled(), c.disabled);
        EXPECT_EQ(PhysicalOf(1, c.copy1Block), c.copy1At);
        EXPECT_EQ(PhysicalOf(1, c.copy0Block), c.copy0At);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(1, m.first), m.second) << m.first;

        // The sector for copy 1 is built by the helper, and the one for copy 0 is derived from it,
        // so the test also pins down how the two copies may differ.
        const Bytes one = Sector(1, 0, c.maxBad + 2, c.entries);
        Bytes zero = one;
        zero[4] = 0;
        // Byte 4 drops from 1 to 0 and is the low byte of a little-endian word, so the word sum
        // kept at offset 508 drops by exactly 1. The next check recomputes the sum to prove it.
        hiffstest::Put32(zero, 508, hiffstest::Get32(one, 508) - 1);
        EXPECT_EQ(hiffstest::Get32(zero, 508), hiffstest::WordSum(zero));
        Bytes page1(PageOf(1, c.copy1Block, 0)), page0(PageOf(1, c.copy0Block, 0));
        // The sizes are asserted, not just expected, because the iterator ranges below would run
        // past the end of a shorter page. 528 is 512 main bytes plus 16 spare bytes.
        ASSERT_EQ(page1.size(), 528u);
        ASSERT_EQ(page0.size(), 528u);
        EXPECT_EQ(Bytes(page1.begin(), page1.begin() + 512), one);
        EXPECT_EQ(Bytes(page0.begin(), page0.begin() + 512), zero);
        // Scheme 214 leaves the spare area of its map page blank, whereas scheme 163 writes a page
        // code there.
        EXPECT_TRUE(std::all_of(page1.begin() + 512, page1.end(), [](u8 v) { return v == 0xFF; }));
        // A socket without bad blocks gets its own sectors.
        const Bytes clean = PageOf(0, c.copy1Block, 0);
        ASSERT_EQ(clean.size(), 528u);
        // Only the two map markers appear, at entries 0 and 1. In the case with 4014 bad, socket 1
        // has them at entries 1 and 2, so a sector shared between sockets would fail here.
        EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 512),
                  Sector(1, 0, c.maxBad + 2, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}));
        // The map blocks' other pages are the image's.
        ASSERT_NE(At(1, c.copy1Block, 1), nullptr);
        EXPECT_EQ(At(1, c.copy1Block, 1)->data, schemetest::PageData::ImagePage(c.copy1Block, 1));
        Done();
    }
}

TEST_F(Hiffs, TdRefusedSettings) {
    // The reserve needs maxBad + 2 entries, so 119 is refused as well as 121: 119 + 2 = 121 is one
    // more than the sector holds. An image of 82 blocks equals 80 + 2 and is already too short.
    struct Case {
        const char* name;
        u32 mainBytes, maxBad, imageBlocks;
        u32 code;
        const char* message;
        // A null pointer means that the refusal is checked by code and message only, with no log
        // line expected.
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
        // SmallPage brings its own page size, so the row's size has to be written after the
        // geometry is assigned.
        sc.geometry.mainWords = c.mainBytes;
        sc.imageBlocks = c.imageBlocks;
        const auto& out = Run(sc);
        // The refusal has to come in Initialize, before blocks are mapped or pages are placed.
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, c.code);
        EXPECT_EQ(out.errorMessage, c.message);
        if (c.line) {
            EXPECT_TRUE(Logged(c.line));
        }
        Done();
    }
}

// The page code over bit addresses a = 8 x byte + bit, packed per bus.
TEST(HiffsCodes, AdiPageAndSpareCodes) {
    struct Case {
        const char* name;
        // Pairs of byte offset and value. The bit address follows from both: {256, 0x01} is 8 x
        // 256 + 0 = 0x800, and {511, 0x80} is 8 x 511 + 7 = 0xFFF.
        std::vector<std::pair<u32, u8>> bytes;  // the rest 0x00
        u32 width;
        // Twelve address bits give twelve bit pairs, stored inverted. For a single set bit, a pair
        // reads 10 where the address bit is 0 and 01 where it is 1. Address 0 therefore gives 0xAA
        // three times and 0xFFF gives 0x55 three times, while address 1 turns one pair and makes
        // 0xAA into 0x6A.
        Bytes ecc;
    } cases[] = {
        {"zeros", {}, 8, {0xFF, 0xFF, 0xFF}},
        {"zeros, 16-bit", {}, 16, {0xFF, 0xFF, 0xFF}},
        {"address 0", {{0, 0x01}}, 8, {0xAA, 0xAA, 0xAA}},
        {"address 1", {{0, 0x02}}, 8, {0xAA, 0x6A, 0xAA}},
        {"address 1, 16-bit", {{0, 0x02}}, 16, {0xAA, 0x9A, 0xAA}},
        {"address 0x800", {{256, 0x01}}, 8, {0xAA, 0x9A, 0xAA}},
        {"address 0x800, 16-bit", {{256, 0x01}}, 16, {0xAA, 0xA6, 0xAA}},
        {"address 0x100", {{32, 0x01}}, 8, {0x6A, 0xAA, 0xAA}},
        {"address 0x10", {{2, 0x01}}, 8, {0xAA, 0xAA, 0x6A}},
        {"address 0xFFF", {{511, 0x80}}, 8, {0x55, 0x55, 0x55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(512, 0);
        for (const auto& b : c.bytes) data[b.first] = b.second;
        Bytes ecc(3);
        // The bus width only moves pairs to other positions in the code. Address 1 turns the top
        // pair of the second byte on 8 bits (0x6A) and the pair below it on 16 bits (0x9A).
        BBMgr_ADI_HiFFS::MakeECC(data.data(), ecc.data(), c.width);
        EXPECT_EQ(ecc, c.ecc);
    }
    // Each half of the page covered by a parity bit holds 2048 set bits, an even number, so a page
    // of ones has the same code as a page of zeros.
    Bytes ones(512, 0xFF), ecc(3);
    BBMgr_ADI_HiFFS::MakeECC(ones.data(), ecc.data(), 8);
    EXPECT_EQ(ecc, (Bytes{0xFF, 0xFF, 0xFF}));
    // AdiMapPage writes these three values as constants into spare bytes 11, 12 and 14, so a
    // change to the spare code has to be made in both places.
    Bytes code(3);
    BBMgr_ADI_HiFFS::ECC_SpareGen(ones.data(), code.data());
    EXPECT_EQ(code, (Bytes{0xFF, 0xFF, 0x00}));
}

// A map page as the target reads it: the sector, spare bytes 0 .. 7 0xFF,
// the page code at 8, the spare code of six 0xFF bytes at 11, 12 and 14.
Bytes AdiMapPage(const Bytes& sector, u32 width, bool swapped) {
    // Starting from 0xFF leaves the spare bytes that are not written below, such as 13 and 15, in
    // their blank state.
    Bytes page(528, 0xFF);
    std::copy(sector.begin(), sector.end(), page.begin());
    // The code is taken over the sector in its unswapped order, so this has to run before the
    // exchange below. It fills spare bytes 8 to 10.
    BBMgr_ADI_HiFFS::MakeECC(sector.data(), &page[512 + 8], width);
    page[512 + 11] = 0xFF, page[512 + 12] = 0xFF, page[512 + 14] = 0x00;
    // The exchange covers main and spare area alike. The page length of 528 is even, so i + 1
    // stays inside the page.
    if (swapped)
        for (size_t i = 0; i < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

// D = 4096, M = 80, V = 2 (from 0), S = 2: reserve 4014 .. 4095, 82 entries.
TEST_F(Hiffs, AdiMapPagesAndBootArea) {
    // Unlike scheme 214, a bad map-table block also takes a replacement entry here. With 4015 bad,
    // copy 1 moves to 4016, entry 1 becomes 0x00FFFFF9 and entry 81 holds 4015.
    struct Case {
        const char* name;
        u8 width;
        bool byteSwapped;
        std::vector<u32> bad;
        std::vector<u32> mapBlocks;  // physical, copies 0 and 1
        std::map<u32, u32> entries;
        // Boot blocks slide past a bad one and leave no entry in the map: with 3 bad, logical 3
        // goes to 4 and logical 7 to 8.
        std::vector<u32> boot;  // physical of logical 0 .. 7
        std::vector<std::pair<u32, u32>> moved;
    } cases[] = {
        {"no bad blocks", 8, false, {}, {4014, 4015}, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}, {0, 1, 2, 3, 4, 5, 6, 7},
         {}},
        {"bad 3 in the boot area", 8, false, {3}, {4014, 4015}, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}},
         {0, 1, 2, 4, 5, 6, 7, 8}, {}},
        {"bad map-table block", 8, false, {4015}, {4014, 4016},
         {{0, 0x00FFFFFC}, {1, 0x00FFFFF9}, {2, 0x00FFFFFC}, {81, 4015}}, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
        {"500 and the last block", 8, false, {500, 4095}, {4014, 4015},
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {80, 500}, {81, 0x00FFFFF9}}, {0, 1, 2, 3, 4, 5, 6, 7}, {{500, 4094}}},
        {"16-bit, image not swapped", 16, false, {500}, {4014, 4015},
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {81, 500}}, {0, 1, 2, 3, 4, 5, 6, 7}, {{500, 4095}}},
        {"16-bit, image swapped", 16, true, {500}, {4014, 4015}, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {81, 500}},
         {0, 1, 2, 3, 4, 5, 6, 7}, {{500, 4095}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 163;
        sc.geometry = hiffstest::SmallPage(4096, 80, c.width);
        sc.imageBlocks = 4096;
        sc.byteSwapped = c.byteSwapped;
        sc.features = {{"HiFFS Version", 0}, {"BootCode SizeBlock", 2}};
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        // The count ends behind the two map blocks: 4096 - 80 = 4016, the last one programmed
        // being logical 4015.
        EXPECT_EQ(out.progBlocks, 4016u);
        EXPECT_TRUE(host().failures.empty());
        EXPECT_EQ(Disabled(), 6u);  // boot blocks 2 .. 7
        // A boot block past the boot code has no placement, although BlockNumTranslate below still
        // returns a physical block for it.
        EXPECT_EQ(At(2, 2, 0), nullptr);
        u32 physical[4];
        for (u32 l = 0; l < 8; ++l) {
            // One call fills in the physical block for all four sockets; index 2 is the socket
            // that was given the bad blocks.
            m_scheme->BlockNumTranslate(l, physical);
            EXPECT_EQ(physical[2], c.boot[l]) << l;
        }
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(2, m.first), m.second) << m.first;
        for (u32 copy = 0; copy < 2; ++copy) {
            EXPECT_EQ(PhysicalOf(2, 4014 + copy), c.mapBlocks[copy]);
            // The expected page is exchanged in pairs only on a 16-bit bus with an unswapped
            // image. A swapped image on the same bus gets the page in plain order.
            const bool swap = c.width == 16 && !c.byteSwapped;
            EXPECT_EQ(PageOf(2, 4014 + copy, 0), AdiMapPage(Sector(copy, 0, 82, c.entries), c.width, swap)) << copy;
            // One map page per copy; the rest blank, spare included.
            EXPECT_EQ(PageOf(2, 4014 + copy, 1), Bytes(528, 0xFF));
        }
        // The data blocks' pages are the image's.
        EXPECT_EQ(At(2, 9, 1)->data, schemetest::PageData::ImagePage(9, 1));
        Done();
    }
}

TEST_F(Hiffs, AdiSequenceAcrossPages) {
    // M + V = 240 entries: two map pages per copy, dwSequence a + 2t.
    SchemeCase sc;
    sc.schemeId = 163;
    // The reserve starts at 1024 - 240 = 784. Each page holds 120 entries, so the 240 fill exactly
    // two pages.
    sc.geometry = hiffstest::SmallPage(1024, 238, 8, 4);
    sc.imageBlocks = 1024;
    sc.features = {{"HiFFS Version", 2}, {"BootCode SizeBlock", 8}};
    sc.badBlocks[0] = {100};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
    // All eight boot blocks hold boot code here, so none is left out.
    EXPECT_EQ(Disabled(), 0u);
    // Indexes restart on each page. Block 100 is replaced by 1023, which is entry 1023 - 784 = 239
    // of the table and so entry 119 of the second page.
    std::map<u32, u32> low{{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}, high{{119, 100}};
    for (u32 copy = 0; copy < 2; ++copy) {
        // Sequence numbers run on through the copies: copy 0 has 0 and 1, copy 1 has 2 and 3.
        EXPECT_EQ(PageOf(0, 784 + copy, 0), AdiMapPage(Sector(2 * copy, 0, 120, low), 8, false));
        EXPECT_EQ(PageOf(0, 784 + copy, 1), AdiMapPage(Sector(2 * copy + 1, 1, 120, high), 8, false));
        EXPECT_EQ(PageOf(0, 784 + copy, 2), Bytes(528, 0xFF));
    }
    EXPECT_EQ(PhysicalOf(0, 100), 1023u);
    // With S = 8 logical 7 has its block too.
    u32 physical[4];
    m_scheme->BlockNumTranslate(7, physical);
    EXPECT_EQ(physical[0], 7u);
    Done();
}

TEST_F(Hiffs, AdiBootAreaShortage) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        SchemeCase sc;
        sc.schemeId = 163;
        sc.geometry = hiffstest::SmallPage(256, 8);
        sc.imageBlocks = 256;
        sc.features = {{"HiFFS Version", 2}, {"BootCode SizeBlock", 2}};
        // Two good blocks are needed among the eight of the boot area. Socket 1 has only block 0
        // left and fails; socket 3 still has 0 and 7, so its logical 1 lands on 7.
        sc.badBlocks[1] = {1, 2, 3, 4, 5, 6, 7};
        sc.badBlocks[3] = {1, 2, 3, 4, 5, 6};  // 6 of padding suffice
        sc.refuseFailures = refuse;
        const auto& out = Run(sc);
        EXPECT_TRUE(Logged("There are too many bad blocks in boot partition on the device need:6 blocks of padding on "
                           "DUT3 \n"));
        // The mask 0x2 is the bit of socket 1, so socket 3 with its six bad blocks must not be
        // reported.
        ExpectFailures({{6, 0x2, 0, 1}});
        // The host's answer decides: a refused failure turns the result into 1, an accepted one
        // lets the job go on for the other sockets.
        EXPECT_EQ(out.readNotifyResult, refuse ? 1 : 0);
        if (!refuse) {
            u32 physical[4];
            m_scheme->BlockNumTranslate(1, physical);
            EXPECT_EQ(physical[3], 7u);
        }
        Done();
    }
}

TEST_F(Hiffs, AdiRefusedSettings) {
    // Most rows sit just past a limit. Version 241 plus 8 leaves 256 - 249 = 7 blocks, fewer than
    // the 8 of the boot area; an image of 17 blocks is one short of 8 + 10. The huge version plus
    // 8 would wrap to 7 in 32 bits and must still be refused. With 239 + 2 = 241 entries a third
    // map page would be needed.
    struct Case {
        const char* name;
        u32 mainBytes, devBlocks, imageBlocks, maxBad;
        std::map<std::string, u32> features;
        u32 code;
        const char* message;
    } cases[] = {
        {"no version", 512, 256, 256, 8, {{"BootCode SizeBlock", 2}}, 553, "Missing parameter: HiFFS Version"},
        {"no boot size", 512, 256, 256, 8, {{"HiFFS Version", 2}}, 553, "Missing parameter: BootCode SizeBlock"},
        {"image past the device", 512, 256, 257, 8, {{"HiFFS Version", 2}, {"BootCode SizeBlock", 2}}, 553,
         "Image blks exceed device blks"},
        {"reserve over the boot area", 512, 256, 256, 8, {{"HiFFS Version", 241}, {"BootCode SizeBlock", 2}}, 553,
         "RBA area exceeds device size."},
        {"huge version", 512, 256, 256, 8, {{"HiFFS Version", 0xFFFFFFFF}, {"BootCode SizeBlock", 2}}, 553,
         "RBA area exceeds device size."},
        {"boot size past the boot area", 512, 256, 256, 8, {{"HiFFS Version", 2}, {"BootCode SizeBlock", 9}}, 553,
         "BootCode SizeBlock exceeds the boot area."},
        {"image without room for the reserve", 512, 256, 17, 8, {{"HiFFS Version", 2}, {"BootCode SizeBlock", 2}},
         553, "Image blks too few for the boot area and the map tables."},
        {"map pages past a block", 512, 1024, 1024, 239, {{"HiFFS Version", 2}, {"BootCode SizeBlock", 2}}, 553,
         "Map table pages exceed a block."},
        {"page below a sector", 256, 256, 256, 8, {{"HiFFS Version", 2}, {"BootCode SizeBlock", 2}}, 552,
         "Page too small for the HiFFS map page."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 163;
        sc.geometry = hiffstest::SmallPage(c.devBlocks, c.maxBad);
        sc.geometry.mainWords = c.mainBytes;
        sc.imageBlocks = c.imageBlocks;
        // The row's map replaces the features completely, so a key left out of the row is really
        // absent for the scheme.
        sc.features = c.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, c.code);
        EXPECT_EQ(out.errorMessage, c.message);
        Done();
    }
}

}  // namespace

// Scheme 84: the last four logical blocks at the device's end, their first
// page a descriptor rewritten per socket, with a fresh code per chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BBMgr_Skip_DPS.h"
#include "DebugTrace.h"
#include "HammingEcc.h"
#include "SkipCases.h"
#include "bytes.h"

namespace {

using schemetest::At;
using schemetest::NthGoodBlock;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

const u32 kDev = 64;

// Where value j of the descriptor's list sits.
u32 ValueAt(int j) { return j == 15 ? 840 : j < 9 ? 104 + 48 * j : 120 + 48 * j; }

// Counting down from block v past the bad blocks at or above it: the skip
// rule on the mirrored device.
u32 DownSkip(const std::vector<u32>& bad, u32 v) {
    std::vector<u32> mirrored;
    for (u32 b : bad) mirrored.push_back(kDev - 1 - b);
    return kDev - 1 - NthGoodBlock(mirrored, kDev - 1 - v);
}

// The code of a 512-byte chunk from the sector code: its words are the
// chunk's little-endian byte pairs, so word-index parities are the line
// parities LP2..LP17, and the bit position within a word brings the
// column parities and LP0, LP1.
u32 ChunkCode(const u8* chunk) {
    EccGen3(chunk, false);
    u32 lp = ecc_gen[0] | (ecc_gen[1] << 8) | ((ecc_gen[2] & 3u) << 16);
    u32 cp = ecc_gen[2] >> 2;
    u32 code = (lp >> 2) | (cp << 16) | ((lp & 3u) << 22);
    return ~code & 0xFFFFFFu;
}

struct Descriptor {
    u32 block;
    u32 values[16];
};

void WriteDescriptor(u8* page, const Descriptor& d) {
    StoreLE32(page + 52, d.block);
    for (int j = 0; j < 16; ++j) StoreLE32(page + ValueAt(j), d.values[j]);
}

std::vector<u8> ExpectedPage(const u8* image, u32 pageBytes, const std::vector<u32>& bad, int rising) {
    std::vector<u8> page(image, image + pageBytes);
    StoreLE32(&page[52], NthGoodBlock(bad, LoadLE32(&page[52])));
    StoreLE32(&page[68], static_cast<u32>(bad.size()));
    for (int j = 0; j < rising; ++j) StoreLE32(&page[ValueAt(j)], NthGoodBlock(bad, LoadLE32(&page[ValueAt(j)])));
    StoreLE32(&page[ValueAt(15)], DownSkip(bad, LoadLE32(&page[ValueAt(15)])));
    for (u32 q = 0; q < 4; ++q) {
        u32 code = ChunkCode(&page[528 * q]);
        page[528 * q + 518] = static_cast<u8>(code);
        page[528 * q + 519] = static_cast<u8>(code >> 8);
        page[528 * q + 520] = static_cast<u8>(code >> 16);
    }
    return page;
}

class Dps : public skiptest::SkipHarness {
protected:
    static SchemeCase DpsCase() {
        SchemeCase sc;
        sc.schemeId = 84;
        sc.geometry = skiptest::LargePage(8);
        sc.imageBlocks = 20;  // P = 20: logical 16 to 19 at the end
        sc.badBlocks = {{{}, {62, 63}, {3, 9, 61}, {2, 3, 4, 40, 58, 60, 63}}};
        return sc;
    }
};

TEST_F(Dps, Make256WordCodeMatchesTheSectorCode) {
    std::vector<u16> words(256, 0);
    EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words.data()), 0xFFFFFFu);
    std::fill(words.begin(), words.end(), 0xFFFF);
    EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words.data()), 0xFFFFFFu);
    // Word 0 bit 0: every even line bit and every even column bit.
    std::fill(words.begin(), words.end(), 0);
    words[0] = 1;
    EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words.data()), ~0x555555u & 0xFFFFFFu);
    // Each single bit, and a mixed chunk, against the sector code.
    u8 bytes[512];
    for (int bit = 0; bit < 512 * 8; bit += 37) {
        std::memset(bytes, 0, sizeof bytes);
        bytes[bit / 8] = static_cast<u8>(1u << (bit % 8));
        for (int m = 0; m < 256; ++m) words[m] = LoadLE16(bytes + 2 * m);
        EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words.data()), ChunkCode(bytes)) << "bit " << bit;
    }
    for (int k = 0; k < 512; ++k) bytes[k] = static_cast<u8>(k * 29 + 7);
    for (int m = 0; m < 256; ++m) words[m] = LoadLE16(bytes + 2 * m);
    EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words.data()), ChunkCode(bytes));
}

TEST_F(Dps, EndBlocksCountDownFromTheDeviceEnd) {
    SchemeCase sc = DpsCase();
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 20u);
    EXPECT_EQ(out.readBlocks, 16u);
    for (int i = 0; i < 4; ++i)
        for (u32 logical = 0; logical < 20; ++logical) {
            u32 want = logical < 16 ? NthGoodBlock(sc.badBlocks[i], logical) : DownSkip(sc.badBlocks[i], 44 + logical);
            const auto* p = out.Find(schemetest::Pass::Program, i, logical, 1);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->physical, want) << "socket " << i << " logical " << logical;
        }
    // The last two blocks bad: P - 1 goes to dev - 3, P - 2 to dev - 4; the
    // others' pages past the first stay the image's.
    ExpectPlacements({At(1, 19, 1, 61, PageData::ImagePage(19, 1)), At(1, 18, 1, 60, PageData::ImagePage(18, 1)),
                      At(0, 19, 1, 63, PageData::ImagePage(19, 1)), At(3, 16, 1, 57, PageData::ImagePage(16, 1)),
                      At(2, 15, 0, 17, PageData::ImagePage(15, 0))});
    EXPECT_EQ(skiptest::MarkTable(m_scheme, 56), skiptest::Kinds(56, {{0, 3}, {53, 3}, {54, 15}}));
    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
}

TEST_F(Dps, DescriptorPagesFollowEachSocketsBadBlocks) {
    struct Case {
        const char* name;
        Descriptor d;
        int rising;  // values adjusted
    } cases[] = {
        {"run ends at value 6", {10, {3, 8, 12, 25, 40, 41, 5, 50, 7, 9, 11, 13, 15, 17, 19, 62}}, 6},
        {"run ends at value 1", {0, {30, 30, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 58}}, 1},
        // A rise through value 14 still leaves value 14 as it was.
        {"whole run rises", {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 44, 45, 63}}, 14},
    };
    for (const auto& c : cases) {
        SchemeCase sc = DpsCase();
        sc.name = c.name;
        Build(sc);
        Initialize();
        ASSERT_EQ(PowerUp(), 0);
        for (u32 logical = 16; logical < 20; ++logical) WriteDescriptor(ImagePagePtr(logical, 0), c.d);
        ProgramPass();
        const u32 pageBytes = sc.geometry.PageBytes();
        for (int i = 0; i < 4; ++i)
            for (u32 logical = 16; logical < 20; ++logical) {
                const auto* p = m_outcome.Find(schemetest::Pass::Program, i, logical, 0);
                ASSERT_NE(p, nullptr);
                auto want = ExpectedPage(ImagePagePtr(logical, 0), pageBytes, sc.badBlocks[i], c.rising);
                ASSERT_EQ(p->data.kind, PageData::Bytes) << c.name;
                EXPECT_TRUE(p->data.bytes == want) << c.name << ": socket " << i << " logical " << logical;
            }
        Destroy();
    }
}

TEST_F(Dps, ASocketWithoutBadBlocksGetsTheImagePageWithCountAndCodes) {
    SchemeCase sc = DpsCase();
    Build(sc);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    ProgramPass();
    const auto* p = m_outcome.Find(schemetest::Pass::Program, 0, 17, 0);
    ASSERT_NE(p, nullptr);
    std::vector<u8> image(ImagePagePtr(17, 0), ImagePagePtr(17, 0) + sc.geometry.PageBytes());
    ASSERT_EQ(p->data.kind, PageData::Bytes);
    for (size_t k = 0; k < image.size(); ++k) {
        bool code = k % 528 >= 518 && k % 528 <= 520 && k < 4 * 528;
        if (k >= 68 && k < 72) {
            EXPECT_EQ(p->data.bytes[k], 0) << k;
        } else if (!code) {
            EXPECT_EQ(p->data.bytes[k], image[k]) << k;
        }
    }
}

TEST_F(Dps, OnlyEightBitLargePageDevices) {
    auto smallPage = skiptest::LargePage(8, 16);
    smallPage.mainWords = 512;
    const skiptest::RefusedCase cases[] = {
        {"16-bit", 84, skiptest::LargePage(16), {}, "device data width specified niether 16 nor 8!?"},
        // The descriptor's fields and codes reach byte 2104.
        {"small page", 84, smallPage, {}, "Only Large page devices supportted by this BBM now"},
    };
    for (const auto& c : cases) ExpectRefused(c);
}

TEST_F(Dps, DestructorReturnsThePageBuffers) {
    SchemeCase sc = DpsCase();
    Build(sc);
    const size_t before = host().MemBufLive();
    Initialize();
    EXPECT_EQ(host().MemBufLive(), before + 5);  // four pages and the mark table
    trace().Clear();
    Destroy();
    EXPECT_EQ(host().MemBufLive(), before + 1);  // the table stays with the host
    EXPECT_EQ(trace().Text(), "BBMgr_Skip_DPS: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace

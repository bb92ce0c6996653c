// Scheme 183: pairs of blocks skipped whole, the block numbers patched into
// the image's pages of the table partition's first eight blocks, and each
// patched chunk's BCH code recomputed.
#include <gtest/gtest.h>

#include "BCH.h"
#include "TableHarness.h"

namespace {

using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;

const u32 kMain = 4096;
const Bytes kFF = {0xFF, 0xFF, 0, 0};  // the slot of "no block"

Bytes Slot(u32 v) { return {static_cast<u8>(v), static_cast<u8>(v >> 8), 0, 0}; }
Bytes At(const Bytes& page, size_t at) { return page.size() >= at + 4 ? Bytes(page.begin() + at, page.begin() + at + 4) : Bytes{}; }

// 128 blocks of 128 pages of 4096 + 128 bytes; table partition from block 4,
// 8 free blocks at the end, data start 8.
SchemeCase PairCase(std::map<std::string, u32> features = {}) {
    SchemeCase sc;
    sc.schemeId = 183;
    sc.name = "id 183";
    sc.geometry = partitiontest::ByteGeometry(kMain, 128, 128);
    sc.geometry.devBlocks = 128;
    sc.geometry.maxBad = 8;
    sc.imageBlocks = 12;
    sc.features = {{"SPWT:Table Partition Start Block", 4},
                   {"SPWT:Table Partition Block Number", 100},
                   {"SPWT:Data Partition Start Block", 8},
                   {"SPWT:Free Block Numer", 8}};
    for (const auto& f : features) sc.features[f.first] = f.second;
    return sc;
}

class PairSkipTable : public tabletest::TableHarness {
protected:
    u32 Physical(int s, u32 logical) {
        u32 physical[4];
        m_scheme->BlockNumTranslate(logical, physical);
        return physical[s];
    }
    // The chunk's code over its bytes and spare bytes 0-2 is at spare 3-15.
    static bool CodeHolds(const Bytes& page, u32 k) {
        u8 parity[13];
        Ecc_13B_BCH(&page[512 * k], &page[kMain + 16 * k], parity);
        return Bytes(parity, parity + 13) == Bytes(page.begin() + kMain + 16 * k + 3, page.begin() + kMain + 16 * k + 16);
    }
    Bytes Image(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Bytes(p, p + Erased().size());
    }
};

TEST_F(PairSkipTable, RegistryEntry) {
    schemetest::ExpectRegistryEntry(183, "Skip in Partitions with Table", "bbm/table/BBMgr_Skip_Partition_Table.cpp");
}

TEST_F(PairSkipTable, PairsSkippedWholeAndCounted) {
    SchemeCase sc = PairCase();
    sc.badBlocks = {{{}, {101}, {100, 101}, {2, 7}}};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    ExpectFailures({});
    EXPECT_EQ(EnableLog(), (partitiontest::Strings{"off 0..3", "commit"}));
    EXPECT_TRUE(Posted("Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0x8, Data Start block = 0x8\n"));
    EXPECT_TRUE(Posted("Partition 1 nStart Block = 0x4, Length = 0x64, Free Block Num = 0x8, Data Start block = 0x8\n"));
    EXPECT_EQ(m_scheme->NumBlocksProgGet(), 12u);
    struct Line {
        int s;
        u32 logical, physical;
    } lines[] = {
        {0, 5, 5}, {0, 119, 119}, {0, 127, 127},
        {1, 99, 99}, {1, 100, 102}, {1, 101, 103}, {1, 119, 121}, {1, 126, 128},
        {2, 100, 102}, {2, 101, 103},
        {3, 2, 4}, {3, 3, 5}, {3, 4, 4}, {3, 6, 8}, {3, 7, 9}, {3, 119, 121},
    };
    for (const auto& l : lines) EXPECT_EQ(Physical(l.s, l.logical), l.physical) << l.s << " " << l.logical;

    // Good-pair and bad-pair counts, free pairs and their list on the
    // special page (block T + 6, page 86).
    const u32 badPair[4] = {0, 2, 2, 2};
    const std::vector<u32> freeList[4] = {{120, 122, 124, 126}, {122, 124, 126}, {122, 124, 126}, {122, 124, 126}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        Bytes page = TablePage(s, 4, 0);
        EXPECT_EQ(At(page, 3284), Slot(124 - badPair[s]));
        EXPECT_EQ(At(page, 3288), Slot(badPair[s]));
        Bytes special = TablePage(s, 10, 86);
        EXPECT_EQ(At(special, 2256), Slot(static_cast<u32>(freeList[s].size())));
        for (size_t n = 0; n < freeList[s].size(); ++n) EXPECT_EQ(At(special, 2260 + 4 * n), Slot(freeList[s][n])) << n;
        EXPECT_EQ(At(special, 2260 + 4 * freeList[s].size()), At(Image(10, 86), 2260 + 4 * freeList[s].size()));
        for (u32 k = 0; k < 8; ++k) EXPECT_TRUE(CodeHolds(special, k)) << k;
    }
}

TEST_F(PairSkipTable, PatchPlacesAndCodes) {
    SchemeCase sc = PairCase();
    sc.badBlocks[1] = {101};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    // Even page 0 of block T: map[64 + 2n], map[X + 2n] with X = 8, the
    // pair's own entry at 1804.
    Bytes even = TablePage(1, 4, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 n = 0; n < 24; ++n) EXPECT_EQ(At(even, 12 + 4 * n), Slot(64 + 2 * n + (64 + 2 * n >= 100 ? 2 : 0))) << n;
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(At(even, 1208 + 4 * n), Slot(8 + 2 * n)) << n;
    EXPECT_EQ(At(even, 1804), Slot(4));
    const Bytes image = Image(4, 0);
    // Everything else is the image's, the untouched chunks' codes too.
    for (size_t at : {0u, 8u, 108u, 1240u, 1800u, 1808u, 3280u, 3292u, 4095u})
        EXPECT_EQ(At(even, at), At(image, at)) << at;
    for (u32 k : {0u, 2u, 3u, 6u}) EXPECT_TRUE(CodeHolds(even, k)) << k;
    for (u32 k : {1u, 4u, 5u, 7u})
        EXPECT_EQ(Bytes(even.begin() + kMain + 16 * k, even.begin() + kMain + 16 * k + 16),
                  Bytes(image.begin() + kMain + 16 * k, image.begin() + kMain + 16 * k + 16)) << k;
    // Odd page 1 of block T: X = 8 again; page 3 of block T + 2: g = 1,
    // q = 1, X = 8 + 16 (1 + 64), past the device.
    Bytes odd = TablePage(1, 4, 1);
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(At(odd, 16 + 4 * n), Slot(8 + 2 * n)) << n;
    const Bytes oddImage = Image(4, 1);
    EXPECT_EQ(At(odd, 12), At(oddImage, 12));
    EXPECT_TRUE(CodeHolds(odd, 0));
    EXPECT_EQ(Bytes(odd.begin() + kMain + 16, odd.end()), Bytes(oddImage.begin() + kMain + 16, oddImage.end()));
    Bytes far = TablePage(0, 6, 3);
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(At(far, 16 + 4 * n), kFF) << n;
    // Page 2 of block T + 1: g = 1, X = 24.
    EXPECT_EQ(At(TablePage(0, 5, 2), 1208), Slot(24));
    // Blocks T + 6 and T + 7 are patched on pages 0-87 only; the blocks
    // outside the eight get the image page.
    // Page 87 of block T + 7: g = 43, q = 3, X = 8 + 16 (43 + 192).
    EXPECT_EQ(At(TablePage(0, 11, 87), 16), kFF);
    for (auto bp : {std::pair<u32, u32>{10, 88}, {11, 127}, {3, 0}, {2, 1}}) {
        Bytes page = TablePage(1, bp.first, bp.second, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON) << bp.first << " " << bp.second;
        EXPECT_EQ(page, Image(bp.first, bp.second)) << bp.first << " " << bp.second;
    }
}

TEST_F(PairSkipTable, NotEnoughBlocksFailsTheSocket) {
    // Partition 1 to block 119; four skipped pairs fit, five do not.
    for (bool refuse : {false, true}) {
        SchemeCase sc = PairCase({{"SPWT:Table Partition Block Number", 116}});
        sc.badBlocks[1] = {10, 20, 30, 40};
        sc.badBlocks[2] = {10, 20, 30, 40, 50};
        sc.refuseFailures = refuse;
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(m_outcome.readNotifyResult, 0);
        ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
        EXPECT_TRUE(Posted("Not enough blocks in partition 1 on DUT2 \n"));
        EXPECT_EQ(Physical(1, 119), 127u);
        EXPECT_EQ(Physical(2, 118), 0xFFFFFFFFu);
        // No pair left for the free area.
        EXPECT_EQ(At(TablePage(1, 10, 86), 2256), Slot(0));
        EXPECT_EQ(At(TablePage(2, 10, 86), 2256), Slot(0));
        Destroy();
    }
}

TEST_F(PairSkipTable, GeometryAndFeatureErrors) {
    const char* shape = "Skip in Partitions with Table needs pages of 4096+128 bytes and 128 pages per block.";
    struct Case {
        const char* name;
        u32 main, spare, pages, devBlocks;
        std::map<std::string, u32> features;
        u32 code;
        const char* message;
    } cases[] = {
        {"2048-byte pages", 2048, 64, 128, 128, {}, 552, shape},
        {"64 spare bytes", kMain, 64, 128, 128, {}, 552, shape},
        {"64 pages a block", kMain, 128, 64, 128, {}, 552, shape},
        {"free area over the table start", kMain, 128, 128, 128, {{"SPWT:Free Block Numer", 125}}, 553,
         "Free blocks and table partition start exceed the device."},
        {"table start of all ones", kMain, 128, 128, 128, {{"SPWT:Table Partition Start Block", 0xFFFFFFFF}}, 553,
         "Free blocks and table partition start exceed the device."},
        {"free list past the page", kMain, 128, 128, 1024,
         {{"SPWT:Table Partition Start Block", 0}, {"SPWT:Free Block Numer", 919}}, 553,
         "Free block list exceeds the table page."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = PairCase(c.features);
        sc.geometry = partitiontest::ByteGeometry(c.main, c.spare, c.pages);
        sc.geometry.devBlocks = c.devBlocks;
        sc.imageBlocks = 1;
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
    // A free list that just fits, and a data start far past the device:
    // every data entry "no block".
    SchemeCase fits = PairCase({{"SPWT:Free Block Numer", 918}, {"SPWT:Table Partition Start Block", 0},
                                {"SPWT:Table Partition Block Number", 0}, {"SPWT:Data Partition Start Block", 0xFFFFFFF0}});
    fits.geometry.devBlocks = 1024;
    fits.imageBlocks = 8;
    Scan(fits);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    Bytes special = TablePage(0, 6, 86);
    EXPECT_EQ(At(special, 2256), Slot(459));
    EXPECT_EQ(At(special, 2260 + 4 * 458), Slot(1022));
    EXPECT_EQ(At(special, 1208), kFF);
    EXPECT_EQ(At(TablePage(0, 0, 0), 1804), Slot(0));
}

}  // namespace

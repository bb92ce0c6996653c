// Schemes 178 and 185 with FMD5 (format mode 1) on the image of
// Fmd5Image: code partitions drawn from the image's map table, the FOTA,
// block-map and ex-header pages, and the file-system regions with their
// reserve groups and mapping-table pages.
#include <gtest/gtest.h>

#include "MtkCases.h"

namespace {

using namespace mtktest;

class MtkFmd5 : public MtkHarness {
protected:
    SchemeCase Case(const char* name, u32 id, const std::vector<Part>& parts) {
        return Fmd5Case(name, id, parts, Fmd5Image());
    }
    // The socket's ex-header: 128 bytes at 500 of the block's pages 0 and 1,
    // then partition 1's map-table indexes.
    std::vector<u8> ExHeader(u32 block, u32 index3, u32 index4) {
        auto p0 = DevicePage(block, 0), p1 = DevicePage(block, 1);
        std::vector<u8> h(p0.begin() + 500, p0.begin() + 512);
        h.insert(h.end(), p1.begin(), p1.begin() + 116);
        StoreLE32At(h, 0x20, index3);
        StoreLE32At(h, 0x28, index4);
        StoreLE32At(h, 0x6C, index4);
        return h;
    }
    void ExpectExHeaderPages(int s, u32 block, const std::vector<u8>& h) {
        auto p0 = DevicePage(block, 0), p1 = DevicePage(block, 1);
        std::copy(h.begin(), h.begin() + 12, p0.begin() + 500);
        std::copy(h.begin() + 12, h.end(), p1.begin());
        ExpectGenerated(s, block, 0, p0, Spare{});
        ExpectGenerated(s, block, 1, p1, Spare{});
        ExpectImagePage(s, block, 2);
    }
    void ExpectBootHeader(int s, u16 block2, const std::vector<u8>& exHeader) {
        auto boot = DevicePage(1, 0);
        PutBootBlocks(boot, {block2});
        u32 x = 0;
        for (u32 w = 0; w < 32; ++w) x ^= LoadLE32(&exHeader[4 * w]);
        for (u32 r = 0; r < 8; ++r) StoreLE32At(boot, 64 * r + 24, LoadLE32(&boot[64 * r + 24]) ^ x);
        ExpectGenerated(s, 1, 0, boot, Spare{});
    }
    // Table pages of a region: the image pages with the given 16-bit words.
    void ExpectTablePages(int s, u32 block, u32 pages, const std::map<u32, u16>& words) {
        for (u32 p = 0; p < 4; ++p) {
            if (p >= pages) {
                ExpectImagePage(s, block, p);
                continue;
            }
            auto want = DevicePage(block, p);
            for (const auto& w : words)
                if (w.first / 512 == p) StoreLE16(want.data() + w.first % 512, w.second);
            ExpectGenerated(s, block, p, want, Spare{Spare::FileSystem});
        }
    }
};

TEST_F(MtkFmd5, CodeFromTheMapTableRegionsAndEveryPage) {
    SchemeCase c = Case("178 fmd5", 178, Fmd5Parts());
    c.badBlocks = {{{}, {1, 12, 41, 45}, {3, 4, 44, 64}, {15, 16, 17, 18, 19, 20}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({{6, 0x04, 0, 1}, {6, 0x08, 0, 1}});
    EXPECT_EQ(SchemeLines(), (std::vector<std::string>{
                                 "Found too many bad blocks on DUT2, Can not allocate FS remap block \n",
                                 "Partition 4 exceeds its 6 blocks on DUT1 \n"}));
    // Code blocks of partitions 0 to 5 (logical 1 to 14) and their table
    // indexes: partition 3 follows partition 2 directly, so five entries are
    // passed over; partition 5 starts at partition 4's first index + 6.
    const std::vector<std::vector<u32>> code = {{0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 20, 21},
                                                {0, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 22, 23},
                                                {0, 1, 2, 5, 6, 7, 13, 14, 15, 16, 17, 18, 22, 23}};
    for (int s = 0; s < 3; ++s) ExpectBlocks(s, 1, code[s]);
    // The file system: data blocks from the lists, the bad 41 replaced via
    // the bad reserve 45 by 47, the table blocks the highest good group-0
    // entries.
    ExpectBlocks(0, 17, {48, 40, 41, 42, 43, 64, 50, 51});
    ExpectBlocks(1, 17, {48, 40, 47, 42, 43, 64});
    for (u32 b : {0u, 15u, 16u, 36u, 80u}) EXPECT_FALSE(Programmed(b)) << b;
    for (u32 b : {1u, 14u, 17u, 22u, 35u}) EXPECT_TRUE(Programmed(b)) << b;

    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const std::vector<u32>& idx = code[s];  // entries equal blocks here
        auto ex = ExHeader(3, idx[2], idx[3]);
        ExpectBootHeader(s, static_cast<u16>(idx[1]), ex);
        ExpectExHeaderPages(s, 3, ex);
        // The second copy is the first block's header too.
        ExpectExHeaderPages(s, 8, ex);

        auto space = DevicePage(5, 1);
        PutSpace(space, 2, {{idx[6], idx[8], idx[8]}, {idx[9], idx[11], idx[9] + 5}}, {idx[12], idx[13], ~0u, ~0u});
        ExpectGenerated(s, 5, 1, space, Spare{});
        auto list = DevicePage(5, 2);
        PutList(list, {{0, nullptr}, {idx[6], "ENFB"}, {idx[9], "ENFB"}, {0, nullptr}, {0, nullptr}, {0, nullptr},
                       {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}});
        StoreLE32At(list, 160, 3);
        ExpectGenerated(s, 5, 2, list, Spare{});
        // Partition 3's attribute 0x01 gives no map pages in mode 1; 4's
        // begin on page 1.
        ExpectImagePage(s, 7, 0);
        ExpectImagePage(s, 10, 0);
        auto map = DevicePage(10, 1);
        for (u32 t = 0; t < 3; ++t) StoreLE32At(map, 4 * t, idx[10 + t]);
        ExpectGenerated(s, 10, 1, map, Spare{});
        ExpectImagePage(s, 10, 2);
    }
    // Two remap records for the bad 41, ordinals 3 and 4: the data slot
    // holds the later ordinal, the group slot the later next ordinal.
    ExpectTablePages(0, 17, 2, {});
    ExpectTablePages(1, 17, 2, {{2, 4}, {986, 5}});
    ExpectTablePages(0, 22, 2, {});
}

// The revision: a B-Image last with a U-Image before it, partition 4
// rotated by one, the ex-header copies each from its own block, and the
// remap records of a second device set starting afresh.
TEST_F(MtkFmd5, V306ImagesRotationAndASecondDeviceSet) {
    SchemeCase c = Case("185 fmd5", 185,
                        {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x01, 0}, {10, 3, 0x40, 6},
                         {13, 1, 0x10, 0}, {14, 2, 0x80, 0}, {16, 20, 0x04, 0}});
    c.badBlocks = {{{}, {41, 45}, {}, {}}};
    Build(c);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    ProgramPass();
    ReadPass();
    ExpectFailures({});
    // Partition 4 on entries 14, 15, 16 rotated: 15, 16, 14; partition 5
    // at the rotated first index + 6.
    const std::vector<u32> code = {0, 1, 2, 3, 4, 5, 11, 12, 13, 15, 16, 14, 21, 22, 23};
    ExpectBlocks(0, 1, code);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ExpectExHeaderPages(s, 3, ExHeader(3, 2, 3));
        ExpectExHeaderPages(s, 8, ExHeader(8, 2, 3));
        ExpectBootHeader(s, 1, ExHeader(3, 2, 3));
        auto space = DevicePage(5, 1);
        // The U-Image's own entry is zero; the slot carries both extents.
        PutSpace(space, 2, {{11, 13, 13}, {15, 14, 20}}, {21, 21, 22, 23});
        ExpectGenerated(s, 5, 1, space, Spare{});
        auto list = DevicePage(5, 2);
        PutList(list, {{0, nullptr}, {11, "ENFB"}, {15, nullptr}});
        // The U-Image's record keeps the image's bytes; the B-Image is past n.
        for (u32 k = 4; k < 10; ++k) StoreLE32At(list, 16 * k + 8, 0);
        StoreLE32At(list, 160, 3);
        ExpectGenerated(s, 5, 2, list, Spare{});
        auto map = DevicePage(10, 0);
        for (u32 t = 0; t < 3; ++t) StoreLE32At(map, 4 * t, code[10 + t]);
        ExpectGenerated(s, 10, 0, map, Spare{});
    }
    ExpectTablePages(1, 17, 2, {{2, 4}, {986, 5}});

    // The next devices: socket 1 has one bad data block, 43 (group 1),
    // replaced by its first group-1 reserve 45.
    m_case.badBlocks = {{{}, {43}, {}, {}}};
    m_outcome.placements.clear();
    ASSERT_EQ(PowerUp(), 0);
    ProgramPass();
    ReadPass();
    ExpectBlocks(1, 17, {48, 40, 41, 42, 45});
    ExpectTablePages(1, 17, 2, {{6, 3}, {986, 4}});
}

// The ex-header ending at its page's end stays on that page.
TEST_F(MtkFmd5, AnExHeaderEndingAtAPageEnd) {
    SchemeCase c = Case("ex-header at a page end", 178,
                        {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0, 0}, {10, 3, 0, 0}, {13, 2, 0, 0},
                         {16, 20, 0x04, 0}});
    c.features["Ex-Header Addr"] = 512 - 128;
    Run(c);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    auto p0 = DevicePage(3, 0);
    std::vector<u8> h(p0.begin() + 384, p0.begin() + 512);
    StoreLE32At(h, 0x20, 2);
    StoreLE32At(h, 0x28, 3);
    StoreLE32At(h, 0x6C, 3);
    std::copy(h.begin(), h.end(), p0.begin() + 384);
    ExpectGenerated(0, 3, 0, p0, Spare{});
    ExpectImagePage(0, 3, 1);
}

}  // namespace

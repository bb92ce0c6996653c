// The reserve schemes with a map of their own: 11 (the FS map in page 0 of
// block 0), 127 and 169 (the boot area, nothing written) and 174 (bad-block
// table and block map copies on the top good blocks, its mark table).
#include <gtest/gtest.h>

#include <algorithm>

#include "reserved/BBMgr_Motorola_NAND.h"
#include "NrCases.h"
#include "bytes.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

TEST(ReservedMapSchemes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(11, "File System style", "bbm/reserved/BBMgr_FS.cpp");
    schemetest::ExpectRegistryEntry(127, "PAN No Map style", "bbm/reserved/BBMgr_PAN_No_Map.cpp");
    schemetest::ExpectRegistryEntry(169, "PAN No Map Config style", "bbm/reserved/BBMgr_PAN_No_Map_Config.cpp");
    schemetest::ExpectRegistryEntry(174, "Motorola NAND", "bbm/reserved/BBMgr_Motorola_NAND.cpp");
    schemetest::ExpectRegistryEntry(148, "WSP NAND Training", "bbm/reserved/BBMgr_MTK_WSP.cpp");
}

class ReservedMaps : public schemetest::SchemeHarness {
protected:
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, socket, logical, page);
    }
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = At(socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    Bytes PageOf(int socket, u32 logical, u32 page) {
        const auto* p = At(socket, logical, page);
        return p ? p->data.bytes : Bytes{};
    }
    Bytes Image(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Bytes(p, p + m_case.geometry.PageBytes());
    }
    std::vector<std::string> Logged(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& l : EventLog())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

// 11 on 64 blocks with 8 reserve blocks: S = 56.
TEST_F(ReservedMaps, FsMapPage) {
    struct Case {
        const char* name;
        u8 width;
        bool swapped;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> moved;
        Bytes entries;  // from byte 8
    } cases[] = {
        {"no bad blocks", 8, false, {}, {}, {}},
        {"5, 9 and S, 8-bit", 8, false, {5, 9, 56}, {{5, 57}, {9, 58}},
         {0x05, 0x00, 0x39, 0x00, 0x09, 0x00, 0x3A, 0x00, 0x38, 0x00, 0x3B, 0x00}},
        {"5, 9 and S, 16-bit", 16, false, {5, 9, 56}, {{5, 57}, {9, 58}},
         {0x00, 0x05, 0x00, 0x39, 0x00, 0x09, 0x00, 0x3A, 0x00, 0x38, 0x00, 0x3B}},
        {"5, 9 and S, 16-bit swapped image", 16, true, {5, 9, 56}, {{5, 57}, {9, 58}},
         {0x05, 0x00, 0x39, 0x00, 0x09, 0x00, 0x3A, 0x00, 0x38, 0x00, 0x3B, 0x00}},
        // The job's required-good area is replaced by block 0 alone.
        {"bad 10 inside the job's area", 8, false, {10}, {{10, 56}}, {0x0A, 0x00, 0x38, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 11;
        sc.geometry = nrtest::LargePage(c.width, 64, 2, 8);
        sc.imageBlocks = 56;  // the space without the reserve
        sc.byteSwapped = c.swapped;
        sc.features = {{"Required good block area: Start block", 10}, {"Required good block area: Number of blocks", 4}};
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 56u);
        EXPECT_TRUE(host().failures.empty());
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(2, m.first), m.second);
        Bytes want = Image(0, 0);
        std::fill(want.begin() + 8, want.end(), 0xFF);
        std::copy(c.entries.begin(), c.entries.end(), want.begin() + 8);
        EXPECT_EQ(PageOf(2, 0, 0), want);
        // Other pages are the image's.
        ASSERT_NE(At(2, 0, 1), nullptr);
        EXPECT_EQ(At(2, 0, 1)->data, schemetest::PageData::ImagePage(0, 1));
        Done();
    }
}

TEST_F(ReservedMaps, FsErrorsAndBlockZero) {
    struct Case {
        const char* name;
        u32 devBlocks, imageBlocks, maxBad;
        const char* message;
    } cases[] = {
        {"image past the device", 64, 65, 8, "Image blks exceed device blks"},
        {"B = D", 64, 64, 64, "UBA start block is in RBA area."},
        {"B > D", 64, 64, 70, "UBA start block is in RBA area."},
        // 2112 bytes hold 526 entries behind the image's eight bytes.
        {"B past the map page", 2000, 16, 527, "Too many reserved blocks for the FS map page."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 11;
        sc.geometry = nrtest::LargePage(8, c.devBlocks, 2, c.maxBad);
        sc.imageBlocks = c.imageBlocks;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, 553u);
        EXPECT_EQ(out.errorMessage, c.message);
        Done();
    }

    SchemeCase sc;
    sc.schemeId = 11;
    sc.geometry = nrtest::LargePage(8, 64, 2, 8);
    sc.badBlocks[0] = {0};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(Logged("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt4", "Block 0 for map table is bad on DUT1."}));
    ExpectFailures({{6, 0x1, 0, 1}, {6, 0x1, 0, 0}});
    EXPECT_EQ(Logged("No image page get.").size(), 1u);
    EXPECT_EQ(Logged("m_usRBAStartNo="), (std::vector<std::string>{"m_usRBAStartNo=56, m_usRBABlkAmount=8"}));
    Done();
}

// 127 and 169 on 8-bit 2048-byte pages, 64 pages: A = 512, R = 32.
TEST_F(ReservedMaps, PanBootArea) {
    struct Case {
        const char* name;
        u32 id;
        std::map<std::string, u32> features;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> moved;
        std::vector<std::string> lines;
    } cases[] = {
        {"3 and 10", 127, {}, {3, 10}, {{3, 511}, {10, 510}}, {}},
        {"3 and 511", 127, {}, {3, 511}, {{3, 510}}, {}},
        {"config, default tolerance, bad above A", 169, {}, {3, 600, 601}, {{3, 511}}, {}},
        {"config, tolerance 0", 169, {{"# of Allowable Bad Blocks in Boot Area", 0}}, {3}, {{3, 511}},
         {"Too many bad blocks in Boot Storage Area of SKT3 (1 bad blks)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = nrtest::LargePage(8, 1024, 64, 40);
        sc.imageBlocks = 12;
        sc.features = c.features;
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 12u);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(1, m.first), m.second) << m.first;
        EXPECT_EQ(Logged("SKT"), c.lines);
        // Every page is the image's.
        ASSERT_NE(At(1, 3, 5), nullptr);
        EXPECT_EQ(At(1, 3, 5)->data, schemetest::PageData::ImagePage(3, 5));
        // Programming off from the reserve to the device end, no commit.
        u32 off = 0, commits = 0;
        for (const auto& call : host().calls) {
            if (call.name == "BlockEnableSet" && call.args[2] == 0) ++off;
            if (call.name == "BlockEnableCommit") ++commits;
        }
        EXPECT_EQ(off, 1024u - 480u);
        EXPECT_EQ(commits, 0u);
        Done();
    }
}

TEST_F(ReservedMaps, PanFailures) {
    // 33 bad blocks, 30 of them at or above A: reported (33 > 32); the map
    // still finds room for the three below.
    SchemeCase sc;
    sc.schemeId = 127;
    sc.geometry = nrtest::LargePage(8, 1024, 64, 40);
    sc.imageBlocks = 12;
    sc.badBlocks[0] = {1, 2, 3};
    for (u32 b = 600; b < 630; ++b) sc.badBlocks[0].push_back(b);
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(Logged("SKT"), (std::vector<std::string>{"Too many bad blocks in SKT4 (33 bad blks)"}));
    ExpectFailures({{6, 0x1, 0, 1}});
    EXPECT_EQ(PhysicalOf(0, 3), 509u);
    Done();

    // The whole reserve bad: the data part's bad block finds none.
    sc.badBlocks[0] = {3};
    for (u32 b = 480; b < 512; ++b) sc.badBlocks[0].push_back(b);
    const auto& o = Run(sc);
    EXPECT_EQ(o.errorStep, Step::PowerUp);
    EXPECT_EQ(o.errorCode, 40u);
    EXPECT_EQ(o.errorMessage, "Too many bad blocks in Device");
    Done();

    // A 16-bit device of 1024 main words has no row.
    sc = SchemeCase();
    sc.schemeId = 169;
    sc.geometry = nrtest::LargePage(16, 1024, 64, 40);
    const auto& c = Run(sc);
    EXPECT_EQ(c.errorStep, Step::Construct);
    EXPECT_EQ(c.errorCode, 40u);
    EXPECT_EQ(c.errorMessage, "Device with these parameters is not found in table");
    Done();
}

TEST(MotorolaCode, CheckValues) {
    u8 data[512] = {};
    u8 ecc[3];
    for (u32 bus : {1u, 2u}) {
        for (u8 fill : {0x00, 0xFF}) {
            std::fill(data, data + 512, fill);
            BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(data, ecc, bus);
            EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{0, 0, 0}));
        }
        // Bit 0 of word 0: the low byte is the first on 8 bits, the second
        // on 16.
        std::fill(data, data + 512, 0x00);
        data[bus == 1 ? 0 : 1] = 0x01;
        BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(data, ecc, bus);
        EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{0xFF, 0x00, 0x0F}));
        // Bit 3 of word 300 / 2 ... an address model for one bit.
        std::fill(data, data + 512, 0x00);
        const u32 w = 150, k = 11;
        data[2 * w + ((k < 8) == (bus == 1) ? 0 : 1)] = static_cast<u8>(1u << (k % 8));
        BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(data, ecc, bus);
        const u32 a = 16 * w + k, e = 4095 - a;
        EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{static_cast<u8>(e), static_cast<u8>(a),
                                               static_cast<u8>(((a >> 4) & 0xF0) | ((e >> 8) & 0x0F))}));
    }
}

// 174 on 4096 blocks of 2048-byte pages, 16-bit, M = 80.
TEST_F(ReservedMaps, MotorolaTables) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::vector<u32> copies;  // physical blocks of the five copies
        std::vector<std::pair<u32, u32>> moved;
    } cases[] = {
        {"no bad blocks", {}, {4095, 4094, 4093, 4092, 4091}, {}},
        {"10 and the top block", {10, 4095}, {4094, 4093, 4092, 4091, 4090}, {{10, 4011}}},
        {"10, 20 and 4011", {10, 20, 4011}, {4095, 4094, 4093, 4092, 4091}, {{10, 4012}, {20, 4013}}},
    };
    const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 174;
        sc.geometry = nrtest::LargePage(16, 4096, 2, 80);
        sc.imageBlocks = 4096;
        sc.badBlocks[3] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 4016u);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(3, m.first), m.second) << m.first;
        for (u32 k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(PhysicalOf(3, 4011 + k), c.copies[k]);
            Bytes page = PageOf(3, 4011 + k, 0);
            ASSERT_EQ(page.size(), 2112u);
            EXPECT_EQ(std::string(page.begin() + 2108, page.end()), markers[k]);
            EXPECT_EQ(page[2048 + 1], 0x00);
            // The codes of sectors 0 and 1, then 2 and 3, pairs exchanged.
            for (u32 p = 0; p < 2; ++p) {
                u8 a[3], b[3];
                BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(&page[1024 * p], a, 2);
                BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(&page[1024 * p + 512], b, 2);
                EXPECT_EQ(Bytes(page.begin() + 2088 + 6 * p, page.begin() + 2094 + 6 * p),
                          (Bytes{a[1], a[0], b[0], a[2], b[2], b[1]}));
            }
            if (k < 3) {
                // BBT: two bits a block, bus word b / 8 high byte first.
                for (u32 b : c.bad) {
                    const u32 word = b / 8, bit = 2 * (b % 8);
                    const u16 v = LoadBE16(&page[2 * word]);
                    EXPECT_EQ((v >> bit) & 3u, 0u) << b;
                }
                EXPECT_EQ(LoadBE16(&page[2 * (7 / 8)]) >> 14, 3u);
            } else {
                for (const auto& m : c.moved) EXPECT_EQ(LoadBE16(&page[2 * m.first]), m.second - 4011) << m.first;
                EXPECT_EQ(LoadBE16(&page[2 * 11]), 0xFFFF);
            }
        }
        // BBT: 1 page; BBM: 5 pages; later pages blank.
        EXPECT_EQ(PageOf(3, 4011, 1), Bytes(2112, 0xFF));
        EXPECT_FALSE(PageOf(3, 4014, 1) == Bytes(2112, 0xFF));
        Done();
    }
}

TEST_F(ReservedMaps, MotorolaMarkTableAndErrors) {
    struct Case {
        const char* name;
        u8 width;
        std::map<std::string, u32> features;
        std::vector<std::pair<u32, u16>> entries;
    } cases[] = {
        {"8-bit", 8, {}, {{0, 3}, {5, 0}, {63, 15}}},
        {"8-bit valid at 7", 8, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 3}, {7, 3}}},
        {"16-bit", 16, {}, {{0, 1}, {63, 15}}},
        {"16-bit masks 1", 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {9, 3}}},
        {"16-bit masks 2", 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {9, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 174;
        sc.geometry = nrtest::LargePage(c.width, 64, 2, 8);
        sc.imageBlocks = 64;
        sc.features = c.features;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ASSERT_TRUE(m_scheme->HasSpecialBBmark());
        const u16* table = m_scheme->GetSpecialBBmark();
        ASSERT_NE(table, nullptr);
        for (const auto& e : c.entries) EXPECT_EQ(table[e.first], e.second) << e.first;
        Done();
    }
    struct Err {
        const char* name;
        u32 devBlocks, imageBlocks;
        std::map<std::string, u32> features;
        Step step;
        const char* message;
    } errs[] = {
        {"image past the device", 64, 65, {}, Step::Initialize, "Image blks exceed device blks"},
        {"image below the reserve", 64, 7, {}, Step::Initialize, "Image blks are fewer than the reserved blocks"},
        {"offset at the end entry", 64, 64, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
         Step::Initialize, "Bad Block Marker Offset is beyond the mark table"},
        {"device past one block of map", 8200, 16, {}, Step::PowerUp, "BBM table is larger than one block"},
    };
    for (const auto& e : errs) {
        SCOPED_TRACE(e.name);
        SchemeCase sc;
        sc.schemeId = 174;
        sc.geometry = nrtest::LargePage(8, e.devBlocks, 2, 8);
        sc.imageBlocks = e.imageBlocks;
        sc.features = e.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, e.step);
        EXPECT_EQ(out.errorCode, 553u);
        EXPECT_EQ(out.errorMessage, e.message);
        Done();
    }
}

// The two 11-bit parities of a 256-byte chunk, bit by bit.
std::pair<u16, u16> ChunkParities(const u8* chunk) {
    u16 o = 0, e = 0;
    for (u32 a = 0; a < 2048; ++a)
        if ((chunk[a / 8] >> (a % 8)) & 1u) {
            o ^= static_cast<u16>(a);
            e ^= static_cast<u16>(~a & 0x7FF);
        }
    return {o, e};
}

// 148's page from the image page: on 16 bits the overlay and the code count
// the device's byte stream.
Bytes WspPage(Bytes page, u32 width, const Bytes& overlay, u32 at, bool code) {
    auto swap = [&] {
        if (width == 2)
            for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
    };
    swap();
    std::copy(overlay.begin(), overlay.end(), page.begin() + at);
    if (code)
        for (u32 j = 0; j < 8; ++j) {
            auto p = ChunkParities(&page[256 * j]);
            const u32 off = 2048 + 16 * (j / 2) + 8 + 4 * (j % 2);
            StoreLE16(&page[off], p.first);
            StoreLE16(&page[off + 2], p.second);
        }
    swap();
    return page;
}

TEST(WspCode, OneBitChunk) {
    u8 chunk[256] = {1};
    auto p = ChunkParities(chunk);
    EXPECT_EQ(p.first, 0u);
    EXPECT_EQ(p.second, 0x7FFu);
}

// 148 on 64 blocks, T = 20: reserve 42 .. 61, table blocks 63 and 62.
TEST_F(ReservedMaps, WspTablePages) {
    struct Case {
        const char* name;
        u8 width;
        std::vector<u32> bad;
        u32 first, second, nextFree;
        std::vector<std::pair<u32, u32>> moved;
        Bytes list;  // the list's first bytes
        Bytes mask;  // the mask's first bytes
    } cases[] = {
        {"no bad blocks, 16-bit", 16, {}, 63, 62, 42, {{5, 5}}, {0xFF, 0xFF}, {0xFF, 0xFF}},
        {"5 and the reserve start, 8-bit", 8, {5, 42}, 63, 62, 44, {{5, 43}}, {0x05, 0x00, 0xFF},
         {0xDF, 0xFF}},
        {"5 and 42, 16-bit", 16, {5, 42}, 63, 62, 44, {{5, 43}}, {0x05, 0x00, 0xFF}, {0xDF, 0xFF}},
        {"top block bad", 16, {63}, 62, 61, 42, {}, {0xFF}, {0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 148;
        sc.geometry = nrtest::LargePage(c.width, 64, 5, 8);
        sc.imageBlocks = 64;
        sc.features = {{"Bad Block Table Size", 20}, {"Bit Mask Table Size", 8}};
        sc.badBlocks[0] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 64u);
        EXPECT_TRUE(host().failures.empty());
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(0, m.first), m.second) << m.first;
        EXPECT_EQ(PhysicalOf(0, 63), c.first);
        EXPECT_EQ(PhysicalOf(0, 62), c.second);
        const u32 w = c.width / 8;
        for (u32 logical : {62u, 63u}) {
            Bytes next(2);
            StoreLE16(next.data(), static_cast<u16>(c.nextFree));
            EXPECT_EQ(PageOf(0, logical, 0), WspPage(Image(logical, 0), w, next, 12, true));
            Bytes mask(8, 0xFF);
            std::copy(c.mask.begin(), c.mask.end(), mask.begin());
            EXPECT_EQ(PageOf(0, logical, 3), WspPage(Image(logical, 3), w, mask, 0, true));
            Bytes list(20, 0xFF);
            std::copy(c.list.begin(), c.list.end(), list.begin());
            EXPECT_EQ(PageOf(0, logical, 4), WspPage(Image(logical, 4), w, list, 0, true));
            ASSERT_NE(At(0, logical, 1), nullptr);
            EXPECT_EQ(At(0, logical, 1)->data, schemetest::PageData::ImagePage(logical, 1));
        }
        Done();
    }
}

TEST_F(ReservedMaps, WspOverflowAndErrors) {
    struct Case {
        const char* name;
        u32 T, S;
        std::vector<u32> bad;
    } cases[] = {
        // T bytes hold T / 2 entries.
        {"more entries than the list holds", 4, 8, {3, 4, 5}},
        {"a block past the mask", 20, 1, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 148;
        sc.geometry = nrtest::LargePage(16, 64, 5, 8);
        sc.imageBlocks = 64;
        sc.features = {{"Bad Block Table Size", c.T}, {"Bit Mask Table Size", c.S}};
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectFailures({{6, 0x2, 0, 1}});
        EXPECT_EQ(Logged("overflow"), (std::vector<std::string>{"Bad block Table overflow : " +
                                                                std::to_string(c.bad.size()) +
                                                                " bad blocks on DUT2 \n"}));
        Done();
    }
    struct Err {
        const char* name;
        std::map<std::string, u32> features;
        const char* message;
    } errs[] = {
        {"no table size", {{"Bit Mask Table Size", 8}}, "Missing parameter: Bad Block Table Size"},
        {"reserve past the device", {{"Bad Block Table Size", 63}, {"Bit Mask Table Size", 8}},
         "RBA area exceeds device size."},
        {"reserve from block 0", {{"Bad Block Table Size", 62}, {"Bit Mask Table Size", 8}},
         "UBA start block is in RBA area."},
        {"mask past the page", {{"Bad Block Table Size", 20}, {"Bit Mask Table Size", 2049}},
         "Bit Mask Table Size exceeds the main area"},
        {"list past the block", {{"Bad Block Table Size", 2049}, {"Bit Mask Table Size", 8}},
         "Bad Block Table Size exceeds the table block"},
    };
    for (const auto& e : errs) {
        SCOPED_TRACE(e.name);
        SchemeCase sc;
        sc.schemeId = 148;
        sc.geometry = nrtest::LargePage(16, e.features.count("Bad Block Table Size") &&
                                                    e.features.at("Bad Block Table Size") > 100
                                                ? 4096
                                                : 64,
                                        5, 8);
        sc.imageBlocks = 16;
        sc.features = e.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, 553u);
        EXPECT_EQ(out.errorMessage, e.message);
        Done();
    }
}

}  // namespace

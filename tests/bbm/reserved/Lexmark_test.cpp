// 222: bad blocks replaced from a point near the top counting down, block
// 0's header fields and remap list in the swap mode's byte order, the CRC
// byte and Hamming word of each protected sector, the replacement chains,
// and the list read back from the devices.
#include <gtest/gtest.h>

#include <algorithm>

#include "SchemeHarness.h"
#include "bytes.h"
#include "reserved/BBMgr_Lexmark_RBA.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

const char kFile[] = "bbm/reserved/BBMgr_Lexmark_RBA.cpp";

// The CRC bit by bit over the sector in reversed groups of four.
u16 ReferenceCrc(const u8* sector) {
    u16 r = 0xFFFF;
    for (u32 i = 0; i < 512; ++i) {
        r ^= sector[i ^ 3];
        for (int b = 0; b < 8; ++b) r = (r & 1) ? static_cast<u16>((r >> 1) ^ 0x8408) : static_cast<u16>(r >> 1);
    }
    return r;
}

TEST(LexmarkCodes, CheckValues) {
    u8 sector[512];
    u32 parity = 1;
    u8 crc = 0;
    for (u8 fill : {0x00, 0xFF}) {
        std::fill(sector, sector + 512, fill);
        BBMgrLexmarkRBA::GenerateECCandCRC_512(sector, &parity, &crc);
        EXPECT_EQ(parity, 0u) << int(fill);
        EXPECT_EQ(crc, ReferenceCrc(sector) & 0xFF) << int(fill);
    }
    // d0 is byte 3, d511 byte 508.
    std::fill(sector, sector + 512, 0x00);
    sector[3] = 0x01;
    BBMgrLexmarkRBA::GenerateECCandCRC_512(sector, &parity, &crc);
    EXPECT_EQ(parity, 0x0FFF0000u);
    std::fill(sector, sector + 512, 0x00);
    sector[508] = 0x80;
    BBMgrLexmarkRBA::GenerateECCandCRC_512(sector, &parity, &crc);
    EXPECT_EQ(parity, 0x00000FFFu);
    for (u32 i = 0; i < 512; ++i) sector[i] = static_cast<u8>(i * 37 + (i >> 5));
    BBMgrLexmarkRBA::GenerateECCandCRC_512(sector, &parity, &crc);
    EXPECT_EQ(crc, ReferenceCrc(sector) & 0xFF);
    EXPECT_EQ(parity & 0xF000F000u, 0u);
    // E is O, complemented when the sector has an odd number of 1-bits.
    u32 ones = 0;
    for (u8 b : sector) ones += static_cast<u32>(__builtin_popcount(b));
    EXPECT_EQ(parity >> 16, (parity & 0xFFF) ^ (ones % 2 ? 0xFFFu : 0u));
    sector[0] ^= 0x01;
    BBMgrLexmarkRBA::GenerateECCandCRC_512(sector, &parity, &crc);
    EXPECT_EQ(parity >> 16, (parity & 0xFFF) ^ (ones % 2 ? 0u : 0xFFFu));
}

TEST(LexmarkCodes, RegistryEntry) { schemetest::ExpectRegistryEntry(222, "Lexmark RBA style", kFile); }

// 512 + 16 bytes on an 8-bit bus with 32 pages, or 2048 + 64 on a 16-bit
// bus with 64 pages.
schemetest::Geometry LexGeometry(u8 width, u32 mainBytes = 0, u32 maxBad = 16) {
    schemetest::Geometry g;
    g.devBlocks = 4096;
    g.maxBad = maxBad;
    g.dataWidth = width;
    if (!mainBytes) mainBytes = width == 8 ? 512 : 2048;
    g.pagesPerBlock = mainBytes == 512 ? 32 : 64;
    g.mainWords = mainBytes * 8 / width;
    g.spareWords = mainBytes / 32 * 8 / width;
    return g;
}

// A 32-bit field in a swap mode's byte order, written independently of the
// scheme.
void PutField(u8* at, u32 v, u32 mode) {
    const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
    const int order2[4] = {0, 1, 2, 3}, order1[4] = {2, 3, 0, 1}, order0[4] = {3, 2, 1, 0};
    const int* order = mode == 2 ? order2 : mode == 1 ? order1 : order0;
    for (int k = 0; k < 4; ++k) at[k] = b[order[k]];
}

class Lexmark : public schemetest::SchemeHarness {
protected:
    SchemeCase MakeCase(u8 width, u32 mode = 2, u32 reserved = 8) {
        SchemeCase sc;
        sc.schemeId = 222;
        sc.geometry = LexGeometry(width);
        sc.imageBlocks = 8;
        // The image leaves the list's 64 read-back slots erased.
        sc.editImage = [this](std::vector<u8>& image) {
            const auto& g = m_case.geometry;
            const u32 mainBytes = g.mainWords * g.dataWidth / 8;
            const size_t at = static_cast<size_t>(mainBytes == 2048 ? 63 : 30) * g.PageBytes() +
                              (mainBytes == 2048 ? 1024 : 0);
            if (at + 256 <= image.size()) std::fill(image.begin() + static_cast<std::ptrdiff_t>(at),
                                                    image.begin() + static_cast<std::ptrdiff_t>(at + 256), 0xFF);
        };
        sc.features = {{"Lex: Manufactory ID", 0xEC},
                       {"Lex: Device ID", 0xBC},
                       {"Lex: Number of Reserved blocks", reserved},
                       {"Lex: Data Swap Mode", mode}};
        return sc;
    }
    u32 MainBytes() const { return m_case.geometry.mainWords * m_case.geometry.dataWidth / 8; }
    u32 ListPage() const { return MainBytes() == 2048 ? 63 : 30; }
    u32 ListAt() const { return MainBytes() == 2048 ? 1024 : 0; }
    Bytes Image(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Bytes(p, p + m_case.geometry.PageBytes());
    }
    // What a socket got for a page: its own bytes, or the image page.
    Bytes PageOf(int socket, u32 logical, u32 page) {
        const auto* p = m_outcome.Find(Pass::Program, socket, logical, page);
        if (!p) return {};
        return p->data.kind == schemetest::PageData::Bytes ? p->data.bytes : Image(p->data.imageBlock, p->data.imagePage);
    }
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = m_outcome.Find(Pass::Program, socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    void Code(Bytes& page, u32 sector) {
        u32 parity = 0;
        u8 crc = 0;
        BBMgrLexmarkRBA::GenerateECCandCRC_512(&page[512 * sector], &parity, &crc);
        u8* chunk = &page[MainBytes() + 16 * sector];
        chunk[0] = 0x00;
        chunk[1] = chunk[2] = chunk[3] = crc;
        for (u32 c = 0; c < 3; ++c) StoreLE32(chunk + 4 + 4 * c, parity);
    }
    Bytes HeaderPage(u32 mode) {
        const auto& g = m_case.geometry;
        Bytes page = Image(0, 0);
        PutField(&page[68], 0xBCEC, mode);
        PutField(&page[72], g.mainWords * g.pagesPerBlock, mode);
        PutField(&page[76], g.devBlocks * g.mainWords * g.pagesPerBlock, mode);
        PutField(&page[104], g.maxBad, mode);
        PutField(&page[108], MainBytes() == 2048 ? 130048 : 15360, mode);
        PutField(&page[132], MainBytes(), mode);
        Code(page, 0);
        return page;
    }
    Bytes ListPageOf(const std::vector<std::pair<u32, u32>>& entries, u32 mode) {
        Bytes page = Image(0, ListPage());
        for (size_t k = 0; k < entries.size(); ++k)
            PutField(&page[ListAt() + 4 * k], entries[k].first << 16 | entries[k].second, mode);
        Code(page, ListAt() / 512);
        return page;
    }
    // The words the engine reads from a page on the case's bus.
    std::vector<u16> Words(const Bytes& page) {
        std::vector<u16> w;
        if (m_case.geometry.dataWidth == 16)
            for (size_t k = 0; k + 1 < page.size(); k += 2) w.push_back(LoadBE16(&page[k]));
        else
            for (u8 b : page) w.push_back(b);
        return w;
    }
    // The read-back of one page per socket; the answer of BB_GetBadBlockInfo
    // and the blocks of each socket it names.
    int ReadBack(const std::vector<Bytes>& pages, std::array<std::vector<u32>, 4>& bad) {
        int block = -1, page = -1;
        EXPECT_EQ(m_scheme->BB_QueryStyle(), 2);
        EXPECT_EQ(m_scheme->BB_TableGetNumPages(), 1);
        EXPECT_EQ(m_scheme->BB_TableQueryPage(0, block, page), 1);
        EXPECT_EQ(block, 0);
        EXPECT_EQ(page, static_cast<int>(ListPage()));
        m_scheme->BB_InitialHandleBBMark();
        std::vector<std::vector<u16>> words;
        u16* ptrs[4];
        for (int s = 0; s < 4; ++s) words.push_back(Words(pages[s]));
        for (int s = 0; s < 4; ++s) ptrs[s] = words[s].data();
        EXPECT_EQ(m_scheme->BB_TableAnalyzeResult(0, ptrs), 1);
        EXPECT_EQ(m_scheme->BB_TableAnalyzeResult(1, ptrs), 0);
        std::vector<u8> info(m_case.geometry.devBlocks, 0);
        const int answer = m_scheme->BB_GetBadBlockInfo(info.data());
        for (auto& b : bad) b.clear();
        for (u32 b = 0; b < info.size(); ++b)
            for (int s = 0; s < 4; ++s)
                if (info[b] & (1u << s)) bad[s].push_back(b);
        return answer;
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

// Both widths and the three byte orders: header fields, the 7 -> 4095 ->
// 4094 chain, the list of each socket, the codes, and the list read back.
TEST_F(Lexmark, HeaderListChainAndRoundTrip) {
    struct Mode {
        u32 mode;
        Bytes head;                        // bytes 68 .. 71
        Bytes entries;                     // socket 1's list
    } modes[] = {
        {2, {0xEC, 0xBC, 0x00, 0x00}, {0xFF, 0x0F, 0x07, 0x00, 0xFE, 0x0F, 0xFF, 0x0F}},
        {1, {0x00, 0x00, 0xEC, 0xBC}, {0x07, 0x00, 0xFF, 0x0F, 0xFF, 0x0F, 0xFE, 0x0F}},
        {0, {0x00, 0x00, 0xBC, 0xEC}, {0x00, 0x07, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0xFE}},
    };
    const std::array<std::vector<u32>, 4> bad = {{{}, {7, 4095}, {3, 5, 6}, {4090}}};
    for (u8 width : {8, 16}) {
        for (const auto& m : modes) {
            SCOPED_TRACE(testing::Message() << "width " << int(width) << " mode " << m.mode);
            SchemeCase sc = MakeCase(width, m.mode);
            sc.badBlocks = bad;
            const auto& out = Run(sc);
            ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
            EXPECT_EQ(out.progBlocks, 8u);
            EXPECT_TRUE(host().failures.empty());
            EXPECT_EQ(PhysicalOf(1, 7), 4094u);
            EXPECT_EQ(PhysicalOf(1, 6), 6u);
            EXPECT_EQ(PhysicalOf(2, 3), 4095u);
            EXPECT_EQ(PhysicalOf(2, 5), 4094u);
            EXPECT_EQ(PhysicalOf(2, 6), 4093u);
            EXPECT_EQ(PhysicalOf(0, 7), 7u);

            const Bytes header = PageOf(1, 0, 0);
            ASSERT_EQ(header.size(), m_case.geometry.PageBytes());
            EXPECT_EQ(Bytes(&header[68], &header[72]), m.head);
            EXPECT_EQ(header, HeaderPage(m.mode));
            const Bytes list = PageOf(1, 0, ListPage());
            EXPECT_EQ(Bytes(&list[ListAt()], &list[ListAt() + 8]), m.entries);
            EXPECT_EQ(list, ListPageOf({{7, 4095}, {4095, 4094}}, m.mode));
            EXPECT_EQ(PageOf(0, 0, ListPage()), ListPageOf({}, m.mode));
            EXPECT_EQ(PageOf(2, 0, ListPage()), ListPageOf({{3, 4095}, {5, 4094}, {6, 4093}}, m.mode));
            // Listed in the reserve: its entry as given, never followed.
            EXPECT_EQ(PageOf(3, 0, ListPage()), ListPageOf({{4090, 4095}}, m.mode));
            for (u32 p : {1u, ListPage() - 1}) {
                const auto* other = m_outcome.Find(Pass::Program, 1, 0, p);
                ASSERT_NE(other, nullptr);
                EXPECT_EQ(other->data.kind, schemetest::PageData::Image) << p;
            }
            // Reading goes by the image's own pages.
            const auto* read = m_outcome.Find(Pass::Read, 1, 0, 0);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->data.kind, schemetest::PageData::Image);

            std::vector<Bytes> pages;
            for (int s = 0; s < 4; ++s) pages.push_back(PageOf(s, 0, ListPage()));
            std::array<std::vector<u32>, 4> back;
            EXPECT_EQ(ReadBack(pages, back), 1);
            EXPECT_EQ(back, bad);
            Done();
        }
    }
}

// A chain that loops, wraps, leaves the device or ends in the program
// range fails the socket; chains from blocks past the range are left alone.
TEST_F(Lexmark, ReplacementChains) {
    struct Case {
        const char* name;
        u32 next;  // 0: the device's blocks
        bool setNext;
        std::vector<u32> bad;
        int failedBlock;  // -1: the socket passes
    } cases[] = {
        {"N 10, bad 9 replaces itself", 10, true, {9}, 9},
        {"N 0 wraps", 0, true, {3}, 3},
        {"N past the device", 5000, true, {3}, 3},
        {"N inside the program range", 6, true, {2}, 2},
        {"only 4095 bad", 0, false, {4095}, -1},
        {"4094 and 4095 bad", 0, false, {4094, 4095}, -1},
        {"7 and 4095 bad", 0, false, {7, 4095}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(16);
        sc.imageBlocks = 16;
        if (c.setNext) sc.features["Lex: Next Block of Reserved Area"] = c.next;
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const auto log = EventLog();
        if (c.failedBlock < 0) {
            EXPECT_TRUE(host().failures.empty());
        } else {
            ExpectFailures({{6, 0x4, 0, 1}});
            const std::string line = "No replacement block for block " + std::to_string(c.failedBlock) +
                                     " in the reserved area on DUT3 \n";
            EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
            // A failed socket keeps its blocks and writes no list.
            EXPECT_EQ(PhysicalOf(2, static_cast<u32>(c.failedBlock)), static_cast<u32>(c.failedBlock));
            EXPECT_EQ(PageOf(2, 0, ListPage()), ListPageOf({}, 2));
        }
        Done();
    }
}

TEST_F(Lexmark, TooManyBadBlocks) {
    struct Case {
        const char* name;
        u8 width;
        u32 reserved, maxBad, listed;
        bool refuse;
        u32 allowed;
    } cases[] = {
        {"over the reserve", 16, 2, 16, 3, false, 2},
        {"refused by the host", 16, 2, 16, 3, true, 2},
        // The work page holds (528 - 176) / 4 entries.
        {"past the 512-byte work page", 8, 200, 200, 89, false, 88},
        // The list page holds 256 entries from byte 1024.
        {"past the 2048-byte list page", 16, 400, 400, 257, false, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.width, 2, c.reserved);
        sc.geometry.maxBad = c.maxBad;
        sc.refuseFailures = c.refuse;
        for (u32 k = 0; k < c.listed; ++k) sc.badBlocks[0].push_back(10 + k);
        const auto& out = Run(sc);
        EXPECT_EQ(out.readNotifyResult, c.refuse ? 1 : 0);
        ExpectFailures({{6, 0x1, 0, 1}});
        const std::string line = "Found too many bad blocks: " + std::to_string(c.listed) +
                                 ", on DUT1, max allowed is " + std::to_string(c.allowed) + " \n";
        const auto log = EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
        if (!c.refuse) {
            ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
            EXPECT_EQ(PageOf(0, 0, ListPage()), ListPageOf({}, 2));
        }
        Done();
    }
    // One fewer fits.
    SchemeCase sc = MakeCase(8, 2, 200);
    sc.geometry.maxBad = 200;
    for (u32 k = 0; k < 88; ++k) sc.badBlocks[0].push_back(1 + k);
    ASSERT_EQ(Run(sc).errorStep, Step::None);
    EXPECT_TRUE(host().failures.empty());
    EXPECT_EQ(PhysicalOf(0, 1), 4095u);
    EXPECT_EQ(PhysicalOf(0, 7), 4089u);
    Done();
}

// Pages read back that name a block past the device are rejected; erased
// and skipped slots read as no bad block.
TEST_F(Lexmark, ReadBackOfDevicePages) {
    struct Case {
        const char* name;
        std::vector<std::pair<u32, u32>> slots;  // slot index, value (mode 2)
        u8 fill;
        int answer;
        std::vector<u32> bad;  // of every socket
    } cases[] = {
        {"erased", {}, 0xFF, 1, {}},
        {"all zero names block 0", {}, 0x00, 1, {0}},
        {"a skipped slot, later ones read", {{0, 0xFFFF0005}, {1, 0x00090FFF}, {63, 0x0FFE0FFD}}, 0xFF, 1, {9, 4094}},
        {"a block past the device", {{0, 0x00030FFF}, {1, 0x10000FFE}}, 0xFF, 0, {}},
        {"the top slot past the device", {{63, 0xFFFE0000}}, 0xFF, 0, {}},
    };
    for (u8 width : {8, 16}) {
        SchemeCase sc = MakeCase(width);
        ASSERT_EQ(Run(sc).errorStep, Step::None);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << int(width));
            Bytes page(m_case.geometry.PageBytes(), c.fill);
            for (const auto& s : c.slots) PutField(&page[ListAt() + 4 * s.first], s.second, 2);
            std::array<std::vector<u32>, 4> back;
            EXPECT_EQ(ReadBack({page, page, page, page}, back), c.answer);
            if (c.answer) {
                for (int s = 0; s < 4; ++s) EXPECT_EQ(back[s], c.bad) << s;
            }
        }
        // One socket's page rejected: no answer for the job.
        Bytes good(m_case.geometry.PageBytes(), 0xFF), wrong = good;
        PutField(&wrong[ListAt()], 0xF0000001, 2);
        std::array<std::vector<u32>, 4> back;
        EXPECT_EQ(ReadBack({good, good, wrong, good}, back), 0);
        EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(nullptr), 0);
        Done();
    }
}

// Other page sizes get the image's pages and accept no table.
TEST_F(Lexmark, OtherPageSizeKeepsTheImage) {
    SchemeCase sc = MakeCase(16);
    sc.geometry = LexGeometry(16, 4096);
    sc.badBlocks[1] = {2};
    ASSERT_EQ(Run(sc).errorStep, Step::None);
    EXPECT_EQ(PhysicalOf(1, 2), 4095u);
    for (u32 p : {0u, 30u, 63u}) {
        const auto* got = m_outcome.Find(Pass::Program, 1, 0, p);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->data.kind, schemetest::PageData::Image) << p;
    }
    int block = -1, page = -1;
    EXPECT_EQ(m_scheme->BB_TableQueryPage(0, block, page), 0);
    m_scheme->BB_InitialHandleBBMark();
    std::vector<u16> words(m_case.geometry.PageBytes() / 2, 0xFFFF);
    u16* ptrs[4] = {words.data(), words.data(), words.data(), words.data()};
    EXPECT_EQ(m_scheme->BB_TableAnalyzeResult(0, ptrs), 0);
    std::vector<u8> info(4096);
    EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 0);
    Done();
}

TEST_F(Lexmark, FeaturesEnablesAndErrors) {
    SchemeCase sc = MakeCase(16, 2, 8);
    sc.features["Max Error Bits Per Block"] = 3;
    sc.features["No Error Bits Area: Start Block"] = 2;
    sc.features["No Error Bits Area: Num Blocks"] = 4;
    ASSERT_EQ(Run(sc).errorStep, Step::None);
    const auto log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Only #3 error-bits allowed at maximum per block\n"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "#4 Block(s) from #2 DO NOT allow error-bits\n"), log.end());
    for (int b : {0, 1, 6, 100}) EXPECT_EQ(m_scheme->ErrorBitsAllowedPerSector(b), -1) << b;
    for (int b : {2, 5}) EXPECT_EQ(m_scheme->ErrorBitsAllowedPerSector(b), 0) << b;
    EXPECT_EQ(m_scheme->TotallyErrorBitsAllowedInBlock(7), 3);
    std::vector<u32> disabled;
    for (const auto& call : host().calls)
        if (call.name == "BlockEnableSet" && call.args[0] == 1 && call.args[2] == 0) disabled.push_back(call.args[1]);
    EXPECT_EQ(disabled, (std::vector<u32>{4088, 4089, 4090, 4091, 4092, 4093, 4094, 4095}));
    Done();

    struct Case {
        const char* name;
        const char* omit;
        u32 reserved;
        const char* message;
    } cases[] = {
        {"no manufacturer", "Lex: Manufactory ID", 8, "Missed Special Feature 'Lex: Manufactory ID'"},
        {"no device", "Lex: Device ID", 8, "Missed Special Feature 'Lex: Device ID'"},
        {"no reserve", "Lex: Number of Reserved blocks", 8, "Missed Special Feature 'Lex: Number of Reserved blocks'"},
        {"reserve past the device", "", 4097, "the value of 'Lex: Number of Reserved blocks' is over range!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase e = MakeCase(16, 2, c.reserved);
        e.features.erase(c.omit);
        const auto& out = Run(e);
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorCode, 553u);
        EXPECT_EQ(out.errorMessage, c.message);
        ASSERT_FALSE(host().errors.empty());
        EXPECT_EQ(host().errors.back().file, kFile);
        Done();
    }
    // The whole device reserved: nothing to program, no error.
    SchemeCase all = MakeCase(16, 2, 4096);
    EXPECT_EQ(Run(all).errorStep, Step::None);
    EXPECT_EQ(m_outcome.progBlocks, 0u);
    Done();
}

}  // namespace

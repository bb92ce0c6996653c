// The dBBM schemes through the scheme harness: 206 (FlashFX Pro 3.3), 208
// (with the BCM5892 spare codes) and 263 (FlashFX Tera); the sector code
// they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "Crc.h"
#include "HammingEcc.h"
#include "SchemeHarness.h"
#include "bytes.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

// Drives the dBBM schemes 206, 208 and 263 through the harness and checks the header record they
// write, the block replacements behind it and the spare bytes beside it. A case sets geometry,
// features and bad blocks, Run plays it, and the fixture's helpers look up where a logical block
// went and rebuild the record from the programmed pages in 8-bit byte order. The 512-byte sector
// code is first checked against a slow reference, then used to check the stored codes. Loops that
// run several cases delete the scheme after each one.
schemetest::Geometry Device(u32 blocks, u32 mainBytes, u8 width = 8, u32 pages = 4) {
    schemetest::Geometry g;
    g.devBlocks = blocks;
    g.pagesPerBlock = pages;
    g.maxBad = 8;
    g.dataWidth = width;
    g.mainWords = mainBytes * 8 / width;
    g.spareWords = mainBytes / 32 * 8 / width;
    return g;
}

// The bit rule of the code, one byte at a time.
u32 SlowSwEcc(const u8* data) {
    u32 r = 0;
    auto parity = [](u32 v) { return static_cast<u32>(__builtin_popcount(v) & 1); };
    for (u32 i = 0; i < 512; ++i) {
        const u8 b = data[i];
        // The low three bits take the parity of the bit positions whose index has bit 0, 1 or 2
        // set; bits 12 to 14 take the parity of the opposite positions.
        r ^= parity(b & 0xAA) | parity(b & 0xCC) << 1 | parity(b & 0xF0) << 2;
        r ^= parity(b & 0x55) << 12 | parity(b & 0x33) << 13 | parity(b & 0x0F) << 14;
        // A byte of even parity leaves the address part alone. One of odd parity flips, for each
        // of the 9 bits of its index, bit 3 + k when that bit is set or 15 + k when it is clear.
        // So 0x01 at byte 0 flips 12 to 14 and 15 to 23, giving 0xFFF000, and 0x80 at byte 511
        // gives 0x000FFF.
        if (parity(b))
            for (u32 k = 0; k < 9; ++k) r ^= 1u << ((i >> k & 1) ? 3 + k : 15 + k);
    }
    return r;
}

TEST(DbbmCodes, NandCalcSwEcc) {
    struct Case {
        const char* name;
        u8 fill;
        // An index of -1 leaves the sector filled with one value. Both such fills give 0, as each
        // byte then has even parity under every mask.
        int at;
        u8 value;
        u32 want;
    } cases[] = {
        {"all 0xFF", 0xFF, -1, 0, 0},
        {"all zero", 0x00, -1, 0, 0},
        {"0x01 at byte 0", 0x00, 0, 0x01, 0xFFF000},
        {"0x80 at byte 511", 0x00, 511, 0x80, 0x000FFF},
    };
    for (const auto& c : cases) {
        u8 sector[512];
        std::memset(sector, c.fill, sizeof sector);
        if (c.at >= 0) sector[c.at] = c.value;
        EXPECT_EQ(NANDCalcSwEcc(sector, 512), c.want) << c.name;
    }
    // The fixed seed makes the random sectors the same in each run, so a failing round can be
    // repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        u8 sector[512];
        for (u8& b : sector) b = static_cast<u8>(rng());
        EXPECT_EQ(NANDCalcSwEcc(sector, 512), SlowSwEcc(sector)) << round;
    }
}

TEST(DbbmCodes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(206, "Datalight FlashFX Pro 3.3", "bbm/filesystem/BBMgr_Datalight_v33.cpp");
    schemetest::ExpectRegistryEntry(208, "FlashFX Pro 3.3 with BCM5892",
                                    "bbm/filesystem/BBMgr_Datalight_v33_BCM5892.cpp");
    schemetest::ExpectRegistryEntry(263, "Datalight FlashFX Tera", "bbm/filesystem/BBMgr_Datalight_FlashFX_Tera.cpp");
}

class Dbbm : public schemetest::SchemeHarness {
protected:
    // Gives null when the page was not programmed on that socket, which some tests check for on
    // purpose. It reads the last outcome, so a run must come first.
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, socket, logical, page);
    }
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = At(socket, logical, 0);
        // A block that was not programmed gives ~0u, which matches no expected block number, so
        // the comparison fails instead of reading through null.
        return p ? p->physical : ~0u;
    }
    Bytes PageOf(int socket, u32 logical, u32 page) {
        const auto* p = At(socket, logical, page);
        return p ? p->data.bytes : Bytes{};
    }
    // The record as an 8-bit device holds it: the header pages' main areas.
    Bytes Record(int socket, u32 header, u32 bytes) {
        // Main area size in bytes whatever the bus width, since the geometry counts words.
        const u32 M = m_case.geometry.mainWords * m_case.geometry.dataWidth / 8;
        Bytes out;
        for (u32 p = 0; out.size() < bytes; ++p) {
            Bytes page = PageOf(socket, header, p);
            // A missing or short page ends the record early, so the result can be shorter than
            // asked for. Tests that check the size first fail cleanly there.
            if (page.size() < M) return out;
            // A 16-bit page holds its byte pairs swapped; undoing that lets the same offsets serve
            // both widths.
            if (m_case.geometry.dataWidth == 16)
                for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
            // The spare is left out, so a record that runs over several pages joins up without
            // gaps. The resize below then cuts the last page to the length wanted.
            out.insert(out.end(), page.begin(), page.begin() + M);
        }
        out.resize(bytes);
        return out;
    }
    std::vector<std::string> Logged(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& l : EventLog())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    // Clearing the pointer makes a second call harmless and keeps a deleted scheme from being
    // reached through the fixture.
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

// The first 56 bytes of the expected record, up to the end of entry 2. The test fills the rest
// with 0xFF, as there are no bad blocks to list.
const Bytes kWorkedHead = {
    0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0x40, 0x00, 0x0B, 0x00, 0x62, 0x00, 0x00, 0x00, 0x9E, 0x0F, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB6, 0x86, 0xBB, 0xE6,
    0xFF, 0x0F, 0x00, 0x10, 0xFE, 0x0F, 0x00, 0x10};

// The worked record: 4096 blocks, 2048-byte pages, 64 pages, no bad blocks.
TEST_F(Dbbm, WorkedRecordOnBothBusWidths) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(static_cast<int>(width));
        SchemeCase sc;
        sc.schemeId = 206;
        sc.geometry = Device(4096, 2048, width, 64);
        sc.imageBlocks = 8;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 8u);
        // The header takes the place of the image's last block but one, 8 - 2 = 6, and goes to
        // 4094, one below the top block.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(PhysicalOf(s, 6), 4094u) << s;
        Bytes want = kWorkedHead;
        // With a reserve of 96 blocks the record has 98 entries: 48 + 4 * 98 = 440 bytes.
        want.resize(440, 0xFF);
        EXPECT_EQ(Record(1, 6, 440), want);
        Bytes page0 = PageOf(1, 6, 0);
        ASSERT_EQ(page0.size(), 2112u);
        if (width == 16) {
            // Looks at the raw page and not at the rebuilt record, so it proves that the swap is
            // in the programmed data.
            EXPECT_EQ(Bytes(page0.begin(), page0.begin() + 4), (Bytes{0x42, 0x64, 0x4D, 0x42}));
        }
        // Past the record the main area is 0xFF, the spare the image's.
        EXPECT_TRUE(std::all_of(page0.begin() + 440, page0.begin() + 2048, [](u8 b) { return b == 0xFF; }));
        const u8* image = ImagePagePtr(6, 0);
        EXPECT_EQ(Bytes(page0.begin() + 2048, page0.end()), Bytes(image + 2048, image + 2112));
        // The record fits in page 0, so page 1 of the header block still comes from the image.
        EXPECT_EQ(At(1, 6, 1)->data, schemetest::PageData::ImagePage(6, 1));
        EXPECT_EQ(Logged("WARNNING!!!!Only #8 blocks had been supported by the algo while this chips has #4096 "
                         "blocks, Please note the block#6th within")
                      .size(),
                  1u);
        EXPECT_EQ(Logged("Please note the blocks from #4000 to #4095 of data file will be truncated").size(), 1u);
        Done();
    }
}

// 206 on 4096 blocks (R = 96, D - R = 4000), bad blocks on socket 2.
TEST_F(Dbbm, HeaderSearchesAndReplacements) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        // The search runs down from the top block: the first good block is the next header, the
        // second is the header written now. With 4095 bad these are 4094 and 4093.
        u32 header, next;
        std::vector<std::pair<u32, u32>> moved;    // logical, physical on socket 2
        // Entry k stands for block 4096 - k. A bad reserve block is listed with its own number, a
        // header block carries 0x10000000 on top of its number, a replacement holds the block it
        // stands in for, and ~0u is free. With 4093 bad, entry 3 is 0x0FFD and blocks 10 and 12 go
        // to entries 4 and 5, which are 4092 and 4091.
        std::vector<std::pair<u32, u32>> entries;  // entry k, value
    } cases[] = {
        {"the top block bad", {4095}, 4093, 4094, {}, {{1, 0x0FFF}, {2, 0x10000FFE}, {3, 0x10000FFD}, {4, ~0u}}},
        {"the top two bad", {4094, 4095}, 4092, 4093, {}, {{1, 0x0FFF}, {2, 0x0FFE}, {3, 0x10000FFD}}},
        {"image block 10", {10}, 4094, 4095, {{10, 4093}}, {{3, 0x0A}, {4, ~0u}}},
        {"10 and 12 past a bad 4093", {10, 12, 4093}, 4094, 4095, {{10, 4092}, {12, 4091}},
         {{3, 0x0FFD}, {4, 0x0A}, {5, 0x0C}}},
        {"D - R replaced, D - R + 1 stands", {4000, 4001}, 4094, 4095, {}, {{3, 4000}, {95, 4001}, {96, ~0u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 206;
        sc.geometry = Device(4096, 2048, 8, 2);
        sc.imageBlocks = 16;
        // Bad blocks go on one socket only, so the checks on sockets 0 and 1 show that the others
        // keep the plain layout.
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_TRUE(host().failures.empty());
        // Logical block 14 is the header's place in a 16-block image, the last but one.
        EXPECT_EQ(PhysicalOf(2, 14), c.header);
        EXPECT_EQ(PhysicalOf(0, 14), 4094u);
        for (const auto& m : c.moved) {
            EXPECT_EQ(PhysicalOf(2, m.first), m.second) << m.first;
            EXPECT_EQ(PhysicalOf(1, m.first), m.first) << m.first;
        }
        const Bytes rec = Record(2, 14, 440);
        ASSERT_EQ(rec.size(), 440u);
        EXPECT_EQ(LoadLE32(&rec[36]) & 0xFFFFFF, c.next);
        // Entry 1 lies at byte 48, so entry k is found at 44 + 4 * k; byte 44 itself holds the
        // CRC.
        for (const auto& e : c.entries) EXPECT_EQ(LoadLE32(&rec[44 + 4 * e.first]), e.second) << e.first;
        // The CRC covers the whole record with its own field taken as zero, so the field is
        // cleared in a copy before the sum is computed.
        Bytes zeroed = rec;
        StoreLE32(&zeroed[44], 0);
        EXPECT_EQ(LoadLE32(&rec[44]), Crc32Reflected(zeroed.data(), zeroed.size()));
        Done();
    }
}

TEST_F(Dbbm, SmallReserveFromFeatureAndSocketFailures) {
    // 64 blocks, R = 4 (60 - 63), E = 6: headers 63 and 62, then 61, 60.
    struct Case {
        const char* name;
        // With 62 and 63 as headers, 61 and 60 are left: two bad image blocks fit, a third does
        // not. With 61 to 63 bad the first header search reaches only 60, which is not accepted;
        // with 60 to 62 bad, 63 is found but the second would fall below 60.
        std::vector<u32> bad;
        bool refuse;
        std::vector<std::string> lines;
        int result;
    } cases[] = {
        {"two image blocks fill the reserve", {5, 7}, false, {}, 0},
        {"a third finds no block", {5, 6, 7}, false, {"No reserve block left for bad block 7 at dut1"}, 0},
        {"refused", {5, 6, 7}, true, {"No reserve block left for bad block 7 at dut1"}, 1},
        {"no header block above D - R", {61, 62, 63}, false, {"FAILED to found m_HeaderPhyBlockNext at dut1"}, 0},
        {"the second header below D - R", {60, 61, 62}, false, {"FAILED to found m_HeaderPhyBlock at dut1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 206;
        sc.geometry = Device(64, 512, 16, 2);
        sc.imageBlocks = 60;
        sc.features = {{"BB: max allowed", 4}};
        sc.badBlocks[1] = c.bad;
        // Decides whether the reported socket failure is accepted. Accepted, the notification
        // returns 0 and the run goes on; refused, it returns 1.
        sc.refuseFailures = c.refuse;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, c.result);
        EXPECT_EQ(Logged("at dut"), c.lines);
        if (c.lines.empty()) {
            EXPECT_TRUE(host().failures.empty());
            // Replacements are handed out from the top down in the order of the bad blocks, so 5
            // gets 61 and 7 gets 60.
            EXPECT_EQ(PhysicalOf(1, 5), 61u);
            EXPECT_EQ(PhysicalOf(1, c.bad.back()), 60u);
            const Bytes rec = Record(1, 58, 72);
            // Entries 3 and 4, that is blocks 64 - 3 = 61 and 64 - 4 = 60, name the image blocks
            // they replace.
            EXPECT_EQ(LoadLE32(&rec[44 + 12]), 5u);
            EXPECT_EQ(LoadLE32(&rec[44 + 16]), c.bad.back());
        } else {
            // One failure is expected per logged line, with mask 0x2 for the second socket.
            ExpectFailures(std::vector<schemetest::FailureExpect>(c.lines.size(), {6, 0x2, 0, 1}));
        }
        Done();
    }
}

// BCM5892 and Tera header-page spare areas with an all-0xFF image spare.
TEST_F(Dbbm, SpareCodes) {
    const u8 tag[4] = {0x42, 0x64, 0xD9, 0x12};
    struct Case {
        const char* name;
        u32 id;
        u32 main;
        u8 width;
        std::map<std::string, u32> features;
        std::vector<std::pair<u32, u8>> fixed;  // spare byte, value
        // Each 512-byte sector adds 3 code bytes, so a 2048-byte page uses 12. For 208 the two
        // marker bytes follow the codes: 32 + 12 = 44, and 50 + 12 = 62, the last pair that fits
        // in 64 bytes, which is why 51 is refused and the codes fall back to 32. For 263 the
        // markers stay at 44 even with codes at 8.
        u32 codesAt;
        std::string line;
    } cases[] = {
        {"BCM5892, 2048", 208, 2048, 8, {},
         {{0, 0xFF}, {1, 0x0F}, {2, tag[0]}, {3, tag[1]}, {4, tag[2]}, {5, tag[3]}, {44, 0xC2}, {45, 0xC2}, {46, 0xFF}},
         32, "ECC result store from #32 byte of spare area, 0 based.\n"},
        {"BCM5892, 2048, 16-bit", 208, 2048, 16, {},
         {{1, 0x0F}, {2, tag[0]}, {44, 0xC2}, {45, 0xC2}}, 32, "ECC result store from #32 byte of spare area, 0 based.\n"},
        {"BCM5892, 512", 208, 512, 8, {},
         {{0, tag[0]}, {3, tag[3]}, {4, 0x0F}, {5, 0xFF}, {11, 0xE2}, {12, 0xE2}}, 8, ""},
        {"BCM5892, 2048, ECC store from 51", 208, 2048, 8, {{"ECC store from", 51}},
         {{44, 0xC2}, {45, 0xC2}}, 32, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"},
        {"BCM5892, 2048, ECC store from 50", 208, 2048, 8, {{"ECC store from", 50}},
         {{32, 0xFF}, {43, 0xFF}, {44, 0xFF}, {62, 0xC2}, {63, 0xC2}}, 50,
         "ECC result store from #50 byte of spare area, 0 based.\n"},
        {"Tera, 2048", 263, 2048, 8, {{"ECC store from", 8}},
         {{0, 0xFF}, {1, 0x0F}, {2, tag[0]}, {5, tag[3]}, {44, 0xC2}, {45, 0xC2}, {20, 0xFF}}, 8, ""},
        {"Tera, 512, 16-bit", 263, 512, 16, {{"ECC store from", 6}},
         {{0, tag[0]}, {3, tag[3]}, {4, 0x0F}, {5, 0xFF}, {11, 0xC2}, {12, 0xC2}}, 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = Device(256, c.main, c.width, 2);
        sc.imageBlocks = 8;
        sc.features = c.features;
        sc.features["BB: max allowed"] = 6;
        // Scheme 263 writes its header in the last image block, the other scheme in the one before
        // it.
        const u32 header = c.id == 263 ? 7 : 6;
        const u32 pageBytes = sc.geometry.PageBytes(), S = pageBytes - c.main;
        // Sets the spare of both header pages to 0xFF, so bytes the scheme does not write have a
        // known value to compare with. The captured locals are still in scope while Run uses the
        // callback.
        sc.editImage = [&](Bytes& image) {
            for (u32 p = 0; p < 2; ++p)
                std::fill_n(image.begin() + (header * 2 + p) * pageBytes + c.main, S, 0xFF);
        };
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        Bytes page = PageOf(0, header, 0);
        ASSERT_EQ(page.size(), pageBytes);
        if (c.width == 16)
            for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
        for (const auto& f : c.fixed) EXPECT_EQ(page[c.main + f.first], f.second) << f.first;
        for (u32 k = 0; k < c.main / 512; ++k) {
            const u32 r = NANDCalcSwEcc(&page[512 * k], 512);
            const u8* code = &page[c.main + c.codesAt + 3 * k];
            // The code is stored inverted, low byte first, so an all-0xFF sector, whose code is 0,
            // is stored as FF FF FF.
            EXPECT_EQ(code[0] | code[1] << 8 | code[2] << 16, static_cast<int>(~r & 0xFFFFFF)) << k;
        }
        if (!c.line.empty()) {
            EXPECT_EQ(Logged("ECC").front(), c.line);
        }
        Done();
    }
}

TEST_F(Dbbm, TeraRecordAndHeaderOrder) {
    SchemeCase sc;
    sc.schemeId = 263;
    sc.geometry = Device(4096, 2048, 8, 2);
    sc.imageBlocks = 8;
    sc.features = {{"ECC store from", 8}, {"Serial Number", 0x12345678}};
    sc.badBlocks[3] = {4095};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // Here the header takes the highest good block and the next header the one below, the reverse
    // of 206. Socket 3 has 4095 bad and so gets 4094, with 4093 as its next.
    EXPECT_EQ(PhysicalOf(0, 7), 4095u);
    EXPECT_EQ(PhysicalOf(3, 7), 4094u);
    // R = 80, E = 82: 376 bytes.
    const Bytes rec = Record(0, 7, 2048);
    EXPECT_EQ(LoadLE32(&rec[8]), 0x12345678u);
    EXPECT_EQ(LoadLE16(&rec[20]), 82u);
    EXPECT_EQ(LoadLE32(&rec[24]), 4096u - 82);
    EXPECT_EQ(LoadLE32(&rec[36]), 4094u);
    EXPECT_EQ(LoadLE32(&rec[48]), 0x10000FFFu);
    EXPECT_EQ(LoadLE32(&rec[52]), 0x10000FFEu);
    // Entry 82 is the last one, at 44 + 4 * 82 = 372, and ends the record at byte 376.
    EXPECT_EQ(LoadLE32(&rec[44 + 4 * 82]), ~0u);
    EXPECT_TRUE(std::all_of(rec.begin() + 376, rec.end(), [](u8 b) { return b == 0xFF; }));
    Bytes zeroed(rec.begin(), rec.begin() + 376);
    StoreLE32(&zeroed[44], 0);
    EXPECT_EQ(LoadLE32(&rec[44]), Crc32Reflected(zeroed.data(), 376));
    const Bytes rec3 = Record(3, 7, 376);
    EXPECT_EQ(LoadLE32(&rec3[36]), 4093u);
    // Without the 0x10000000 mark the entry lists 4095 as a bad block, not as a header.
    EXPECT_EQ(LoadLE32(&rec3[48]), 0x0FFFu);
}

// A record longer than a page runs on; whole pages end in an all-0xFF one.
TEST_F(Dbbm, RecordOverSeveralPages) {
    SchemeCase sc;
    sc.schemeId = 206;
    sc.geometry = Device(1024, 512, 8, 4);
    sc.imageBlocks = 1024;
    sc.features = {{"BB: max allowed", 242}};  // 48 + 4 * 244 = 1024 bytes: pages 0 .. 2
    sc.badBlocks[0] = {3};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(PhysicalOf(0, 1022), 1022u);
    EXPECT_EQ(PhysicalOf(0, 3), 1021u);
    // Reads three full pages: the record fills two of 512 bytes exactly, and a third of plain 0xFF
    // follows it.
    const Bytes rec = Record(0, 1022, 1536);
    ASSERT_EQ(rec.size(), 1536u);
    // Entry 3 is block 1024 - 3 = 1021, the one that replaced block 3.
    EXPECT_EQ(LoadLE32(&rec[44 + 4 * 3]), 3u);
    EXPECT_EQ(LoadLE32(&rec[44 + 4 * 244]), ~0u);
    EXPECT_TRUE(std::all_of(rec.begin() + 1024, rec.end(), [](u8 b) { return b == 0xFF; }));
    EXPECT_EQ(At(0, 1022, 3)->data, schemetest::PageData::ImagePage(1022, 3));
    // I = D: the reserve's image blocks are not programmed, the header is.
    EXPECT_EQ(At(0, 1000, 0), nullptr);
    // The reserve starts at 1024 - 242 = 782, so 781 is the last image block programmed in its own
    // place.
    EXPECT_NE(At(0, 781, 0), nullptr);
    EXPECT_EQ(At(0, 782, 0), nullptr);
    Done();

    // Three record pages do not fit a block of two.
    sc.geometry.pagesPerBlock = 2;
    // The feature and the bad block stay from the first run; only the block size and the image
    // length change, so the refusal comes from the record needing three pages.
    sc.imageBlocks = 16;
    const auto& over = Run(sc);
    EXPECT_EQ(over.errorStep, Step::Initialize);
    EXPECT_EQ(over.errorCode, 553u);
}

TEST_F(Dbbm, Errors) {
    struct Case {
        const char* name;
        u32 id;
        schemetest::Geometry geometry;
        u32 imageBlocks;
        // For the 263 row with codes at 53, 12 code bytes would end at 65, one past the 64-byte
        // spare.
        std::map<std::string, u32> features;
        // The step matters as much as the code: a missing or bad feature stops the run at
        // Initialize, while the unsupported 4096-byte pages are noticed only when the header page
        // is built in Program.
        Step step;
        u32 code;
        const char* message;  // null: not compared
    } cases[] = {
        {"Tera without ECC store from", 263, Device(256, 2048), 8, {}, Step::Initialize, 545,
         "<<ECC store from>> missed, check Database !!!"},
        {"Tera codes past the spare", 263, Device(256, 2048), 8, {{"ECC store from", 53}}, Step::Initialize, 545,
         nullptr},
        {"Tera, 4096-byte pages", 263, Device(256, 4096), 8, {{"ECC store from", 8}}, Step::Program, 545, nullptr},
        {"BCM5892, 4096-byte pages", 208, Device(256, 4096), 8, {}, Step::Program, 553,
         "Page size note supported yet!\n"},
        {"BB: max allowed 1", 206, Device(256, 2048), 8, {{"BB: max allowed", 1}}, Step::Initialize, 545, nullptr},
        {"a device too small for a reserve", 206, Device(64, 2048), 8, {}, Step::Initialize, 553, nullptr},
        {"an image of one block", 206, Device(256, 2048), 1, {}, Step::Initialize, 553, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry = c.geometry;
        sc.imageBlocks = c.imageBlocks;
        sc.features = c.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, c.step);
        EXPECT_EQ(out.errorCode, c.code);
        if (c.message) {
            EXPECT_EQ(out.errorMessage, c.message);
        }
        Done();
    }
    // "BB: max allowed" at D - 1 is ignored like one at D: R = 256 * 24 / 1024 = 6.
    SchemeCase sc;
    sc.schemeId = 206;
    sc.geometry = Device(256, 2048);
    sc.imageBlocks = 8;
    sc.features = {{"BB: max allowed", 255}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // The ignored feature leaves the default reserve of 6, so the truncated range starts at 256 -
    // 6 = 250.
    EXPECT_EQ(Logged("Please note the blocks from #250 to #255").size(), 1u);
}

}  // namespace

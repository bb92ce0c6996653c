// The RBA table schemes: 275 and 280 (big-endian table page, BBT block and
// duplicate, BCH-4 sector code), 277 (little-endian table in 528-byte
// sectors with the RS-10 code, block 0 the BBT) and 218 (16-bit table in the
// last two blocks, inverted Hamming code): codes, layouts, pages and errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "reserved/BBMgr_HyundaiTelecom.h"
#include "reserved/BBMgr_RBA_LGE14.h"
#include "BCH.h"
#include "NrCases.h"
#include "bytes.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

// Fixed vectors pin the three code routines by themselves, so a wrong table page in the tests
// below can be told apart from a wrong code. The page helpers call the same routines and would
// follow such a change without noticing it.
TEST(RbaCodes, CheckValues) {
    u8 sector[512] = {};
    u8 spare[9];
    std::fill(spare, spare + 9, 0xFF);
    u8 parity[7];
    BCH_4bits_m14(sector, spare, parity);
    EXPECT_EQ(Bytes(parity, parity + 7), (Bytes{0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
    std::fill(sector, sector + 512, 0xFF);
    BCH_4bits_m14(sector, spare, parity);
    EXPECT_EQ(Bytes(parity, parity + 7), (Bytes{0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}));

    u8 rs[528] = {};
    // A 277 sector is 512 data bytes, six 0xFF bytes and ten code bytes: 512 + 6 + 10 = 528. The
    // code goes in at 518, directly behind the bytes filled here.
    std::fill(rs + 512, rs + 518, 0xFF);
    BBMgrRBALGE14::Calculate_ECC(rs, rs + 518);
    EXPECT_EQ(Bytes(rs + 518, rs + 528), (Bytes{0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
    // This clears the six bytes at 512 to 517 as well, so the second vector differs from the first
    // in the spare bytes and not just in the data byte set next.
    std::fill(rs, rs + 528, 0x00);
    rs[0] = 0x01;
    BBMgrRBALGE14::Calculate_ECC(rs, rs + 518);
    EXPECT_EQ(Bytes(rs + 518, rs + 528), (Bytes{0xAE, 0xE0, 0xAB, 0x37, 0x51, 0x1E, 0xC1, 0xF0, 0x3A, 0x7B}));

    u8 data[512] = {};
    u8 ecc[3];
    // A uniform sector has even parity over every half the Hamming code looks at, so all parities
    // are 0 and the inversion turns them into 0xFF. An erased sector therefore has an
    // erased-looking code.
    for (u8 fill : {0x00, 0xFF}) {
        std::fill(data, data + 512, fill);
        BBMgrHYUNDAI::Calculate_ECC(data, ecc);
        EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    }
    std::fill(data, data + 512, 0x00);
    // One set bit at position 0 flips exactly one parity of each pair. After inversion one bit in
    // two is cleared, which gives 0xAA in all three bytes.
    data[0] = 0x01;
    BBMgrHYUNDAI::Calculate_ECC(data, ecc);
    EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{0xAA, 0xAA, 0xAA}));
}

TEST(RbaCodes, RegistryEntries) {
    schemetest::ExpectRegistryEntry(275, "RBALGE25", "bbm/reserved/BBMgr_RBA_LGE25.cpp");
    schemetest::ExpectRegistryEntry(280, "RBALGE22", "bbm/reserved/BBMgr_RBA_LGE22.cpp");
    schemetest::ExpectRegistryEntry(277, "RBALGE14", "bbm/reserved/BBMgr_RBA_LGE14.cpp");
    schemetest::ExpectRegistryEntry(218, "HYUNDAI", "bbm/reserved/BBMgr_HyundaiTelecom.cpp");
}

// The BCH-4 parity of each sector of a page into its spare chunks.
void Bch4Spare(Bytes& page) {
    // Each 16-byte spare chunk holds nine bytes passed to the code and then its seven parity
    // bytes. For sector 3 that is data at 1536, spare at 2096 and parity at 2105 to 2111. Main
    // area and spare bytes must be final before this runs, since a later change leaves the parity
    // stale.
    for (u32 i = 0; i < 4; ++i) BCH_4bits_m14(&page[512 * i], &page[2048 + 16 * i], &page[2048 + 16 * i + 9]);
}

Bytes Be32s(std::initializer_list<u32> words) {
    Bytes out;
    for (u32 w : words) {
        u8 b[4];
        // The most significant byte comes first, so 0x8192A5A7 is laid down as 81 92 A5 A7.
        StoreBE32(b, w);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

class Rba : public schemetest::SchemeHarness {
protected:
    SchemeCase MakeCase(u32 id, u32 devBlocks, u32 imageBlocks, u32 maxBad = 64, u8 width = 16) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = nrtest::LargePage(width, devBlocks, 2, maxBad);
        sc.imageBlocks = imageBlocks;
        return sc;
    }
    // Looks only at the Program pass. The result can be null when nothing was placed there, so
    // callers test it before use.
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, socket, logical, page);
    }
    // Page 0 stands for the whole block. A block that was not programmed gives ~0u, which matches
    // no expected block number, so the comparison fails instead of a null pointer being read.
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = At(socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    // An unprogrammed page comes back empty. Tests that index into the result assert its size
    // first.
    Bytes PageOf(int socket, u32 logical, u32 page) {
        const auto* p = At(socket, logical, page);
        return p ? p->data.bytes : Bytes{};
    }
    // Tests that run several jobs call this after each one, once the host's records have been
    // checked. Clearing the pointer makes a second call harmless.
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

// The table page of 275 from its fields: header, entries, zeros, the
// spare area 0xFF with the BCH-4 parities.
Bytes Lge25Page(u32 count, u32 redirect, const std::vector<std::pair<u32, u32>>& entries) {
    Bytes page(2112, 0x00);
    std::fill(page.begin() + 2048, page.end(), 0xFF);
    // The header takes 12 bytes and each entry 8, so the 2048-byte main area has room for 254
    // entries: 12 + 8 * 254 = 2044. A longer list would run into the spare bytes.
    Bytes head = Be32s({0x8192A5A7, count, redirect});
    for (const auto& e : entries) {
        Bytes w = Be32s({e.first, e.second});
        head.insert(head.end(), w.begin(), w.end());
    }
    std::copy(head.begin(), head.end(), page.begin());
    // The parities come last because they cover the header and entries just copied in.
    Bch4Spare(page);
    return page;
}

TEST_F(Rba, Lge25MapsAndTablePages) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        // The count is not the number of entries. With 100 and 4095 bad it is 2 although only 100
        // has an entry, because 4095 was passed over as a replacement. Redirect is the next block
        // down that would be tried, here 4093 after 4094 was handed out.
        u32 count, redirect;
        std::vector<std::pair<u32, u32>> entries;
        u32 bbt, dup;                               // physical table blocks
        std::vector<std::pair<u32, u32>> moved;     // logical -> physical
    } cases[] = {
        {"no bad blocks", {}, 0, 4095, {}, 1976, 1983, {{0, 0}, {1975, 1975}}},
        // The BBT moves up; 1976 gets a replacement and an entry but is
        // not counted.
        {"bad 1976", {1976}, 0, 4094, {{1976, 4095}}, 1977, 1983, {}},
        {"bad 100 and the top block", {100, 4095}, 2, 4093, {{100, 4094}}, 1976, 1983, {{100, 4094}}},
        {"bad 10 and 20, top down", {10, 20}, 2, 4093, {{10, 4095}, {20, 4094}}, 1976, 1983,
         {{10, 4095}, {20, 4094}}},
        // A reserve block the search never reaches counts nowhere.
        {"bad 2000 unreached", {5, 2000}, 1, 4094, {{5, 4095}}, 1976, 1983, {{5, 4095}}},
        {"bad top of the table area", {1983, 1982}, 0, 4093, {{1982, 4095}, {1983, 4094}}, 1976, 1981, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(275, 4096, 1978);
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 1978u);
        // The last two of the 1978 image blocks, logical 1976 and 1977, stand for the table and
        // its duplicate. The table takes the lowest good block of 1976 to 1983 and the duplicate
        // the highest.
        EXPECT_EQ(PhysicalOf(1, 1976), c.bbt);
        EXPECT_EQ(PhysicalOf(1, 1977), c.dup);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(1, m.first), m.second) << m.first;
        const Bytes want = Lge25Page(c.count, c.redirect, c.entries);
        EXPECT_EQ(PageOf(1, 1976, 0), want);
        EXPECT_EQ(PageOf(1, 1977, 0), want);
        // The other sockets have no bad blocks.
        EXPECT_EQ(PageOf(0, 1976, 0), Lge25Page(0, 4095, {}));
        // Page 1 of the duplicate carries no header: zero main area, 0xFF spare and valid
        // parities. It is the same on all four sockets, whatever their bad blocks.
        Bytes spare(2112, 0x00);
        std::fill(spare.begin() + 2048, spare.end(), 0xFF);
        Bch4Spare(spare);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(PageOf(s, 1977, 1), spare) << s;
        Done();
    }
}

TEST_F(Rba, Lge25EnablesAndLge22Numbers) {
    SchemeCase sc = MakeCase(275, 4096, 1978);
    Run(sc);
    u32 off = 0, on = 0;
    // The third argument is the enable flag. The 2120 calls that switch off match the blocks from
    // 1976 to the device's end, and the two that switch on match the table and its duplicate.
    for (const auto& call : host().calls)
        if (call.name == "BlockEnableSet") (call.args[2] ? on : off) += 1;
    EXPECT_EQ(off, 4096u - 1976u);
    EXPECT_EQ(on, 2u);
    auto log = EventLog();
    // 2112 is 4096 - 1984, the blocks above the table area that ends at 1983.
    auto at = std::find(log.begin(), log.end(), "Device Total Blocks=4096, Reserved Area Blocks = 2112");
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(at[1], "User Block Start=0");
    Done();

    sc = MakeCase(280, 4096, 3954);
    // 280 keeps its table area at 3952 to 3967 and shares 275's page layout. Bad 3952 moves the
    // table to 3953 and gets the entry (3952, 4094) but is not counted, so the count is 1 for
    // block 7 alone.
    sc.badBlocks[0] = {7, 3952};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 3954u);
    EXPECT_EQ(PhysicalOf(0, 3952), 3953u);
    EXPECT_EQ(PhysicalOf(0, 3953), 3967u);
    EXPECT_EQ(PhysicalOf(0, 7), 4095u);
    EXPECT_EQ(PageOf(0, 3952, 0), Lge25Page(1, 4093, {{7, 4095}, {3952, 4094}}));
    Done();
}

TEST_F(Rba, Lge25Errors) {
    struct Case {
        const char* name;
        u32 id, devBlocks, imageBlocks, maxBad;
        std::vector<u32> bad;
        // Size errors depend on the geometry alone and come from Initialize. A missing table block
        // shows up only in PowerUp, with the bad blocks known.
        Step step;
        const char* message;
        const char* file;
    } cases[] = {
        {"image past the device", 275, 2048, 2049, 16, {}, Step::Initialize, "Image blks exceed device blks",
         "bbm/reserved/BBMgr_RBA_LGE25.cpp"},
        {"no room for the reserve", 275, 1024, 1024, 16, {}, Step::Initialize, "RBA area exceeds device size.",
         "bbm/reserved/BBMgr_RBA_LGE25.cpp"},
        {"no room for 280's reserve", 280, 3000, 3000, 16, {}, Step::Initialize, "RBA area exceeds device size.",
         "bbm/reserved/BBMgr_RBA_LGE22.cpp"},
        // Every block of the table area below its top is bad: no BBT block.
        {"no table blocks", 275, 4096, 1978, 16, {1976, 1977, 1978, 1979, 1980, 1981, 1982}, Step::PowerUp, ".",
         "bbm/reserved/BBMgr_RBA_LGE25.cpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.id, c.devBlocks, c.imageBlocks, c.maxBad);
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, c.step);
        EXPECT_EQ(out.errorCode, 553u);
        EXPECT_EQ(out.errorMessage, c.message);
        ASSERT_FALSE(host().errors.empty());
        // 275 and 280 give the same message for a missing reserve, so the file name is what tells
        // the two schemes apart.
        EXPECT_EQ(host().errors.back().file, c.file);
        Done();
    }
}

// With a bad-block maximum above the page's 254 entries the socket is
// failed instead of writing past the main area; 254 still fit.
TEST_F(Rba, TablesPastTheMainAreaFailTheSocket) {
    for (u32 id : {275u, 277u}) {
        for (u32 n : {254u, 255u}) {
            SCOPED_TRACE(testing::Message() << id << " with " << n);
            // The maximum of 300 lies above both list lengths, so the table's capacity is the
            // limit under test and not the bad-block maximum.
            SchemeCase sc = MakeCase(id, 4096, id == 275 ? 1978 : 960, 300);
            for (u32 b = 0; b < n; ++b) sc.badBlocks[3].push_back(100 + b);
            const auto& out = Run(sc);
            ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
            const bool fails = n == 255;
            EXPECT_EQ(!host().failures.empty(), fails);
            if (fails) {
                // The mask 0x8 is the bit of socket index 3, which the messages call DUT1. The job
                // goes on without an error; only this socket fails.
                ExpectFailures({{6, 0x8, 0, 1}});
                auto log = EventLog();
                EXPECT_NE(std::find(log.begin(), log.end(), "Too many bad blocks for the RBA table: 255 on DUT1 \n"),
                          log.end());
            }
            Done();
        }
    }
}

// 277's page content laid into 528-byte sectors, each with its RS-10 code.
Bytes Lge14Page(const Bytes& content) {
    Bytes page(2112, 0x00);
    for (u32 i = 0; i < 4; ++i) {
        u8* sector = &page[528 * i];
        // Content byte 512 * i + k lands on page byte 528 * i + k, so the second sector's data
        // starts at 528. Content that ends early leaves zeros behind it.
        for (u32 k = 0; k < 512 && 512 * i + k < content.size(); ++k) sector[k] = content[512 * i + k];
        std::fill(sector + 512, sector + 518, 0xFF);
        BBMgrRBALGE14::Calculate_ECC(sector, sector + 518);
    }
    return page;
}

TEST_F(Rba, Lge14MapAndSectorPages) {
    SchemeCase sc = MakeCase(277, 4096, 960);
    // Logical 499 would sit on block 500, which is bad. Block 4095 is bad too, so the replacement
    // is 4094 and the next candidate 4093.
    sc.badBlocks[0] = {500, 4095};
    sc.badBlocks[1] = {};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 960u);
    // Logical l on l + 1; the BBT (logical 959) on block 0; logical 0 on 1.
    EXPECT_EQ(PhysicalOf(1, 0), 1u);
    EXPECT_EQ(PhysicalOf(1, 1), 2u);
    EXPECT_EQ(PhysicalOf(1, 958), 959u);
    EXPECT_EQ(PhysicalOf(1, 959), 0u);
    EXPECT_EQ(PhysicalOf(0, 499), 4094u);
    Bytes none = {0xA6, 0xA5, 0x92, 0x81, 0, 0, 0, 0, 0xFF, 0x0F, 0, 0};
    EXPECT_EQ(PageOf(1, 959, 0), Lge14Page(none));
    // Little-endian fields: count 2, redirect 0x0FFD = 4093, then 0x01F4 = 500 to 0x0FFE = 4094.
    // The entry names the physical block 500, not logical 499, and bad 4095 is counted without an
    // entry.
    Bytes two = {0xA6, 0xA5, 0x92, 0x81, 2, 0, 0, 0, 0xFD, 0x0F, 0, 0, 0xF4, 0x01, 0, 0, 0xFE, 0x0F, 0, 0};
    EXPECT_EQ(PageOf(0, 959, 0), Lge14Page(two));
    // The blank sector page: its first sector gives the check value.
    Bytes blank = PageOf(2, 959, 1);
    ASSERT_EQ(blank.size(), 2112u);
    EXPECT_EQ(blank, Lge14Page({}));
    EXPECT_EQ(Bytes(blank.begin() + 518, blank.begin() + 528),
              (Bytes{0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
    Done();
}

TEST_F(Rba, Lge14OwnChecks) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        std::vector<std::string> lines;
    } cases[] = {
        // Block 0 is not looked at by the check; MapBlocks posts it.
        {"block 0 in the area", {0}, {"0 block is bad block on DUT4 \n"}},
        {"block 5 in the area", {5}, {"Bad block in Required good block area on Skt4"}},
        {"outside the area", {50}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(277, 4096, 960);
        // The required area covers blocks 0 to 9, so block 5 is inside and block 50 outside.
        sc.features = {{"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 10}};
        sc.badBlocks[0] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        std::vector<std::string> got;
        // Keeps the lines that name a socket and drops the bad-block summary, which also names
        // one.
        for (const auto& l : EventLog())
            if ((l.find("Skt") != std::string::npos || l.find("DUT") != std::string::npos) &&
                l.find("bad blocks=") == std::string::npos)
                got.push_back(l);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(host().failures.size(), c.lines.size());
        Done();
    }
    // Too many: the list is cut and the host's refusal stops the job
    // before any map is built.
    SchemeCase sc = MakeCase(277, 4096, 960, 3);
    // Four bad blocks against a maximum of three. Socket index 1 appears as Skt3 in the message.
    sc.badBlocks[1] = {10, 11, 12, 13};
    sc.refuseFailures = true;
    const auto& out = Run(sc);
    EXPECT_EQ(out.readNotifyResult, 1);
    auto log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt3, need:5 blocks"), log.end());
    Done();
}

// 218 on its sizes: the reserve and table blocks, the table page bytes.
TEST_F(Rba, HyundaiLayouts) {
    struct Case {
        const char* name;
        u32 devBlocks;
        std::vector<u32> bad;
        Bytes head;                                // table bytes from 0
        std::vector<std::pair<u32, u32>> moved;    // logical -> physical
        // The reserve runs from here to just below the two table blocks: 4014 to 4093 on 4096
        // blocks, 1002 to 1021 on 1024.
        u32 rbaStart;
    } cases[] = {
        {"4096, no bad blocks", 4096, {}, {0x81, 0x7E, 0x00, 0x00, 0xFF, 0xFF}, {{5, 5}, {4095, 4095}}, 4014},
        // 4093 passed over; (4093, 0) kept for the reserve block.
        {"4096, 5 and 4093", 4096, {5, 4093}, {0x81, 0x7E, 0x02, 0x00, 0x05, 0x00, 0xFC, 0x0F, 0xFD, 0x0F, 0x00, 0x00, 0xFF},
         {{5, 4092}}, 4014},
        // The reserve start itself gets a replacement.
        {"1024, bad reserve start", 1024, {1002}, {0x81, 0x7E, 0x01, 0x00, 0xEA, 0x03, 0xFD, 0x03, 0xFF},
         {{1022, 1022}}, 1002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(218, c.devBlocks, c.devBlocks, 100);
        sc.badBlocks[0] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, c.devBlocks);
        for (const auto& m : c.moved) EXPECT_EQ(PhysicalOf(0, m.first), m.second) << m.first;
        for (u32 table : {c.devBlocks - 2, c.devBlocks - 1}) {
            Bytes page = PageOf(0, table, 0);
            ASSERT_EQ(page.size(), 2112u);
            EXPECT_EQ(Bytes(page.begin(), page.begin() + c.head.size()), c.head);
            // The marker and count take four bytes and each bad block four more, a bad reserve
            // block included. With 5 and 4093 bad, everything from byte 12 to the end of the main
            // area is 0xFF.
            EXPECT_TRUE(std::all_of(page.begin() + 4 + 4 * c.bad.size(), page.begin() + 2048,
                                    [](u8 b) { return b == 0xFF; }));
            u8 ecc[3];
            BBMgrHYUNDAI::Calculate_ECC(page.data(), ecc);
            Bytes spare(64, 0xFF);
            // The first sector's code sits at spare bytes 6 to 8. The other sectors are all 0xFF
            // here, and CheckValues shows that such a sector's code is 0xFF too, so the rest of
            // the spare looks blank either way.
            std::copy(ecc, ecc + 3, spare.begin() + 6);
            EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), spare);
            // Other pages of the table blocks are the image's.
            const auto* p1 = At(0, table, 1);
            ASSERT_NE(p1, nullptr);
            EXPECT_EQ(p1->data, schemetest::PageData::ImagePage(table, 1));
        }
        // The reserve is not programmed.
        std::vector<u32> disabled;
        for (const auto& call : host().calls)
            if (call.name == "BlockEnableSet" && call.args[2] == 0) disabled.push_back(static_cast<u32>(call.args[1]));
        // The two table blocks are left out of the count because they are programmed: 4094 - 4014
        // gives 80 and 1022 - 1002 gives 20.
        EXPECT_EQ(disabled.size(), c.devBlocks - 2 - c.rbaStart);
        EXPECT_EQ(disabled.front(), c.rbaStart);
        Done();
    }
}

TEST_F(Rba, HyundaiFailures) {
    // 20 bad user blocks on 1024 blocks: the reserve has 19 blocks above
    // its start, so the last one finds none.
    SchemeCase sc = MakeCase(218, 1024, 1024, 100);
    // Blocks 100 to 119 need 20 replacements, but only 1003 to 1021 are handed out. The blocks are
    // served in ascending order, so 119 is the one named in the message.
    for (u32 b = 0; b < 20; ++b) sc.badBlocks[1].push_back(100 + b);
    // The table blocks are fixed at the last two, so a bad one is not replaced and fails its
    // socket.
    sc.badBlocks[2] = {1022};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // One failure per socket: 0x2 for index 1, which is DUT3, and 0x4 for index 2, which is DUT2.
    ExpectFailures({{6, 0x2, 0, 1}, {6, 0x4, 0, 1}});
    auto log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "No reserved block left for block 119 on DUT3 \n"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Not enough blocks for bad block table area 1022 on DUT2 \n"),
              log.end());
    // The failed socket keeps every block.
    EXPECT_EQ(PhysicalOf(1, 100), 100u);
    Done();

    // Below two blocks the reserve start would wrap.
    SchemeCase tiny = MakeCase(218, 1, 1, 4);
    // With one block, devBlocks - 2 is negative and would wrap in unsigned arithmetic, so
    // Initialize must stop the job before the value is used.
    const auto& o = Run(tiny);
    EXPECT_EQ(o.errorStep, Step::Initialize);
    EXPECT_EQ(o.errorCode, 553u);
    EXPECT_EQ(o.errorMessage, "RBA area exceeds device size.");
    Done();
}

}  // namespace

// The partition schemes with a Bbt0 table in the NFC page layout: the
// table pages they hand out, their enables and maps, their read-back at
// power-up and their errors.
#include <gtest/gtest.h>

#include "TableHarness.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;
using tabletest::ReadBack;

// Expected bytes 519 to 527 of sector 0 in an 8-bit table page with no bad block. They are literal
// values, so a mistake shared by the reference builder and the scheme still shows.
const u8 kMainParity[] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};

// A device past one chunk's 2048 entries, small enough to keep the image
// small.
const u32 kD = 2304;

// Two partitions, the second (the table partition) at the device's end.
const std::vector<Part> kLayout = {{0, 99, 90}, {100, 2303, 3}};

// Expected table page in device byte order. The table has two bits per block and 16 spare bytes
// after each 512 table bytes: block b lies in byte t + 16 * (t / 512), t = b / 4, at bit 2 * (b %
// 4). Block 2200 gives t = 550, byte 566. With wide set, the two bytes of each 16-bit word are
// exchanged.
Bytes ReferencePage(const std::vector<u32>& bad, bool mirror, bool wide) {
    return tabletest::NfcReferencePage(bad, mirror, wide);
}

// Adds a ready-made case for the 2304-block device to the harness. Tests alter the returned case
// before they pass it to Scan, and those that scan repeatedly call Destroy in between.
class NfcTable : public tabletest::TableHarness {
protected:
    // Width 8 replaces the whole geometry, so the block count has to be set after it. The debug
    // level starts at 0; tests that depend on a higher level raise it themselves.
    SchemeCase NfcCase(u32 id, const std::vector<Part>& parts = kLayout, u8 width = 16) {
        SchemeCase sc = TargetCase(id, parts, kD);
        if (width == 8) sc.geometry = partitiontest::ByteGeometry(2048, 64);
        sc.geometry.devBlocks = kD;
        sc.features["Debug Messages in Eventlog"] = 0;
        return sc;
    }
};

TEST_F(NfcTable, RegistryEntries) {
    schemetest::ExpectRegistryEntry(220, "Generic MPF NFC BBT ECC", "bbm/table/BBMgr_GMPF_NFC_IMX35_BBT.cpp");
}

// Only socket 1 gets the bad blocks, so its page must show them while socket 0's stays free of
// them; one table shared by the sockets would fail. Block 2303 carries the table, block 2302 its
// mirror.
TEST_F(NfcTable, TablePagesPerSocketByteForByte) {
    // Blocks 2047 and 2048 lie on either side of the sector boundary: 2047 is the last pair of
    // byte 511, 2048 the first pair of byte 528, beyond the spare bytes.
    struct Case {
        const char* name;
        u8 width;
        std::vector<u32> bad;
        u32 block;
    } cases[] = {
        {"no bad block", 8, {}, 2303},
        {"block 5", 8, {5}, 2303},
        {"blocks 2047 2048 2200, mirror", 8, {2047, 2048, 2200}, 2302},
        {"16-bit", 16, {5, 2048}, 2303},
        {"16-bit mirror", 16, {1}, 2302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = NfcCase(220, kLayout, c.width);
        // Two pages a block, so that there is a page 1 to prove that only page 0 is replaced.
        sc.geometry.pagesPerBlock = 2;
        sc.badBlocks[1] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        BadBlockMgr::DATA_MODE_E mode;
        Bytes s1 = TablePage(1, c.block, 0, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(s1, ReferencePage(c.bad, c.block == 2302, c.width == 16));
        EXPECT_EQ(TablePage(0, c.block), ReferencePage({}, c.block == 2302, c.width == 16));
        // Page 1 of the table blocks is the image's.
        EXPECT_EQ(TablePage(1, c.block, 1, &mode), Bytes(ImagePagePtr(c.block, 1), ImagePagePtr(c.block, 1) + 2112));
        Destroy();
    }
    // The Parts' own bytes.
    Bytes none = ReferencePage({}, false, false);
    EXPECT_EQ(Bytes(none.begin() + 519, none.begin() + 528), Bytes(kMainParity, kMainParity + 9));
    // Sector 1 keeps 0xFF in the same nine places as long as no block from 2048 up is bad.
    EXPECT_EQ(Bytes(none.begin() + 528 + 519, none.begin() + 1056), Bytes(9, 0xFF));
    Bytes five = ReferencePage({5}, false, false);
    // Block 5 is pair 1 of byte 1: clearing bits 2 and 3 of 0xFF leaves 0xF3.
    EXPECT_EQ(five[1], 0xF3);
    Bytes far = ReferencePage({2048}, false, false);
    // Block 2048 has t = 512, so it lands at 512 + 16 = 528 with pair 0 cleared. Byte 512 is still
    // the B of the signature and not a table byte.
    EXPECT_EQ(far[528], 0xFC);
    EXPECT_EQ(far[512], 0x42);
    Bytes wide = ReferencePage({}, false, true);
    // On the 16-bit bus the signature Bbt0 appears with each byte pair exchanged.
    EXPECT_EQ(Bytes(wide.begin() + 512, wide.begin() + 516), (Bytes{'b', 'B', '0', 't'}));
}

TEST_F(NfcTable, ImagePagesWhenTheTableIsOffOrTheBlockIsNotATableBlock) {
    // Both nonzero values turn the table off, and block 2303 then gives the same image bytes to
    // all sockets.
    for (u32 bbt : {1u, 2u}) {
        SchemeCase sc = NfcCase(220);
        sc.features["BBT Enabled"] = bbt;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        BadBlockMgr::DATA_MODE_E mode;
        EXPECT_EQ(TablePage(2, 2303, 0, &mode), Bytes(ImagePagePtr(2303, 0), ImagePagePtr(2303, 0) + 2112)) << bbt;
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        Destroy();
    }
    Scan(NfcCase(220));
    BadBlockMgr::DATA_MODE_E mode;
    // With the table on, 2301 belongs to the table partition's three image blocks but is neither
    // table nor mirror, so its data stays common.
    TablePage(0, 2301, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
}

// Length 1 enables a single block of partition 2300 to 2303: the last one while the table is on,
// the first one when it is off. The other partition enables 0 to 89 either way.
TEST_F(NfcTable, EnablesByBbtEnabled) {
    const std::vector<Part> layout = {{0, 99, 90}, {2300, 2303, 1}};
    struct Case {
        const char* name;
        int bbt;  // -1: absent
        Strings runs;
    } cases[] = {
        {"0: the table partition's last blocks", 0, {"0..89", "2303"}},
        {"absent acts as 0", -1, {"0..89", "2303"}},
        {"1: every partition's first blocks", 1, {"0..89", "2300"}},
        {"2 acts as 1", 2, {"0..89", "2300"}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = NfcCase(220, layout);
        // A negative value leaves the feature out, which is a different case from setting it to 0.
        if (c.bbt >= 0) sc.features["BBT Enabled"] = static_cast<u32>(c.bbt);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_EQ(EnabledRuns(), c.runs) << c.name;
        // The commit must be the final enable call; a set after it fails the check.
        EXPECT_EQ(EnableLog().back(), "commit") << c.name;
        Destroy();
    }
}

// Logical table blocks count down from the device's top, 2303, whatever End is, while the search
// for physical blocks starts at End and passes over bad ones. With End 2298 bad, logical 2303 maps
// to 2297, and bad block 2303 above End plays no part. With only 2302 bad, logical 2303, 2302 and
// 2301 map to 2303, 2301 and 2300, so no physical block serves twice.
TEST_F(NfcTable, TheTableBlockWalksDownFromEnd) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> maps;  // logical -> physical
        // Set where the power-up must report socket failures; such rows list no maps.
        bool tooMany;
    } cases[] = {
        {"the worked example", {{0, 99, 90}, {2300, 2303, 1}}, {2302, 2303}, {{2303, 2301}}, false},
        {"a bad block above End", {{0, 99, 90}, {1200, 2298, 1}}, {2298, 2303}, {{2303, 2297}}, false},
        {"the other enabled blocks walk on below", {{0, 99, 90}, {2298, 2303, 3}}, {2302}, {{2303, 2303}, {2302, 2301}, {2301, 2300}}, false},
        {"nothing good down to Start", {{0, 99, 90}, {2301, 2303, 1}}, {2301, 2302, 2303}, {}, true},
        {"a one-block table partition", {{0, 99, 90}, {2303, 2303, 1}}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SchemeCase sc = NfcCase(220, c.parts);
        sc.badBlocks[0] = c.bad;
        // Rows without a usable table block also get through Scan without an error. They show up
        // as socket failures, which are checked below.
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        for (const auto& m : c.maps) EXPECT_EQ(MapOf(0)[m.first], m.second) << c.name << " " << m.first;
        if (c.tooMany && !c.bad.empty()) {
            // Too few spares as well.
            const u32 count = static_cast<u32>(c.bad.size());
            // Mask 0x1 is socket index 0. The 0x4444 failure carries the number of bad blocks, 3
            // for blocks 2301 to 2303.
            ExpectFailures({FailureExpect{6, 0x1, 0, 1}, FailureExpect{6, 0x1, count, 0x4444}});
            char line[96];
            // The message counts partitions from 0 but names sockets in reverse, so socket index 0
            // reads as DUT4.
            snprintf(line, sizeof line, "Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(count), 1, 4);
            EXPECT_TRUE(Posted(line)) << c.name;
        } else if (c.tooMany) {
            // End <= Start fails every socket.
            ExpectFailures({FailureExpect{6, 0x1, 0, 0x4444}, FailureExpect{6, 0x2, 0, 0x4444},
                            FailureExpect{6, 0x4, 0, 0x4444}, FailureExpect{6, 0x8, 0, 0x4444}});
        } else {
            ExpectFailures({});
            EXPECT_EQ(MapOf(1)[2303], c.parts.back().end) << c.name;  // socket 1 has no bad block
        }
        Destroy();
    }
    SchemeCase sc = NfcCase(220, {{0, 99, 90}, {2300, 2303, 1}});
    sc.badBlocks[0] = {2302, 2303};
    Scan(sc);
    EXPECT_TRUE(Posted("Mapped socket: 4  BB/PP-table blocks to: 2301 "));
    u32 physical[4];
    // The return value is the logical block, one for all sockets. The array receives each socket's
    // own place: 2301 on socket 0, which skips two bad blocks, and 2303 on socket 1.
    EXPECT_EQ(m_scheme->GetPreProgBlock(0, physical), 2303u);
    EXPECT_EQ(physical[0], 2301u);
    EXPECT_EQ(physical[1], 2303u);
    EXPECT_EQ(EventLog().back(), "PreProgram (BB-table) Block # 2303 ");
}

TEST_F(NfcTable, InitializeErrors) {
    // The last two rows share a layout and differ in BBT Enabled. As the table partition, End 2304
    // is refused in Initialize with 553; as an ordinary partition it passes Initialize and stops
    // at the power-up assertion with 32. In the overlap row both partitions claim block 19.
    struct Case {
        const char* name;
        std::vector<Part> parts;
        int bbt;
        u32 code;
        const char* message;
        Step step;
    } cases[] = {
        {"End past the device", {{0, 2304, 10}, {2305, 2305, 1}}, 1, 553, "Partition End Address exceeds device size.", Step::Initialize},
        {"End below Start", {{10, 5, 1}}, 0, 553, "Partition Start address exceeds end address.", Step::Initialize},
        {"Length above Size", {{0, 9, 11}, {10, 2303, 1}}, 0, 553, "Partition length exceeds partition size.", Step::Initialize},
        {"used after unused", {{0, 9, 1}, partitiontest::Unused(), {20, 2303, 1}}, 0, 553, "Partition overlap.", Step::Initialize},
        {"overlap", {{0, 19, 1}, {19, 2303, 1}}, 0, 553, "Partition overlap.", Step::Initialize},
        {"table partition ending at the device size", {{0, 99, 1}, {100, 2304, 1}}, 0, 553, "Partition End Address exceeds device size.", Step::Initialize},
        {"ordinary partition ending at the device size", {{0, 99, 1}, {100, 2304, 1}}, 1, 32, "assert failed: endPart<m_dev_blocks", Step::PowerUp},
    };
    for (const auto& c : cases) {
        SchemeCase sc = NfcCase(220, c.parts);
        sc.features["BBT Enabled"] = static_cast<u32>(c.bbt);
        // Every row must fail, so the outcome is compared instead of asserted to be clean; step,
        // code and message together tell which check stopped it.
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, c.step) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
}

TEST_F(NfcTable, GeometriesAndMarkTable) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> marks;
        const char* message;  // null: passes
        std::vector<u16> table;
    } cases[] = {
        {"16-bit target", partitiontest::TargetGeometry(), {}, nullptr, partitiontest::MarkTableOf(64, {{0, 1}})},
        {"8-bit with a marker offset", partitiontest::ByteGeometry(2048, 64), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}}, nullptr, partitiontest::MarkTableOf(64, {{0, 3}, {10, 3}})},
        {"marker offset on the end entry", partitiontest::ByteGeometry(2048, 64), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, "Bad Block Marker Offset exceeds the mark table.", {}},
        {"small pages", partitiontest::ByteGeometry(512, 16), {}, "Bad block manager supports only pages of 2048 + 64 bytes.", {}},
        {"more than 8192 blocks", [] { auto g = partitiontest::TargetGeometry(); g.devBlocks = 8193; return g; }(), {}, "Bad block manager does not support tables of more than 8192 blocks.", {}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = NfcCase(220, {{0, 99, 1}, {100, 2303, 1}});
        sc.geometry = c.geometry;
        // Brings the 4096-block geometries down to the size the layout is made for. The 8193 of
        // the last row must survive, since it is the value under test.
        if (sc.geometry.devBlocks == 4096) sc.geometry.devBlocks = kD;
        for (const auto& m : c.marks) sc.features[m.first] = m.second;
        Scan(sc);
        if (c.message) {
            EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
            EXPECT_EQ(m_outcome.errorCode, 553u) << c.name;
            EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        } else {
            EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            // This holds in the first row too, which sets no marker feature.
            EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
            // A marker offset of 10 adds an entry at 10 and keeps the one at 0.
            EXPECT_EQ(MarkTable(64), c.table) << c.name;
        }
        Destroy();
    }
}

TEST_F(NfcTable, TranslationRangeAndTheMissingFeature) {
    Scan(NfcCase(220));
    u32 physical[4];
    try {
        // 2304 is the block count and so the first number out of range; 2303 is still valid.
        m_scheme->BlockNumTranslate(2304, physical);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "Wrong Block # Passed In");
    }
    Destroy();
    SchemeCase sc = NfcCase(220);
    // Only two partitions are in use, yet the features of an unused one must be present as well.
    sc.features.erase("QMP Partition 7 Length");
    Scan(sc);
    EXPECT_EQ(m_outcome.errorMessage, "Missing parameter: QMP Partition 7 Length");
}

TEST_F(NfcTable, ReadsBackWhatItWroteOnBothBusesAndFailsFreshSockets) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc = NfcCase(220, kLayout, width);
        // Socket 0 has 2302 bad, which leaves its table in 2303 because the search starts there.
        sc.badBlocks = {{{5, 2048, 2302}, {7}, {9}, {}}};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        // Socket 0's table lies in 2303, socket 1's in 2303 too; sockets 2
        // and 3 are fresh.
        Bytes t0 = TablePage(0, 2303), t1 = TablePage(1, 2303);
        // Indexes 0 to 3 stand for blocks 2300 to 2303, so both tables are served from 2303 alone.
        // An empty page plays a fresh block.
        ReadBack r = ReadTables([&](int index, int s) { return index == 3 ? (s == 0 ? t0 : s == 1 ? t1 : Bytes()) : Bytes(); });
        EXPECT_EQ(r.queried, (std::vector<int>{2300, 2301, 2302, 2303}));
        EXPECT_EQ(r.answers, (std::vector<int>{1, 1, 1, 1}));
        EXPECT_EQ(r.infoAnswer, 1);
        std::map<u32, u8> got;
        for (u32 b = 0; b < r.info.size(); ++b)
            if (r.info[b]) got[b] = r.info[b];
        // Each info byte is a mask with one bit per socket: block 7, bad on socket 1, gives 2.
        // Block 9 is absent although it is bad on socket 2, because that socket served no table.
        EXPECT_EQ(got, (std::map<u32, u8>{{5, 1}, {2048, 1}, {2302, 1}, {7, 2}}));
        // Masks 0x4 and 0x8 are sockets 2 and 3, the two without a table while the others have
        // one.
        ExpectFailures({FailureExpect{6, 0x4, 0x4242, 1}, FailureExpect{6, 0x8, 0x4242, 1}});
        EXPECT_TRUE(Posted("Fresh and Reprogram devices are mixed 3"));
        Destroy();
    }
}

TEST_F(NfcTable, ReaderEdgeCases) {
    SchemeCase sc = NfcCase(220);
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    Bytes page = ReferencePage({}, false, true);
    // Sets one table byte by its logical place: the page is exchanged back to logical order,
    // changed past any spare bytes, and exchanged again for the 16-bit bus. Signature and parity
    // stay as they were.
    auto withTableByte = [&](u32 t, u8 value) {
        Bytes p = tabletest::Swapped(ReferencePage({}, false, true));
        p[t + 16 * (t / 512)] = value;
        return tabletest::Swapped(p);
    };
    auto bad = [](const ReadBack& r) {
        std::vector<u32> out;
        for (u32 b = 0; b < r.info.size(); ++b)
            if (r.info[b]) out.push_back(b);
        return out;
    };
    // Only the pair value 00 marks a bad block: 0x55 and 0xAA consist of 01 and 10 pairs and count
    // as good, while 0x00 in byte 3 gives blocks 12 to 15. That page lies in block 2301 and still
    // counts although 2303 and 2302 hold tables too. In the parity row, device byte 520 is logical
    // byte 521, within the parity at 519 to 527.
    struct Case {
        const char* name;
        std::function<Bytes(int, int)> device;
        int infoAnswer;
        std::vector<u32> bad;
    } cases[] = {
        {"0x55 and 0xAA are good, 0x00 is four bad", [&](int i, int) { return i == 3 ? (withTableByte(1, 0x55)) : i == 2 ? withTableByte(2, 0xAA) : i == 1 ? withTableByte(3, 0x00) : Bytes(); }, 1, {12, 13, 14, 15}},
        {"a table only in block D - 3", [&](int i, int) { return i == 1 ? withTableByte(500, 0xFC) : Bytes(); }, 1, {2000}},
        {"a mirror alone is no table", [&](int i, int) { return i == 3 ? ReferencePage({}, true, true) : Bytes(); }, 0, {}},
        {"wrong version", [&](int i, int) { Bytes p = tabletest::Swapped(page); p[516] = 2; return i == 3 ? tabletest::Swapped(p) : Bytes(); }, 0, {}},
        {"all 0x00", [&](int, int) { return Filled(0x00); }, 0, {}},
        {"all 0xFF", [&](int, int) { return Filled(0xFF); }, 0, {}},
        {"a broken parity is not checked", [&](int i, int) { Bytes p = withTableByte(0, 0xFC); p[520] ^= 0xFF; return i == 0 ? p : Bytes(); }, 1, {0}},
    };
    for (const auto& c : cases) {
        ReadBack r = ReadTables(c.device);
        EXPECT_EQ(r.infoAnswer, c.infoAnswer) << c.name;
        // Without a table there is no block information to compare, so only the answer is checked.
        if (c.infoAnswer) {
            EXPECT_EQ(bad(r), c.bad) << c.name;
        }
    }
    // Every entry bad: all blocks bad on every socket but the one read.
    Bytes all = tabletest::Swapped(page);
    // 2304 / 4 = 576 table bytes: 512 in sector 0 and 64 in sector 1, the last at 575 + 16 = 591.
    for (u32 t = 0; t < kD / 4; ++t) all[t + 16 * (t / 512)] = 0x00;
    all = tabletest::Swapped(all);
    ReadBack r = ReadTables([&](int i, int) { return i == 3 ? all : Bytes(); });
    EXPECT_EQ(r.infoAnswer, 1);
    // All four sockets serve this page, hence 0x0F. Block 2303 held the table, so its own bad
    // entry is dropped and 2303 of the 2304 blocks remain bad.
    EXPECT_EQ(std::count(r.info.begin(), r.info.end(), 0x0F), 2303);
    EXPECT_EQ(r.info[2303], 0);
    // Each read above gives all four sockets the same pages, so fresh and programmed sockets are
    // never mixed and no failure is due.
    ExpectFailures({});
}

// A table that lists its own block as bad never makes that block bad in the info. The debug level
// decides only what happens to its enables: untouched at 0, cleared at 1, set at 2, with a message
// at 1 and 2.
TEST_F(NfcTable, OwnBlockRuleByDebugLevel) {
    struct Case {
        u32 level;
        std::vector<std::string> calls;
        const char* line;
    } cases[] = {
        {0, {}, nullptr},
        {1, {"set 0 2303 0", "set 1 2303 0", "commit"}, "BBmark found: s:4 b:2303 i:3 ofst:10, Disabling Erase & Program for BBTABLE block."},
        {2, {"set 0 2303 1", "set 1 2303 1", "commit"}, "BBmark found: s:4 b:2303 i:3 ofst:10, Enabling Erase & Program for BBTABLE block."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = NfcCase(220);
        sc.features["Debug Messages in Eventlog"] = c.level;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        Bytes page = ReferencePage({7, 2303}, false, true);
        // Taken after the scan, so that the enable calls of the power-up are left out of the
        // comparison.
        const size_t mark = CallMark();
        ReadBack r = ReadTables([&](int i, int s) { return i == 3 && s == 0 ? page : Bytes(); });
        EXPECT_EQ(EnableCallsSince(mark), c.calls) << c.level;
        EXPECT_EQ(r.info[2303], 0) << c.level;
        EXPECT_EQ(r.info[7], 1) << c.level;
        if (c.line) {
            EXPECT_TRUE(Posted(c.line)) << c.level;
        }
        Destroy();
    }
}

// Fixes the closing 15 log lines: one for the table block, three for each of the four sockets, and
// two for moved blocks. Bad block 3 pushes data upward to 4, while bad block 2303 pushes the table
// downward to 2302.
TEST_F(NfcTable, EventLogOfAPowerUp) {
    SchemeCase sc = NfcCase(220, {{0, 99, 90}, {2300, 2303, 1}});
    sc.features["Debug Messages in Eventlog"] = 1;
    sc.badBlocks[0] = {3, 2303};
    Scan(sc);
    std::vector<std::string> log = EventLog();
    // Must stop the test when the log is shorter, because the iterator below would otherwise start
    // before the first entry.
    ASSERT_GE(log.size(), 15u);
    std::vector<std::string> tail(log.end() - 15, log.end());
    EXPECT_EQ(tail, (Strings{
                        "Mapped socket: 4  BB/PP-table blocks to: 2302 ",
                        // Sockets from index 3 down to 0.
                        "Skt P StartB EndB Size BB", "  1 0    0   99   90    0", "  1 1 2300 2303    1    0",
                        "Skt P StartB EndB Size BB", "  2 0    0   99   90    0", "  2 1 2300 2303    1    0",
                        "Skt P StartB EndB Size BB", "  3 0    0   99   90    0", "  3 1 2300 2303    1    0",
                        "Skt P StartB EndB Size BB", "  4 0    0   99   90    1", "  4 1 2300 2303    1    1",
                        "SKT:4, Blocks mapped 3 --> 4", "SKT:4, Blocks mapped 2303 --> 2302",
                    }));
}

}  // namespace

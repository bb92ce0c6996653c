// Scheme 75: gap-form partitions; per socket a CRC-protected two-bit table
// (main "Bbt0" and mirror "1tbB" in the socket's two highest good blocks)
// and a block-head table in the first three blocks of two partitions, every
// page with the chunks' spare groups; the table read back at power-up.
#include <gtest/gtest.h>

#include <cstring>

#include "Crc.h"
#include "TableHarness.h"
#include "TablePageReference.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;
using tablepages::ZimgPage;
using tablepages::ZimgTable;

// Each entry is start, end and number of data blocks. The first two keep spare blocks behind their
// data; the last uses 40 to 59 for data and has the two table blocks, 62 and 63, at its end.
const std::vector<Part> kLayout = {{0, 9, 8}, {10, 39, 26}, {40, 63, 20}};

// Reads a block-head word as stored, low byte first. The top byte is widened before its shift, so
// a value of 0x80 or more does not overflow a signed int. The caller must keep at + 3 inside the
// page.
u32 LE32(const Bytes& b, size_t at) {
    return static_cast<u32>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24);
}

// Each test takes a case from ZimgCase, edits it and runs Scan, then compares the scheme's pages
// with those TablePageOf and ZimgPage build. Tests of the read-back feed such pages, whole or
// spoilt, to the scheme through ReadTables.
class ZimgTables : public tabletest::TableHarness {
protected:
    // 64 blocks of 4 pages, 2048 + 64 bytes, at most 8 bad blocks.
    SchemeCase ZimgCase(const std::vector<Part>& parts = kLayout, u32 pages = 4) {
        // No ZIMG feature is set here, so a test that adds none runs on the scheme's defaults,
        // which put the block heads in the partitions starting at 10 and 40.
        SchemeCase sc;
        sc.schemeId = 75;
        sc.name = "id 75";
        sc.geometry = partitiontest::ByteGeometry(2048, 64, pages);
        sc.geometry.devBlocks = 64;
        sc.geometry.maxBad = 8;
        sc.imageBlocks = 64;
        sc.features = partitiontest::LayoutFeatures(parts);
        return sc;
    }
    // Main and mirror differ only in the signature. The chunk codes cover the main area alone, so
    // they are the same in both.
    Bytes TablePageOf(const std::vector<u32>& bad, bool mirror) {
        return ZimgPage(ZimgTable(bad), 64, mirror ? "1tbB" : "Bbt0");
    }
};

TEST_F(ZimgTables, RegistryAndTheWordCrc) {
    schemetest::ExpectRegistryEntry(75, "BBM ZIMG", "bbm/table/BBMgr_BBM_ZIMG.cpp");
    // Two words are needed to exercise the table steps, as ZimgCrc returns a single word
    // unchanged. The reference and the engine's crc32word must agree on the same fixed value.
    const u8 abcd[8] = {0x61, 0x62, 0x63, 0x64, 0, 0, 0, 0};
    EXPECT_EQ(tablepages::ZimgCrc(abcd, 8), 0xB7BAF840u);
    EXPECT_EQ(crc32word(abcd, 8), 0xB7BAF840u);
    // These are the CRC input bytes of a table without bad blocks, so the same value must appear
    // low byte first at the end of ZimgTable({}).
    const Bytes ff(2044, 0xFF);
    EXPECT_EQ(tablepages::ZimgCrc(ff.data(), 2044), 0xAD352FE5u);
    const Bytes good = ZimgTable({});
    EXPECT_EQ(Bytes(good.end() - 4, good.end()), (Bytes{0xE5, 0x2F, 0x35, 0xAD}));
    // A chunk with only bit 0 of byte 0 set codes as 55 55 55.
    Bytes main(2048, 0);
    // The one set bit has offset 0 and bit number 0, so each clear-bit parity is 1 and each
    // set-bit parity is 0. It lies in the first 256 bytes, hence 1 in the byte after the letters.
    main[0] = 1;
    const Bytes page = ZimgPage(main, 64, nullptr);
    EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2048 + 8), (Bytes{0x55, 0x55, 0x55, 'A', 'F', 'M', 1, 0xFF}));
}

TEST_F(ZimgTables, TablePagesPlacesAndBlockHeads) {
    SchemeCase sc = ZimgCase();
    sc.features["ZIMG: SwVersion"] = 0x1234;
    sc.features["ZIMG: TotalBlocks"] = 5;
    // Socket 1 loses block 63 and socket 2 loses 62, so their tables have to move down: socket 1
    // uses 62 and 61, socket 2 uses 63 and 61. Block 12 also shifts the data in socket 2's second
    // partition.
    sc.badBlocks = {{{}, {63}, {12, 62}, {5}}};
    const u32 primary[4] = {63, 62, 63, 63}, mirror[4] = {62, 61, 61, 62};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    ExpectFailures({});
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        BadBlockMgr::DATA_MODE_E mode;
        // Blocks passed to TablePage are logical: 63 is the main table and 62 the mirror wherever
        // the socket keeps them. The map checks below cover the physical places.
        EXPECT_EQ(TablePage(s, 63, 0, &mode), TablePageOf(sc.badBlocks[s], false));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(TablePage(s, 62, 0), TablePageOf(sc.badBlocks[s], true));
        // Only page 0 of a table block differs per socket; page 1 is image data common to all
        // sockets.
        EXPECT_EQ(TablePage(s, 63, 1, &mode), Bytes(ImagePagePtr(63, 1), ImagePagePtr(63, 1) + 2112));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        const auto map = MapOf(s);
        EXPECT_EQ(map[63], primary[s]);
        EXPECT_EQ(map[62], mirror[s]);
        // Block head: the version, then P(13 + k) - P(10).
        Bytes head(2048, 0);
        head[0] = 0x34;
        head[1] = 0x12;
        for (u32 k = 0; k < 5; ++k) {
            // Distances are between physical blocks, so they differ per socket. Sockets without a
            // bad block in this stretch start with 13 - 10 = 3, while socket 2 starts with 14 - 10
            // = 4.
            const u32 d = map[13 + k] - map[10];
            for (int b = 0; b < 4; ++b) head[4 + 4 * k + b] = static_cast<u8>(d >> (8 * b));
        }
        // Both partitions carry the same head, with distances counted from logical block 10 even
        // in the copies at 40 to 42.
        for (u32 logical : {10u, 11u, 12u, 40u, 41u, 42u}) {
            EXPECT_EQ(TablePage(s, logical, 0, &mode), ZimgPage(head, 64, nullptr)) << logical;
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            // The last page of these 4-page blocks has a zero main area but still gets its chunk
            // groups.
            EXPECT_EQ(TablePage(s, logical, 3), ZimgPage(Bytes(2048, 0), 64, nullptr)) << logical;
        }
        // Logical block 13 is the first one behind the head blocks and holds plain image data
        // again.
        EXPECT_EQ(TablePage(s, 13, 0, &mode), Bytes(ImagePagePtr(13, 0), ImagePagePtr(13, 0) + 2112));
    }
    EXPECT_EQ(LE32(TablePage(2, 10, 0), 4), 14u - 10u);  // block 12 bad: logical 13 on 14
    // Block 5 clears bits 2 and 3 of byte 1, leaving 0xF3, and the exchange swaps bytes 1 and 2.
    EXPECT_EQ(TablePage(3, 63, 0)[2], 0xF3);             // block 5, its group exchanged
}

TEST_F(ZimgTables, BlockHeadCrcAndEnables) {
    // 64 pages of 2048 bytes: the whole 128 KB, its CRC at the end.
    SchemeCase sc = ZimgCase(kLayout, 64);
    sc.features["ZIMG: SwVersion"] = 7;
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    // 64 * 2048 = 131072 bytes, less the four that hold the CRC itself.
    Bytes words(131068, 0);
    // The page stores the version as 07 00 00 00, but ZimgCrc reads high byte first, so the 7 goes
    // into the last byte of the word here.
    words[3] = 7;  // word 0 = 7, big-endian for the CRC
    const u32 crc = tablepages::ZimgCrc(words.data(), 131068);
    Bytes last(2048, 0);
    for (int b = 0; b < 4; ++b) last[2044 + b] = static_cast<u8>(crc >> (8 * b));
    EXPECT_EQ(TablePage(1, 40, 63), ZimgPage(last, 64, nullptr));
    Bytes first(2048, 0);
    first[0] = 7;
    EXPECT_EQ(TablePage(1, 12, 0), ZimgPage(first, 64, nullptr));
    // Data blocks and the two table blocks are enabled; the partitions' spare blocks 8..9, 36..39
    // and 60..61 are not.
    EXPECT_EQ(EnabledRuns(), (Strings{"0..7", "10..35", "40..59", "62..63"}));
    const Strings log = EnableLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), 17);
}

TEST_F(ZimgTables, ReadBackAndTheOwnBlockRule) {
    SchemeCase sc = ZimgCase();
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    // Each socket marks different blocks, so each bit in the merged result can be traced to one
    // page.
    const Bytes main0 = TablePageOf({5, 40}, false), main1 = TablePageOf({7}, false);
    const Bytes mirror2 = TablePageOf({9, 63}, true);     // main copy lost: read from block 62
    const Bytes own3 = TablePageOf({20, 63}, false);      // marks its own block
    // The expected calls concern block 63, which socket 3's main table marks although it is stored
    // there. Level 1 sets it to 0, level 2 to 1, and the other rows leave it alone.
    struct Case {
        u32 level;  // "Debug Messages in Eventlog"; 99: absent
        Strings enables;
        const char* line;
    } cases[] = {
        {99, {}, nullptr},
        {0, {}, nullptr},
        {1, {"set 0 63 0", "set 1 63 0", "commit"},
         "BBmark found: s:1 b:63 i:0, Disabling Erase & Program for BBTABLE block."},
        {2, {"set 0 63 1", "set 1 63 1", "commit"},
         "BBmark found: s:1 b:63 i:0, Enabling Erase & Program for BBTABLE block."},
    };
    for (const auto& c : cases) {
        // Each scan starts afresh: socket 2's mirror is taken again in every round.
        SCOPED_TRACE("level " + std::to_string(c.level));
        // The feature stays in the host configuration once set, so the row for its absence has to
        // come first.
        if (c.level != 99) prog->host.Config().features["Debug Messages in Eventlog"] = sim::FeatureValue::Number(c.level);
        const size_t mark = CallMark();
        // Index 0 stands for block 63 and index 1 for block 62; an empty page means nothing was
        // found on that socket.
        tabletest::ReadBack r = ReadTables([&](int index, int s) -> Bytes {
            if (index == 0) return s == 0 ? main0 : s == 1 ? main1 : s == 3 ? own3 : Bytes{};
            return s == 2 ? mirror2 : TablePageOf({1, 2, 3}, true);  // a mirror after a main copy is not taken
        });
        EXPECT_EQ(r.queried, (std::vector<int>{63, 62}));
        // The first answer asks for another page because socket 2 has no table yet; the second
        // ends the search once its mirror is in.
        EXPECT_EQ(r.answers, (std::vector<int>{1, 0}));
        EXPECT_EQ(r.infoAnswer, 1);
        // Each entry of info is a socket mask, bit s for socket s, so socket 3's block 20 shows as
        // 0x8.
        EXPECT_EQ(r.info[5], 0x1);
        EXPECT_EQ(r.info[40], 0x1);
        EXPECT_EQ(r.info[7], 0x2);
        EXPECT_EQ(r.info[9], 0x4);
        // Socket 3's own mark of 63 is dropped, so its bit 0x8 is missing from this mask.
        EXPECT_EQ(r.info[63], 0x4);  // socket 2's mirror in 62 marks 63: not its own block
        EXPECT_EQ(r.info[20], 0x8);
        EXPECT_EQ(r.info[1], 0);
        // Six blocks carry a mark: 5, 7, 9, 20, 40 and 63.
        EXPECT_EQ(std::count(r.info.begin(), r.info.end(), 0), 64 - 6);
        EXPECT_EQ(EnableCallsSince(mark), c.enables);
        if (c.line) {
            EXPECT_TRUE(Posted(c.line));
        }
        // Level 2 is the last row, so no earlier round can have left this line in the log.
        EXPECT_EQ(Posted("BB-Signature found in device: 4  block: 62  index: 0"), c.level == 2);
        ExpectFailures({});
    }
}

TEST_F(ZimgTables, FreshDevicesAndMalformedPages) {
    SchemeCase sc = ZimgCase();
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    Bytes zeros = Filled(0x00);
    Bytes badSignature = TablePageOf({5}, false);
    // Only the byte behind the four signature letters is altered, from 1 to 2, and that alone must
    // keep the page from being taken.
    badSignature[2048 + 12] = 2;
    Bytes everyBlock = ZimgPage(Bytes(2048, 0), 64, "Bbt0");  // every pair 00, the CRC words too
    // Socket 3 has no table at all: the others' marks stand, it is failed.
    tabletest::ReadBack r = ReadTables([&](int index, int s) -> Bytes {
        if (s == 0) return index == 0 ? zeros : TablePageOf({6}, true);
        if (s == 1) return badSignature;
        if (s == 2) return index == 0 ? everyBlock : Bytes{};
        return Bytes{};
    });
    // Both answers stay 1 because sockets 1 and 3 still have no table after the mirror block.
    EXPECT_EQ(r.answers, (std::vector<int>{1, 1}));
    EXPECT_EQ(r.infoAnswer, 1);
    // Block 6 comes from socket 0's mirror, 0x1, and from socket 2's all-marked page, 0x4. Socket
    // 1's page names block 5, yet only socket 2's bit appears there.
    EXPECT_EQ(r.info[6], 0x5);
    EXPECT_EQ(r.info[5], 0x4);
    EXPECT_EQ(r.info[63], 0);    // socket 2's own block at index 0
    // Only the block a table was read from is exempt, so the mirror block stays marked.
    EXPECT_EQ(r.info[62], 0x4);
    ExpectFailures({FailureExpect{6, 0x2, 0x4242, 1}, FailureExpect{6, 0x8, 0x4242, 1}});
    EXPECT_TRUE(Posted("Fresh and Reprogram devices are mixed 1"));
    // Nothing found: the default read.
    EXPECT_EQ(ReadTables([](int, int) { return Bytes{}; }).infoAnswer, 0);
    // Indices 0 and 1 are the two table blocks; beyond them both calls answer 0, even with a null
    // buffer.
    int block = 0, page = 0;
    EXPECT_EQ(m_scheme->BB_TableQueryPage(2, block, page), 0);
    EXPECT_EQ(m_scheme->BB_TableAnalyzeResult(2, nullptr), 0);
}

TEST_F(ZimgTables, SixteenBitDeviceReadsItsOwnPages) {
    SchemeCase sc = ZimgCase();
    sc.geometry = partitiontest::TargetGeometry(4);
    sc.geometry.devBlocks = 64;
    sc.geometry.maxBad = 8;
    // Block 63 is bad, so socket 1's main table moves to 62. The marks are given out of order,
    // which does not affect the table.
    sc.badBlocks[1] = {63, 30};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    const Bytes main1 = TablePage(1, 63, 0);
    EXPECT_EQ(main1, TablePageOf({30, 63}, false));
    // The scheme's own pages are handed back to it, making a round trip. All four sockets have a
    // main copy, so the search ends after index 0 with the single answer 0.
    tabletest::ReadBack r = ReadTables([&](int index, int s) -> Bytes {
        return TablePage(s, static_cast<u32>(63 - index), 0);
    });
    EXPECT_EQ(r.answers, (std::vector<int>{0}));
    EXPECT_EQ(r.info[30], 0x2);
    // The page reaches the scheme as block 63, so the mark of 63 counts as the table's own block
    // and is dropped.
    EXPECT_EQ(r.info[63], 0);  // socket 1's own block
}

TEST_F(ZimgTables, DataBlocksNeverShareATableBlock) {
    // With 22 data blocks the last partition fills 40 to 61 and has no spare left. Bad block 45
    // pushes logical 61 onto 62, which the mirror needs, so 61 gets no place and socket 2 fails.
    SchemeCase sc = ZimgCase({{0, 9, 8}, {10, 39, 26}, {40, 63, 22}});
    sc.badBlocks[2] = {45};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    const auto map = MapOf(2);
    EXPECT_EQ(map[61], 0xFFFFFFFFu);
    EXPECT_EQ(map[62], 62u);
    EXPECT_EQ(map[63], 63u);
    ExpectFailures({FailureExpect{6, 0x4, 0, 0x4444}});
    EXPECT_TRUE(Posted("Bad block table block 62 is needed by data block 61 on DUT2"));
}

TEST_F(ZimgTables, InitializeErrors) {
    const std::string geometry = "Page geometry not supported by the ZIMG tables.";
    const std::string total = "ZIMG: TotalBlocks does not fit the device.";
    const std::string part = "ZIMG: BlockHeadStartPartition is out of range.";
    // A code of 0 means the case must initialize, and several rows sit on either side of a limit.
    // Four chunks need 7 spare bytes each, so 28 passes and 27 does not.
    struct Case {
        const char* name;
        std::function<void(SchemeCase&)> edit;
        u32 code;
        std::string message;
    } cases[] = {
        {"512-byte pages", [](SchemeCase& c) { c.geometry = partitiontest::ByteGeometry(512, 16, 4); }, 553, geometry},
        {"27-byte spare groups", [](SchemeCase& c) { c.geometry.spareWords = 27; }, 553, geometry},
        {"28-byte spare", [](SchemeCase& c) { c.geometry.spareWords = 28; }, 0, ""},
        {"64 pages", [](SchemeCase& c) { c.geometry.pagesPerBlock = 64; }, 0, ""},
        {"65 pages", [](SchemeCase& c) { c.geometry.pagesPerBlock = 65; }, 553, geometry},
        {"8176 blocks",
         [](SchemeCase& c) {
             // The table has 2044 bytes in front of its CRC, with four blocks to a byte: 2044 * 4
             // = 8176.
             c.geometry.devBlocks = 8176;
             c.geometry.pagesPerBlock = 1;
         },
         0, ""},
        {"8177 blocks",
         [](SchemeCase& c) {
             // Block number 8176 would put its pair in byte 2044, where the CRC begins.
             c.geometry.devBlocks = 8177;
             c.geometry.pagesPerBlock = 1;
         },
         553, "Device blocks do not fit the ZIMG bad block table."},
        {"partition 0", [](SchemeCase& c) { c.features["ZIMG: BlockHeadStartPartition"] = 0; }, 553, part},
        {"partition 15", [](SchemeCase& c) { c.features["ZIMG: BlockHeadStartPartition"] = 15; }, 0, ""},
        {"partition 16", [](SchemeCase& c) { c.features["ZIMG: BlockHeadStartPartition"] = 16; }, 553, part},
        {"to the end", [](SchemeCase& c) { c.features["ZIMG: TotalBlocks"] = 64 - 13; }, 0, ""},
        {"past the end", [](SchemeCase& c) { c.features["ZIMG: TotalBlocks"] = 64 - 12; }, 553, total},
        {"32767 blocks", [](SchemeCase& c) { c.features["ZIMG: TotalBlocks"] = 32767; }, 553, total},
        {"unused partition",
         [](SchemeCase& c) {
             // The layout has three partitions, so 4 names an unused one. Partition 15 is unused
             // as well but passes, as that row asks for no blocks.
             c.features["ZIMG: BlockHeadStartPartition"] = 4;
             c.features["ZIMG: TotalBlocks"] = 1;
         },
         553, total},
        {"end past the device", [](SchemeCase& c) { c.features["QMP Partition 3 End"] = 64; }, 553,
         "Partition End Address exceeds device size."},
        {"missing start", [](SchemeCase& c) { c.features.erase("QMP Partition 2 Start"); }, 553,
         "Missing parameter: QMP Partition 2 Start"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = ZimgCase();
        c.edit(sc);
        Scan(sc);
        // Failures must come from Initialize and not from a later step.
        EXPECT_EQ(m_outcome.errorStep, c.code ? Step::Initialize : Step::None) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        // Removes the scheme of this round before the next case is scanned.
        if (m_scheme) Destroy();
    }
}

}  // namespace

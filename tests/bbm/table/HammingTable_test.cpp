// The partition schemes with a Bbt0 table in the main area's first quarter
// and two Hamming codes: 173 rewrites the image's own table page, 270
// writes both copies into reserved blocks at the device's end.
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

// Checks the tables of schemes 173 and 270: the pages written for each socket, where the table
// blocks are mapped, the reading back of tables from programmed devices, and the sockets and
// layouts refused. Each case is made by HammingCase and run by Scan, which must succeed before
// TablePage or ReadTables is used. Pages made by QuarterPage serve both as the expected result of
// writing and as the device contents for reading. The reader is asked for table pages by index 0
// to 3, which stand for blocks 2300 to 2303.
const u32 kD = 2304;
// Scheme 173 recognises its table page in the image by all six bytes: with 0xFE in place of the
// last one the page is not found.
const u8 kMain[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

// The base decides what surrounds the table: the image's page for 173, an erased page for 270.
Bytes QuarterPage(Bytes base, u32 q, const std::vector<u32>& bad, bool mirror, bool wide) {
    return tabletest::QuarterReferencePage(std::move(base), q, bad, mirror, wide);
}

class HammingTable : public tabletest::TableHarness {
protected:
    SchemeCase HammingCase(u32 id, const std::vector<Part>& parts, u8 width = 16) {
        SchemeCase sc = TargetCase(id, parts, kD);
        if (width == 8) sc.geometry = partitiontest::ByteGeometry(2048, 64);
        sc.geometry.devBlocks = kD;
        // The image edit below computes its offset with the same 2 pages per block, so the two
        // have to change together.
        sc.geometry.pagesPerBlock = 2;
        // 173's image carries the table page: page 0 of its last block.
        // 2112-byte pages on both buses.
        sc.editImage = [](std::vector<u8>& image) {
            std::copy(kMain, kMain + 6, image.begin() + static_cast<std::ptrdiff_t>((kD - 1) * 2 * 2112));
        };
        return sc;
    }
    // The table's size in bytes and the offset of the signature after it. It is 512 on the 8-bit
    // bus and 256 on the 16-bit one, where a page has half as many words, so the table covers 2048
    // or 1024 blocks.
    u32 Q() const { return m_case.geometry.mainWords / 4; }
    Bytes ImagePage(u32 block, u32 page) {
        return Bytes(ImagePagePtr(block, page), ImagePagePtr(block, page) + m_case.geometry.PageBytes());
    }
    std::vector<u32> Bad(const ReadBack& r, u8 bit = 0xFF) {
        std::vector<u32> out;
        // Bit n of an info byte stands for socket n, so 0x4 asks for socket 2 alone and the
        // default for any socket.
        for (u32 b = 0; b < r.info.size(); ++b)
            if (r.info[b] & bit) out.push_back(b);
        return out;
    }
};

// The last partition uses all 104 of its blocks and so includes 2303, which holds the image's
// table page.
const std::vector<Part> kImageLayout = {{0, 99, 90}, {2200, 2303, 104}};
// Blocks 2300 to 2303 stay outside the partitions; 270 needs them for its two table copies.
const std::vector<Part> kReservedLayout = {{0, 99, 90}, {100, 2299, 2000}};

TEST_F(HammingTable, RegistryEntries) {
    schemetest::ExpectRegistryEntry(173, "Generic MPF NFC_IMX_ECC & BBT", "bbm/table/BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp");
    schemetest::ExpectRegistryEntry(270, "Generic MPF IMX27 BBT", "bbm/table/BBMgr_GMPF_NFC_IMX27_BBT.cpp");
}

TEST_F(HammingTable, ImageTablePageRewrittenPerSocket) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc = HammingCase(173, kImageLayout, width);
        sc.badBlocks[1] = {5};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        BadBlockMgr::DATA_MODE_E mode;
        Bytes s0 = TablePage(0, kD - 1, 0, &mode), s1 = TablePage(1, kD - 1);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        const Bytes image = ImagePage(kD - 1, 0);
        EXPECT_EQ(s0, QuarterPage(image, Q(), {}, false, width == 16));
        // Socket 1 differs from socket 0 by block 5 and by the codes computed over the table,
        // though both start from the same image page.
        EXPECT_EQ(s1, QuarterPage(image, Q(), {5}, false, width == 16));
        if (width == 8) {
            // The format's worked bytes.
            EXPECT_EQ(Bytes(s0.begin() + 512, s0.begin() + 523),
                      (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x01}));
            EXPECT_EQ(s1[1], 0xF3);
            // The table, signature and codes end at 512 + 11 = 523; from there on the image's
            // bytes must survive.
            EXPECT_EQ(Bytes(s0.begin() + 523, s0.end()), Bytes(image.begin() + 523, image.end()));
        }
        // Other pages are the image's.
        EXPECT_EQ(TablePage(1, kD - 1, 1), ImagePage(kD - 1, 1));
        EXPECT_EQ(TablePage(1, kD - 2, 0), ImagePage(kD - 2, 0));
        Destroy();
    }
}

TEST_F(HammingTable, ImageWithoutTablePage) {
    for (u8 version : {0x01, 0x00}) {
        SchemeCase sc = HammingCase(173, kImageLayout, 8);
        sc.editImage = [version](std::vector<u8>& image) {
            const u8 almost[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFE};
            std::copy(almost, almost + 6, image.begin() + static_cast<std::ptrdiff_t>((kD - 1) * 2 * 2112));
            // The second pass also clears the fifth byte; both passes must end in the same error.
            if (!version) image[(kD - 1) * 2 * 2112 + 4] = 0;
        };
        // The scan itself succeeds. The missing signature is noticed only when the table page is
        // asked for.
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        try {
            TablePage(0, kD - 1);
            ADD_FAILURE() << "no error";
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 552u);
            EXPECT_EQ(e.message, "Bbt0 Signature not found in image.bin");
        }
        EXPECT_TRUE(Posted("BB-TABLE not found in image.bin - 0"));
        Destroy();
    }
}

TEST_F(HammingTable, BadBlocksPastTheTableFailTheirSocket) {
    struct Case {
        const char* name;
        u32 id;
        // With 256 table bytes, block 1023 has the last entry. Under 270 the signature and codes
        // take bytes 256 to 266, and block 1067 falls in byte 266. Block 1068 falls in byte 267,
        // the other half of that 16-bit word, so it fails too; 1072 falls in byte 268 and can be
        // recorded.
        std::vector<u32> bad;  // socket 2, 16-bit: q = 256
        bool fails;
    } cases[] = {
        {"173: the last block with an entry", 173, {1023}, false},
        {"173: past it", 173, {1024}, true},
        {"270: on the signature", 270, {1024}, true},
        {"270: on the last code byte", 270, {1067}, true},
        {"270: on the word the last code byte shares", 270, {1068}, true},
        {"270: past the codes", 270, {1072}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = HammingCase(c.id, c.id == 173 ? kImageLayout : kReservedLayout);
        sc.badBlocks[2] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        Bytes page = TablePage(2, kD - 1);
        if (c.fails) {
            ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
            char line[80];
            snprintf(line, sizeof line, "Bad block %d has no entry in the BB-table of DUT2", static_cast<int>(c.bad[0]));
            EXPECT_TRUE(Posted(line));
            // A socket that was failed gets no table page at all.
            EXPECT_TRUE(page.empty());
        } else {
            ExpectFailures({});
            // Feeds the written page back as block 2303 of socket 2, so writer and reader must
            // agree on where the entry lies, also for block 1072 past the codes.
            ReadBack r = ReadTables([&](int index, int s) { return index == 3 && s == 2 ? page : Bytes(); });
            EXPECT_EQ(Bad(r, 0x4), c.bad);
        }
        Destroy();
    }
    // A host that keeps the socket stops the job.
    SchemeCase sc = HammingCase(173, kImageLayout);
    sc.badBlocks[0] = {2000};
    sc.refuseFailures = true;
    Scan(sc);
    // Block 2000 has no entry in the 1024-block table, and the refused failure turns the result
    // into 1.
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
}

TEST_F(HammingTable, ReaderDecodesOnlyTheTable) {
    // 16-bit: q = 256 table bytes for 2304 blocks; the signature and codes
    // after them hold 00 pairs that are no blocks.
    SchemeCase sc = HammingCase(173, kImageLayout);
    sc.badBlocks[1] = {7, 1000};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    Bytes page = TablePage(1, kD - 1);
    ReadBack r = ReadTables([&](int index, int s) { return index == 3 && s == 1 ? page : Bytes(); });
    EXPECT_EQ(r.infoAnswer, 1);
    EXPECT_EQ(Bad(r), (std::vector<u32>{7, 1000}));
    // The answer stays 1 through all four indexes because sockets 0, 2 and 3 never deliver a
    // table; those three are then failed.
    EXPECT_EQ(r.answers, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(host().failures.size(), 3u);  // the fresh sockets
    EXPECT_TRUE(Posted("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 400"));
}

TEST_F(HammingTable, InitializeEnablesAndErrors) {
    struct Case {
        const char* name;
        u32 id;
        std::vector<Part> parts;
        const char* message;  // null: passes with these runs
        // Runs join where enabled blocks touch. In the case without a Length test, 11 blocks from
        // 0 reach into the second partition, whose single block is also 10, and the result is one
        // run, 0 to 10.
        Strings runs;
    } cases[] = {
        {"173: every partition's first blocks", 173, {{0, 99, 90}, {2300, 2303, 1}}, nullptr, {"0..89", "2300"}},
        {"270: and the two table blocks", 270, {{0, 99, 90}, {100, 2299, 5}}, nullptr, {"0..89", "100..104", "2302..2303"}},
        {"173: no Length test", 173, {{0, 9, 11}, {10, 2303, 1}}, nullptr, {"0..10"}},
        {"End past the device", 173, {{0, 2305, 1}}, "Partition End Address exceeds device size.", {}},
        {"End below Start", 270, {{10, 9, 1}}, "Partition Start address exceeds end address.", {}},
        {"overlap", 173, {{0, 9, 1}, {9, 2303, 1}}, "Partition overlap.", {}},
        {"used after unused", 270, {{0, 9, 1}, partitiontest::Unused(), {20, 29, 1}}, "Partition overlap.", {}},
        {"Start + Length past the device", 173, {{0, 9, 1}, {2300, 2303, 5}}, "Partition length exceeds partition size.", {}},
        {"173: table partition ending at the device size", 173, {{0, 9, 1}, {100, 2304, 1}}, "Partition End Address exceeds device size.", {}},
        {"270: a partition in the reserved blocks", 270, {{0, 99, 1}, {100, 2299, 1}, {2300, 2300, 1}}, "There are no enough blocks for BBTs.", {}},
    };
    for (const auto& c : cases) {
        Scan(HammingCase(c.id, c.parts));
        if (c.message) {
            EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
            EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        } else {
            EXPECT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            EXPECT_EQ(EnabledRuns(), c.runs) << c.name;
            // The enables take effect as a set, so the last call has to be the commit.
            EXPECT_EQ(EnableLog().back(), "commit") << c.name;
        }
        Destroy();
    }
    for (u32 id : {173u, 270u}) {
        EXPECT_EQ(InitializeWithBuffers(HammingCase(id, kImageLayout), 2), "Malloc is not successful.") << id;
        Destroy();
    }
}

TEST_F(HammingTable, TableBlockOf173WalksDownFromEnd) {
    SchemeCase sc = HammingCase(173, {{0, 99, 90}, {2300, 2303, 1}});
    sc.badBlocks[0] = {2302, 2303};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    // Blocks 2303 and 2302 are bad, so the table block walks down to 2301. Block 2300, the one
    // used block of the partition, keeps its place.
    EXPECT_EQ(MapOf(0)[kD - 1], 2301u);
    EXPECT_EQ(MapOf(0)[2300], 2300u);
    EXPECT_TRUE(Posted("Mapped socket: 4  BB/PP-table blocks to: 2301 "));
    u32 physical[4];
    // The return value is the logical block, common to the sockets; the array receives where each
    // socket really has it. The posted line calls socket index 0 socket 4.
    EXPECT_EQ(m_scheme->GetPreProgBlock(0, physical), kD - 1);
    EXPECT_EQ(physical[0], 2301u);
    EXPECT_EQ(EventLog().back(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2303 ");
}

TEST_F(HammingTable, ReservedBlocksOf270) {
    struct Case {
        const char* name;
        std::vector<u32> bad;
        // The main copy takes the highest good reserved block and the mirror the next one below.
        // With 2303 bad they move to 2302 and 2301. Rows that fail hold 0 here, and the test does
        // not compare it.
        u32 main, mirror;
        u32 tooMany;  // 0: none
    } cases[] = {
        {"all good", {}, 2303, 2302, 0},
        {"last bad", {2303}, 2302, 2301, 0},
        {"three bad", {2300, 2301, 2303}, 0, 0, 3},
        {"four bad", {2300, 2301, 2302, 2303}, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SchemeCase sc = HammingCase(270, kReservedLayout);
        sc.badBlocks[0] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        if (c.tooMany) {
            // The third field carries the number of bad reserved blocks. Three bad out of four
            // leave one good block for two copies, so the socket fails.
            ExpectFailures({FailureExpect{6, 0x1, c.tooMany, 0x5555}});
            char line[80];
            snprintf(line, sizeof line, "Too many bad (%d) blocks in BBTs reserved blocks on DUT4", static_cast<int>(c.tooMany));
            EXPECT_TRUE(Posted(line)) << c.name;
        } else {
            ExpectFailures({});
            EXPECT_EQ(MapOf(0)[kD - 1], c.main) << c.name;
            EXPECT_EQ(MapOf(0)[kD - 2], c.mirror) << c.name;
            char line[96];
            snprintf(line, sizeof line, "SKT:4 BBT[0] mapped 2303 --> %d, BBT[1] mapped 2302 --> %d\n",
                     static_cast<int>(c.main), static_cast<int>(c.mirror));
            EXPECT_TRUE(Posted(line)) << c.name;
            u32 physical[4];
            EXPECT_EQ(m_scheme->GetPreProgBlock(1, physical), kD - 2);
            EXPECT_EQ(physical[0], c.mirror);
        }
        // Stays 2 even in the cases where the socket was failed.
        EXPECT_EQ(m_scheme->GetNumBlocksPreProg(), 2);
        Destroy();
    }
}

TEST_F(HammingTable, GeneratedPagesOf270) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        SchemeCase sc = HammingCase(270, kReservedLayout, width);
        // On the 8-bit bus the entry of 1200, byte 300, lies inside the table. On the 16-bit bus
        // it lies past the signature and codes that end at byte 266, so both placements are
        // covered.
        sc.badBlocks[3] = {5, 1200};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        const bool wide = width == 16;
        EXPECT_EQ(TablePage(3, kD - 1), QuarterPage(Erased(), Q(), {5, 1200}, false, wide));
        EXPECT_EQ(TablePage(3, kD - 2), QuarterPage(Erased(), Q(), {5, 1200}, true, wide));
        EXPECT_EQ(TablePage(0, kD - 1), QuarterPage(Erased(), Q(), {}, false, wide));
        // No data on the other pages of the table blocks, the image below.
        EXPECT_TRUE(TablePage(3, kD - 1, 1).empty());
        EXPECT_EQ(TablePage(3, 50, 0), ImagePage(50, 0));
        Destroy();
    }
}

TEST_F(HammingTable, ReaderOf270TakesMirrorsAndStopsEarly) {
    SchemeCase sc = HammingCase(270, kReservedLayout);
    sc.disabledSockets = 0xC;  // sockets 0 and 1 only
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    const Bytes main5 = QuarterPage(Erased(), Q(), {5}, false, true);
    const Bytes mirror6 = QuarterPage(Erased(), Q(), {6}, true, true);
    Bytes broken = main5;
    // Flips one bit in the second signature byte, which makes the page unrecognisable while its
    // table stays intact.
    broken[Q() + 1] ^= 0x01;  // "Bbt0" damaged
    struct Case {
        const char* name;
        std::function<Bytes(int, int)> device;
        // Answer 1 asks for the next index and 0 ends the reading once both enabled sockets have a
        // table. In the first case index 0 serves socket 0 only and index 1 completes socket 1, so
        // the answers are 1, 0. If a socket never gets one, all four indexes are read.
        std::vector<int> answers;
        std::vector<u32> bad0, bad1;
    } cases[] = {
        // Socket 0 takes its main copy at index 0 and ignores the mirror at
        // index 1; socket 1 has only the mirror.
        {"mirror after main", [&](int i, int s) { return s == 0 ? (i == 0 ? main5 : i == 1 ? mirror6 : Bytes()) : (i == 1 ? mirror6 : Bytes()); }, {1, 0}, {5}, {6}},
        {"damaged main, mirror read", [&](int i, int) { return i == 2 ? mirror6 : i == 3 ? broken : Bytes(); }, {1, 1, 0}, {6}, {6}},
        {"only socket 0 has one", [&](int i, int s) { return s == 0 && i == 3 ? main5 : Bytes(); }, {1, 1, 1, 1}, {5}, {}},
    };
    for (const auto& c : cases) {
        // The cases share one scan, so failures left by the previous case must go before they are
        // counted again.
        host().failures.clear();
        ReadBack r = ReadTables(c.device);
        EXPECT_EQ(r.answers, c.answers) << c.name;
        EXPECT_EQ(Bad(r, 0x1), c.bad0) << c.name;
        EXPECT_EQ(Bad(r, 0x2), c.bad1) << c.name;
        EXPECT_EQ(host().failures.size(), c.bad1.empty() ? 1u : 0u) << c.name;
    }
}

TEST_F(HammingTable, NextDeviceCycleOf270StartsWithoutTables) {
    SchemeCase sc = HammingCase(270, kReservedLayout);
    sc.disabledSockets = 0xC;
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    const Bytes main5 = QuarterPage(Erased(), Q(), {5}, false, true);
    ReadBack r = ReadTables([&](int i, int) { return i == 3 ? main5 : Bytes(); });
    ExpectFailures({});
    // A fresh device in socket 1, where a programmed one was.
    m_scheme->NewDevicesNotify();
    r = ReadTables([&](int i, int s) { return s == 0 && i == 3 ? main5 : Bytes(); });
    ExpectFailures({FailureExpect{6, 0x2, 0x4242, 1}});
}

TEST_F(HammingTable, OwnBlockLines) {
    for (u32 level : {0u, 1u, 2u}) {
        SchemeCase sc = HammingCase(270, kReservedLayout);
        sc.features["Debug Messages in Eventlog"] = level;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        // The table lists block 2302, which is also the block it is read from at index 2. The
        // reader must not report that one as bad, while block 9 is reported for all four sockets.
        const Bytes page = QuarterPage(Erased(), Q(), {9, kD - 2}, false, true);
        // Taken after the scan, so the enable calls made by the scan are left out of the
        // comparison.
        const size_t mark = CallMark();
        ReadBack r = ReadTables([&](int i, int s) { return i == 2 ? page : Bytes(); });
        EXPECT_EQ(r.info[kD - 2], 0) << level;
        EXPECT_EQ(r.info[9], 0x0F) << level;
        Strings calls;
        // Level 0 leaves the enables alone, level 1 sets them to 0 and level 2 to 1. The pair of
        // set calls with its commit comes four times, as many as there are sockets reading the
        // page.
        if (level) {
            const std::string v = level == 2 ? "1" : "0";
            calls = {"set 0 2303 " + v, "set 1 2303 " + v, "commit", "set 0 2303 " + v, "set 1 2303 " + v, "commit",
                     "set 0 2303 " + v, "set 1 2303 " + v, "commit", "set 0 2303 " + v, "set 1 2303 " + v, "commit"};
            EXPECT_TRUE(Posted(std::string("BBmark found: s:4 b:2302 i:2, ") +
                               (level == 2 ? "Enabling" : "Disabling") + " Erase & Program for BBTABLE block."));
        }
        EXPECT_EQ(EnableCallsSince(mark), calls) << level;
        Destroy();
    }
}

}  // namespace

// Scheme 267: plain skip from block 0, page 0 of block 0 replaced per
// socket by a header page of nine partitions as that socket's bad blocks
// place them, its four main-area quarters coded by the 8-bit BCH code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "BCH.h"
#include "PartitionHarness.h"
#include "bytes.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

// kBlock counts main-area bytes alone: 8 * 2,048 = 16,384, the 0x4000 that the trace prints as
// m_blocksize. The header states its places as multiples of it.
const u32 kMain = 2048, kSpare = 64, kPages = 8, kBlock = kPages * kMain;
const char* const kNames[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};

// Nine partitions of ten blocks from first, eight of data each.
std::vector<Part> Contiguous(u32 first = 0) {
    std::vector<Part> parts;
    // Ends are inclusive, so the next Start is End + 1: with first = 0 the list runs 0..9, 10..19,
    // up to 80..89. The scheme refuses a layout that breaks this chain.
    for (u32 k = 0; k < 9; ++k) parts.push_back({first + 10 * k, first + 10 * k + 9, 8});
    return parts;
}

SchemeCase AvayaCase(const std::vector<Part>& parts) {
    SchemeCase sc = partitiontest::TargetCase(267, parts, 2);
    sc.geometry = partitiontest::ByteGeometry(kMain, kSpare, kPages);
    sc.geometry.devBlocks = 128;
    sc.geometry.maxBad = 8;
    return sc;
}

// size is the data length and stays at 8 blocks; span is what the partition takes up on one
// socket, 10 blocks plus its bad ones. The next start follows from span, not from size.
struct Entry {
    u32 start, size, span;  // in blocks
};

class HeaderPage : public partitiontest::PartitionHarness {
protected:
    // The header page of one socket against its entries, byte by byte.
    void ExpectHeaderPage(const u8* page, const std::vector<Entry>& entries) {
        EXPECT_EQ(Bytes(page, page + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
        for (u32 k = 0; k < 9; ++k) {
            // Entries follow the eight leading bytes at a stride of 28: three little-endian words,
            // then a 16-byte name at offset 12. Entry 2 starts at 8 + 56 = 64, and the ninth ends
            // at 8 + 252 = 260.
            const u8* e = page + 8 + 28 * k;
            EXPECT_EQ(LoadLE32(e), entries[k].start * kBlock) << k;
            EXPECT_EQ(LoadLE32(e + 4), entries[k].size * kBlock) << k;
            EXPECT_EQ(LoadLE32(e + 8), entries[k].span * kBlock) << k;
            // memcmp takes all 16 bytes, so the header must pad short names with zeros; the zeroed
            // buffer and strncpy give the same padding here.
            char name[17] = {};
            std::strncpy(name, kNames[k], 16);
            EXPECT_EQ(std::memcmp(e + 12, name, 16), 0) << k;
        }
        EXPECT_EQ(Bytes(page + 260, page + 428), Bytes(168, 0));
        EXPECT_EQ(Bytes(page + 428, page + kMain), Bytes(kMain - 428, 0xFF));
        Bytes spare(kSpare, 0xFF);
        spare[1] = 0x85;
        spare[2] = 0x19;
        // Quarter q covers 512 bytes from 512 * q and its parity goes to spare byte 16 * q + 3,
        // that is 3, 19, 35 and 51. Bytes that the code does not write, such as 16 to 18, must
        // still be 0xFF in the page.
        for (u32 q = 0; q < 4; ++q) BCH_8bits_m13(page + q * kMain / 4, spare.data() + 16 * q + 3);
        EXPECT_EQ(Bytes(page + kMain, page + kMain + kSpare), spare);
    }
};

std::vector<Entry> Plain() {
    std::vector<Entry> e;
    for (u32 k = 0; k < 9; ++k) e.push_back({10 * k, 8, 10});
    return e;
}

TEST_F(HeaderPage, HeadersPlaceThePartitionsOfEachSocket) {
    schemetest::ExpectRegistryEntry(267, "Skip Avaya", "bbm/partition/BBMgr_Skip_Avaya.cpp");
    SchemeCase sc = AvayaCase(Contiguous());
    sc.badBlocks[2] = {15};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_NE(trace().Text().find("m_blocksize = 0x4000\n"), std::string::npos);
    // One bad block in partition 2 widens its span and moves the rest.
    std::vector<Entry> moved = Plain();
    // Block 15 lies in 10..19, entry 1 of the list: it keeps start 10 and size 8 but spans 11, so
    // entry 2 starts at 21 and entry 8 at 81.
    moved[1].span = 11;
    for (u32 k = 2; k < 9; ++k) moved[k].start += 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    auto pages = ProgramPages(0, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ASSERT_NE(pages[s], nullptr);
        ExpectHeaderPage(pages[s], s == 2 ? moved : Plain());
    }
    // Only page 0 of block 0 is replaced.
    for (auto at : {std::pair<u32, u32>{0, 1}, {1, 0}}) {
        // mode still holds the per-socket value from the call above, so the first pass proves that
        // it is set back. Comparing pointers shows that the sockets share the image's own page and
        // not a copy.
        pages = ProgramPages(at.first, at.second, mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(pages[s], ImagePagePtr(at.first, at.second));
    }
    // Another power-up builds the headers again.
    EXPECT_EQ(Rescan({{{}, {}, {}, {}}}), 0);
    // Socket 2 lost its bad block in the rescan; a header kept from the first scan would still
    // show entry 2 at block 21.
    pages = ProgramPages(0, 0, mode);
    ExpectHeaderPage(pages[2], Plain());
    Destroy();
    EXPECT_NE(trace().Text().find("BBMgr_Skip: dtor\n"), std::string::npos);
    EXPECT_EQ(HostBuffers(), 0u);
}

TEST_F(HeaderPage, BlockZeroIsProgrammedEvenBelowTheFirstPartition) {
    ASSERT_EQ(Scan(AvayaCase(Contiguous(1))).errorStep, Step::None) << m_outcome.errorMessage;
    Strings log = EnableLog();
    // The size check comes first because log.end() - 2 needs two entries. Block 0 lies outside the
    // partitions here, so it has to be switched on after the other enables and before the commit.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Strings(log.end() - 2, log.end()), (Strings{"on 0", "commit"}));
    EXPECT_EQ(EnabledRuns().front(), "0..8");
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<Entry> entries = Plain();
    for (auto& e : entries) e.start += 1;
    ExpectHeaderPage(ProgramPages(0, 0, mode)[0], entries);
}

TEST_F(HeaderPage, LayoutsAndPagesTheHeaderCannotDescribeAreRefused) {
    // The edits start from an accepted layout. Partition 9 runs 80..89 on 128 blocks, so an End of
    // 128 is one past the last block and 75 is below its Start.
    struct Case {
        const char* name;
        std::function<void(SchemeCase&)> edit;
        u32 code;
        const char* message;
    } cases[] = {
        {"partition 3 one block late",
         [](SchemeCase& sc) {
             sc.features["QMP Partition 3 Start"] = 21;
         },
         40, ""},
        {"eight partitions", [](SchemeCase& sc) { sc.features.erase("QMP Partition 9 End"); }, 40, ""},
        {"partition 9 past the device", [](SchemeCase& sc) { sc.features["QMP Partition 9 End"] = 128; }, 40, ""},
        {"partition 9 ending below its start", [](SchemeCase& sc) { sc.features["QMP Partition 9 End"] = 75; }, 40,
         ""},
        {"64-byte spare area needed",
         [](SchemeCase& sc) { sc.geometry = partitiontest::ByteGeometry(kMain, 32, kPages), sc.geometry.devBlocks = 128; },
         553, "Header page needs a page of 2048 + 64 bytes or more."},
        {"2048-byte main area needed",
         [](SchemeCase& sc) { sc.geometry = partitiontest::ByteGeometry(512, 64, kPages), sc.geometry.devBlocks = 128; },
         553, "Header page needs a page of 2048 + 64 bytes or more."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = AvayaCase(Contiguous());
        c.edit(sc);
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize);
        EXPECT_EQ(m_outcome.errorCode, c.code);
        EXPECT_EQ(m_outcome.errorMessage, c.message);
        Destroy();
    }
    // The lines of the contiguity check.
    SchemeCase sc = AvayaCase(Contiguous());
    // Feature names count partitions from 1 and the posted line from 0: Partition 3 in the feature
    // is partition 2 in the message. Its Start moves from 20 to 21 while the one before still ends
    // at 19.
    sc.features["QMP Partition 3 Start"] = 21;
    Scan(sc);
    EXPECT_TRUE(Posted("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!"));
    EXPECT_TRUE(Posted("Partition 2 start 21 not contiguous with Parition 1 end 19\n"));
    Destroy();
    // No memory for the headers, or for a header page.
    EXPECT_EQ(InitializeWithBuffers(AvayaCase(Contiguous()), 0), "Allocation of partition headers Failed.");
    Destroy();
    EXPECT_EQ(InitializeWithBuffers(AvayaCase(Contiguous()), 3), "Allocation of header pages Failed.");
    Destroy();
    // Partitions past the ninth need not be there; a tenth need not follow.
    sc = AvayaCase(Contiguous());
    // Partition 11 starts at 100 while the ninth ends at 89; the contiguity rule covers the first
    // nine, so this gap is accepted.
    sc.features["QMP Partition 11 Start"] = 100;
    sc.features["QMP Partition 11 End"] = 109;
    sc.features["QMP Partition 11 Length"] = 5;
    EXPECT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
}

}  // namespace

// Schemes 152 and 240: header copies with per-socket header and bitmap pages,
// boot copies and file-system partitions skipped past bad blocks, the area
// limits, and the read-back of the bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "IceraModel.h"

namespace {

using boottest::Swapped;
using schemetest::At;
using schemetest::NthGoodBlock;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

const u32 kIds[] = {152, 240};
// Main bytes of a page, and the whole page with its 64 spare bytes.
const u32 kM = 2048, kQ = 2112;

TEST(IceraRegistration, BothIdsNameTheirSchemeAndFile) {
    schemetest::ExpectRegistryEntry(152, "BBM ICERA", "bbm/image/BBMgr_ICERA.cpp");
    schemetest::ExpectRegistryEntry(240, "BBM ICERA 4bit ECC", "bbm/image/BBMgr_ICERA_4bitECC.cpp");
}

TEST(IceraChecksum, FoldsGroupsOfFourAndComplements) {
    std::vector<u8> zeros(56, 0), abc(56, 0);
    abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
    EXPECT_EQ(IceraHeaderScheme::CalculateChecksumI4(zeros.data(), 56), 0xFFFFFFFFu);
    // The expected value is the complement of 0x6163. The upper half is all ones because the
    // folded sum fits in 16 bits.
    EXPECT_EQ(IceraHeaderScheme::CalculateChecksumI4(abc.data(), 56), 0xFFFF9E9Cu);
    // Carries above bit 15 are folded in by OR: 0x1FFFF and 0x10000 give the
    // same result as 0xFFFF.
    std::vector<u8> big(56, 0);
    big[1] = 0x01, big[0] = 0xFF, big[2] = 0xFF;
    EXPECT_EQ(IceraHeaderScheme::CalculateChecksumI4(big.data(), 56), ~0xFFFFu);
}

// Works on a page in device byte order, so it must come before Swapped. The fourth chunk spans
// bytes 1584 to 2111 and so covers the codes of the first three: the data must be final and the
// codes filled in ascending order.
void AddCodes(u32 id, std::vector<u8>& d) { boottest::IceraAddCodes(id, d, kM); }

// Runs both schemes on one small 16-bit device and compares their pages with those of the format
// model. The model itself calls CalculateChecksumI4 and the page code functions, so these tests
// lean on the fixed vectors that check those functions.
class Icera : public schemetest::SchemeHarness {
protected:
    static SchemeCase Case(u32 id) {
        SchemeCase sc;
        sc.name = std::to_string(id);
        sc.schemeId = id;
        sc.geometry = boottest::Page2112();
        // The 64 device blocks less the reserve of 8 that Page2112 sets as maxBad. Cases that
        // change either number adjust this one too.
        sc.imageBlocks = 56;
        return sc;
    }

    std::vector<u8> ImagePage(u32 block, u32 page) {
        return std::vector<u8>(ImagePagePtr(block, page), ImagePagePtr(block, page) + kQ);
    }

    // The records are the good blocks counted from block 4, where the default boot copies start,
    // one block each. Bad blocks {4, 7, 15, 40} give 5, 6, 8, 9. The last boot block is then the
    // same as the fourth record.
    std::vector<u8> ExpectedHeader(u32 id, u32 block, const std::vector<u32>& bad) {
        std::vector<u32> records;
        for (u32 k = 0; k < 4; ++k) records.push_back(NthGoodBlock(bad, 4 + k, 4));
        records.push_back(NthGoodBlock(bad, 7, 4));
        return boottest::IceraHeader(id, ImagePage(block, 0), m_case.geometry.devBlocks, block, records, kM);
    }

    // Bad block b sets bit b % 8 of byte b / 8, so block 20 sets 0x10 in byte 2. The page does not
    // depend on the header copy it goes to.
    std::vector<u8> ExpectedBitmap(u32 id, const std::vector<u32>& bad) { return boottest::IceraBitmap(id, bad, kM, kQ); }
};

TEST_F(Icera, DefaultLayoutCarriesEachSocketsBootBlocksAndBadBlocks) {
    for (u32 id : kIds) {
        SchemeCase sc = Case(id);
        // Block 5 shifts the boot copies, 9 lies in the boot spare and moves nothing, and 20 and
        // 40 shift the file system. Socket 3 has bad blocks in both areas.
        sc.badBlocks = {{{}, {5}, {9, 20}, {4, 7, 15, 40}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << id << " " << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, 0);
        EXPECT_TRUE(host().failures.empty());
        EXPECT_EQ(out.progBlocks, 56u);
        std::vector<schemetest::Expected> table;
        for (int s = 0; s < 4; ++s) {
            const auto& bad = sc.badBlocks[s];
            // Header copies stay on their own block numbers. Each differs from the others in its
            // header page, which holds the copy's block, but carries the same bitmap.
            for (u32 h = 0; h < 4; ++h) {
                table.push_back(At(s, h, 0, h, PageData::Data(ExpectedHeader(id, h, bad))));
                table.push_back(At(s, h, 1, h, PageData::Data(ExpectedBitmap(id, bad))));
            }
            // The two areas count good blocks separately, so a bad boot block never moves the file
            // system. On socket 3 the boot copies land on 5, 6, 8 and 9, while logical 39 stays in
            // place and 40 goes to 41.
            for (u32 l = 4; l < 8; ++l) table.push_back(At(s, l, NthGoodBlock(bad, l, 4)));
            for (u32 l = 16; l < 56; ++l) table.push_back(At(s, l, NthGoodBlock(bad, l, 16)));
        }
        ExpectPlacements(table);
        // The boot spare is left unprogrammed.
        for (u32 l = 8; l < 16; ++l) EXPECT_EQ(out.Find(schemetest::Pass::Program, 0, l, 0), nullptr) << l;
        // Socket 1: boot copies 4, 6, 7, 8 (and the last boot block 8).
        const auto* header = out.Find(schemetest::Pass::Program, 1, 2, 0);
        ASSERT_NE(header, nullptr);
        // The programmed page is in bus order; its fields can be read as little-endian words only
        // after the byte pairs are swapped back.
        std::vector<u8> d = Swapped(header->data.bytes);
        EXPECT_EQ(LoadLE32(&d[24]), 4u);
        EXPECT_EQ(LoadLE32(&d[28]), 6u);
        EXPECT_EQ(LoadLE32(&d[36]), 8u);
        EXPECT_EQ(d[20], 2);
        Destroy();
    }
}

TEST_F(Icera, PartitionsSkipInsideTheirOwnRangeAndLeaveTheirAllowanceUnprogrammed) {
    for (u32 id : kIds) {
        SchemeCase sc = Case(id);
        // Partition 0 takes 16 to 25 with 26 to 29 as its allowance, and partition 1 takes 30 to
        // 34. The list ends at the first start that is not above the one before, so the 4th
        // partition at 40 is dropped along with the 3rd.
        sc.features = {{"ICERA: Filesystem 1st Partition Blocks", 10},
                       {"ICERA: Filesystem 2nd Partition Start Block", 30},
                       {"ICERA: Filesystem 2nd Partition Blocks", 5},
                       // Not above the 2nd start: no 3rd partition.
                       {"ICERA: Filesystem 3rd Partition Start Block", 30},
                       {"ICERA: Filesystem 4th Partition Start Block", 40}};
        // On socket 1 block 17 pushes logical 25 to 26, inside the allowance, and 27 is not
        // reached. On socket 2 block 31 moves only partition 1, whose last logical block 34 ends
        // on 35.
        sc.badBlocks = {{{}, {17, 27}, {31}, {}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << id << " " << out.errorMessage;
        std::vector<schemetest::Expected> table;
        for (int s = 0; s < 4; ++s) {
            for (u32 l = 16; l < 26; ++l) table.push_back(At(s, l, NthGoodBlock(sc.badBlocks[s], l, 16)));
            for (u32 l = 30; l < 35; ++l) table.push_back(At(s, l, NthGoodBlock(sc.badBlocks[s], l, 30)));
        }
        ExpectPlacements(table);
        // Both ends of partition 0's allowance, the first block after partition 1, the start of
        // the dropped 4th partition and the last image block.
        for (u32 l : {26u, 29u, 35u, 40u, 55u})
            EXPECT_EQ(out.Find(schemetest::Pass::Program, 0, l, 0), nullptr) << id << " block " << l;
        // FindFSPartition belongs to the class both ids share, so the cast holds for each entry of
        // kIds. It answers -1 for a block outside the partitions.
        auto* icera = static_cast<IceraHeaderScheme*>(m_scheme);
        EXPECT_EQ(icera->FindFSPartition(25), 0);
        EXPECT_EQ(icera->FindFSPartition(33), 1);
        EXPECT_EQ(icera->FindFSPartition(40), -1);
        Destroy();
    }
}

// Each limit is the size of the area's spare. Eight bad blocks in 4 to 15 still leave 12 to 15 for
// the four boot copies, a ninth does not. Partition 0 has 14 blocks for 10 of data, so a fifth bad
// block is one too many.
TEST_F(Icera, AreaLimitsFailTheSocket) {
    // Socket s appears in the log as DUT 4 - s and in the failure's second value as 1 << s: socket
    // 2 is DUT2 with 4, socket 3 is DUT1 with 8.
    struct Row {
        const char* name;
        std::map<std::string, u32> features;
        u32 maxBad;
        std::array<std::vector<u32>, 4> bad;
        bool refuse;
        std::vector<std::string> log;
        std::vector<schemetest::FailureExpect> failures;
        // What PowerUp returns. A socket over its limit still gives 0, as the others go on; only
        // the refused failure gives 1.
        int result;
    } rows[] = {
        {"header copy bad", {}, 8, {{{}, {}, {2}, {}}}, false,
         {"There are too many bad blocks(1) within header copy area on DUT2, only #0 BB allowed\n"},
         {{6, 4, 0, 1}}, 0},
        {"nine in the boot copies and their spare", {}, 12, {{{4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}, {}}}, false,
         {"There are too many bad blocks(9) within boot code copy area on DUT4, only #8 BB allowed\n"},
         {{6, 1, 0, 1}}, 0},
        {"eight in the boot area pass", {}, 12, {{{4, 5, 6, 7, 8, 9, 10, 11}, {}, {}, {}}}, false, {}, {}, 0},
        // Partition 0 of 10 blocks with 4 to spare before the next one.
        {"partition over its allowance",
         {{"ICERA: Filesystem 1st Partition Blocks", 10}, {"ICERA: Filesystem 2nd Partition Start Block", 30}},
         8, {{{}, {}, {}, {16, 20, 25, 27, 28}}}, false,
         {"There are too many bad blocks(5) within FS partition(0) on DUT1, only #4 BB allowed\n"},
         {{6, 8, 0, 1}}, 0},
        // A refusal ends the area checks of the sockets after it.
        {"refused", {}, 8, {{{2}, {3}, {}, {}}}, true,
         {"There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed\n"},
         {{6, 1, 0, 1}}, 1},
    };
    for (const auto& c : rows) {
        SchemeCase sc = Case(152);
        sc.name = c.name;
        sc.features = c.features;
        sc.geometry.maxBad = c.maxBad;
        // Keeps image and reserve together at the 64 device blocks: a maxBad of 12 leaves 52 for
        // the image.
        sc.imageBlocks = 64 - c.maxBad;
        sc.badBlocks = c.bad;
        sc.refuseFailures = c.refuse;
        // The steps are called one by one, not through Run, because the return value of PowerUp is
        // what is compared.
        Build(sc);
        Initialize();
        EXPECT_EQ(PowerUp(), c.result) << c.name;
        std::vector<std::string> log;
        // Other lines posted at power-up are left out, but the order and number of the limit
        // messages must match, so a row with an empty log proves that none was posted.
        for (const auto& line : EventLog())
            if (line.find("too many") != std::string::npos) log.push_back(line);
        EXPECT_EQ(log, c.log) << c.name;
        ExpectFailures(c.failures);
        Destroy();
    }
}

TEST_F(Icera, AllowedBadHeaderCopyGetsNoPage) {
    for (u32 id : kIds) {
        SchemeCase sc = Case(id);
        sc.features = {{"ICERA: Max BB in Header Area", 1}};
        sc.badBlocks = {{{}, {}, {}, {2}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 1);
        for (u32 p = 0; p < 2; ++p) {
            // The bad copy still has an entry for each generated page, marked as carrying no data.
            // That differs from blocks outside the layout, for which Find gives nullptr.
            EXPECT_EQ(out.Find(schemetest::Pass::Program, 3, 2, p)->data, PageData::None()) << p;
            EXPECT_EQ(out.Find(schemetest::Pass::Program, 2, 2, p)->data.kind, PageData::Bytes) << p;
        }
        Destroy();
    }
}

TEST_F(Icera, InitializeRefusesLayoutsItCannotServe) {
    // Without features there are four header copies and no bad block is allowed among them. With 0
    // copies, an unsigned copies - 1 would wrap to a huge limit and let the layout through, so
    // that row needs its refusal just as much. Code 553 stands for a layout that does not fit, 552
    // for a page form that does not.
    struct Row {
        const char* name;
        std::map<std::string, u32> features;
        schemetest::Geometry geometry;
        u32 imageBlocks;
        u32 code;
        const char* message;
    } rows[] = {
        {"max bad not below copies - 1", {{"ICERA: Max BB in Header Area", 3}}, boottest::Page2112(), 56, 553,
         "Too many BB allowed in header area!"},
        {"one copy", {{"ICERA: Header Copies", 1}}, boottest::Page2112(), 56, 553,
         "Too many BB allowed in header area!"},
        {"no copy at all", {{"ICERA: Header Copies", 0}}, boottest::Page2112(), 56, 553,
         "Too many BB allowed in header area!"},
        {"partitions overlap",
         {{"ICERA: Filesystem 1st Partition Blocks", 20}, {"ICERA: Filesystem 2nd Partition Start Block", 30}},
         boottest::Page2112(), 56, 553, "FS partition settings overlapped!"},
        {"file system inside the boot copies", {{"ICERA: Filesystem Start Block", 7}}, boottest::Page2112(), 56, 553,
         "Filesystem start block error"},
        {"file system past the device", {{"ICERA: Filesystem Start Block", 65}}, boottest::Page2112(), 56, 553,
         "Filesystem start block error"},
        // The header names boot blocks 4 + k x 20: block 64 is past N.
        {"header block past the layout", {{"ICERA: Boot Code Blocks", 20}, {"ICERA: Boot Code Copies", 1},
                                          {"ICERA: Filesystem Start Block", 30}},
         boottest::Page2112(), 56, 553, "Filesystem start block error"},
        {"image larger than the device", {}, boottest::Page2112(), 70, 553, "Image blks exceed device blks"},
        {"reserve larger than the device", {}, [] {
             auto g = boottest::Page2112();
             // One more than the 64 blocks. The row's image of 64 blocks still fits the device, so
             // the image check does not answer first.
             g.maxBad = 65;
             return g;
         }(),
         64, 553, "RBA area exceeds device size."},
        // 16385 blocks cannot all have their bit in 2048 main bytes.
        {"bitmap too small", {}, boottest::Page2112(16385), 56, 553, "Device blocks exceed the bad block bitmap page"},
        // 2048 + 32: the fourth chunk's code would lie past the page.
        {"codes past the spare", {}, [] {
             auto g = boottest::Page2112();
             // Code k starts at 2048 + 16 * k + 8, which puts the fourth at 2104, while this page
             // ends at 2080.
             g.spareWords = 16;
             return g;
         }(),
         56, 552, "Page form not supported: header fields or page codes outside the page"},
    };
    for (u32 id : kIds)
        for (const auto& c : rows) {
            SchemeCase sc = Case(id);
            sc.name = c.name;
            sc.features = c.features;
            sc.geometry = c.geometry;
            sc.imageBlocks = c.imageBlocks;
            const auto& out = Run(sc);
            EXPECT_EQ(out.errorStep, Step::Initialize) << id << " " << c.name;
            EXPECT_EQ(out.errorCode, c.code) << id << " " << c.name;
            EXPECT_EQ(out.errorMessage, c.message) << id << " " << c.name;
            // A refused Initialize may leave no scheme behind, so there is not always one to
            // destroy.
            if (m_scheme) Destroy();
        }
}

// Takes bitmap pages from one job and feeds them to a second scheme, in the order of calls the
// read-back expects: start the pass, ask for each page, analyse it, then fetch the merged map.
class IceraReadBack : public Icera {
protected:
    // The bitmap pages of the header copies as a first job wrote them, one
    // per socket and copy, in bus order.
    std::vector<std::vector<u8>> WrittenBitmaps(u32 id, const std::array<std::vector<u32>, 4>& bad) {
        SchemeCase sc = Case(id);
        sc.badBlocks = bad;
        Run(sc);
        std::vector<std::vector<u8>> pages;
        // The page of copy 0 serves for every copy, as the bitmap is the same in all of them. The
        // bytes are copied out before the scheme is destroyed.
        for (int s = 0; s < 4; ++s) pages.push_back(m_outcome.Find(schemetest::Pass::Program, s, 0, 1)->data.bytes);
        Destroy();
        return pages;
    }
    // Reads copies 0 .. until the scheme stops; answers the copies read.
    int ReadCopies(const std::vector<std::vector<u8>>& pages, int badCopy = -1, int badSocket = 0) {
        EXPECT_EQ(m_scheme->BB_QueryStyle(), 2);
        // Called at the start of each pass, as the tests read the same scheme several times.
        m_scheme->BB_InitialHandleBBMark();
        int read = 0;
        for (int i = 0; i < m_scheme->BB_TableGetNumPages(); ++i) {
            int block = -1, page = -1;
            EXPECT_EQ(m_scheme->BB_TableQueryPage(i, block, page), 1);
            EXPECT_EQ(block, i);
            EXPECT_EQ(page, 1);
            std::vector<std::vector<u16>> entries;
            u16* data[4];
            for (int s = 0; s < 4; ++s) {
                std::vector<u8> p = pages[s];
                // Works on a copy, so the caller's pages stay intact for later passes. Bus byte
                // 100 is device byte 101, and its bit 4 would name block 812, far past the 64
                // blocks: only the page code can reveal the change.
                if (i == badCopy && s == badSocket) p[100] ^= 0x10;
                entries.push_back(boottest::BusEntries(p, 16));
            }
            // The pointers are taken once entries has stopped growing, and entries has to live
            // until the analysis returns.
            for (int s = 0; s < 4; ++s) data[s] = entries[s].data();
            // A rejected copy is not counted, so damage in copy 2 gives an answer of 2.
            if (!m_scheme->BB_TableAnalyzeResult(i, data)) break;
            ++read;
        }
        return read;
    }
};

TEST_F(IceraReadBack, MergesEveryCopysBitmapAndStopsAtACodeMismatch) {
    for (u32 id : kIds) {
        std::array<std::vector<u32>, 4> bad = {{{}, {5, 63}, {9, 20}, {40}}};
        auto pages = WrittenBitmaps(id, bad);
        // The second scheme gets a case without bad blocks, so whatever the map shows must come
        // from the pages.
        Build(Case(id));
        Initialize();
        EXPECT_EQ(ReadCopies(pages), 4);
        // Filled with a value the map cannot contain, so a byte left unwritten shows up in the
        // comparison.
        std::vector<u8> info(64, 0xEE);
        ASSERT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 1);
        // One byte a block with bit s for socket s: blocks 5 and 63 become 0x02, 9 and 20 become
        // 0x04, and 40 becomes 0x08.
        std::vector<u8> want(64, 0);
        for (int s = 0; s < 4; ++s)
            for (u32 b : bad[s]) want[b] = static_cast<u8>(want[b] | (1u << s));
        EXPECT_EQ(info, want) << id;

        // A flipped bit in copy 2 of socket 2: the reading ends there and no
        // map is handed over.
        const size_t log = host().eventLog.size();
        EXPECT_EQ(ReadCopies(pages, 2, 2), 2) << id;
        EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 0);
        // Compares only what was posted since the second pass began, and allows exactly one line.
        EXPECT_EQ(std::vector<std::string>(host().eventLog.begin() + static_cast<std::ptrdiff_t>(log), host().eventLog.end()),
                  std::vector<std::string>{"BB_TableAnalyzeResult ECC mismatch!\n"});
        EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(nullptr), 0);
        Destroy();
    }
}

TEST_F(IceraReadBack, BitmapBitsPastTheDeviceAreIgnored) {
    for (u32 id : kIds) {
        // A page whose whole main area is 0xFF, with valid codes.
        std::vector<u8> d(kQ, 0xFF);
        // The codes must match the filled page, or the first copy would be rejected before its
        // bits are looked at.
        AddCodes(id, d);
        std::vector<std::vector<u8>> pages(4, Swapped(d));
        // 61 blocks: the bitmap's eighth byte holds three bits past the device.
        SchemeCase sc = Case(id);
        sc.geometry.devBlocks = 61;
        sc.imageBlocks = 53;
        Build(sc);
        Initialize();
        EXPECT_EQ(ReadCopies(pages), 4);
        // Has exactly one byte for each of the 61 blocks, so bits 61 to 63 have no place to go and
        // must be dropped.
        std::vector<u8> info(61, 0);
        ASSERT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 1);
        // Every block is bad on all four sockets, hence 0x0F.
        EXPECT_EQ(info, std::vector<u8>(61, 0x0F)) << id;
        // Erased and all-zero pages: the erased one fails its codes, the
        // zero one is an empty bitmap with zero codes.
        EXPECT_EQ(ReadCopies(std::vector<std::vector<u8>>(4, std::vector<u8>(kQ, 0xFF))), 0) << id;
        // Both codes of all-zero data are 0, so the zeros in the spare match. This pass follows a
        // rejected one on the same scheme, which shows that a mismatch does not carry over.
        EXPECT_EQ(ReadCopies(std::vector<std::vector<u8>>(4, std::vector<u8>(kQ, 0x00))), 4) << id;
        Destroy();
    }
}

}  // namespace

// Scheme 232 through the harness: its sector code, the IM file it accepts,
// each socket's placement, the pages it generates, its read-back, and what
// it does with malformed IM data.
#include <gtest/gtest.h>

#include <random>

#include "BCH.h"
#include "MtkV310Cases.h"
#include "image/SectorBch.h"
#include "SkipVariantHelpers.h"

namespace {

using namespace v310test;

// ------------------------------------------------------------ sector code

TEST(V310SectorCode, GivesItsVectorsAndKeepsTheUnprotectedBits) {
    // The sector is filled with fill, then head is laid over its start. The expected eight bytes
    // include what must survive: in the ones row the high half of 0xFC and the final 0xFF are
    // still the fill, as the code ends after 52 bits, in the low half of byte 526.
    struct Row {
        const char* name;
        std::vector<u8> head;
        u8 fill;
        std::vector<u8> parity;  // bytes 520-527
    } rows[] = {
        {"zeros", {}, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ones", {}, 0xFF, {0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xFC, 0xFF}},
        {"abc", {'a', 'b', 'c'}, 0x00, {0x10, 0x6B, 0xC2, 0x51, 0x6A, 0x0D, 0x06, 0x00}},
    };
    for (const Row& r : rows) {
        std::vector<u8> s(528, r.fill);
        std::copy(r.head.begin(), r.head.end(), s.begin());
        make_ecc_512_4bit_v31(s.data());
        EXPECT_EQ(std::vector<u8>(s.begin() + 520, s.end()), r.parity) << r.name;
    }
    // Byte 527 and the high bits of 526 are neither covered nor written.
    std::vector<u8> a(528, 0x5A), b(528, 0x5A);
    b[527] = 0x00;
    // Changes the high half alone, 5 to 3, and keeps the low half A. Had these bits entered the
    // code, the parities of a and b would differ in the comparison below.
    b[526] = 0x3A;
    make_ecc_512_4bit_v31(a.data());
    make_ecc_512_4bit_v31(b.data());
    EXPECT_EQ(b[527], 0x00);
    EXPECT_EQ(b[526] & 0xF0, 0x30);
    EXPECT_TRUE(std::equal(a.begin() + 520, a.begin() + 526, b.begin() + 520));
    EXPECT_EQ(a[526] & 0x0F, b[526] & 0x0F);
}

TEST(V310SectorCode, MatchesABitSerialDivisionOnRandomSectors) {
    const BCH code(13, 0x201B, 4, 520 * 8);
    // Four times 13 gives 52. BitSerialParity takes its length from the generator and writes into
    // seven bytes, so a longer generator would overrun want; the assertion stops the test before
    // that.
    ASSERT_EQ(code.ParityBits(), 52);
    std::mt19937 rng(310);
    for (int n = 0; n < 20; ++n) {
        std::vector<u8> s(528);
        for (u8& v : s) v = static_cast<u8>(rng());
        u8 want[7];
        BitSerialParity(s.data(), code.Generator(), want);
        // Saved before the call because the sector is coded in place. The 52 parity bits fill six
        // bytes and four bits, so want[6] has an empty high half and can be joined to the saved
        // one by a plain OR.
        const u8 high = s[526] & 0xF0, last = s[527];
        make_ecc_512_4bit_v31(s.data());
        EXPECT_TRUE(std::equal(want, want + 6, s.begin() + 520)) << n;
        EXPECT_EQ(s[526], static_cast<u8>(high | want[6])) << n;
        EXPECT_EQ(s[527], last) << n;
    }
}

// The helper's other code: t = 8 over 522- and 512-byte chunks, 13 bytes.
TEST(V310SectorCode, TheHelperServesTEightWithItsVectors) {
    struct Row {
        const char* name;
        std::vector<u8> message;
        std::vector<u8> parity;
    } rows[] = {
        {"522 ones", std::vector<u8>(522, 0xFF),
         {0xD4, 0x9D, 0x8B, 0x30, 0x8A, 0x8E, 0x08, 0xA2, 0x72, 0x32, 0xBF, 0x3C, 0xA4}},
        {"512 ones", std::vector<u8>(512, 0xFF),
         {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
        {"abc", {}, {0x06, 0xBB, 0x28, 0x15, 0xC1, 0x64, 0x77, 0xD0, 0x99, 0x0B, 0x06, 0x40, 0x58}},
    };
    // The third row's message is completed here, before the loop takes its size: 522 bytes, zero
    // after the three letters.
    rows[2].message.assign(522, 0);
    rows[2].message[0] = 'a', rows[2].message[1] = 'b', rows[2].message[2] = 'c';
    for (const Row& r : rows) {
        // Eight times 13 is 104 bits, exactly 13 bytes, so unlike the 52-bit code this one leaves
        // no spare bits to preserve.
        std::vector<u8> parity(13, 0);
        SectorBchParity(8, r.message.data(), static_cast<u32>(r.message.size()), parity.data());
        EXPECT_EQ(parity, r.parity) << r.name;
    }
}

// ------------------------------------------------------------ the scheme

TEST(V310Registry, NamesTheScheme) {
    schemetest::ExpectRegistryEntry(232, "MTK WCT/SE2/CS5 Style V310", "bbm/image/BBMgr_MTK_WCT_V310.cpp");
}

// The helpers work on the case and outcome that the latest Run or Build left in the harness.
// Expected pages are built and compared in device order, so one set of byte offsets serves both
// bus widths.
class V310 : public schemetest::SchemeHarness {
protected:
    u32 Q() const { return m_case.geometry.PageBytes(); }
    u32 M() const { return m_case.geometry.mainWords * m_case.geometry.dataWidth / 8; }
    bool X16() const { return m_case.geometry.dataWidth == 16; }
    // Swapping pairs is its own inverse, so the same helper would turn device order back into
    // image order. The argument is a copy, which leaves the caller's bytes as they were.
    std::vector<u8> Device(std::vector<u8> b) const {
        if (X16()) SwapBytePairs(b.data(), static_cast<u32>(b.size()));
        return b;
    }
    std::vector<u8> ImagePage(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Device(std::vector<u8>(p, p + Q()));
    }
    // What a socket got for a page, in device order.
    std::vector<u8> Got(int s, u32 block, u32 page) {
        const schemetest::Placement* p = m_outcome.Find(Pass::Program, s, block, page);
        if (!p || p->data.kind != PageData::Bytes) {
            // A fatal assertion cannot be used in a function that returns a value, so the miss is
            // recorded and an empty page returned. The caller's comparison then fails as well
            // instead of reading through a null placement.
            ADD_FAILURE() << m_case.name << ": socket " << s << " block " << block << " page " << page;
            return {};
        }
        return Device(p->data.bytes);
    }
    // A generated page: the image page patched, in sectors, each coded.
    void ExpectGenerated(int s, u32 block, u32 page, std::vector<u8> patched, const char* what) {
        // The sectors must be laid out before they are coded, since each code covers 512 main
        // bytes and the first 8 spare bytes next to them. Coding then replaces the image's own
        // bytes 520 to 525 and the low half of 526.
        std::vector<u8> want = Sectors(patched, M());
        for (size_t k = 0; k < want.size() / 528; ++k) make_ecc_512_4bit_v31(&want[528 * k]);
        EXPECT_TRUE(Got(s, block, page) == want) << m_case.name << ": " << what << " on socket " << s;
    }
    // A page that is merely re-arranged keeps the spare bytes of the image, including whatever
    // stands at the code's place, so no code is computed here.
    void ExpectConverted(int s, u32 block, u32 page) {
        EXPECT_TRUE(Got(s, block, page) == Sectors(ImagePage(block, page), M()))
            << m_case.name << ": block " << block << " page " << page << " on socket " << s;
    }
    u32 PhysicalOf(int s, u32 logical) {
        // Takes the mapping from the read pass at page 0 of the block. A block that was not read
        // gives 0xFFFFFFFF, which equals no block number of the device.
        const schemetest::Placement* p = m_outcome.Find(Pass::Read, s, logical, 0);
        return p ? p->physical : 0xFFFFFFFF;
    }
    void ExpectBlocks(int s, u32 first, const std::vector<u32>& physical) {
        for (size_t k = 0; k < physical.size(); ++k)
            EXPECT_EQ(PhysicalOf(s, first + static_cast<u32>(k)), physical[k])
                << m_case.name << ": socket " << s << " logical " << first + k;
    }
    BadBlockMgr::DATA_MODE_E ModeOf(u32 block, u32 page) {
        ImagePageInfo info = Request();
        // Starts as common, so a call that does not touch the mode counts as common too.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {};
        m_scheme->PageDataGet(block, page, mode, data, info);
        return mode;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // rfind with position 0 tests for a prefix. The match is case-sensitive, so the scheme's
        // own "Not enough blocks on SKT" lines are kept while lines that begin with "Skt" are
        // dropped.
        for (const auto& l : EventLog())
            if (l.rfind("Bad blocking scheme = ", 0) != 0 && l.rfind("Skt", 0) != 0) lines.push_back(l);
        return lines;
    }
};

// What each socket's bad blocks do to the placement of the default IM file:
// none; a bad block in boot region 0; a bad primary CBR block and bad file-
// system blocks with a bad group reserve; the last block and the highest
// group-0 entry bad.
const std::array<std::vector<u32>, 4> kBad = {{{}, {1}, {6, 41, 43, 45}, {51, 63}}};

// Block lists give the physical block for consecutive logical blocks. The area, start, last and
// end fields count pages, four to a block, where start is a block's first page and last its final
// one: block 8 ends at page 35.
struct SocketPlan {
    std::vector<u32> boot;   // logical 1-4
    std::vector<u32> code;   // logical 5-18
    std::vector<u32> fs;     // logical 21-25
    u32 remark;
    u32 bootArea, bootEnd, region1Start, region1End;
    // Equals code[0] in all four plans: 6 on socket 1 and 5 elsewhere.
    u32 a;
    std::vector<u32> codeStart, codeLast, codeEnd;  // pages of code images 0-4
};
// The values set first are those of a socket without bad blocks, and the branches change what
// differs. The default control list holds each index at its own position, so an index and a
// physical block are the same number here.
SocketPlan Plan(int s) {
    SocketPlan p;
    p.boot = {0, 1, 2, 3};
    p.code = {5, 6, 7, 8, 11, 12, 13, 16, 14, 15, 17, 18, 19, 20};
    p.fs = {51, 40, 41, 42, 43};
    p.remark = 63;
    // Boot region 0 takes blocks 0 and 1, so region 1 starts at block 2, page 8. Its two blocks
    // sit in a slot of three, which ends before block 5, page 20, where the first code image
    // begins.
    p.bootArea = 8, p.bootEnd = 20, p.region1Start = 8, p.region1End = 20, p.a = 5;
    p.codeStart = {20, 44, 56, 68, 76};
    // Image 0 uses blocks 5 to 8, so its last page is 35, but its slot of six runs to block 10,
    // page 43. The other images fill their slots, and the two lists agree for them.
    p.codeLast = {35, 55, 67, 75, 83};
    p.codeEnd = {43, 55, 67, 75, 83};
    if (s == 1) {
        // Region 0 passes the bad block 1; everything after it moves up one
        // control-list index.
        p.boot = {0, 2, 3, 4};
        p.code = {6, 7, 8, 9, 12, 13, 14, 17, 15, 16, 18, 19, 20, 21};
        // Each start, last and end moves by one block, that is four pages: image 1 goes from 44 to
        // 48.
        p.bootArea = 12, p.bootEnd = 24, p.region1Start = 12, p.region1End = 24, p.a = 6;
        p.codeStart = {24, 48, 60, 72, 80};
        p.codeLast = {39, 59, 71, 79, 87};
        p.codeEnd = {47, 59, 71, 79, 87};
    } else if (s == 2) {
        // The bad primary 6 takes the backup 9; 41 and 43 take the group-1
        // reserves 47 and 49 (45 is bad too).
        p.code[1] = 9;
        // Block 9 is now the highest one image 0 uses, and 9 * 4 + 3 is 39. The slot is unchanged,
        // so codeEnd stays 43 and the later images do not move.
        p.codeLast[0] = 39;
        p.fs = {51, 40, 47, 42, 49};
    } else if (s == 3) {
        // The table block is the highest good group-0 entry of the region list, 50 once 51 is bad.
        // The re-mark block likewise steps down from 63 to 62.
        p.fs[0] = 50;
        p.remark = 62;
    }
    return p;
}

TEST_F(V310, PlacesEachSocketFromItsOwnBadBlocks) {
    SchemeCase c = V310Case("placement", ImFile());
    c.badBlocks = kBad;
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({});
    EXPECT_EQ(out.readNotifyResult, 0);
    for (int s = 0; s < 4; ++s) {
        const SocketPlan p = Plan(s);
        ExpectBlocks(s, 0, {p.remark});
        ExpectBlocks(s, 1, p.boot);
        ExpectBlocks(s, 5, p.code);
        ExpectBlocks(s, 21, p.fs);
    }
    // Programmed: the re-mark block, the records, the table and data blocks;
    // the region's leading block and the gaps are not.
    for (u32 b : {0u, 1u, 4u, 5u, 8u, 18u, 21u, 25u}) EXPECT_TRUE(host().BlockEnableGet(1, b)) << b;
    // Logical 19 lies between the records, 20 is the region's leading block and 26 comes after the
    // last record.
    for (u32 b : {19u, 20u, 26u, 40u, 55u}) EXPECT_FALSE(host().BlockEnableGet(1, b)) << b;
    EXPECT_EQ(PhysicalOf(0, 19), 63u);  // unmapped: the device's last block
}

// Every generated page on both bus widths, and a page that no socket
// generates handed out once in common mode.
TEST_F(V310, GeneratesEachSocketsPagesOnBothBusWidths) {
    for (u8 width : {8, 16}) {
        SchemeCase c = V310Case(width == 8 ? "pages x8" : "pages x16", ImFile(), width);
        c.badBlocks = kBad;
        const auto& out = Run(c);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const SocketPlan p = Plan(s);
            const u32 P = 4;
            // Starts from the image's own page, so bytes outside the patched words must pass
            // through unchanged. This holds for each generated page below.
            std::vector<u8> brlyt = ImagePage(1, 1);
            StoreLE32(&brlyt[12], p.bootArea);
            StoreLE32(&brlyt[16], p.bootEnd);
            StoreLE32(&brlyt[28], p.region1Start);
            StoreLE32(&brlyt[32], p.region1End);
            ExpectGenerated(s, 1, 1, brlyt, "BRLYT");

            std::vector<u8> cbr = ImagePage(5, 0);
            StoreLE32(&cbr[64], p.a);
            ExpectGenerated(s, 5, 0, cbr, "CBR");

            // Images 1 and 2: the U-Image (3) and the B-Image (4) have none.
            std::vector<u8> list = ImagePage(5, 2);
            // On socket 0 these words are 4, 5 and 10, the last being the final block of image 0's
            // slot of six; on socket 1 they are 5, 6 and 11.
            StoreLE32(&list[20], p.a - 1);
            StoreLE32(&list[24], p.a);
            StoreLE32(&list[28], p.a + 5);
            for (u32 i : {1u, 2u}) {
                // Entries are 16 bytes apart: image 1 has its start at 52 and its end at 56, image
                // 2 at 68 and 72. The values are pages here, whereas the space page takes blocks.
                StoreLE32(&list[36 + 16 * i], p.codeStart[i]);
                StoreLE32(&list[40 + 16 * i], p.codeEnd[i]);
            }
            ExpectGenerated(s, 5, 2, list, "list");

            std::vector<u8> space = ImagePage(5, 3);
            for (u32 i : {1u, 2u}) {
                // Entries of 12 bytes start at 8 for image 1 and 20 for image 2. Division by P
                // turns pages into blocks, rounding down: image 1 on socket 0 has 44 / 4 = 11 and
                // 55 / 4 = 13.
                const u32 at = 8 + 12 * (i - 1);
                StoreLE32(&space[at], p.codeStart[i] / P);
                StoreLE32(&space[at + 4], p.codeLast[i] / P);
                StoreLE32(&space[at + 8], p.codeLast[i] / P);
            }
            StoreLE32(&space[128], p.codeStart[3] / P);
            StoreLE32(&space[132], p.codeLast[3] / P);
            StoreLE32(&space[136], p.codeStart[4] / P);
            StoreLE32(&space[140], p.codeLast[4] / P);
            // Must follow all the patches above, since it adds the 67 little-endian words in bytes
            // 0 to 267 and goes right behind them at 268. Unsigned arithmetic lets it wrap at 32
            // bits.
            u32 sum = 0;
            for (u32 w = 0; w < 67; ++w) sum += LoadLE32(&space[4 * w]);
            StoreLE32(&space[268], sum);
            ExpectGenerated(s, 5, 3, space, "space");
            ExpectConverted(s, 5, 1);

            // Mapping tables: the control-list index of each block after
            // the first (the last entry is the next image's first block).
            std::vector<u8> map1 = ImagePage(9, 0);
            // The plan's code list starts at logical 5, so index 5 is logical 10, the second block
            // of image 1. Socket 0 gets 12, 13 and 16 here, and 14, 15 and 17 for image 2 below.
            for (u32 t = 0; t < 3; ++t) StoreLE32(&map1[4 * t], p.code[5 + t]);
            ExpectGenerated(s, 9, 0, map1, "image 1 mapping table");
            ExpectConverted(s, 9, 1);
            std::vector<u8> map2 = ImagePage(12, 0);
            for (u32 t = 0; t < 3; ++t) StoreLE32(&map2[4 * t], p.code[8 + t]);
            ExpectGenerated(s, 12, 0, map2, "image 2 mapping table");

            // The FMD5 table of socket 2: data slots 1 and 3 hold the
            // ordinals 4 and 5, group 1's slot the later next ordinal 6.
            for (u32 page : {0u, 1u}) {
                // On the other sockets the data blocks 40 to 43 are good, so the table in the
                // image already fits and is passed on.
                if (s != 2) {
                    ExpectConverted(s, 21, page);
                    continue;
                }
                std::vector<u8> table = ImagePage(21, page);
                if (page == 0) {
                    // Slots are 16 bits wide, so slot 1 is at byte 2 and slot 3 at byte 6.
                    // Counting group 1's blocks 41, 43, 45, 47, 49 from one, the replacements 47
                    // and 49 are the fourth and fifth.
                    StoreLE16(&table[2], 4);
                    StoreLE16(&table[6], 5);
                } else {
                    // The table is 1000 bytes long and the group slots take its last 16. Group 1
                    // is therefore at byte 986, which is byte 474 of the second page.
                    StoreLE16(&table[1000 - 16 + 2 - 512], 6);
                }
                ExpectGenerated(s, 21, page, table, "FMD5 table");
            }
            ExpectConverted(s, 22, 0);

            std::vector<u8> remark(Q(), 0xFF);
            // Copies the 14 letters without the terminating zero; the byte after them must still
            // be 0xFF.
            std::memcpy(remark.data(), "REMARKED BLOCK", 14);
            remark[512] = 0x34;
            remark[513] = 0x12;
            EXPECT_TRUE(Got(s, 0, 0) == remark) << c.name;
            EXPECT_TRUE(Got(s, 0, 3) == std::vector<u8>(Q(), 0xFF)) << c.name;
        }
        EXPECT_EQ(ModeOf(22, 0), BadBlockMgr::DATA_MODE_COMMON);
        // The table page is per socket although socket 2 is the one whose bytes differ from the
        // image. Block 0 stays common: its content is the same for all, even where the physical
        // block is not.
        EXPECT_EQ(ModeOf(21, 0), BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(ModeOf(0, 0), BadBlockMgr::DATA_MODE_COMMON);
        Destroy();
    }
}

// Large pages are re-arranged into four sectors: main bytes 512k and spare
// bytes 16k each.
TEST_F(V310, ConvertsLargePagesIntoSectors) {
    SchemeCase c = V310Case("large", ImFile(), 16, true);
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // A page has 2112 bytes here. Sector 1, for example, joins main bytes 512 to 1023 with spare
    // bytes 2064 to 2079.
    ExpectConverted(0, 22, 1);
    std::vector<u8> cbr = ImagePage(5, 0);
    StoreLE32(&cbr[64], 5);
    ExpectGenerated(0, 5, 0, cbr, "CBR");
}

// A rotated image reads its blocks m2, m0, m1; an image 0 bad twice takes
// two backups and the images after it start behind the slot.
TEST_F(V310, RotatesAndTakesBackupsAsTheRecordsSay) {
    ImFile im;
    SchemeCase c = V310Case("rotation", im);
    c.badBlocks = {{{6, 7}, {}, {}, {}}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // Blocks 6 and 7 are bad, so the second and third copies move to the backups 9 and 10 while 5
    // and 8 stay.
    ExpectBlocks(0, 5, {5, 9, 10, 8});
    // The slot of six is reserved whether or not its backups are used, so image 2 still occupies
    // 14 to 16, as on a socket without bad blocks.
    ExpectBlocks(0, 12, {16, 14, 15});
}

// The re-mark text and indicator from the job.
TEST_F(V310, TakesTheJobsRemarkTextAndIndicator) {
    SchemeCase c = V310Case("remark", ImFile(), 16);
    c.textFeatures["MTK: Rmark pattern"] = "ABC";
    // Wider than 16 bits: the low half 0x5678 is what reaches the page, low byte first, and the
    // leading 1 is dropped.
    c.features["MTK: Rmark pattern BI"] = 0x15678;
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    std::vector<u8> remark(Q(), 0xFF);
    std::memcpy(remark.data(), "ABC", 3);
    remark[512] = 0x78;
    remark[513] = 0x56;
    EXPECT_TRUE(Got(0, 0, 0) == remark);
    Destroy();
    EXPECT_EQ(host().MemBufLive(), 0u);
}

// Limits and cursors that run out fail their socket with the scheme's line.
TEST_F(V310, FailsASocketWhoseRecordsDoNotFit) {
    struct Row {
        const char* name;
        std::function<void(ImFile&)> edit;
        std::array<std::vector<u32>, 4> bad;
        u8 failed;  // socket bits
    };
    const std::vector<Row> rows = {
        // Region 1's blocks 3 and 4 pass two bad blocks: four indexes in a
        // slot of three.
        {"boot region past its slot", [](ImFile&) {}, {{{}, {3, 4}, {}, {}}}, 0x02},
        {"image past its slot", [](ImFile& f) { f.images[1].limit = 4; }, {{{}, {}, {12, 13}, {}}}, 0x04},
        // A record longer than its slot fails everywhere.
        {"record longer than its slot", [](ImFile& f) { f.boot[1].limit = 1; }, {{{}, {}, {}, {}}}, 0x0F},
        // The control list ends inside code image 4.
        {"control list", [](ImFile& f) { f.ctrl.resize(20); }, {{{}, {}, {}, {}}}, 0x0F},
        // Image 0's backups run past its slot of four.
        {"backups past the slot", [](ImFile& f) { f.images[0].count = 4; }, {{{5}, {}, {}, {}}}, 0x01},
        // Group 1's reserves 45, 47, 49: two of them bad, two data blocks.
        {"group reserve", [](ImFile&) {}, {{{}, {}, {}, {41, 43, 47, 49}}}, 0x08},
        // Every group-0 entry above the group-0 cursor bad.
        {"table block", [](ImFile&) {}, {{{}, {44, 46, 48, 50, 51}, {}, {}}}, 0x02},
    };
    for (const Row& r : rows) {
        ImFile im;
        r.edit(im);
        SchemeCase c = V310Case(r.name, im);
        c.badBlocks = r.bad;
        const auto& out = Run(c);
        // Running out of blocks fails a socket but does not stop the job, so the run itself must
        // finish without an error.
        ASSERT_EQ(out.errorStep, Step::None) << r.name << ": " << out.errorMessage;
        std::vector<schemetest::FailureExpect> want;
        std::vector<std::string> lines;
        for (int s = 0; s < 4; ++s)
            if (r.failed & (1 << s)) {
                // Each failed socket is reported on its own with a single bit, in index order, and
                // the log numbers sockets the other way round: index 0 is SKT 4. A mask of 0x0F
                // thus gives four failures and the lines for SKT 4, 3, 2 and 1.
                want.push_back({6, static_cast<u8>(1 << s), 0, 1});
                lines.push_back("Not enough blocks on SKT " + std::to_string(4 - s) + " \n");
            }
        ExpectFailures(want);
        EXPECT_EQ(Lines(), lines) << r.name;
        Destroy();
    }
}

// ------------------------------------------------------------ read-back

class V310ReadBack : public V310 {
protected:
    // Runs the page checks over every block as the engine does: check k of
    // block b finds the sockets whose indicator reads other than expected.
    int Scan(const std::array<std::function<u16(u32 block)>, 4>& indicator, std::vector<u8>* map) {
        const u32 words = m_case.geometry.mainWords + m_case.geometry.spareWords;
        std::vector<u16> data(words), mask(words), result(words);
        EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
        for (u32 b = 0; b < m_case.geometry.devBlocks; ++b) {
            EXPECT_EQ(m_scheme->BB_MarkGetNumPages(static_cast<int>(b)), 2);
            for (int k = 0; k < 2; ++k) {
                // Preset to an impossible page, so a query that does not set it fails the check
                // that follows.
                int page = -1;
                m_scheme->BB_MarkQueryPage(k, static_cast<int>(b), page, data.data(), mask.data());
                EXPECT_EQ(page, 0);
                // The array is shared by all checks and the socket bits are ORed in, so it has to
                // be cleared before each one.
                std::fill(result.begin(), result.end(), 0);
                for (int s = 0; s < 4; ++s) {
                    const u16 v = indicator[s](b);
                    // The device's words at the indicator: bytes 512, 513 on
                    // x8, word 256 on x16.
                    std::vector<u16> read(words, 0xFFFF);
                    // Words away from the indicator read as erased. A set mask bit takes its data
                    // bit out of the comparison below, and a remaining difference sets the
                    // socket's bit in that word.
                    if (X16()) {
                        read[256] = v;
                    } else {
                        read[512] = v & 0xFF;
                        read[513] = v >> 8;
                    }
                    for (u32 w = 0; w < words; ++w)
                        if ((read[w] ^ data[w]) & ~mask[w]) result[w] |= static_cast<u16>(1u << s);
                }
                // The result goes back under the same check and block number as the query before
                // it, in ascending order, and the map is asked for after the last block.
                m_scheme->BB_MarkAnalyzePageResult(k, static_cast<int>(b), result.data());
            }
        }
        // The preset 0xEE makes an entry that the scheme does not fill stand out from a real
        // socket mask.
        map->assign(m_case.geometry.devBlocks, 0xEE);
        return m_scheme->BB_GetBadBlockInfo(map->data());
    }
};

TEST_F(V310ReadBack, RecognisesReprogrammedDevicesAndRefusesMixedSets) {
    for (u8 width : {8, 16}) {
        SchemeCase c = V310Case(width == 8 ? "read-back x8" : "read-back x16", ImFile(), width);
        Build(c);
        Initialize();
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        auto fresh = [](u32 b) { return static_cast<u16>(b == 7 ? 0x0000 : 0xFFFF); };
        // A device this scheme programmed: its re-mark block (below a bad
        // last block) reads 0x1234, its bad blocks something else.
        auto programmed = [](u32 remark) {
            // The inner function captures the block by value, as it outlives this call. Blocks
            // above the re-mark block count as bad, since the re-mark block is the highest good
            // one.
            return [remark](u32 b) {
                return static_cast<u16>(b == remark ? 0x1234 : b >= remark || b == 9 ? 0x0000 : 0xFFFF);
            };
        };
        std::vector<u8> map;
        EXPECT_EQ(Scan({programmed(63), programmed(62), programmed(63), programmed(61)}, &map), 1) << c.name;
        for (u32 b = 0; b < 64; ++b) {
            // Bit s stands for socket index s. Block 63 lies above the re-mark blocks of sockets 1
            // and 3, which gives 0x0A; block 62 is socket 1's own re-mark block and bad on socket
            // 3 alone, which gives 0x08.
            u8 want = b == 9 ? 0x0F : 0;
            if (b == 63) want = 0x0A;
            if (b == 62) want = 0x08;
            EXPECT_EQ(map[b], want) << c.name << " block " << b;
        }
        EXPECT_TRUE(host().failures.empty());
        // All fresh: the engine reads the factory marks.
        EXPECT_EQ(Scan({fresh, fresh, fresh, fresh}, &map), 0) << c.name;
        EXPECT_TRUE(host().failures.empty());
        // Mixed: the reprogrammed sockets (indexes 1 and 3) are failed.
        EXPECT_EQ(Scan({fresh, programmed(63), fresh, programmed(63)}, &map), 0) << c.name;
        ExpectFailures({{3, 0x0A, 0, 1}});
        // The number in the line is the socket mask 0x0A printed in decimal.
        EXPECT_EQ(Lines(), std::vector<std::string>{"BYTE 10 will to disable re-program ones\n"});
        Destroy();
    }
}

TEST_F(V310ReadBack, AScanWithoutIndicatorAndAForeignBlockAreRefused) {
    SchemeCase c = V310Case("no indicator", ImFile());
    // Leaves socket index 0 as the single active one, which the log calls socket 4. Its indicator
    // reads 0 in each block, neither 0xFFFF nor 0x1234.
    c.disabledSockets = 0x0E;
    Build(c);
    Initialize();
    std::vector<u8> map;
    EXPECT_EQ(Scan({[](u32) { return u16{0}; }, [](u32) { return u16{0}; }, [](u32) { return u16{0}; },
                    [](u32) { return u16{0}; }},
                   &map),
              0);
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 4\n"});
    // One word per byte of an x8 page, 512 + 16. The device has blocks 0 to 63, so 64 is the first
    // number past it.
    std::vector<u16> result(528, 0);
    try {
        m_scheme->BB_MarkAnalyzePageResult(0, 64, result.data());
        ADD_FAILURE() << "a block past the device is analysed";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Parament Error");
    }
}

// The read-back knows 8- and 16-bit buses only.
TEST_F(V310ReadBack, ABusOfAnotherWidthIsRefused) {
    SchemeCase c = V310Case("x32", ImFile());
    // The geometry was made for x8, so its word counts are adjusted by hand: 128 words of four
    // bytes keep 512 main bytes, and 4 words keep 16 spare bytes.
    c.geometry.dataWidth = 32;
    c.geometry.mainWords = 128;
    c.geometry.spareWords = 4;
    Build(c);
    std::vector<u16> data(132), mask(132);
    int page = 0;
    try {
        m_scheme->BB_MarkQueryPage(0, 0, page, data.data(), mask.data());
        ADD_FAILURE() << "a 32-bit bus is set up";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Unsupported data width");
    }
}

// ------------------------------------------------------------ IM file

TEST_F(V310, RefusesIMFilesItCannotServeBeforeAnyTableBuffer) {
    struct Row {
        const char* name;
        std::function<void(ImFile&)> edit;
        const char* message;
    } rows[] = {
        {"feature set", [](ImFile& f) { f.featureSet = 0x10000; }, "IM File is not supported"},
        {"FDM version", [](ImFile& f) { f.fdmVer = 0x400; }, "IM File is not supported"},
        {"ECC version", [](ImFile& f) { f.eccVer = 2; }, "IM File is not supported"},
        {"IMEX version", [](ImFile& f) { f.imexVer = 2; }, "IM File is not supported"},
        {"page size", [](ImFile& f) { f.pageSize = 2048; }, "IM File is unmatch with device"},
        {"block size", [](ImFile& f) { f.blockSize = 16; }, "IM File is unmatch with device"},
        {"bus width", [](ImFile& f) { f.ioWidth = 16; }, "IM File is unmatch with device"},
    };
    for (const Row& r : rows) {
        ImFile im;
        r.edit(im);
        // V310Case adapts the page size for large pages and an ioWidth of 8 to the bus. On this
        // small x8 device the edited values therefore reach the header as they are.
        const auto& out = Run(V310Case(r.name, im));
        EXPECT_EQ(out.errorStep, Step::Initialize) << r.name;
        EXPECT_EQ(out.errorCode, 553u) << r.name;
        EXPECT_EQ(out.errorMessage, r.message) << r.name;
        EXPECT_EQ(host().MemBufLive(), 2u) << r.name << ": only the two mark-result arrays";
        Destroy();
        EXPECT_EQ(host().MemBufLive(), 0u) << r.name;
    }
}

// Malformed IM data: each row ends in its error, never in a crash, an
// overrun or a hang.
TEST_F(V310, MalformedIMDataEndsInItsError) {
    const char* kIm = "IM File Error.\n";
    // The edit hook changes the IM data before V310Case copies it into the case. The setup hook
    // runs afterwards and can alter the case itself, including the function that writes the image.
    struct Row {
        const char* name;
        std::function<void(ImFile&)> edit;
        std::function<void(SchemeCase&)> setup;
        const char* message;
    };
    auto none = [](SchemeCase&) {};
    auto keep = [](ImFile&) {};
    // Turns an edit of one region into an edit of the IM file, applied to its first region.
    auto region = [](std::function<void(RegionSpec&)> f) { return [f](ImFile& im) { f(im.regions[0]); }; };
    // The image has 56 blocks and the device 64, so a table address in block 60 is past the image
    // but inside the device, while one at block 64 is past both; the messages differ accordingly.
    // A CBR count of 40 passes by itself but doubles to 80 blocks.
    std::vector<Row> rows = {
        {"truncated image", keep, [](SchemeCase& c) { c.imageBlocks = 3; }, "Size unmatch.\n"},
        {"table past the image", [](ImFile& f) { f.imageAddr = 60 * 4 * 528; }, none, "Size unmatch.\n"},
        {"table past the device", [](ImFile& f) { f.imageAddr = 64 * 4 * 528; }, none,
         "Invalid parameter for GetImageData.\n"},
        {"table address wraps", [](ImFile& f) { f.ctrlAddr = 0xFFFFFFF0; }, none,
         "Invalid parameter for GetImageData.\n"},
        {"control list larger than the device", [](ImFile& f) { f.ctrl.resize(65); }, none, kIm},
        {"control list size wraps", keep,
         [](SchemeCase& c) {
             // The old function is copied first because the assignment below replaces it. It must
             // also run first, or the normal control list would overwrite the count planted here.
             // Four bytes times 0x40000001 wraps to 4 in 32 bits, so a size check in that width
             // would see a tiny list.
             auto base = c.editImage;
             c.editImage = [base](std::vector<u8>& image) {
                 base(image);
                 PutDevice(image, 3 * 528, LE32s({0x40000001}), false);
             };
         },
         kIm},
        {"control list names a block past the device", [](ImFile& f) { f.ctrl[3] = 64; }, none, kIm},
        {"record past the device", [](ImFile& f) { f.boot[1] = {60, 5, 0, 0}; }, none, kIm},
        {"record count wraps", [](ImFile& f) { f.images[2].count = 0xFFFFFFFE; }, none, kIm},
        {"CBR count doubled past the device", [](ImFile& f) { f.normalCbr = 40; }, none, kIm},
        {"more boot regions than the BRLYT page holds", [](ImFile& f) { f.boot.resize(26, Record{0, 0, 0, 0}); },
         none, kIm},
        {"more code images than the list page holds",
         [](ImFile& f) { f.images.insert(f.images.begin() + 1, 29, Record{9, 0, 0, 0}); }, none, kIm},
        {"region list names a block past the device", region([](RegionSpec& r) { r.list[1] = 64 << 8 | 1; }), none,
         kIm},
        {"data group past GroupNum", region([](RegionSpec& r) { r.list[0] = 40 << 8 | 2; }), none, kIm},
        {"GroupNum 0", region([](RegionSpec& r) { r.header[1] = 0; }), none, kIm},
        {"all-zero region header", region([](RegionSpec& r) { r.header.assign(12, 0); }), none, kIm},
        {"all-ones region header", region([](RegionSpec& r) { r.header.assign(12, 0xFFFFFFFF); }), none, kIm},
        {"region past its image", region([](RegionSpec& r) { r.header[3] = 5; }), none, kIm},
        {"reserve start past the list", region([](RegionSpec& r) { r.header[5] = 15; }), none, kIm},
        {"data slots past the table", region([](RegionSpec& r) { r.header[7] = 7; }), none, kIm},
        {"all-zero first page", keep,
         [](SchemeCase& c) { c.editImage = [](std::vector<u8>& image) { std::fill(image.begin(), image.begin() + 528, 0); }; },
         "IM File is not supported"},
        {"all-ones first page", keep,
         [](SchemeCase& c) {
             c.editImage = [](std::vector<u8>& image) { std::fill(image.begin(), image.begin() + 528, 0xFF); };
         },
         "IM File is not supported"},
        {"B-Image not last", [](ImFile& f) { f.images[2].flags = 0x80; }, none, "B-Image is not the last code image"},
        {"U-Image without a B-Image", [](ImFile& f) { f.images[4].flags = 0; }, none,
         "U-Image is not the last code image"},
        {"block 0 in a record", [](ImFile& f) { f.boot[0] = {0, 3, 0, 0}; }, none, "DummyBlk shouldn't be programmed!"},
        {"long re-mark text", keep, [](SchemeCase& c) { c.textFeatures["MTK: Rmark pattern"] = std::string(513, 'x'); },
         "MTK: Rmark pattern is longer than 512 bytes."},
    };
    for (const Row& r : rows) {
        ImFile im;
        r.edit(im);
        SchemeCase c = V310Case(r.name, im);
        r.setup(c);
        const auto& out = Run(c);
        // All rows must be refused while initializing, before any block is placed, and Destroy
        // still has to release what was allocated up to that point.
        EXPECT_EQ(out.errorStep, Step::Initialize) << r.name;
        EXPECT_EQ(out.errorCode, 553u) << r.name;
        EXPECT_EQ(out.errorMessage, r.message) << r.name;
        Destroy();
        EXPECT_EQ(host().MemBufLive(), 0u) << r.name << ": host memory left";
    }
    // A CBR image of no blocks is refused at placement.
    ImFile im;
    // The count is accepted by Initialize, unlike the rows above, and the error comes from
    // PowerUp, where the blocks of image 0 are laid out.
    im.normalCbr = 0;
    const auto& out = Run(V310Case("no CBR blocks", im));
    EXPECT_EQ(out.errorStep, Step::PowerUp);
    EXPECT_EQ(out.errorMessage, "Invalid mImage[0] blocks");
}

}  // namespace

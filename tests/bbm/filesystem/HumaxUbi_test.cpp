// Scheme 250 through the scheme harness: the partitions' image blocks and
// padding blocks on each socket's good blocks, the EC-header page with its
// golden bytes, blank image pages, the 16-bit page, and malformed headers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "UbiHarness.h"

namespace {

using schemetest::Expected;
using schemetest::FailureExpect;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using ubitest::AlsoEdit;
using ubitest::Bytes;
using ubitest::Ec;
using ubitest::Image;
using ubitest::kNone;
using ubitest::kSeq;
using ubitest::Range;
using ubitest::Record;
using ubitest::Small;
using ubitest::Unplaced;

// The page generated with kSeq: the header's golden bytes and the code.
Bytes GoldenEcPage(bool sixteenBit = false) {
    // The second argument is the CRC that belongs to a header with kSeq, so changing the sequence
    // number requires a new CRC here.
    return ubitest::EcPage(ubitest::EcHeaderAsWritten(kSeq, 0x48738A10), 512, 16, sixteenBit);
}

// The default of 22 image blocks suits the usual record of 10 image blocks in 20 device blocks:
// header block 0, image blocks 1 to 10, padding blocks 11 to 20, and one block more, because the
// padding's end, 21, must stay below the image's block count.
class HumaxUbi : public ubitest::UbiHarness {
protected:
    SchemeCase MakeCase(const std::vector<Record>& records, u32 imageBlocks = 22, u8 width = 8) {
        return UbiHarness::MakeCase(250, records, imageBlocks, width);
    }
};

TEST_F(HumaxUbi, RegistryEntry) {
    schemetest::ExpectRegistryEntry(250, "HUMAX UBI Style", "bbm/filesystem/BBMgr_HUMAX_UBI.cpp");
}

TEST_F(HumaxUbi, PartitionsOnTheirGoodBlocks) {
    // The fields are LStart, LSize, PStart, PSize and the UBI flag. LStart does not count the
    // header block, so image block 0 of the partition is logical block 1.
    const Record ubi = {0, 10, 100, 20, 1};
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::array<std::vector<u32>, 4> bad;
        // A range names the socket (-1 for all four), the first and last logical block, the first
        // physical block and the expected content. With 103 bad, logical 1 to 3 stay at 100 to
        // 102, 4 to 10 move to 104 to 110, and padding 11 to 19 takes 111 to 119.
        std::vector<Range> ranges;
        std::vector<std::string> log;
        // Only missing room for image blocks is a failure. With 103 bad, padding block 20 has no
        // place and nothing is reported; with twelve bad blocks only 112 to 119 are left for ten
        // image blocks, so socket 2 fails, mask 0x4.
        std::vector<FailureExpect> failures;
        // Applied to the finished image bytes, so it can blank or dirty single pages without
        // touching the partition records.
        std::function<void(Bytes&, u32 blockBytes, u32 pageBytes)> edit;
    } cases[] = {
        {"one UBI partition, no bad blocks", {ubi}, {}, {{-1, 1, 10, 100, Image}, {-1, 11, 20, 110, Ec}}, {}, {}, {}},
        {"block 103 bad on one socket",
         {ubi},
         {{{}, {103}, {}, {}}},
         {{0, 1, 10, 100, Image},
          {1, 1, 3, 100, Image},
          {1, 4, 10, 104, Image},
          {1, 11, 19, 111, Ec},
          {1, 20, 20, kNone, Unplaced},
          {0, 11, 20, 110, Ec}},
         {},
         {},
         {}},
        {"12 bad blocks in the 20 of a partition",
         {ubi},
         {{{}, {}, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}, {}}},
         {{2, 1, 8, 112, Image}, {2, 9, 10, kNone, Unplaced}, {2, 11, 20, kNone, Unplaced}, {3, 11, 20, 110, Ec}},
         {"Not enough blocks in partition 0 on SKT 2 \n"},
         {{6, 0x4, 0, 1}},
         {}},
        {"a plain partition has no padding blocks", {{0, 10, 100, 20, 0}}, {}, {{-1, 1, 10, 100, Image}}, {}, {}, {}},
        // Padding after all image blocks, in partition order.
        {"UBI, plain and UBI partitions",
         {{0, 3, 100, 6, 1}, {3, 2, 106, 3, 0}, {5, 2, 110, 5, 1}},
         {{{}, {}, {}, {107}}},
         {{-1, 1, 3, 100, Image},
          {0, 4, 5, 106, Image},
          {3, 4, 4, 106, Image},
          {3, 5, 5, 108, Image},
          {-1, 6, 7, 110, Image},
          {-1, 8, 10, 103, Ec},
          {-1, 11, 13, 112, Ec}},
         {},
         {},
         {}},
        // Page 0 blank: the EC page there and no other page, though the
        // image holds data in them.
        {"an image block with a blank page 0",
         {ubi},
         {},
         {{-1, 1, 4, 100, Image}, {-1, 5, 5, 104, Ec}, {-1, 6, 10, 105, Image}},
         {},
         {},
         [](Bytes& image, u32 blockBytes, u32 pageBytes) {
             // Logical block 5 is the partition's fifth image block and lands on 100 + 4 = 104.
             // Only page 0 is blanked, so the later pages still hold data that must not be
             // programmed.
             std::fill_n(image.begin() + 5 * blockBytes, pageBytes, 0xFF);
         }},
        {"a blank page 0 of a plain partition stays as it is",
         {{0, 10, 100, 20, 0}},
         {},
         {{-1, 5, 5, 104, Image}},
         {},
         {},
         [](Bytes& image, u32 blockBytes, u32 pageBytes) {
             // The same blank page as in the row for a UBI partition, but with the flag at 0, so
             // no EC page may take its place.
             std::fill_n(image.begin() + 5 * blockBytes, pageBytes, 0xFF);
         }},
        {"a padding page that is not blank is skipped",
         {ubi},
         {},
         {{-1, 11, 11, 110, Ec}, {-1, 12, 12, 111, Unplaced}, {-1, 13, 20, 112, Ec}},
         {},
         {},
         [](Bytes& image, u32 blockBytes, u32) { image[12 * blockBytes + 100] = 0x00; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.records);
        sc.name = c.name;
        sc.badBlocks = c.bad;
        if (c.edit) {
            // A block's size in the image includes the spare bytes of its pages, which the offsets
            // in the edits rely on.
            const u32 pageBytes = sc.geometry.PageBytes(), blockBytes = pageBytes * sc.geometry.pagesPerBlock;
            // The function is copied into a local, so the closure holds its own copy and not the
            // whole row.
            auto edit = c.edit;
            AlsoEdit(sc, [=](Bytes& image) { edit(image, blockBytes, pageBytes); });
        }
        Run(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        // The count covers the whole image, including blocks 0 and 21, which get no data.
        EXPECT_EQ(m_outcome.progBlocks, 22u);
        ExpectRanges(c.ranges, GoldenEcPage());
        // The header block and the blocks past the padding are not programmed.
        EXPECT_FALSE(Programmed(0));
        EXPECT_FALSE(Programmed(21));
        // The whole list is compared, so a row with an empty list also proves that no shortage was
        // logged.
        EXPECT_EQ(NotEnoughLines(), c.log);
        ExpectFailures(c.failures);
        // In the padding range a socket without a block gets nothing.
        for (const auto& p : m_outcome.placements)
            if (p.pass == Pass::Program && p.physical == kNone) {
                // A missing physical block alone is not enough: the placement must carry no data
                // either, or a socket would be sent a page that has no block to go to.
                EXPECT_EQ(p.data, PageData::None()) << c.name << " logical " << p.logical << " page " << p.page;
            }
        Destroy();
    }
}

// The 64 header bytes as the format's table has them with sequence 12 34 56
// 78, the rest of the main area 0xFF, each sector's BCH-4 parity behind
// nine 0xFF spare bytes; the same page exchanged in pairs on 16 bits.
TEST_F(HumaxUbi, EcPageGoldenBytes) {
    // Each 32-bit word of the header is stored with its bytes reversed, so the magic UBI# appears
    // as 23 49 42 55. Bytes 24 to 27 keep the sequence as 12 34 56 78.
    const Bytes head = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        Run(MakeCase({{0, 10, 100, 20, 1}}, 22, width));
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        // Logical 11 is the first padding block behind the ten image blocks, so its page 0 is a
        // generated EC page and not image data.
        const auto* p = m_outcome.Find(Pass::Program, 0, 11, 0);
        ASSERT_NE(p, nullptr);
        Bytes page = p->data.bytes;
        ASSERT_EQ(page.size(), 528u);
        // The raw order is checked first and the pairs are then exchanged back, so that both
        // widths go through the same checks below.
        if (width == 16) {
            EXPECT_EQ(Bytes(page.begin(), page.begin() + 8), (Bytes{0x49, 0x23, 0x55, 0x42, 0x00, 0x00, 0x01, 0x00}));
            for (size_t k = 0; k < page.size(); k += 2) std::swap(page[k], page[k + 1]);
        }
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 28), head);
        EXPECT_EQ(Bytes(page.begin() + 28, page.begin() + 60), Bytes(32, 0x00));
        // The CRC 0x48738A10 with its lowest byte first, the same number that GoldenEcPage passes
        // in.
        EXPECT_EQ(Bytes(page.begin() + 60, page.begin() + 64), (Bytes{0x10, 0x8A, 0x73, 0x48}));
        EXPECT_EQ(Bytes(page.begin() + 64, page.begin() + 512), Bytes(448, 0xFF));
        EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 521), Bytes(9, 0xFF));
        u8 nine[9], parity[7];
        std::fill_n(nine, 9, 0xFF);
        // The parity covers the 512 main bytes together with the nine spare bytes in front of it.
        // Nine spare and seven parity bytes fill the 16 spare bytes of the sector.
        BCH_4bits_m14(page.data(), nine, parity);
        EXPECT_EQ(Bytes(page.begin() + 521, page.end()), Bytes(parity, parity + 7));
        // The standard header behind the reversed words, its CRC by the
        // independent bitwise model.
        const Bytes standard = ubitest::WordsReversed(page.data(), 64);
        EXPECT_EQ(Bytes(standard.begin(), standard.begin() + 4), (Bytes{'U', 'B', 'I', '#'}));
        // The CRC runs over the first 60 bytes and is stored big-endian in the last four, so the
        // words must be turned back before it can be compared.
        EXPECT_EQ(LoadBE32(&standard[60]), ubitest::UbiCrc(standard.data(), 60));
        // Read in standard order the sequence is 0x78563412, because the four bytes 12 34 56 78
        // belong to one reversed word.
        EXPECT_EQ(LoadBE32(&standard[24]), 0x78563412u);
        Destroy();
    }
}

TEST_F(HumaxUbi, TraceNamesTheHeaderAndTheLayout) {
    Run(MakeCase({{0, 10, 100, 20, 1}}));
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    // Lines are searched as substrings, so their order is not checked, but spelling and trailing
    // blanks must match exactly. The numbers follow from the record: 1 + 10 = 11 real blocks, and
    // padding from 11 up to but not including 11 + (20 - 10) = 21.
    const std::string t = trace().Text();
    for (const char* line :
         {"BBMgr_HUMAXUBI::Initialize\n", "m_num_partitions = 1\n", "IsUBIFS = 0x1 \n",
          "ubi: 0, LStart = 0, LSize = 10, PStart = 100, PSize = 20\n", "m_tot_real_img_blks = 11\n",
          "ubi: 0, dwSt = 11, PSize = 20, LSize = 10, dwEnd = 21\n", "m_Blank_info[0] start = 11, end = 21\n",
          "UBI[0]'s img_seq = 12345678\n", "UBI Loading complite\n", "BBMgr_HUMAXUBI::MapBlocks \n",
          "part: 0, logBlock = 1, logEnd = 11, PhyBlock = 100, phyEnd = 120\n", "ubi: 0, dwSt = 11, dwNextSt = 21\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

// Each malformed header ends the job with its error before any block is
// placed: never a read past the image or the tables.
TEST_F(HumaxUbi, MalformedHeaders) {
    const Record ubi = {0, 10, 100, 20, 1};
    // Several rows aim at 32-bit sums. PStart 0xFFFFFFF8 plus 20 wraps to 12, which would look
    // like a block inside the device. 0x10000000 blocks of 2112 bytes are a multiple of 2^32, so
    // an offset kept in 32 bits would fall back into the image.
    struct Case {
        const char* name;
        std::vector<Record> records;
        // Wider than 32 bits so that -1 can mean no change while 0xFFFFFFFF remains usable as a
        // real count.
        long long K;  // -1: the records' count
        u32 code;
        const char* message;
        // Nearly all rows stop in Initialize. Image blocks that reach the device's end pass it and
        // are only caught at PowerUp, when the blocks are mapped.
        Step step;
        // Used for what the records cannot express. With 21 image blocks, for example, the padding
        // end of 21 is no longer below the block count, and the assertion ends the job.
        std::function<void(SchemeCase&)> change;
    } cases[] = {
        {"K 0", {ubi}, 0, 553, "Image Error: Number of Partitions set to 0.", Step::Initialize, {}},
        {"K 16", {ubi}, 16, 553, "Image Error: Number of Partitions above 15.", Step::Initialize, {}},
        {"K all ones", {ubi}, 0xFFFFFFFF, 553, "Image Error: Number of Partitions above 15.", Step::Initialize, {}},
        {"LSize 0 between partitions",
         {{0, 4, 100, 5, 1}, {4, 0, 105, 5, 0}, {4, 3, 110, 5, 1}},
         -1,
         553,
         "Image Error: Partition 2 follows an empty partition.",
         Step::Initialize,
         {}},
        {"a gap before a partition",
         {{0, 4, 100, 5, 1}, {5, 3, 110, 5, 1}},
         -1,
         553,
         "Image Error: Partition 1 does not start after the partitions before it.",
         Step::Initialize,
         {}},
        {"image blocks shared",
         {{0, 4, 100, 5, 1}, {2, 3, 110, 5, 1}},
         -1,
         553,
         "Image Error: Partition 1 does not start after the partitions before it.",
         Step::Initialize,
         {}},
        {"device blocks shared",
         {{0, 4, 100, 5, 1}, {4, 3, 104, 5, 1}},
         -1,
         553,
         "Image Error: Partitions 0 and 1 overlap on the device.",
         Step::Initialize,
         {}},
        {"LStart near 2^32",
         {{0xFFFFFFF0, 10, 100, 20, 1}},
         -1,
         553,
         "Image Error: Partition 0 does not start after the partitions before it.",
         Step::Initialize,
         {}},
        {"LSize near 2^32",
         {{0, 0xFFFFFFF0, 100, 20, 1}},
         -1,
         553,
         "Image Error: Partition 0 runs past the end of the image.",
         Step::Initialize,
         {}},
        {"image blocks past the image",
         {{0, 22, 100, 25, 1}},
         -1,
         553,
         "Image Error: Partition 0 runs past the end of the image.",
         Step::Initialize,
         {}},
        {"PSize below LSize",
         {{0, 10, 100, 5, 1}},
         -1,
         553,
         "Image Error: Partition 0 has fewer device blocks than image blocks.",
         Step::Initialize,
         {}},
        {"PStart + PSize past the device",
         {{0, 10, 120, 20, 1}},
         -1,
         553,
         "Image Error: Partition 0 runs past the end of the device.",
         Step::Initialize,
         {}},
        {"PStart + PSize wraps 32 bits",
         {{0, 10, 0xFFFFFFF8, 20, 1}},
         -1,
         553,
         "Image Error: Partition 0 runs past the end of the device.",
         Step::Initialize,
         {}},
        {"sequence number of an empty UBI partition past the image",
         {ubi, {0x10000000, 0, 0, 0, 1}},
         -1,
         553,
         "Image Error: Image sequence number of partition 1 lies past the image.",
         Step::Initialize,
         {}},
        {"padding up to the image's last block",
         {ubi},
         -1,
         32,
         "assert failed: dwEnd < m_img_blocks",
         Step::Initialize,
         [](SchemeCase& sc) { sc.imageBlocks = 21; }},
        {"padding from the image's end",
         {{0, 20, 100, 20, 1}},
         -1,
         32,
         "assert failed: dwSt < m_img_blocks",
         Step::Initialize,
         [](SchemeCase& sc) { sc.imageBlocks = 21; }},
        {"image blocks reaching the device's end",
         {{0, 127, 0, 128, 0}},
         -1,
         32,
         "assert failed: endPart<m_dev_blocks",
         Step::PowerUp,
         [](SchemeCase& sc) { sc.imageBlocks = 130; }},
        {"an image under 767 bytes",
         {ubi},
         -1,
         553,
         "Image Error: UBI image header needs 767 bytes.",
         Step::Initialize,
         [](SchemeCase& sc) { AlsoEdit(sc, [](Bytes& image) { image.resize(766); }); }},
        {"an image of one block",
         {ubi},
         -1,
         553,
         "Image Error: Partition 0 runs past the end of the image.",
         Step::Initialize,
         [](SchemeCase& sc) { sc.imageBlocks = 1; }},
        {"block 0 all 0x00",
         {ubi},
         -1,
         553,
         "Image Error: Number of Partitions set to 0.",
         Step::Initialize,
         [](SchemeCase& sc) { AlsoEdit(sc, [](Bytes& image) { std::fill_n(image.begin(), 2112, 0x00); }); }},
        {"block 0 all 0xFF",
         {ubi},
         -1,
         553,
         "Image Error: Number of Partitions above 15.",
         Step::Initialize,
         [](SchemeCase& sc) { AlsoEdit(sc, [](Bytes& image) { std::fill_n(image.begin(), 2112, 0xFF); }); }},
        {"a 16-bit image with K exchanged",
         {ubi},
         -1,
         553,
         "Image Error: Number of Partitions above 15.",
         Step::Initialize,
         [](SchemeCase& sc) {
             sc.geometry = Small(16);
             // K = 1 is stored as 01 00 00 00. With the first two bytes exchanged it reads as 256,
             // above the limit of 15.
             AlsoEdit(sc, [](Bytes& image) { std::swap(image[4], image[5]); });
         }},
        {"spare area under 16 bytes per sector",
         {ubi},
         -1,
         552,
         "Page form not supported: the EC header page needs 16 spare bytes per 512-byte sector",
         Step::Initialize,
         [](SchemeCase& sc) { sc.geometry.spareWords = 8; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.records);
        sc.name = c.name;
        if (c.K >= 0) {
            const u32 K = static_cast<u32>(c.K);
            // The count is overwritten after the records have been laid down, so the header claims
            // K partitions while the records stay as they were.
            AlsoEdit(sc, [K](Bytes& image) { StoreLE32(&image[4], K); });
        }
        // Runs after the count has been set, so a row's own edit of the image has the last word.
        if (c.change) c.change(sc);
        Run(sc);
        EXPECT_EQ(m_outcome.errorStep, c.step);
        EXPECT_EQ(m_outcome.errorCode, c.code);
        EXPECT_EQ(m_outcome.errorMessage, c.message);
        // A job that ended early may have left no scheme to destroy, hence the test of the
        // pointer.
        if (m_scheme) Destroy();
    }
}

// A host without memory for the maps, the EC page or the blank page stops
// the job with the buffer's 553; what was granted goes back.
TEST_F(HumaxUbi, HostMemoryRefused) {
    // The number of requests the host grants before it refuses pins down the order of allocation:
    // four for the block maps, then the EC header page, then the blank page. Grants of 0 and 3
    // refuse the first and the last map. A new buffer in the scheme shifts these numbers.
    struct Case {
        int grants;
        const char* message;
    } cases[] = {
        {0, "Allocation of UBI block map Failed."},
        {3, "Allocation of UBI block map Failed."},
        {4, "Allocation of UBI EC header page Failed."},
        {5, "Allocation of UBI blank page Failed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageWithGrants(MakeCase({{0, 10, 100, 20, 1}}), c.grants), c.message) << c.grants;
}

}  // namespace

// Scheme 281: partitions and per-socket block maps, block enables, the mark
// table, the FCB check, the DBBT and CHIP-ID pages with their BCH code, and
// the DBBT read-back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "BCH.h"
#include "BootCases.h"
#include "bytes.h"
#include "image/BBMgr_GMPF_NFC_IMX28_BBT.h"

namespace {

using boottest::Swapped;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Features = std::map<std::string, u32>;
using Strings = std::vector<std::string>;
using Imx28 = BBMgr_GMPF_NFC_IMX28_BBT;

// Bytes in one page: 1024 main words and 32 spare words of two bytes. The tests step through an
// image as (block * 5 + page) * kQ, since their cases use five pages per block.
const u32 kQ = 2112;
// Start, End and Length all at this value mark a partition as unused. A used Start with this End
// is refused instead, as the partition table test shows.
const u32 kNone = 0xFFFFFFFFu;

// The 16 partitions: the listed ones used, the others all ones.
Features Partitions(const std::vector<std::array<u32, 3>>& used, Features more = {}) {
    // The feature names count from 1 while the scheme's messages count partitions from 0, so the
    // entry used[2] becomes "QMP Partition 3" and is reported as partition 2. The names overwrite
    // equal keys in more, and the other keys passed in survive.
    for (u32 j = 0; j < 16; ++j) {
        const std::string n = "QMP Partition " + std::to_string(j + 1);
        std::array<u32, 3> p = j < used.size() ? used[j] : std::array<u32, 3>{kNone, kNone, kNone};
        more[n + " Start"] = p[0];
        more[n + " End"] = p[1];
        more[n + " Length"] = p[2];
    }
    return more;
}

// Takes int values so that byte literals such as 0xFF can stand in a braced list without a
// narrowing error.
std::vector<u8> Hex(std::initializer_list<int> bytes) {
    std::vector<u8> v;
    for (int b : bytes) v.push_back(static_cast<u8>(b));
    return v;
}

// A bit-serial divider over the generator: the message bits least
// significant first within each byte, the remainder's x^(103 - 8i - b) in
// byte i bit b.
std::vector<u8> BitSerialParity(const u8* data, u32 bytes) {
    // Eight correctable bits over a field of degree 13 give 8 * 13 = 104 parity bits, which is why
    // the register has 104 cells and the result 13 bytes. The object is static because only its
    // generator is used, and that is the same for both message lengths.
    static const BCH code(13, 0x201B, 8, 8 * 522);
    const std::vector<int>& g = code.Generator();
    std::vector<int> r(104, 0);
    for (u32 i = 0; i < bytes; ++i)
        for (int b = 0; b < 8; ++b) {
            // The feedback is the register's top bit plus the incoming message bit. Adding the
            // message at the top end makes the register hold the finished remainder after the last
            // bit, with no 104 zero bits to push through.
            int f = r[103] ^ ((data[i] >> b) & 1);
            // Runs downwards so that r[k - 1] still holds its value from before the shift.
            // Counting up would carry the new r[0] through the whole register.
            for (int k = 103; k > 0; --k) r[k] = r[k - 1] ^ (f & g[k]);
            r[0] = f & g[0];
        }
    std::vector<u8> p(13, 0);
    // Byte 0 bit 0 takes r[103] and byte 12 bit 7 takes r[0], the same low-bit-first order in
    // which the message bytes were fed in.
    for (int i = 0; i < 13; ++i)
        for (int b = 0; b < 8; ++b) p[i] = static_cast<u8>(p[i] | (r[103 - 8 * i - b] << b));
    return p;
}

// Shared helpers over the harness: they build a case for scheme 281 and call the scheme directly
// for block maps and pages. Those that use m_scheme need a case that has been built and not yet
// destroyed.
class Imx28Test : public schemetest::SchemeHarness {
protected:
    // The image covers the whole device, so a logical block number can serve as an image block
    // number in the expectations.
    static SchemeCase Case(u32 blocks, Features features) {
        SchemeCase sc;
        sc.schemeId = 281;
        sc.geometry = boottest::Page2112(blocks, 5);
        sc.imageBlocks = blocks;
        sc.features = std::move(features);
        return sc;
    }
    // The cast is unchecked; it holds because Case sets scheme 281, the only one these tests
    // build.
    Imx28* Scheme() { return static_cast<Imx28*>(m_scheme); }
    // BlockNumTranslate writes the physical block for all four sockets at once, so p needs four
    // entries even when one is wanted.
    u32 Map(int socket, u32 logical) {
        u32 p[4];
        m_scheme->BlockNumTranslate(logical, p);
        return p[socket];
    }
    // One page as the engine asks for it; mode and the four pointers.
    std::array<u8*, 4> Page(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        // A fresh request for the whole image is made per call, so nothing PageDataGet may write
        // into it reaches the next call.
        ImagePageInfo info = WholeImage();
        return PageIn(block, page, info, modeOut);
    }
    // The pointers start as null and are returned as PageDataGet left them. A caller can therefore
    // compare them with ImagePagePtr to tell the image's own page from a generated one.
    std::array<u8*, 4> PageIn(u32 block, u32 page, ImagePageInfo& info, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[4] = {};
        m_scheme->PageDataGet(block, page, mode, data, info);
        if (modeOut) *modeOut = mode;
        return {data[0], data[1], data[2], data[3]};
    }
    // The request of the CHIP-ID block: one page of the image.
    ImagePageInfo OnePage(u32 block, u32 page) {
        ImagePageInfo info = WholeImage();
        info.beg_data_p = ImagePagePtr(block, page);
        // The end pointer is inclusive: it names the last byte of the page, not the byte after it.
        info.end_data_p = info.beg_data_p + kQ - 1;
        // The address counts bytes from the start of the image. Block 120 page 0 with five pages
        // per block gives 600 * 2112 = 1267200.
        info.beg_addr_lo = (block * m_case.geometry.pagesPerBlock + page) * kQ;
        info.num_sectors = 1;
        return info;
    }
    // Copies kQ bytes, so p must point to a full page of the 2112-byte form.
    std::vector<u8> Bytes(const u8* p) { return std::vector<u8>(p, p + kQ); }
    // A generated page in the byte order it was built in.
    std::vector<u8> Built(const u8* p) { return Swapped(Bytes(p)); }
    // Takes the log size noted before an action and returns copies of the entries added since. The
    // log must not have been cleared in between, or from would lie past its end.
    std::vector<std::string> PostsFrom(size_t from) {
        const auto& log = host().eventLog;
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
    }
};

// FcbCode is static, so these vectors need neither a fixture nor a built scheme. The single-bit
// inputs 0x01 and 0x80 pin the code contributions of the lowest and highest data bit.
TEST(Imx28Codes, ChecksumFcbCodeAndBch8Vectors) {
    EXPECT_EQ(Imx28::FcbCode(0x00), 0x00);
    EXPECT_EQ(Imx28::FcbCode(0xFF), 0x06);
    EXPECT_EQ(Imx28::FcbCode(0x01), 0x1C);
    EXPECT_EQ(Imx28::FcbCode(0x80), 0x0E);
}

TEST_F(Imx28Test, RegistryChecksumAndBch8Vectors) {
    schemetest::ExpectRegistryEntry(281, "Generic MPF NFC IMX28 BBT", "bbm/image/BBMgr_GMPF_NFC_IMX28_BBT.cpp");
    Build(Case(128, Partitions({{0, 127, 100}})));
    Initialize();
    u8 sum[4];
    std::vector<u8> zeros(508, 0), ones(508, 0xFF);
    // The checksum is the complement of the byte sum, stored low byte first. Zeros give ~0. For
    // 508 bytes of 0xFF the sum is 508 * 255 = 129540 = 0x1FA04, whose complement 0xFFFE05FB is
    // stored as FB 05 FE FF.
    Scheme()->ComputeCheckSum_IMX28(zeros.data(), sum, 0, 508);
    EXPECT_EQ(std::vector<u8>(sum, sum + 4), Hex({0xFF, 0xFF, 0xFF, 0xFF}));
    Scheme()->ComputeCheckSum_IMX28(ones.data(), sum, 0, 508);
    EXPECT_EQ(std::vector<u8>(sum, sum + 4), Hex({0xFB, 0x05, 0xFE, 0xFF}));

    struct Row {
        const char* name;
        std::vector<u8> message;  // chunk 0 with its 10 metadata bytes, or 512 bytes
        std::vector<u8> parity;
    } rows[] = {
        {"chunk 0 of 0xFF", std::vector<u8>(522, 0xFF),
         Hex({0xD4, 0x9D, 0x8B, 0x30, 0x8A, 0x8E, 0x08, 0xA2, 0x72, 0x32, 0xBF, 0x3C, 0xA4})},
        {"other chunk of 0xFF", std::vector<u8>(512, 0xFF),
         Hex({0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52})},
        {"chunk 0 abc", [] {
             // The three letters lie in the 10 metadata bytes in front of the chunk's data. A
             // parity that skipped the metadata would see only zeros here and come out as zero.
             std::vector<u8> m(522, 0);
             m[0] = 'a', m[1] = 'b', m[2] = 'c';
             return m;
         }(),
         Hex({0x06, 0xBB, 0x28, 0x15, 0xC1, 0x64, 0x77, 0xD0, 0x99, 0x0B, 0x06, 0x40, 0x58})},
    };
    for (auto& r : rows) {
        u8 parity[13];
        const bool first = r.message.size() == 522;
        // The last argument is the chunk's offset, and 0 selects the long message: the routine
        // then also covers the 10 bytes in front of the pointer. Those bytes must exist, which is
        // why the pointer is moved forward by 10. A nonzero offset covers just the 512 bytes from
        // the pointer.
        Scheme()->BCH_8bits_m13(r.message.data() + (first ? 10 : 0), parity, first ? 0 : 512);
        EXPECT_EQ(std::vector<u8>(parity, parity + 13), r.parity) << r.name;
    }
    // The fixed seed makes a failing message repeatable; the index n printed with the failure
    // identifies it.
    std::mt19937 rng(7);
    for (int n = 0; n < 8; ++n) {
        std::vector<u8> m(522);
        for (auto& b : m) b = static_cast<u8>(rng());
        u8 parity[13];
        Scheme()->BCH_8bits_m13(m.data() + 10, parity, 0);
        EXPECT_EQ(std::vector<u8>(parity, parity + 13), BitSerialParity(m.data(), 522)) << n;
        // Same buffer, but with a nonzero offset: only its first 512 bytes are coded and the 10
        // behind them must not matter. The vectors above use 512 as the offset and this uses 1024,
        // so both must select the same form.
        Scheme()->BCH_8bits_m13(m.data(), parity, 1024);
        EXPECT_EQ(std::vector<u8>(parity, parity + 13), BitSerialParity(m.data(), 512)) << n;
    }
}

TEST_F(Imx28Test, MapsUnderBothDbbtSettings) {
    for (u32 dbbt : {0u, 1u}) {
        SchemeCase sc = Case(128, Partitions({{0, 7, 4}, {8, 99, 80}, {100, 127, 20}}, {{"iMX DBBT Create?", dbbt}}));
        // The outer list is indexed by socket: blocks 2 and 10 are bad on socket 0 and block 101
        // on socket 2. They fall into partitions 0, 1 and 2, so one case shows the treatment of
        // all three.
        sc.badBlocks = {{{2, 10}, {}, {101}, {}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 128u);
        // Partition 0 keeps its blocks in place under both settings. Bad block 2 stays mapped to
        // itself and socket 0 gets no page for it, while socket 1, where the block is good, still
        // gets the image page.
        EXPECT_EQ(Map(0, 2), 2u);
        EXPECT_EQ(out.Find(Pass::Program, 0, 2, 0)->data, PageData::None());
        EXPECT_EQ(out.Find(Pass::Program, 1, 2, 0)->data, PageData::ImagePage(2, 0));
        EXPECT_EQ(Map(0, 9), 9u);
        if (dbbt == 0) {
            // The skip carries on through the unprogrammed tail of the partition, so logical 99
            // maps to 100, a block of the next partition. With Length 80 the programmed blocks are
            // 8 to 87, and the highest one lands on 88, still inside.
            for (u32 l = 10; l <= 99; ++l) EXPECT_EQ(Map(0, l), l + 1) << l;
        } else {
            // With the DBBT on, partition 1 is mapped one to one even over the bad block 10.
            EXPECT_EQ(Map(0, 10), 10u);
            EXPECT_EQ(Map(0, 11), 11u);
        }
        // Partition 2 skips under both settings.
        EXPECT_EQ(Map(2, 100), 100u);
        EXPECT_EQ(Map(2, 101), 102u);
        EXPECT_EQ(Map(2, 119), 120u);
        EXPECT_TRUE(host().failures.empty());
        // Enabled: the first Length blocks of each partition.
        for (u32 b : {0u, 3u, 8u, 87u, 100u, 119u}) EXPECT_TRUE(host().BlockEnableGet(1, b)) << b;
        for (u32 b : {4u, 7u, 88u, 99u, 120u, 127u}) EXPECT_FALSE(host().BlockEnableGet(1, b)) << b;
        // The log numbers sockets in reverse, as 4 minus the index: socket 0 is SKT:4 and socket 2
        // is SKT:2. The failure masks do not follow this order; they use bit 1 << socket.
        EXPECT_EQ(boottest::Contains(EventLog(), "SKT:4, Blocks mapped 10 --> 11"), dbbt == 0);
        EXPECT_TRUE(boottest::Contains(EventLog(), "SKT:2, Blocks mapped 101 --> 102"));
        Destroy();
    }
    EXPECT_TRUE(trace().Contains("BBMgr_GMPF_NFC_IMX28_BBT: dtor\n"));
}

TEST_F(Imx28Test, BbtDisabledMapsTheLastPartitionFromItsEnd) {
    // With "BBT Enabled" 0 partition 3 (200 .. 299, Length 4) is enabled
    // from its end: 299 .. 296.
    SchemeCase wide = Case(320, Partitions({{0, 7, 8}, {8, 99, 80}, {100, 199, 10}, {200, 299, 4}},
                                           {{"BBT Enabled", 0}}));
    Build(wide);
    Initialize();
    for (u32 b = 296; b <= 299; ++b) EXPECT_TRUE(host().BlockEnableGet(1, b)) << b;
    for (u32 b : {200u, 295u, 300u}) EXPECT_FALSE(host().BlockEnableGet(1, b)) << b;
    Destroy();

    // One bad block in the last partition: its top blocks stay inside it and
    // the socket passes; the blocks below absorb the bad block.
    SchemeCase sc = Case(128, Partitions({{0, 7, 8}, {8, 99, 80}, {100, 127, 20}}, {{"BBT Enabled", 0}}));
    // With Length 20 the programmed blocks are 108 to 127. Socket 1 has its bad block in the
    // middle of that range and socket 3 at the very top, where the downward mapping starts.
    sc.badBlocks = {{{}, {120}, {}, {127}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_TRUE(host().failures.empty());
    // Blocks above the bad one keep their place; from 120 down they move one lower, so 120 goes to
    // 119 and 108 to 107. On socket 3 the top block itself is bad and the whole range shifts.
    for (u32 l = 121; l <= 127; ++l) EXPECT_EQ(Map(1, l), l) << l;
    for (u32 l = 108; l <= 120; ++l) EXPECT_EQ(Map(1, l), l - 1) << l;
    EXPECT_EQ(Map(3, 127), 126u);
    EXPECT_EQ(Map(3, 108), 107u);
    for (u32 l = 108; l <= 127; ++l) EXPECT_EQ(out.Find(Pass::Program, 1, l, 0)->data, PageData::ImagePage(l, 0)) << l;
    // Physical block 107 is in use on this socket, but logical 107 lies below the last 20 blocks
    // and has no page of its own to program.
    EXPECT_EQ(out.Find(Pass::Program, 1, 107, 0), nullptr);
}

// A partition that runs out of good blocks fails only its own socket. The run still ends without a
// host error, and the other sockets go on.
TEST_F(Imx28Test, PartitionsWithoutRoomFailTheirSocket) {
    struct Row {
        const char* name;
        Features features;
        std::array<std::vector<u32>, 4> bad;
        Strings posts;
        std::vector<schemetest::FailureExpect> failures;
        int socket;
        u32 noPageBlock;  // a programmed block that socket gets no page for; 0: none
    } rows[] = {
        {"partition 2 with 3 bad blocks and 2 to spare",
         Partitions({{0, 7, 8}, {8, 99, 80}, {100, 109, 8}}), {{{}, {100, 103, 105}, {}, {}}},
         {"Not enough blocks in partition 2 on DUT3 \n"}, {{6, 2, 0, 1}}, 1, 107},
        {"partition 0 all bad", Partitions({{0, 1, 1}, {2, 99, 80}}), {{{0, 1}, {}, {}, {}}},
         {"Block 0 is bad on Skt4", "Not enough good blocks in partition 0 on DUT4 \n"}, {{6, 1, 0, 1}, {6, 1, 0, 1}},
         0, 0},
        // Fewer bad blocks than the partition's size, more than its spare:
        // logical 17 would land on partition 2's block 20.
        {"programmed block pushed out", Partitions({{0, 7, 8}, {8, 19, 10}, {20, 99, 70}}),
         {{{}, {}, {9, 10, 11}, {}}}, {"Not enough blocks in partition 1 on DUT2 \n"}, {{6, 4, 0, 1}}, 2, 17},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(128, r.features);
        sc.name = r.name;
        sc.badBlocks = r.bad;
        const auto& out = Run(sc);
        // Shortage must show up as a socket failure and not as an error that stops the run.
        ASSERT_EQ(out.errorStep, Step::None) << r.name << " " << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, 0) << r.name;
        Strings posts;
        for (const auto& l : EventLog())
            if (l.find("enough") != std::string::npos || l.find("is bad") != std::string::npos) posts.push_back(l);
        EXPECT_EQ(posts, r.posts) << r.name;
        ExpectFailures(r.failures);
        if (r.noPageBlock) {
            EXPECT_EQ(out.Find(Pass::Program, r.socket, r.noPageBlock, 0)->data, PageData::None()) << r.name;
            // No two programmed blocks share a physical block on that socket.
            std::map<u32, u32> used;
            for (const auto& p : out.placements)
                if (p.pass == Pass::Program && p.socket == r.socket && p.page == 0 && p.data.kind != PageData::Skipped) {
                    // emplace refuses a key already present, so a second logical block on the same
                    // physical one is caught. The lookup in the message then yields the block that
                    // claimed it first.
                    EXPECT_TRUE(used.emplace(p.physical, p.logical).second)
                        << r.name << ": blocks " << used[p.physical] << " and " << p.logical << " on " << p.physical;
                }
        }
        Destroy();
    }
}

TEST_F(Imx28Test, InitializeRefusesBrokenPartitionTablesAndSettings) {
    struct Row {
        const char* name;
        Features features;
        schemetest::Geometry geometry;
        u32 code;
        const char* message;
        const char* post;
    } rows[] = {
        {"end past the device", Partitions({{0, 129, 8}}), boottest::Page2112(128, 5), 553,
         "Partition End Address exceeds device size.",
         "Partition Table Error: Partition End Address exceeds device size 0  128 129 "},
        {"used partition with end all ones", Partitions({{0, 7, 8}, {8, kNone, 8}}), boottest::Page2112(128, 5), 553,
         "Partition End Address exceeds device size.", nullptr},
        {"end below start", Partitions({{10, 5, 1}}), boottest::Page2112(128, 5), 553,
         "Partition Start address exceeds end address.",
         "Partition Table Error: Partition Start address exceeds end address 0  128 10 5"},
        {"length past the size", Partitions({{0, 7, 9}}), boottest::Page2112(128, 5), 553,
         "Partition length exceeds partition size.", nullptr},
        {"overlap", Partitions({{0, 9, 8}, {9, 99, 8}}), boottest::Page2112(128, 5), 553, "Partition overlap.", nullptr},
        {"used after unused", [] {
             Features f = Partitions({{0, 9, 8}});
             f["QMP Partition 3 Start"] = 20;
             f["QMP Partition 3 End"] = 30;
             f["QMP Partition 3 Length"] = 4;
             return f;
         }(),
         boottest::Page2112(128, 5), 553, "Partition overlap.", nullptr},
        {"no partition used", Partitions({}), boottest::Page2112(128, 5), 553,
         "No partition used in the partition table.", nullptr},
        {"missing feature", [] {
             Features f = Partitions({{0, 9, 8}});
             f.erase("QMP Partition 2 End");
             return f;
         }(),
         boottest::Page2112(128, 5), 553, "Missing parameter: QMP Partition 2 End", nullptr},
        {"mark offset at the table's end",
         Partitions({{0, 9, 8}}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}),
         boottest::Page2112(128, 5), 553, "Bad Block Marker Offset exceeds the mark table.", nullptr},
        {"CHIP-ID block past the device", Partitions({{0, 9, 8}}, {{"ChipID-Programming", 1}}),
         boottest::Page2112(128, 5), 553, "ChipID-Sector exceeds device size.", nullptr},
        {"page without room for the FCB", Partitions({{0, 9, 8}}), [] {
             auto g = boottest::Page2112(128, 5);
             // 256 + 8 words are 528 bytes, while the FCB needs the page up to byte 1035: 512
             // bytes from 12 and their 512 code bytes from 524.
             g.mainWords = 256;
             g.spareWords = 8;
             return g;
         }(),
         552, "Page form not supported: FCB or coded chunks outside the page", nullptr},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(128, r.features);
        sc.name = r.name;
        sc.geometry = r.geometry;
        const auto& out = Run(sc);
        // Refusal has to come at Initialize, before a block map is built or a page is requested.
        EXPECT_EQ(out.errorStep, Step::Initialize) << r.name;
        EXPECT_EQ(out.errorCode, r.code) << r.name;
        EXPECT_EQ(out.errorMessage, r.message) << r.name;
        if (r.post) {
            EXPECT_TRUE(boottest::Contains(EventLog(), r.post)) << r.name;
        }
        if (m_scheme) Destroy();
    }
    // End = D passes Initialize; the map build stops.
    const auto& out = Run(Case(128, Partitions({{0, 128, 8}})));
    EXPECT_EQ(out.errorStep, Step::PowerUp);
    EXPECT_EQ(out.errorCode, 32u);
    EXPECT_EQ(out.errorMessage, "assert failed: endPart<m_dev_blocks");
}

// The kinds column lists the nonzero entries expected besides entry 63. Entry 0 is set in all
// rows; an offset adds a second entry of the same kind only when "Special BB Mark Valid" is 1.
TEST_F(Imx28Test, MarkTableAndTranslationBounds) {
    struct Row {
        const char* name;
        u8 width;
        Features marks;
        std::vector<std::pair<size_t, u16>> kinds;
    } rows[] = {
        {"8-bit", 8, {}, {{0, 3}}},
        {"8-bit with an offset", 8, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 3}, {7, 3}}},
        {"16-bit", 16, {}, {{0, 1}}},
        {"16-bit masks 1", 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {10, 3}}},
        {"16-bit masks 2", 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {10, 5}}},
        {"offset without valid", 16, {{"Bad Block Marker Offset", 10}}, {{0, 1}}},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(64, Partitions({{0, 63, 8}}, r.marks));
        sc.name = r.name;
        sc.geometry = boottest::Page2112(64, 5, r.width);
        Build(sc);
        Initialize();
        ASSERT_EQ(m_scheme->HasSpecialBBmark(), 1);
        std::vector<u16> want(64, 0);
        // The closing value is the same for both bus widths and all mask settings, so it is set
        // once for all rows.
        want[63] = 15;
        for (const auto& k : r.kinds) want[k.first] = k.second;
        const u16* t = m_scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<u16>(t, t + 64), want) << r.name;
        EXPECT_EQ(m_scheme->BBMDisturbBlankCheck(), 1);
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 64u);
        Destroy();
    }
    SchemeCase sc = Case(64, Partitions({{0, 7, 8}, {8, 63, 40}}));
    sc.badBlocks = {{{}, {}, {}, {60}}};
    Run(sc);
    // The bad block 60 pushes later blocks up by one, so logical 63 would need block 64. That lies
    // outside the device, and the map holds at 63 instead.
    EXPECT_EQ(Map(3, 63), 63u);  // past the device: the partition's end
    // Logical block numbers end at the device size minus one; the first number beyond is an error
    // and is not clamped.
    sim::HostError e = EXPECT_HOST_ERROR(Map(0, 64), 552);
    EXPECT_EQ(e.message, "Wrong Block # Passed In");
}

TEST_F(Imx28Test, FcbCheckOnTheImagesFirstPage) {
    // Block 0 page 0 carrying a valid FCB: checksum of bytes 16..523 at 12,
    // one code byte per byte 12..523 from 524.
    auto fcb = [](std::vector<u8>& image, int wrongCode) {
        u8* p = image.data();
        u32 sum = 0;
        for (u32 i = 16; i < 524; ++i) sum += p[i];
        // The checksum has to be stored before the codes are computed, because bytes 12 to 15 are
        // themselves among the 512 coded bytes.
        StoreLE32(p + 12, ~sum);
        for (u32 i = 0; i < 512; ++i) p[524 + i] = Imx28::FcbCode(p[12 + i]);
        // One flipped bit in a stored code byte leaves the checksum valid, so only the code
        // comparison can find it.
        if (wrongCode >= 0) p[524 + wrongCode] ^= 0x01;
    };
    struct Row {
        const char* name;
        int wrongCode;  // -1 none; -2 a wrong checksum
        u32 code;
        u32 programming;
    } rows[] = {{"valid", -1, 0, 1}, {"one wrong code byte", 300, 552, 1}, {"wrong checksum", -2, 0, 0}};
    for (const auto& r : rows) {
        SchemeCase sc = Case(64, Partitions({{0, 63, 8}}, {{"Debug Messages in Eventlog", 0}}));
        sc.name = r.name;
        sc.editImage = [&r, fcb](std::vector<u8>& image) {
            fcb(image, r.wrongCode >= 0 ? r.wrongCode : -1);
            // Done after the codes are written, so the stored checksum no longer fits the sum.
            if (r.wrongCode == -2) image[12] ^= 0x01;
        };
        Build(sc);
        Initialize();
        PowerUp();
        // Noted after power-up, so that only posts caused by the page request are counted.
        const size_t from = host().eventLog.size();
        if (r.code) {
            sim::HostError e = EXPECT_HOST_ERROR(Page(0, 0), r.code);
            EXPECT_EQ(e.message, "FCB ECC error in Image!");
            const u8 stored = static_cast<u8>(Imx28::FcbCode(ImagePagePtr(0, 0)[12 + 300]) ^ 0x01);
            char line[100];
            // S is the page size in hexadecimal, 2112 = 0x840. The stored code comes first and the
            // recalculated one second; code byte 300 belongs to page byte 312.
            snprintf(line, sizeof line, "FCB  Blk:0 P:0 S:840 ECC: %X <-> %X does not match image!", stored,
                     Imx28::FcbCode(ImagePagePtr(0, 0)[12 + 300]));
            EXPECT_EQ(PostsFrom(from).back(), line) << r.name;
        } else {
            auto data = Page(0, 0);
            // Comparing pointers shows that the image's page is passed on itself and not a copy of
            // it.
            EXPECT_EQ(data[0], ImagePagePtr(0, 0)) << r.name;
            EXPECT_EQ(PostsFrom(from).size(), r.programming ? 2u : 0u) << r.name;
            if (r.programming) {
                EXPECT_EQ(PostsFrom(from).back(), "FCB  Blk:0 P:0 S:840 ECC-SED: recalculated & Verified with image.");
            }
        }
        EXPECT_EQ(Imx28::programming, r.programming) << r.name;
        Destroy();
    }
}

// Without CHIP-ID programming the CHIP-ID block is programmed like any
// other, from the whole request.
TEST_F(Imx28Test, ChipIdBlockIsOrdinaryWhileChipIdProgrammingIsOff) {
    // Partition 2 has Length 28, so block 120 is among its programmed blocks even without the
    // CHIP-ID setting.
    const auto& out = Run(Case(128, Partitions({{0, 7, 8}, {8, 99, 80}, {100, 127, 28}}, {{"ChipID-Sector", 120}})));
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.Find(Pass::Program, 0, 120, 0)->data, PageData::ImagePage(120, 0));
}

// Cases with the DBBT switched on. The tag at byte 14 of page 0 in blocks 4 to 7 is what turns
// those pages into generated ones; page 0 then becomes the header and page 4 the list.
class Imx28Dbbt : public Imx28Test {
protected:
    // Partition 0 holds the FCB copies and the DBBT blocks 4..7; the image's
    // page 0 of those blocks carries the tag.
    SchemeCase DbbtCase(u32 blocks = 320, u32 lastLength = 20) {
        SchemeCase sc = Case(blocks, Partitions({{0, 7, 8}, {8, 99, 80}, {100, blocks - 1, lastLength}},
                                                {{"iMX DBBT Create?", 1}, {"Debug Messages in Eventlog", 0}}));
        sc.editImage = [](std::vector<u8>& image) {
            // The offset assumes five pages of kQ bytes per block. A case with another page size
            // has to replace editImage, as the 4224-byte one does.
            for (u32 b = 4; b < 8; ++b) std::memcpy(&image[(b * 5) * kQ + 14], "DBBT", 4);
        };
        return sc;
    }
    // The chunks' parity as the page layout places it, checked against the
    // bit-serial divider.
    void ExpectCoded(const std::vector<u8>& page, const std::string& what) {
        for (u32 j = 0; j < kQ / 512; ++j) {
            // Each chunk takes 512 data bytes and 13 parity bytes after the 10 metadata bytes. For
            // 2112 bytes the chunks start at 10, 535, 1060 and 1585, and the last parity ends at
            // 2109, so bytes 2110 and 2111 are outside the code.
            const u32 at = 10 + 525 * j;
            // Only the first chunk's message includes the 10 metadata bytes, which makes it 522
            // bytes long and start at byte 0.
            std::vector<u8> want = j == 0 ? BitSerialParity(&page[0], 522) : BitSerialParity(&page[at], 512);
            EXPECT_EQ(std::vector<u8>(page.begin() + at + 512, page.begin() + at + 525), want) << what << " chunk " << j;
        }
    }
};

TEST_F(Imx28Dbbt, HeaderAndListPagesForBadBlocks5And300) {
    SchemeCase sc = DbbtCase();
    // Block 300 lies outside the programmed blocks 100 to 119 of its partition but must still be
    // listed: the table covers bad blocks of the whole device.
    sc.badBlocks = {{{}, {5, 300}, {}, {}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    for (u32 b = 4; b < 8; ++b) {
        // Socket 1: block 5 is bad, so it gets nothing there.
        const auto* header = out.Find(Pass::Program, 1, b, 0);
        const auto* list = out.Find(Pass::Program, 1, b, 4);
        // Partition 0 does not skip, so the copy meant for block 5 is dropped on this socket and
        // the three other copies remain.
        if (b == 5) {
            EXPECT_EQ(header->data, PageData::None());
            continue;
        }
        std::vector<u8> h = Swapped(header->data.bytes);
        std::vector<u8> image(ImagePagePtr(b, 0), ImagePagePtr(b, 0) + kQ);
        // The count of bad blocks is at 22 and the number of list pages at 26. The image supplies
        // bytes 0 to 9 and 14 to 21; the checksum at 10 is made anew.
        EXPECT_EQ(LoadLE32(&h[22]), 2u);
        EXPECT_EQ(LoadLE32(&h[26]), 1u);
        EXPECT_TRUE(std::equal(h.begin(), h.begin() + 10, image.begin()));
        EXPECT_TRUE(std::equal(h.begin() + 14, h.begin() + 22, image.begin() + 14));
        u32 sum = 0;
        // The range 14 to 521 is the rest of chunk 0 after the checksum, 508 bytes. It includes
        // the new count, so the checksum of the image's page could not be kept.
        for (u32 i = 14; i < 522; ++i) sum += h[i];
        EXPECT_EQ(LoadLE32(&h[10]), ~sum);
        ExpectCoded(h, "header");
        EXPECT_EQ(h[2110], image[2110]);
        EXPECT_EQ(h[2111], image[2111]);

        std::vector<u8> l = Swapped(list->data.bytes);
        // After the 10 metadata bytes come four zero bytes, the count 2 at 14, and the block
        // numbers from 18 in four bytes each, low byte first: 5, then 300 = 0x12C as 2C 01 00 00.
        EXPECT_EQ(std::vector<u8>(l.begin(), l.begin() + 26),
                  Hex({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
                       0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00}));
        // The offset is the main area counted in words, 1024, although it is used here as a byte
        // position. It falls into chunk 1's data, so that chunk's parity must be computed with the
        // 0xFF in place.
        EXPECT_EQ(l[1024], 0xFF);  // byte m_mainarea_sz
        EXPECT_EQ(l[600], 0x00);
        ExpectCoded(l, "list");
    }
    // Socket 0 has no bad block: count 0, one list page, page 4 the image's.
    std::vector<u8> h0 = Swapped(out.Find(Pass::Program, 0, 4, 0)->data.bytes);
    EXPECT_EQ(LoadLE32(&h0[22]), 0u);
    EXPECT_EQ(LoadLE32(&h0[26]), 1u);
    EXPECT_EQ(out.Find(Pass::Program, 0, 4, 4)->data.bytes, std::vector<u8>(ImagePagePtr(4, 4), ImagePagePtr(4, 4) + kQ));
    // The first header page of the set is posted once.
    int posted = 0;
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test;
    // the comparison then adds 0 or 1.
    for (const auto& l : EventLog()) posted += l.rfind("DBBT Blk:4 P:0 Added CRC: ", 0) == 0;
    EXPECT_EQ(posted, 1);
}

TEST_F(Imx28Dbbt, PagesWithoutTheTagAndCodedPagesAt4224) {
    // Without "DBBT" in the image's page 0 the page is the image's own.
    SchemeCase plain = DbbtCase(128);
    plain.editImage = nullptr;
    // A bad block is present, so a list would be due if the tag were there. That leaves the
    // missing tag as the reason for the unchanged page.
    plain.badBlocks = {{{}, {100}, {}, {}}};
    const auto& out = Run(plain);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.Find(Pass::Program, 1, 4, 0)->data.bytes, std::vector<u8>(ImagePagePtr(4, 0), ImagePagePtr(4, 0) + kQ));
    Destroy();

    // Q = 4224: eight chunks; chunk 7's data at 3685..4196, parity behind.
    SchemeCase big = DbbtCase(128);
    big.geometry.mainWords = 2048;
    big.geometry.spareWords = 64;
    big.badBlocks = {{{}, {100}, {}, {}}};
    const u32 q = 4224;
    big.editImage = [q](std::vector<u8>& image) {
        // Replaces the edit from DbbtCase, whose steps of kQ bytes would put the tags in the wrong
        // places of an image with 4224-byte pages.
        for (u32 b = 4; b < 8; ++b) std::memcpy(&image[(b * 5) * q + 14], "DBBT", 4);
    };
    const auto& out2 = Run(big);
    ASSERT_EQ(out2.errorStep, Step::None) << out2.errorMessage;
    std::vector<u8> l = Swapped(out2.Find(Pass::Program, 1, 4, 4)->data.bytes);
    ASSERT_EQ(l.size(), q);
    // Chunk 7 starts at 10 + 7 * 525 = 3685, its parity at 4197, and the code ends at 4209. The
    // bytes behind it stay zero, and the 0xFF byte moves to 2048 with the larger main area.
    EXPECT_EQ(std::vector<u8>(l.begin() + 4197, l.begin() + 4210), BitSerialParity(&l[3685], 512));
    EXPECT_EQ(l[4210], 0x00);
    EXPECT_EQ(l[2048], 0xFF);
}

TEST_F(Imx28Dbbt, MoreBadBlocksThanTheListHoldsFailTheSocket) {
    SchemeCase sc = DbbtCase();
    // Raised above the 127 bad blocks used here, so that the limit reached is the list page's own:
    // chunk 0 ends at byte 521 and entries start at 18, which leaves 504 / 4 = 126.
    sc.geometry.maxBad = 140;
    // Blocks 150 to 276 lie above the programmed part of partition 2, which still has far more
    // than 20 good blocks. The single failure expected below therefore comes from the list and not
    // from a lack of room.
    for (u32 b = 150; b < 277; ++b) sc.badBlocks[3].push_back(b);  // 127 blocks
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_TRUE(boottest::Contains(EventLog(), "Too many bad blocks for the DBBT on DUT1: 127, at most 126"));
    ExpectFailures({{6, 8, 0, 1}});
    // A list that is cut short would hide a bad block, so the socket gets neither header nor list.
    EXPECT_EQ(out.Find(Pass::Program, 3, 4, 0)->data, PageData::None());
    EXPECT_EQ(out.Find(Pass::Program, 3, 4, 4)->data, PageData::None());
}

TEST_F(Imx28Dbbt, ChipIdPageAfterAValidFcb) {
    auto validFcb = [](std::vector<u8>& image) {
        u8* p = image.data();
        u32 sum = 0;
        for (u32 i = 16; i < 524; ++i) sum += p[i];
        StoreLE32(p + 12, ~sum);
        for (u32 i = 0; i < 512; ++i) p[524 + i] = Imx28::FcbCode(p[12 + i]);
    };
    // Relocation needs a valid FCB and something to write: a signature, or image bytes 0 to 31
    // that are not all 0xFF. The signature wins over the image bytes and is filled up with 0xFF to
    // 32 bytes.
    struct Row {
        const char* name;
        const char* signature;  // null: absent
        bool blankImage;        // the image's bytes 0..31 of the CHIP-ID page all 0xFF
        bool fcb;
        bool relocated;
        std::vector<u8> first32;  // bytes 10..41 when relocated
    } rows[] = {
        {"signature", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", false, true, true,
         std::vector<u8>({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                          'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '3', '4', '5'})},
        {"short signature", "XYZ", false, true, true, [] {
             std::vector<u8> v(32, 0xFF);
             v[0] = 'X', v[1] = 'Y', v[2] = 'Z';
             return v;
         }()},
        {"no signature, blank page", nullptr, true, true, false, {}},
        {"no signature, data in the page", nullptr, false, true, true, {}},
        {"FCB checksum fails", "ABC", false, false, false, {}},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(128, Partitions({{0, 7, 8}, {8, 99, 80}, {100, 127, 20}},
                                             {{"ChipID-Programming", 1}, {"ChipID-Sector", 120}}));
        sc.name = r.name;
        if (r.signature) sc.textFeatures["SIGNATURE"] = r.signature;
        sc.editImage = [&r, validFcb](std::vector<u8>& image) {
            if (r.fcb) validFcb(image);
            if (r.blankImage) std::memset(&image[120 * 5 * kQ], 0xFF, 32);
        };
        Build(sc);
        Initialize();
        PowerUp();
        // Partition 2 enables only blocks 100 to 119, so block 120 is enabled here because of the
        // CHIP-ID setting.
        EXPECT_TRUE(host().BlockEnableGet(1, 120)) << r.name;
        // Requesting block 0 page 0 runs the FCB check, whose result the CHIP-ID page depends on.
        // It has to come before the request for block 120.
        Page(0, 0);
        ImagePageInfo one = OnePage(120, 0);
        BadBlockMgr::DATA_MODE_E mode;
        auto data = PageIn(120, 0, one, &mode);
        std::vector<u8> image(ImagePagePtr(120, 0), ImagePagePtr(120, 0) + kQ);
        for (int s = 0; s < 4; ++s) {
            // Without relocation the bytes equal the image's in the image's own order, so Bytes is
            // used; a generated page has to go through Built first.
            if (!r.relocated) {
                EXPECT_EQ(Bytes(data[s]), image) << r.name << " socket " << s;
                continue;
            }
            std::vector<u8> p = Built(data[s]);
            EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 10), std::vector<u8>(10, 0xFF)) << r.name;
            std::vector<u8> want = r.first32.empty() ? std::vector<u8>(image.begin(), image.begin() + 32) : r.first32;
            EXPECT_EQ(std::vector<u8>(p.begin() + 10, p.begin() + 42), want) << r.name;
            for (u32 j = 0; j < 4; ++j) {
                const u32 at = 10 + 525 * j;
                std::vector<u8> parity(p.begin() + at + 512, p.begin() + at + 525);
                EXPECT_EQ(parity, j == 0 ? BitSerialParity(&p[0], 522) : BitSerialParity(&p[at], 512)) << r.name;
            }
        }
        // A window of one page whose request says more than one unit.
        one.num_sectors = 2;
        sim::HostError e = EXPECT_HOST_ERROR(PageIn(120, 0, one), 32);
        EXPECT_EQ(e.message, "assert failed: img_page_info.num_sectors == 1");
        Destroy();
    }
}

// Plays the device side of the DBBT read: the tests fill pages per socket, and ReadAll feeds them
// to the scheme in the order it asks for them.
class Imx28ReadBack : public Imx28Test {
protected:
    // Device pages of blocks 4..8, pages 0..4, per socket; erased unless set.
    std::map<std::pair<int, int>, std::array<std::vector<u8>, 4>> pages;
    void SetPage(int socket, int block, int page, std::vector<u8> bytes) {
        auto& slot = pages[{block, page}];
        // The first call for a page gives all four sockets an erased one, so sockets that are not
        // set later read as fresh. Pages already set for other sockets are kept.
        for (auto& p : slot)
            if (p.empty()) p.assign(kQ, 0xFF);
        slot[socket] = Swapped(bytes);
    }
    // Only the tag and the count are filled in. Checksum and parity stay 0xFF, so the read-back
    // has to recognise a header without them.
    static std::vector<u8> HeaderPage(u32 n) {
        std::vector<u8> p(kQ, 0xFF);
        std::memcpy(&p[14], "DBBT", 4);
        StoreLE32(&p[22], n);
        return p;
    }
    static std::vector<u8> ListPage(const std::vector<u32>& blocks, u32 count = 0) {
        std::vector<u8> p(kQ, 0);
        // A count of 0 means the number of blocks given. Another value lets the page claim more
        // entries than are filled in.
        StoreLE32(&p[14], count ? count : static_cast<u32>(blocks.size()));
        for (size_t k = 0; k < blocks.size(); ++k) StoreLE32(&p[18 + 4 * k], blocks[k]);
        return p;
    }
    int ReadAll(u8* info) {
        // Starts the read over, which lets one test call ReadAll twice on the same scheme without
        // results from the first pass in the second.
        m_scheme->BB_InitialHandleBBMark();
        EXPECT_EQ(m_scheme->BB_TableGetNumPages(), 25);
        for (int i = 0; i < 25; ++i) {
            int block = -1, page = -1;
            EXPECT_EQ(m_scheme->BB_TableQueryPage(i, block, page), 1);
            // Pages run through block 4 first, then on to block 8: index 7 is block 5 page 2. The
            // index after the last, 25, must be refused with 0.
            EXPECT_EQ(block, 4 + i / 5);
            EXPECT_EQ(page, i % 5);
            // Holds the bus words the four pointers refer to, so it has to outlive the call to
            // BB_TableAnalyzeResult in this round.
            std::array<std::vector<u16>, 4> entries;
            u16* data[4];
            auto it = pages.find({block, page});
            for (int s = 0; s < 4; ++s) {
                std::vector<u8> p = it == pages.end() ? std::vector<u8>(kQ, 0xFF) : it->second[s];
                entries[s] = boottest::BusEntries(p, 16);
                data[s] = entries[s].data();
            }
            EXPECT_EQ(m_scheme->BB_TableAnalyzeResult(i, data), 1);
        }
        int block = 0, page = 0;
        EXPECT_EQ(m_scheme->BB_TableQueryPage(25, block, page), 0);
        return m_scheme->BB_GetBadBlockInfo(info);
    }
};

TEST_F(Imx28ReadBack, DbbtCopiesGiveTheMapAndMixedSetsFailTheFreshSockets) {
    Build(Case(320, Partitions({{0, 319, 8}}, {{"Debug Messages in Eventlog", 0}})));
    Initialize();
    // Filled with a value that cannot be a real result, so a byte the scheme fails to write shows
    // up in the comparison with want.
    std::vector<u8> info(320, 0xEE);
    // All fresh: no map, no post.
    const size_t from = host().eventLog.size();
    EXPECT_EQ(ReadAll(info.data()), 0);
    EXPECT_TRUE(PostsFrom(from).empty());

    // Sockets 0 and 1 programmed before (copies in blocks 4..7), socket 2
    // fresh, socket 3 with a header whose list is longer than the 9 entries
    // a list of this job holds: not a list.
    for (int b = 4; b < 8; ++b) {
        SetPage(0, b, 0, HeaderPage(2));
        SetPage(0, b, 4, ListPage({5, 300}));
        SetPage(1, b, 0, HeaderPage(1));
        // Only the low 16 bits of an entry count: 0x10000 + 17 must be read as block 17.
        SetPage(1, b, 4, ListPage({0x10000 + 17}));
        SetPage(3, b, 0, HeaderPage(10));
        SetPage(3, b, 4, ListPage({1, 2}, 10));
    }
    const size_t from2 = host().eventLog.size();
    ASSERT_EQ(ReadAll(info.data()), 1);
    std::vector<u8> want(320, 0);
    // One byte per block with bit 1 << socket: socket 0 marks blocks 5 and 300 with 1, and socket
    // 1 marks block 17 with 2. Socket 3's rejected list must leave no mark on blocks 1 and 2.
    want[5] = want[300] = 1;
    want[17] = 2;
    EXPECT_EQ(info, want);
    Strings posts = PostsFrom(from2);
    // skt is 4 minus the socket index and badDUT the bit mask, so socket 2 shows as 2 and 4, and
    // socket 3 as 1 and 8. Socket 3 counts as fresh because its list was not accepted.
    EXPECT_TRUE(boottest::Contains(posts, "Fresh and Reprogram devices are mixed  skt:2 badDUT:4 2"));
    EXPECT_TRUE(boottest::Contains(posts, "Fresh and Reprogram devices are mixed  skt:1 badDUT:8 2"));
    ExpectFailures({{6, 4, 0x4242, 1}, {6, 8, 0x4242, 1}});
}

}  // namespace

// Scheme 172: the boot-loader area in blocks 0 to 7, the XSR area in the
// six-block layout after it, the "XSRPARTI" page, the shared empty map page
// and the 3-byte spare code of large PCB pages.
#include <initializer_list>
#include <random>

#include "SixBlockPages.h"
#include "XsrCases.h"
#include "xsr/BBMgr_ADI_XSR.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// D = 48, RBA 36-47, unlocked part from 16, a loader of `boot` blocks.
SchemeCase AdiCase(schemetest::Geometry g, u32 boot, const std::vector<Partition>& parts = {}) {
    // The tests add their bad blocks to the returned case, so the defaults here describe a device
    // without any.
    SchemeCase sc;
    sc.schemeId = 172;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    // With 48 blocks the RBA start works out as 48 - 12 = 36. Deriving it from the device size
    // keeps the area at the end of the device, which Initialize insists on.
    sc.features = {{"Unlocked area: Start block", 16},
                   {"RBA area: Number of blocks", 12},
                   {"RBA area: Start block", g.devBlocks - 12},
                   {"BootCode SizeBlock", boot},
                   {"Partition Table Format start size", 0}};
    // The feature names count partitions from 1, so parts[0] becomes "Partition 1 ID" and its
    // companions.
    for (size_t n = 0; n < parts.size(); ++n) {
        std::string p = "Partition " + std::to_string(n + 1) + " ";
        sc.features[p + "ID"] = parts[n].id;
        sc.features[p + "Attribute"] = parts[n].attribute;
        sc.features[p + "Start"] = parts[n].start;
        sc.features[p + "Length"] = parts[n].length;
    }
    return sc;
}

// The code by its definition: line parities over the byte index, column
// parities over the bit position, inverted, in the bus width's packing.
Bytes ReferenceAdiEcc(const Bytes& d, bool wide) {
    // Nine index bits address 512 bytes and three address the bits of a byte, with two parities
    // per index bit: 18 + 6 = 24 bits, exactly three code bytes.
    int lp[18] = {}, cp[6] = {};
    for (u32 i = 0; i < 512; ++i)
        for (u32 j = 0; j < 8; ++j) {
            int v = (d[i] >> j) & 1;
            // Index bit k picks the even entry when clear and the odd one when set. A set bit in
            // byte 5 (binary 101) flips lp[1], lp[2] and lp[5], then lp[6], lp[8] and so on up to
            // lp[16].
            for (u32 k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= v;
            for (u32 k = 0; k < 3; ++k) cp[2 * k + ((j >> k) & 1)] ^= v;
        }
    // Bits from bit 7 down; negative numbers are column parities -1 - n.
    auto pack = [&](std::initializer_list<int> bits) {
        u8 b = 0;
        // Shifting left for each entry puts the first listed parity in bit 7 and the eighth in bit
        // 0, so each list must hold eight entries.
        for (int x : bits) b = static_cast<u8>((b << 1) | (x >= 0 ? lp[x] : cp[-1 - x]));
        return static_cast<u8>(~b);
    };
    // Line parity 0 is a valid index, so column parities start at -1: CP0 maps to cp[0] and CP5 =
    // -6 to cp[5].
    const int CP0 = -1, CP1 = -2, CP2 = -3, CP3 = -4, CP4 = -5, CP5 = -6;
    // Both layouts hold the same 24 parities. Read in the order byte 1, byte 0, byte 2, the wide
    // code is the narrow one rotated right by two bits.
    if (wide)
        return {pack({13, 12, 11, 10, 9, 8, 7, 6}), pack({CP3, CP2, CP1, CP0, 17, 16, 15, 14}),
                pack({5, 4, 3, 2, 1, 0, CP5, CP4})};
    return {pack({11, 10, 9, 8, 7, 6, 5, 4}), pack({CP1, CP0, 17, 16, 15, 14, 13, 12}),
            pack({3, 2, 1, 0, CP5, CP4, CP3, CP2})};
}

class AdiXsr : public schemetest::SchemeHarness {};

TEST_F(AdiXsr, LoaderAreaAndTheXsrArea) {
    // A loader of 3 blocks in the 8-block area leaves 8 - 3 = 5 spares, which sets the limit
    // between sockets 1 and 2 below.
    SchemeCase sc = AdiCase(Small8(48), 3);
    // Socket 0: a bad loader block; socket 1: five, as many as the loader
    // spares; socket 2: six; socket 3: bad 5 in the loader, 9 locked, 20
    // unlocked.
    sc.badBlocks = {{{1}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, {5, 9, 20}}};
    const auto& out = Run(sc);
    // Too many bad loader blocks drop the one socket and do not stop the run, so no step reports
    // an error.
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // The mask 0x4 is bit 2, the socket with six bad loader blocks. Socket 1 with five must not
    // appear.
    ExpectFailures({{6, 0x4, 0, 1}});
    EXPECT_EQ(EventLog().back(),
              "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT2 \n");
    // 36 blocks up to the RBA plus 6 metadata blocks, logical 0 to 41.
    EXPECT_EQ(out.progBlocks, 42u);
    EXPECT_EQ(out.readBlocks, 42u);
    // Loader blocks 0-2 skipped past the bad ones; 3-7 not programmed.
    EXPECT_EQ(Physical(out, 0, 0), 0u);
    // With block 1 bad, the loader shifts up by one: logical 1 goes to block 2 and logical 2 to
    // block 3. Nothing is taken from the RBA.
    EXPECT_EQ(Physical(out, 0, 1), 2u);
    EXPECT_EQ(Physical(out, 0, 2), 3u);
    // Five bad loader blocks leave 0, 6 and 7.
    EXPECT_EQ(Physical(out, 1, 1), 6u);
    EXPECT_EQ(Physical(out, 1, 2), 7u);
    for (u32 l = 3; l < 8; ++l) EXPECT_EQ(out.Find(Pass::Program, 0, l, 0), nullptr) << l;
    // The XSR area in place or replaced; the metadata blocks at R + k.
    EXPECT_EQ(Physical(out, 3, 8), 8u);
    // Locked blocks are replaced from the top of the RBA downwards. Metadata holds 47 and 46, so
    // 45 is the first one free.
    EXPECT_EQ(Physical(out, 3, 9), 45u);
    // Unlocked blocks are replaced upwards, after the four metadata blocks 36 to 39.
    EXPECT_EQ(Physical(out, 3, 20), 40u);
    // The first four metadata blocks count up from 36 and the last two down from 47. The bad
    // loader block 5 shifts none of them.
    const u32 meta[6] = {36, 37, 38, 39, 47, 46};
    for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Physical(out, 3, 36 + k), meta[k]) << k;
    // Maps: bad 9 locked, 20 unlocked; 5 in the loader in neither.
    const PageShape shape = Shape(sc.geometry);
    // An entry is the bad block followed by its replacement, matching the physical blocks checked
    // above.
    Bytes t4 = MapPage(shape, kHeader, {{9, 45}}, 36);
    PutSpare512(t4, shape, 4, 36, 48, 8);
    Bytes t3 = MapPage(shape, kHeader, {{20, 40}}, 36);
    PutSpare512(t3, shape, 3, 36, 48, 8);
    // Logical 40 is the locked control block and 38 the unlocked one. On small pages their maps
    // start at page 4.
    EXPECT_EQ(Got(out, 3, 40, 4), t4);
    EXPECT_EQ(Got(out, 3, 38, 4), t3);
    // The host's program enables.
    std::vector<std::vector<u64>> enables, want;
    // Sets and the commit are collected in one list so that the comparison also proves their
    // order.
    for (const auto& c : host().calls)
        if (c.name == "BlockEnableSet" || c.name == "BlockEnableCommit") enables.push_back(c.args);
    // The unused loader blocks 3 to 7 are disabled, the metadata blocks enabled and the rest of
    // the RBA disabled. Other blocks get no call.
    for (u64 b = 3; b < 8; ++b) want.push_back({1, b, 0});
    for (u64 b = 36; b < 42; ++b) want.push_back({1, b, 1});
    for (u64 b = 42; b < 48; ++b) want.push_back({1, b, 0});
    // The commit has no arguments, so it shows up as an empty entry, and it has to come last.
    want.push_back({});
    EXPECT_EQ(enables, want);
}

TEST_F(AdiXsr, PagesOnSmallPages) {
    // Twelve different values make a swapped field or partition visible.
    const std::vector<Partition> three = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const auto& out = Run(AdiCase(Small8(48), 3, three));
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const std::vector<std::string> log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Partition info number is 3 \n"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "m_usRBAStartNo=36, m_usRBABlkAmount=12 m_dwBootLoaderBlks = 3"),
              log.end());
    const PageShape shape = Shape(m_case.geometry);
    // A control page names the blank block paired with its own: the one in block 38 names 39, and
    // the one in block 47 names 46.
    Bytes t0 = ControlPage(shape, "ULOCKPCH", 39);
    PutSpare512(t0, shape, 0, 36, 48, 8);
    Bytes t1 = PartitionPage(shape, 0x00010000, three);
    Bytes t2 = ControlPage(shape, "LOCKPCHD", 46);
    PutSpare512(t2, shape, 2, 36, 48, 8);
    const Bytes blank = shape.Blank();
    // The rows hold references, so the pages above must outlive the table. Control pages appear in
    // pages 0 and 1, the partition page in pages 2 and 3 of the locked block alone, and the paired
    // blocks stay blank.
    struct Row {
        u32 k, page;
        const Bytes& want;
    } rows[] = {{0, 0, blank}, {1, 3, blank}, {2, 0, t0}, {2, 1, t0}, {2, 2, blank}, {3, 0, blank},
                {4, 0, t2},    {4, 1, t2},    {4, 2, t1}, {4, 3, t1}, {5, 7, blank}};
    for (const auto& r : rows) EXPECT_EQ(Got(out, 1, 36 + r.k, r.page), r.want) << r.k << " " << r.page;
    // The version word: 00 00 01 00.
    EXPECT_EQ(Slice(t1, 8, 4), (Bytes{0x00, 0x00, 0x01, 0x00}));
}

TEST_F(AdiXsr, LargePagesWithTheEmptyMapPageAndTheirCodes) {
    SchemeCase sc = AdiCase(Large16(48, 4), 2, {{7, 7, 7, 7}});
    sc.badBlocks[0] = {9, 20};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const PageShape shape = Shape(sc.geometry);
    // The order matters: the code is computed over the first 512 bytes before the pair swap and
    // stored at spare offset 8, then swapped along with the page.
    auto large = [&](Bytes p) {
        PutSpareLarge(p, shape);
        Put(p, 2048 + 8, ReferenceAdiEcc(Slice(p, 0, 512), true));
        return Swap16(p);
    };
    Bytes t0 = large(ControlPage(shape, "ULOCKPCH", 39));
    Bytes t1 = large(PartitionPage(shape, 0x00010000, {{7, 7, 7, 7}}));
    Bytes t2 = large(ControlPage(shape, "LOCKPCHD", 46));
    Bytes t3 = large(MapPage(shape, kHeader, {{20, 40}}, 36));
    Bytes t4 = large(MapPage(shape, kHeader, {{9, 45}}, 36));
    // A map without entries, expected in sectors 2 and 3 of both the locked and the unlocked map
    // page.
    Bytes t5 = large(MapPage(shape, kHeader, {}, 36));
    auto first = [](const Bytes& t) { return std::make_pair(Sector(t, 0), Group(t, 0)); };
    const Bytes none;
    // One large page takes the place of four small ones: small pages 0 to 3 become the sectors of
    // page 0, and the maps from page 4 on move to page 1. The unlocked block has no partition
    // table for sectors 2 and 3.
    EXPECT_EQ(Got(out, 0, 38, 0), Composite(2112, {first(t0), first(t0), {none, none}, {none, none}}));
    EXPECT_EQ(Got(out, 0, 38, 1), Composite(2112, {first(t3), first(t3), first(t5), first(t5)}));
    EXPECT_EQ(Got(out, 0, 40, 0), Composite(2112, {first(t2), first(t2), first(t1), first(t1)}));
    EXPECT_EQ(Got(out, 0, 40, 1), Composite(2112, {first(t4), first(t4), first(t5), first(t5)}));
    for (u32 p = 0; p < 4; ++p)
        for (u32 k : {0u, 1u, 3u, 5u}) EXPECT_EQ(Got(out, 0, 36 + k, p), shape.Blank()) << k << " " << p;
    EXPECT_EQ(Got(out, 0, 38, 2), shape.Blank());
}

TEST_F(AdiXsr, GetEccOfTheScheme) {
    // The fixed seed gives the same sectors on each run, so a failing t can be reproduced.
    std::mt19937 rng(5);
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(int(width));
        // GetECC is called on a scheme that is built but not initialized; the geometry alone
        // selects the packing.
        Build(AdiCase(width == 8 ? Small8(48) : Large16(48, 2), 3));
        auto* scheme = static_cast<BBMgr_ADI_XSR*>(m_scheme);
        for (int t = 0; t < 20; ++t) {
            Bytes d(512, t == 0 ? 0xFF : 0x00);
            // Sectors 2 to 9 have a single set bit, and t % 8 runs through 2 to 7, 0 and 1, so
            // each bit position is tried once. Later sectors are random.
            if (t >= 2 && t < 10) d[rng() % 512] = static_cast<u8>(1u << (t % 8));
            if (t >= 10)
                for (auto& b : d) b = static_cast<u8>(rng());
            u8 out[3];
            scheme->GetECC(d.data(), out);
            EXPECT_EQ(Bytes(out, out + 3), ReferenceAdiEcc(d, width == 16)) << t;
            // An erased or an all-zero sector codes as FF FF FF.
            if (t < 2) {
                // Each parity covers half of the 4096 bits. For an all-ones sector that is 2048
                // ones, an even count, so the parities are 0 and invert to FF.
                EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xFF, 0xFF, 0xFF}));
            }
        }
        Destroy();
    }
}

TEST_F(AdiXsr, InitializeRefusals) {
    // Each case changes one value of a valid setup. The RBA starts give 35 + 12 = 47 and 37 + 12 =
    // 49 against 48 blocks. Five blocks from 36 also end short of the device, so that case needs
    // the count checked before the end.
    struct Case {
        const char* name;
        const char* feature;
        u32 value;
        u32 image;
        const char* message;
    } cases[] = {
        {"a loader of 8 blocks", "BootCode SizeBlock", 8, 48, "bootloader block size overlaps with XSR area"},
        {"unlocked start 7", "Unlocked area: Start block", 7, 48, "Start of second partition is below UBA start"},
        {"unlocked start at the RBA", "Unlocked area: Start block", 36, 48,
         "Start of second partition overlaps with RBA area"},
        {"RBA short of the end", "RBA area: Start block", 35, 48, "RBA area is not at the end of the device"},
        {"RBA past the end", "RBA area: Start block", 37, 48, "RBA area exceeds device size."},
        {"RBA of 5 blocks", "RBA area: Number of blocks", 5, 48, "RBA area needs at least 6 blocks."},
        {"image beyond the device", nullptr, 0, 49, "Image blks exceed device blks"},
        {"image short of the device", nullptr, 0, 47, "Image blks smaller than device blks"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = AdiCase(Small8(48), 3);
        // A null feature name marks the cases that vary the image size alone.
        if (c.feature) sc.features[c.feature] = c.value;
        sc.imageBlocks = c.image;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, 553u) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        EXPECT_EQ(host().errors.back().file, "bbm/xsr/BBMgr_ADI_XSR.cpp") << c.name;
        // The scheme is torn down before the next case builds its own.
        Destroy();
    }
    // Without partitions the format feature is not needed.
    SchemeCase sc = AdiCase(Small8(48), 3);
    // AdiCase sets this feature even without partitions, so it has to be taken out here.
    sc.features.erase("Partition Table Format start size");
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_NE(trace().Text().find("BBMgr_ADI_XSR::Initialize\nm_partition_num = 0\n"), std::string::npos);
    Destroy();
    // The destructor lines are in the trace only after Destroy, the derived class before its base.
    EXPECT_NE(trace().Text().find("BBMgr_ADI_XSR: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

}  // namespace

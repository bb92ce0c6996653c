// Schemes 51 and 65: the management page of block addresses per socket, the
// run searches, the translation by region and language group, and the
// address tables rewritten per socket with their codes.
#include <gtest/gtest.h>

#include <cstring>

#include "BootCases.h"
#include "HammingEcc.h"
#include "bytes.h"
#include "image/BBMgr_Voicemate2.h"
#include "image/BBMgr_Voicemate2_1.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Slots = std::map<u32, u32>;

const u32 kN = 2100;
const u32 kPB = 272;        // 256 main + 16 spare bytes
const u32 kAddress = 512;   // bytes of main area per block: 256 x 2 pages

schemetest::Geometry Small(u32 blocks = kN) {
    schemetest::Geometry g;
    g.devBlocks = blocks;
    g.pagesPerBlock = 2;
    g.maxBad = 8;
    g.mainWords = 128;
    g.spareWords = 8;
    g.dataWidth = 16;
    return g;
}

// The management page the format gives for these slots and bad blocks.
std::vector<u8> ManagementPage(const Slots& slots, const std::vector<u32>& bad) {
    std::vector<u8> page(kPB, 0xFF);
    std::memcpy(page.data(), "Voicemate2", 10);
    for (const auto& s : slots) StoreBE32(&page[s.first < 100 ? 10 + 4 * s.first : 128 + 4 * (s.first - 100)], s.second * kAddress);
    StoreBE32(&page[124], tools_calculate_ecc(page.data(), 128));
    StoreBE32(&page[252], tools_calculate_ecc(page.data() + 128, 128));
    for (size_t m = 0; m < bad.size(); ++m) StoreBE32(&page[256 + 4 * m], bad[m] * kAddress);
    return page;
}

// Slots of the language groups and the device-wide ones, given A_g, B_g and
// the first two good blocks after E_g + 68.
void GroupSlots(Slots& s, u32 g, u32 e, u32 a, u32 b, u32 first, u32 second) {
    s[100 + 6 * g] = a;
    s[101 + 6 * g] = b;
    s[102 + 6 * g] = e + 68;
    s[103 + 6 * g] = first;
    s[104 + 6 * g] = second;
    s[105 + 6 * g] = e + 398;
}

// Voicemate2 slots from its run starts: pairs p[0..6], triple t.
Slots V2Slots(const std::vector<u32>& p, u32 t, u32 slot0 = 1) {
    Slots s = {{0, slot0}, {1, 65}, {19, 193}, {20, 193}, {21, 449}, {22, 449}, {23, 513}, {24, kN - 330}, {25, kN}};
    for (u32 k = 0; k < 7; ++k) s[2 + 2 * k] = p[k], s[3 + 2 * k] = p[k] + 2;
    s[16] = t, s[17] = t + 3, s[18] = t + 3;
    for (u32 g = 0; g < 3; ++g) {
        const u32 e = kN - 1524 + 398 * g;
        GroupSlots(s, g, e, e, e + 2, e + 68, e + 69);
    }
    return s;
}

// Voicemate2_1 slots: w[0..9], four groups.
Slots V21Slots(const std::vector<u32>& w) {
    Slots s = {{0, 1}, {1, 65}, {2, w[0]}, {22, 129}, {23, 129}, {24, 385}, {25, 385}, {26, 449}};
    for (u32 k = 1; k <= 7; ++k) s[3 + 2 * (k - 1)] = w[k], s[4 + 2 * (k - 1)] = w[k] + 2;
    s[17] = w[8], s[18] = w[8] + 4;
    s[19] = w[9], s[20] = w[9] + 4, s[21] = w[9] + 4;
    for (u32 g = 0; g < 4; ++g) {
        const u32 e = kN - 398 * 4 + 398 * g;
        GroupSlots(s, g, e, e, e + 2, e + 68, e + 69);
    }
    return s;
}

// The address-table blocks of a variant on the default device: each of
// their words names a block or is empty.
std::vector<u32> TableBlocks(u32 id) {
    std::vector<u32> t = id == 51 ? std::vector<u32>{79} : std::vector<u32>{80, 84};
    const u32 groups = id == 51 ? 3 : 4, e0 = id == 51 ? kN - 1524 : kN - 398 * 4;
    for (u32 g = 0; g < groups; ++g)
        for (u32 i : {0u, 1u, 68u}) t.push_back(e0 + 398 * g + i);
    return t;
}

// Empties every table block the image holds (the patterned image's words
// would name blocks past the device).
void EmptyTables(u32 id, std::vector<u8>& image, u32 blockBytes = 2 * kPB) {
    for (u32 b : TableBlocks(id))
        if (u64(b + 1) * blockBytes <= image.size()) std::memset(&image[b * blockBytes], 0xFF, blockBytes);
}

class Voicemate2 : public schemetest::SchemeHarness {
protected:
    static SchemeCase Case(u32 id) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = Small();
        sc.imageBlocks = kN;
        if (id == 65) sc.features = {{"Voicemate2 - language cnt", 4}};
        sc.editImage = [id](std::vector<u8>& image) { EmptyTables(id, image); };
        return sc;
    }
    Voicemate2Layout* Scheme() { return static_cast<Voicemate2Layout*>(m_scheme); }
    u32 Map(int socket, u32 logical) { return Scheme()->TranslateOne(socket, logical); }
    std::vector<u8> Placed(int socket, u32 block, u32 page) {
        const auto* p = m_outcome.Find(Pass::Program, socket, block, page);
        return p ? p->data.bytes : std::vector<u8>();
    }
};

TEST(Voicemate2Registration, BothIdsShareTheNameWithTheirOwnFiles) {
    schemetest::ExpectRegistryEntry(51, "Voicemate2", "bbm/image/BBMgr_Voicemate2.cpp");
    schemetest::ExpectRegistryEntry(65, "Voicemate2", "bbm/image/BBMgr_Voicemate2_1_27.cpp");
}

TEST_F(Voicemate2, ManagementPagesWithoutBadBlocksAndWithBadBlock66) {
    struct Row {
        const char* name;
        u32 id;
        std::vector<u32> bad;
        Slots slots;
        std::vector<std::pair<u32, u32>> translations;
    } rows[] = {
        {"51 without bad blocks", 51, {}, V2Slots({65, 67, 69, 71, 73, 75, 77}, 79),
         {{0, 0}, {64, 64}, {65, 65}, {78, 78}, {81, 81}, {82, 192}, {192, 192}, {193, 193}, {600, 600}, {2099, 2099}}},
        {"51 with bad block 66", 51, {66}, V2Slots({67, 69, 71, 73, 75, 77, 79}, 81),
         {{65, 67}, {66, 68}, {67, 69}, {78, 80}, {79, 81}, {81, 83}}},
        {"65 without bad blocks", 65, {}, V21Slots({65, 66, 68, 70, 72, 74, 76, 78, 80, 84}),
         {{65, 65}, {66, 66}, {79, 79}, {80, 80}, {87, 87}, {88, 128}, {128, 128}, {129, 129}}},
        {"65 with bad block 66", 65, {66}, V21Slots({65, 67, 69, 71, 73, 75, 77, 79, 81, 85}),
         {{65, 65}, {66, 67}, {67, 68}, {80, 81}, {87, 88}}},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(r.id);
        sc.name = r.name;
        sc.badBlocks = {{{}, r.bad, {}, {}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << r.name << " " << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, 0);
        EXPECT_TRUE(host().failures.empty()) << r.name;
        EXPECT_EQ(out.progBlocks, kN);
        for (u32 block : {0u, 65u}) EXPECT_EQ(Placed(1, block, 0), ManagementPage(r.slots, r.bad)) << r.name << " " << block;
        EXPECT_EQ(Placed(0, 0, 1), std::vector<u8>()) << "page 1 is the image's";
        for (const auto& t : r.translations) EXPECT_EQ(Map(1, t.first), t.second) << r.name << " logical " << t.first;
        Destroy();
    }
}

TEST_F(Voicemate2, LanguageGroupAreasAndTheirClamps) {
    for (u32 id : {51u, 65u}) {
        SchemeCase sc = Case(id);
        const u32 e = id == 51 ? kN - 1524 : kN - 398 * 4;
        sc.badBlocks = {{{}, {e + 1}, {e + 10}, {e + 100}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        // A bad block in A_g's run moves it past the bad block.
        EXPECT_EQ(Map(1, e), e + 2);
        EXPECT_EQ(Map(1, e + 2), e + 4);
        // One bad block in the 64-block area: the rest moves up, the last two
        // land on the area's last block.
        EXPECT_EQ(Map(2, e + 9), e + 9);
        EXPECT_EQ(Map(2, e + 10), e + 11);
        EXPECT_EQ(Map(2, e + 66), e + 67);
        EXPECT_EQ(Map(2, e + 67), e + 67);
        EXPECT_EQ(Map(3, e + 99), e + 99);
        EXPECT_EQ(Map(3, e + 100), e + 101);
        EXPECT_EQ(Map(3, e + 397), e + 397);
        Destroy();
    }
}

TEST_F(Voicemate2, TableWordsFollowEachSocketsBlocks) {
    for (u32 id : {51u, 65u}) {
        SchemeCase sc = Case(id);
        const u32 e = id == 51 ? kN - 1524 : kN - 398 * 4;
        const u32 fixedTable = id == 51 ? 79 : 80;
        // Table E_0: word 0 names block E_0 + 10 (offset 36), word 1 is
        // empty, word 2 names block 200; the fixed table's word names 100.
        sc.editImage = [id, e, fixedTable](std::vector<u8>& image) {
            EmptyTables(id, image);
            u8* t = &image[e * 2 * kPB];
            StoreBE32(t, (e + 10) * kAddress + 36);
            StoreBE32(t + 4, 0xFFFFFFFFu);
            StoreBE32(t + 8, 200 * kAddress);
            StoreBE32(&image[fixedTable * 2 * kPB], 100 * kAddress + 8);
        };
        sc.badBlocks = {{{}, {e + 6}, {}, {}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const u8* image = ImagePagePtr(e, 0);
        for (int s = 0; s < 2; ++s) {
            std::vector<u8> table = Placed(s, e, 0), codes = Placed(s, e + 2, 0);
            ASSERT_EQ(table.size(), kPB);
            const u32 moved = s == 1 ? 1 : 0;
            EXPECT_EQ(LoadBE32(&table[0]), (e + 10 + moved) * kAddress + 36) << id << " socket " << s;
            EXPECT_EQ(LoadBE32(&table[4]), 0xFFFFFFFFu);
            EXPECT_EQ(LoadBE32(&table[8]), 200u * kAddress);
            // A rewritten word gets its code; the others keep the image's.
            const u32 code = LoadBE32(&codes[0]);
            EXPECT_EQ(code, moved ? tools_calculate_ecc(&table[0], 4) : LoadBE32(ImagePagePtr(e + 2, 0)));
            EXPECT_EQ(LoadBE32(&codes[8]), LoadBE32(ImagePagePtr(e + 2, 0) + 8));
            EXPECT_TRUE(std::equal(table.begin() + 12, table.end(), image + 12));
            // The fixed table's words all name the run's third block.
            std::vector<u8> fixed = Placed(s, fixedTable, 0);
            const u32 target = id == 51 ? 81 : 82;
            EXPECT_EQ(LoadBE32(&fixed[0]), target * kAddress + 8) << id;
            EXPECT_EQ(LoadBE32(&Placed(s, fixedTable + 1, 0)[0]), tools_calculate_ecc(&fixed[0], 4));
        }
        Destroy();
    }
}

TEST_F(Voicemate2, SocketsTheLayoutCannotServeFail) {
    struct Row {
        const char* name;
        u32 id;
        u32 maxBad;
        u32 mainWords;
        std::vector<u32> bad;
        const char* post;
    } rows[] = {
        {"five bad blocks: the list runs past the page", 51, 8, 128, {300, 301, 302, 303, 304},
         "Voicemate2: the list of 5 bad blocks on DUT3 runs past the page"},
        // Every fourth block bad from 70: pairs fit between, runs of four
        // do not before 129 (the list fits a 528-byte page).
        {"no room for the quads", 65, 20, 256, {70, 74, 78, 82, 86, 90, 94, 98, 102, 106, 110, 114, 118, 122, 126},
         "Voicemate2: not enough good blocks in blocks 89..128 on DUT3"},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(r.id);
        sc.name = r.name;
        sc.geometry.maxBad = r.maxBad;
        sc.geometry.mainWords = r.mainWords;
        const u32 blockBytes = 2 * (2 * r.mainWords + 16);
        sc.editImage = [r, blockBytes](std::vector<u8>& image) { EmptyTables(r.id, image, blockBytes); };
        sc.badBlocks = {{{}, {}, r.bad, {}}};
        Build(sc);
        Initialize();
        EXPECT_EQ(PowerUp(), 0) << r.name;
        EXPECT_TRUE(boottest::Contains(EventLog(), r.post)) << r.name;
        ExpectFailures({{6, 4, 0, 1}});
        Destroy();
    }
    // More than the page's 200 list slots on a page that holds them.
    SchemeCase many = Case(51);
    many.geometry.mainWords = 520;  // 1040 + 16 bytes: room for 200 entries
    many.geometry.maxBad = 210;
    many.editImage = [](std::vector<u8>& image) { EmptyTables(51, image, 2 * 1056); };
    for (u32 b = 1000; b < 1201; ++b) many.badBlocks[0].push_back(b);
    Build(many);
    Initialize();
    EXPECT_EQ(PowerUp(), 0);
    EXPECT_TRUE(boottest::Contains(EventLog(), "Voicemate2: 201 bad blocks on DUT1, the management page lists 200"));
    const u8* page = Scheme()->ManagementPage(0);
    EXPECT_EQ(LoadBE32(page + 256), 1000u * 2080u);
    EXPECT_EQ(LoadBE32(page + 256 + 4 * 199), 1199u * 2080u);
    ExpectFailures({{6, 1, 0, 1}});
}

TEST_F(Voicemate2, InitializeRefusals) {
    struct Row {
        const char* name;
        u32 id;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        u32 workspace;
        u32 code;
        const char* message;
    } rows[] = {
        {"language count 3", 65, Small(), {{"Voicemate2 - language cnt", 3}}, 0, 553,
         "Parameter out of range: Voicemate2 - language cnt "},
        {"language count missing", 65, Small(), {}, 0, 553, "Missing parameter: Voicemate2 - language cnt"},
        {"groups reach below block 513", 51, Small(2036), {}, 0, 553, "Device too small for the Voicemate2 regions."},
        {"five groups reach below block 449", 65, Small(), {{"Voicemate2 - language cnt", 5}}, 0, 553,
         "Device too small for the Voicemate2 regions."},
        {"page under 256 bytes", 51, [] {
             auto g = Small();
             g.mainWords = 64;
             return g;
         }(),
         {}, 0, 552, "Page form not supported: the management page needs 256 bytes"},
        {"block addresses past 32 bits", 51, [] {
             auto g = Small(40000);
             g.mainWords = 1024;
             g.spareWords = 32;
             g.pagesPerBlock = 64;
             return g;
         }(),
         {}, 0, 553, "Block addresses exceed 32 bits."},
        {"work space under 100 slots", 51, Small(), {}, 100 * 544 - 1, 545,
         "Work Space not large enough, check Database !!!"},
        {"work space under 20 + 30 L slots", 65, Small(), {{"Voicemate2 - language cnt", 4}}, 140 * 544 - 4, 545,
         "Work Space not large enough, check Database !!!"},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(r.id);
        sc.name = r.name;
        sc.geometry = r.geometry;
        sc.imageBlocks = 4;
        sc.editImage = nullptr;
        sc.features = r.features;
        sc.workspaceBytes = r.workspace;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << r.name;
        EXPECT_EQ(out.errorCode, r.code) << r.name;
        EXPECT_EQ(out.errorMessage, r.message) << r.name;
        if (m_scheme) Destroy();
    }
}

TEST_F(Voicemate2, TableBlocksPastTheImageReadAsErased) {
    SchemeCase sc = Case(51);
    sc.imageBlocks = 100;  // the language groups lie past the image
    Build(sc);
    Initialize();
    PowerUp();
    const u32 e = kN - 1524;
    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m_scheme->PageDataGet(e + 68, 1, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(std::vector<u8>(data[2], data[2] + kPB), std::vector<u8>(kPB, 0xFF));
    // The fixed table (block 79) is in the image.
    m_scheme->PageDataGet(79, 0, mode, data, info);
    EXPECT_EQ(std::vector<u8>(data[0], data[0] + kPB), std::vector<u8>(ImagePagePtr(79, 0), ImagePagePtr(79, 0) + kPB));
}

}  // namespace

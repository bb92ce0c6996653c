// Scheme 236: the front scheme and the FlashFX part built by id, the
// lines they post, every operation sent to the part whose blocks it
// concerns (a FlashFX-area bad block in both maps), the tag over the map
// pages, the on-chip ECC split, and the refusals.
#include <gtest/gtest.h>

#include "NrCases.h"
#include "SchemeHarness.h"
#include "reserved/BBMgr_Monahans_FX41_MIX.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;
using Strings = std::vector<std::string>;

const char* const kReserved = "MON: Number of Reserved blocks";
const u32 kMain = 2048;
const Bytes kTag = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// 160 blocks, F = 6, R = 8: the FlashFX part sees 146 blocks (its reserve
// 3, Q = 145), so its map blocks are 149 and 150 and the program range
// ends at 151; the front scheme's reserve is 152 - 159.
SchemeCase MixCase(u8 width, std::array<std::vector<u32>, 4> bad = {}) {
    SchemeCase c;
    c.name = "236";
    c.schemeId = 236;
    c.geometry = nrtest::LargePage(width, 160, 2, 16);
    c.imageBlocks = 160;
    c.features = {{kReserved, 8}};
    c.badBlocks = bad;
    return c;
}

class MonahansFx41Mix : public schemetest::SchemeHarness {
protected:
    const schemetest::Placement* At(int s, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, s, logical, page);
    }
};

TEST_F(MonahansFx41Mix, PartsAnnouncedAfterTheAreaLine) {
    Run(MixCase(16));
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    const Strings log = EventLog();
    const Strings want = {
        "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #8 blocks for BB(at the end "
        "of the chip)\n",
        "Bad blocking scheme = Monahans BBM", "Bad blocking scheme = Datalight FlashFX Pro 4.1"};
    auto it = std::search(log.begin(), log.end(), want.begin(), want.end());
    EXPECT_NE(it, log.end());
    EXPECT_EQ(m_outcome.progBlocks, 151u);
    EXPECT_EQ(m_outcome.readBlocks, 151u);
    // The map blocks enabled in absolute numbers, the front reserve not.
    EXPECT_EQ(host().BlockEnableGet(1, 149), 1);
    EXPECT_EQ(host().BlockEnableGet(1, 150), 1);
    EXPECT_EQ(host().BlockEnableGet(1, 152), 0);
    for (int b : {0, 5}) EXPECT_EQ(m_scheme->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {6, 150, 159}) EXPECT_EQ(m_scheme->QueryExpOnChipECCState(b), 15) << b;
}

TEST_F(MonahansFx41Mix, BadBlocksReachTheirPartsAndBothMaps) {
    // Socket 1: 40 in the FlashFX area; socket 2: 3 in the front area.
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        Run(MixCase(width, {{{}, {40}, {3}, {}}}));
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        const u32 pageBytes = m_case.geometry.PageBytes();
        // Front: 3 on its NR replacement; the table lists 40 as well.
        EXPECT_EQ(At(2, 3, 0)->physical, 159u);
        EXPECT_EQ(At(1, 40, 0)->physical, 149u);  // the FlashFX reserve's top free block
        EXPECT_EQ(At(0, 40, 0)->physical, 40u);
        for (int s : {1, 2}) {
            const auto bad = m_case.badBlocks[s];
            const Bytes table = nrtest::TablePage(ImagePagePtr(0, 1), pageBytes, 8, bad,
                                                  nrtest::ReplacementsDown(bad, 160), 152, width / 8);
            EXPECT_EQ(At(s, 0, 1)->data.bytes, table) << s;
        }
        // Map copy 0 of socket 1 on 150 (entries 0, 1 the map blocks), copy
        // 1 on 151; entry 2 (area block 143 = 149) replaces area block 34.
        const auto* copy0 = At(1, 149, 0);
        ASSERT_EQ(copy0->data.kind, schemetest::PageData::Bytes);
        EXPECT_EQ(copy0->physical, 150u);
        EXPECT_EQ(At(1, 150, 0)->physical, 151u);
        Bytes page = copy0->data.bytes;
        EXPECT_EQ(Bytes(page.begin() + kMain, page.begin() + kMain + 8), kTag);
        if (width == 16)
            for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{0xDB, 0xC0, 0x95, 0x77}));
        EXPECT_EQ(Bytes(page.begin() + 40, page.begin() + 44), (Bytes{34, 0, 0, 0x80}));
        EXPECT_EQ(Bytes(page.begin() + 32, page.begin() + 40), (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}));
        // Pages other than 0 of the map blocks are the image's, by the front.
        EXPECT_EQ(At(1, 149, 1)->data, schemetest::PageData::ImagePage(149, 1));
        TearDown();
    }
}

TEST_F(MonahansFx41Mix, TranslationAndPageRangeErrors) {
    Run(MixCase(8));
    ASSERT_EQ(m_outcome.errorStep, Step::None);
    u32 physical[4] = {};
    try {
        m_scheme->BlockNumTranslate(152, physical);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "BlockNumTranslate() blk over range!");
    }
    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    for (std::pair<u32, u32> at : {std::pair<u32, u32>{151, 0}, {10, 2}}) {
        try {
            m_scheme->PageDataGet(at.first, at.second, mode, data, info);
            ADD_FAILURE() << at.first << "/" << at.second;
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 40u);
        }
    }
}

TEST_F(MonahansFx41Mix, Refusals) {
    struct Row {
        const char* name;
        SchemeCase c;
        Step step;
        std::string message;
    };
    SchemeCase big = MixCase(8);
    big.geometry = nrtest::LargePage(8, 160, 2);
    big.geometry.mainWords = 4096;
    big.geometry.spareWords = 128;
    SchemeCase noReserve = MixCase(8);
    noReserve.features.clear();
    SchemeCase noFront = MixCase(8);
    noFront.features = {{"MONFX41_MIX: Monahans blocks", 0}};  // R = F - 1 wraps
    SchemeCase wide = MixCase(8);
    wide.features = {{"MONFX41_MIX: Monahans blocks", 100}, {kReserved, 60}};
    const std::vector<Row> rows = {
        {"4096-byte pages", big, Step::Initialize, "Only 2048 page devices supportted by this BBM now"},
        {"reserve absent", noReserve, Step::Initialize, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"front area 0", noFront, Step::Initialize, "Monahans area and reserve leave no FlashFX area."},
        {"areas past the device", wide, Step::Initialize, "Monahans area and reserve leave no FlashFX area."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Run(row.c);
        EXPECT_EQ(m_outcome.errorStep, row.step);
        EXPECT_EQ(m_outcome.errorCode, 553u);
        EXPECT_EQ(m_outcome.errorMessage, row.message);
        TearDown();
    }
    // Absent, R is F - 1, shown before the front scheme stops the job.
    Run(noReserve);
    const Strings log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks for "
                        "BB(at the end of the chip)\n"),
              log.end());
}

TEST_F(MonahansFx41Mix, UnregisteredPartId) {
    Build(MixCase(8));
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    for (std::pair<int, std::string> row : {std::pair<int, std::string>{3, "Unsupported  ID=0x 3"},
                                            {0xFD, "Unsupported  ID=0xFD"}}) {
        try {
            BBMgr_Monahans_FX41_MIX::Construct(&params, row.first);
            ADD_FAILURE() << row.first;
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, row.second);
        }
    }
}

TEST(MonahansFx41MixRegistry, Entry) {
    schemetest::ExpectRegistryEntry(236, "Monahans_FX41_MIX", "bbm/reserved/BBMgr_Monahans_FX41_MIX.cpp");
}

}  // namespace

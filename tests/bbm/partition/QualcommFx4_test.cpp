// Scheme 279: the split at the last partition's start, the data offset's
// routing to the partition part and the FlashFX part, the map blocks, the
// tag, bad blocks reaching the part that owns them in its own numbers, the
// enables, and the jobs it refuses.
#include <gtest/gtest.h>

#include "PartitionHarness.h"
#include "partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

namespace {

using partitiontest::Part;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;
using Blocks = std::vector<u32>;

const u32 kMain = 2048;
const Bytes kTag = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// The 4096-block target with two pages a block. F = 3000: the FlashFX part
// sees 1096 blocks (reserve 25) and an image of 1023, so Fn = 1000 and the
// map blocks are image blocks 3998 and 3999.
SchemeCase Fx4Case(u32 offsetBlocks, std::array<Blocks, 4> bad = {}, u32 firstLength = 2900) {
    SchemeCase sc;
    sc.name = "279 D=" + std::to_string(offsetBlocks);
    sc.schemeId = 279;
    sc.geometry = partitiontest::TargetGeometry(2);
    sc.imageBlocks = 4023;
    const std::vector<Part> parts = {{0, 2999, firstLength}, {3000, 4095, 1000}};
    sc.features = partitiontest::LayoutFeatures(parts, partitiontest::Pattern("QMP Partition", 0, 2));
    sc.features["QMP Max Partitions"] = 2;
    sc.features["QMP Data Offset"] = offsetBlocks * 2 * (1024 + 32);
    sc.badBlocks = bad;
    return sc;
}

class QualcommFx4 : public partitiontest::PartitionHarness {
protected:
    void Start(const SchemeCase& c) {
        Build(c);
        Initialize();
        ASSERT_EQ(PowerUp(), 0);
    }
    Blocks Translate(u32 block) {
        u32 physical[4] = {};
        m_scheme->BlockNumTranslate(block, physical);
        return Blocks(physical, physical + 4);
    }
    std::array<u8*, 4> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode) {
        std::array<u8*, 4> data{};
        ImagePageInfo info = Request();
        m_scheme->PageDataGet(block, page, mode, data.data(), info);
        return data;
    }
};

TEST_F(QualcommFx4, Registered) {
    schemetest::ExpectRegistryEntry(279, "Qualcomm V2.1 FlashFXPro 4",
                                    "bbm/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.cpp");
}

TEST_F(QualcommFx4, RoutingWithAndWithoutDataOffset) {
    struct Row {
        u32 offset;
        std::vector<std::pair<u32, Blocks>> translations;
    };
    // Socket 0 has bad block 100 (partition part), socket 3 bad block 3010
    // (FlashFX block 10: replaced by its reserve's top free block, 4093).
    const std::vector<Row> rows = {
        {0,
         {{99, {99, 99, 99, 99}},
          {150, {151, 150, 150, 150}},
          {2999, {3000, 2999, 2999, 2999}},
          {3000, {3000, 3000, 3000, 3000}},
          {3010, {3010, 3010, 3010, 4093}},
          {3997, {3997, 3997, 3997, 3997}},
          {3998, {4094, 4094, 4094, 4094}},
          {3999, {4095, 4095, 4095, 4095}}}},
        {2,
         {{3001, {3000, 2999, 2999, 2999}},  // the partition part's shifted walk
          {3002, {3000, 3000, 3000, 3000}},  // the FlashFX part's block 0
          {3012, {3010, 3010, 3010, 4093}},
          {3998, {4094, 4094, 4094, 4094}},
          {3999, {4095, 4095, 4095, 4095}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        Start(Fx4Case(row.offset, {{{100}, {}, {}, {3010}}}));
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 4000u);
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), 4000u);
        for (const auto& t : row.translations) EXPECT_EQ(Translate(t.first), t.second) << t.first;
        EXPECT_EQ(m_scheme->QueryExpOnChipECCState(3998), 0);
        TearDown();
    }
}

TEST_F(QualcommFx4, MapPagesCarryTheTagAndTheFlashFxMap) {
    Start(Fx4Case(0, {{{}, {3500}, {}, {}}}));
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    auto map = Pages(3998, 0, mode);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(map[s], nullptr);
        EXPECT_EQ(Bytes(map[s] + kMain, map[s] + kMain + 8), kTag) << s;
    }
    // 16-bit bus: pairs exchanged. Socket 1's entry 2 (block 4093) replaces
    // its part's block 500, which the composite got as 3500.
    EXPECT_EQ(Bytes(map[1] + 40, map[1] + 44), (Bytes{0x01, 0xF4, 0x80, 0x00}));
    EXPECT_EQ(Bytes(map[0] + 40, map[0] + 44), Bytes(4, 0xFF));
    EXPECT_EQ(Translate(3500), (Blocks{3500, 4093, 3500, 3500}));
    u32* listed = nullptr;
    ASSERT_EQ(m_scheme->GetBadBlockTable(1, &listed), 1u);
    EXPECT_EQ(listed[0], 3500u);
    // Page 1 of a map block and a FlashFX user page: the image's.
    for (std::pair<u32, u32> at : {std::pair<u32, u32>{3998, 1}, {3500, 0}}) {
        auto data = Pages(at.first, at.second, mode);
        EXPECT_EQ(data[1], ImagePagePtr(at.first, at.second)) << at.first;
    }
}

TEST_F(QualcommFx4, EnablesOfTheMapBlocksOnly) {
    // The partition part programs only 900 blocks of partition 0; the
    // FlashFX part's own enables (its blocks 998, 999) do not stand.
    Start(Fx4Case(0, {}, 900));
    EXPECT_EQ(host().BlockEnableGet(1, 899), 1);
    EXPECT_EQ(host().BlockEnableGet(1, 998), 0);
    EXPECT_EQ(host().BlockEnableGet(1, 999), 0);
    EXPECT_EQ(host().BlockEnableGet(1, 3998), 1);
    EXPECT_EQ(host().BlockEnableGet(1, 3999), 1);
    EXPECT_TRUE(Posted("m_FXstartBlock= #3000 \n"));
    EXPECT_TRUE(Posted("Bad blocking scheme = Qualcomm Multiple Partition v2.1"));
    EXPECT_TRUE(Posted("Bad blocking scheme = Datalight FlashFX Pro 4.1"));
}

TEST_F(QualcommFx4, BadBlockAtTheAreaStartFailsThatSocket) {
    Start(Fx4Case(0, {{{}, {}, {3000}, {}}}));
    EXPECT_TRUE(Posted("Block 0 is bad on Skt2"));
    ExpectFailures({{6, 0x4, 0, 1}});
}

TEST_F(QualcommFx4, Refusals) {
    struct Row {
        const char* name;
        SchemeCase c;
        std::string message;
    };
    SchemeCase small = Fx4Case(0);
    small.geometry = partitiontest::ByteGeometry(512, 16, 2);
    SchemeCase large = Fx4Case(0);
    large.geometry = partitiontest::ByteGeometry(4096, 128, 2);
    SchemeCase past = Fx4Case(0);
    past.features["QMP Partition 1 Start"] = 4096;
    SchemeCase noOffset = Fx4Case(0);
    noOffset.features.erase("QMP Data Offset");
    const std::vector<Row> rows = {
        {"512-byte pages", small, "Only 2048 page devices supportted by this BBM now"},
        {"4096-byte pages", large, "Only 2048 page devices supportted by this BBM now"},
        {"area past the device", past, "FlashFX area starts beyond the device or the image."},
        {"feature missing", noOffset, "Missing parameter: QMP Data Offset"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Run(row.c);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize);
        EXPECT_EQ(m_outcome.errorCode, 553u);
        EXPECT_EQ(m_outcome.errorMessage, row.message);
        TearDown();
    }
    Build(Fx4Case(0));
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    try {
        BBMgr_QualcommMPF_21_FX4::Construct(&params, 0xFD);
        ADD_FAILURE() << "built";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.message, "Unsupported  ID=0xFD");
    }
}

}  // namespace

// The enable-form multiple-partition schemes: 116, 114 (116 under another
// id) and 129 (its own mark table, zero-filled bad blocks).
#include <gtest/gtest.h>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const std::vector<Part> kExample = {{0, 99, 90}, {100, 199, 95}, {200, 4095, 3000}};
const u32 kIds[] = {116, 114, 129};

class EnableForm : public partitiontest::PartitionHarness {};

TEST_F(EnableForm, OnlyEachPartitionsDataIsEnabledAndCommittedOnce) {
    for (u32 id : kIds) {
        SchemeCase sc = TargetCase(id, kExample);
        sc.badBlocks = {{{5, 6, 150}, {100, 101, 102}, {}, {4095}}};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << id << ": " << m_outcome.errorMessage;
        EXPECT_EQ(EnableLog(), (Strings{"off 0..4095", "on 0..89", "on 100..194", "on 200..3199", "commit"})) << id;
        EXPECT_EQ(EnabledRuns(), (Strings{"0..89", "100..194", "200..3199"})) << id;
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 4096u) << id;
        ExpectOracleMaps(kExample);
        EXPECT_EQ(MapOf(1)[100], 103u) << id;
        EXPECT_EQ(MapOf(0)[7], 9u) << id;
        ExpectFailures({});
        Destroy();
    }
}

TEST_F(EnableForm, LengthZeroEnablesNothingButIsMapped) {
    const std::vector<Part> layout = {{0, 9, 0}, {10, 19, 5}};
    SchemeCase sc = TargetCase(116, layout);
    sc.badBlocks[2] = {3};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnabledRuns(), (Strings{"10..14"}));
    ExpectOracleMaps(layout);
    EXPECT_EQ(MapOf(2)[3], 4u);
    EXPECT_EQ(MapOf(2)[20], kAllOnes);
}

TEST_F(EnableForm, SparesExactlyUsedUpPassAndOneMoreFailsTheSocket) {
    struct Case {
        u32 id;
        int socket;
        u32 bad;  // from block 50 of partition 1 (10 spares)
        bool refuse;
    } cases[] = {{116, 1, 10, false}, {116, 1, 11, false}, {114, 0, 11, false}, {129, 3, 11, true}};
    const std::vector<Part> layout = {{0, 9, 9}, {40, 139, 90}};
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(c.id, layout);
        sc.refuseFailures = c.refuse;
        for (u32 k = 0; k < c.bad; ++k) sc.badBlocks[c.socket].push_back(50 + k);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.id << ": " << m_outcome.errorMessage;
        EXPECT_EQ(m_outcome.readNotifyResult, c.refuse ? 1 : 0) << c.id;
        if (c.bad > 10) {
            ExpectFailures({FailureExpect{6, static_cast<u8>(1u << c.socket), 0, 1}});
            EXPECT_EQ(EventLog().back(), ShortMessage("Not enough blocks in partition %d on DUT%d \n", 1, c.socket));
        } else {
            ExpectFailures({});
        }
        ExpectOracleMaps(layout);
        Destroy();
    }
    EXPECT_EQ(ShortMessage("Not enough blocks in partition %d on DUT%d \n", 1, 1),
              "Not enough blocks in partition 1 on DUT3 \n");
}

TEST_F(EnableForm, MarkTablesAndTheirHandOut) {
    auto geometry = [](u32 mainWords, u32 spareWords, u8 width) {
        schemetest::Geometry g = partitiontest::TargetGeometry();
        g.mainWords = mainWords;
        g.spareWords = spareWords;
        g.dataWidth = width;
        return g;
    };
    struct Case {
        u32 id;
        schemetest::Geometry geometry;
        int has;
        u32 entries;
        std::vector<u16> table;
    } cases[] = {
        // 116 and 114 hand their nine entries out only for small pages.
        {116, geometry(1024, 32, 16), 0, 7, {1, 0, 0, 0, 0, 1, 15}},
        {116, geometry(512, 16, 8), 1, 7, {3, 0, 0, 0, 0, 3, 15}},
        {114, geometry(256, 8, 16), 1, 7, {1, 0, 0, 0, 0, 1, 15}},
        {114, geometry(2048, 64, 8), 0, 7, {3, 0, 0, 0, 0, 3, 15}},
        // 129: its own 64 entries, always.
        {129, geometry(1024, 32, 16), 1, 64, partitiontest::MarkTableOf(7, {{0, 1}, {5, 1}})},
        {129, geometry(2048, 64, 8), 1, 64, partitiontest::MarkTableOf(55, {{0, 3}, {53, 3}})},
    };
    for (auto& c : cases) {
        SchemeCase sc = TargetCase(c.id, {{0, 4095, 4000}});
        sc.geometry = c.geometry;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.id << ": " << m_outcome.errorMessage;
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), c.has) << c.id;
        std::vector<u16> want = c.table;
        want.resize(c.entries, 0);  // 129's entries past its end are 0
        EXPECT_EQ(MarkTable(c.entries), want) << c.id << " main " << c.geometry.mainWords;
        EXPECT_EQ(m_scheme->FillBadBlocksWithZeros(), c.id == 129 ? 1 : 0) << c.id;
        Destroy();
    }
}

TEST_F(EnableForm, DestructorsTraceTheirClassesAndReturnTheMemory) {
    struct Case {
        u32 id;
        const char* absent;
    } cases[] = {{116, nullptr}, {114, "BBMgr_XLoader_Skip"}, {129, "BBMgr_NFC_ECC_Multiple_Parition"}};
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(c.id, kExample);
        Build(sc);
        size_t before = HostBuffers();
        Initialize();
        PowerUp();
        EXPECT_EQ(HostBuffers(), before + 5) << c.id;  // four maps, the nine-entry table
        trace().Clear();
        Destroy();
        EXPECT_EQ(HostBuffers(), before) << c.id;
        const std::string t = trace().Text();
        EXPECT_LT(t.find("BBMgr_GenericMPF: dtor\n"), t.find("BBMgr_Qualcomm: dtor\n")) << c.id;
        if (c.absent) {
            EXPECT_EQ(t.find(c.absent), std::string::npos) << c.id;
        }
    }
}

TEST_F(EnableForm, NfcTableRefusesABusOfAnotherWidthAtConstruction) {
    SchemeCase sc = TargetCase(129, kExample);
    sc.geometry.dataWidth = 32;
    const auto& out = Scan(sc);
    EXPECT_EQ(out.errorStep, Step::Construct);
    EXPECT_EQ(out.errorCode, 553u);
    EXPECT_EQ(out.errorMessage, "device data width specified niether 16 nor 8!?");
}

TEST_F(EnableForm, RegistryEntries) {
    schemetest::ExpectRegistryEntry(116, "Generic Multiple Partition", "bbm/partition/BBMgr_GenericMPF.cpp");
    schemetest::ExpectRegistryEntry(114, "X-Loader Skip", "bbm/partition/BBMgr_X-Loader_Skip.cpp");
    schemetest::ExpectRegistryEntry(129, "NFC MPF", "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.cpp");
}

}  // namespace

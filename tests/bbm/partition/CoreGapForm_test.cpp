// The gap-form multiple-partition scheme (26, and 256 which builds it):
// the host's enables, the per-socket maps, the socket reports, the mark
// table and the layouts it refuses.
#include <gtest/gtest.h>

#include "PartitionHarness.h"
#include "partition/BBMgr_QualcommMPF.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kShort = "Not enough blocks in partition %d on SKT %d \n";
const std::vector<Part> kExample = {{0, 99, 90}, {100, 199, 95}, {200, 4095, 3000}};

// The tails the gap rule recorded, read through a member pointer of the
// scheme's own class.
struct TailOf : BBMgr_QualcommMPF {
    static constexpr u32 (BBMgr_QualcommMPF::*kTail)[16] = &TailOf::m_dwPartTail;
};
std::vector<u32> Tails(BadBlockMgr* scheme) {
    auto* s = static_cast<BBMgr_QualcommMPF*>(scheme);
    return std::vector<u32>(s->*TailOf::kTail, s->*TailOf::kTail + 16);
}

Strings Commits(int n) { return Strings(static_cast<size_t>(n), "commit"); }
Strings Join(std::initializer_list<Strings> parts) {
    Strings all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class GapForm : public partitiontest::PartitionHarness {};

TEST_F(GapForm, ThreePartitionsDisableTheirSparesAndTheDeviceTail) {
    for (u32 id : {26u, 256u}) {
        SchemeCase sc = TargetCase(id, kExample);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(EnableLog(), Join({Commits(12), {"off 4095..3200", "commit", "off 199..195", "commit", "off 99..90"},
                                     Commits(2)}))
            << id;
        EXPECT_EQ(EnabledRuns(), (Strings{"0..89", "100..194", "200..3199"})) << id;
        std::vector<u32> tails(16, 0);
        tails[1] = 10;
        tails[2] = 5;
        tails[3] = 896;
        EXPECT_EQ(Tails(m_scheme), tails) << id;
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), 4096u) << id;
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), 4096u) << id;
        // No bad blocks: every block of a partition on itself.
        ExpectOracleMaps(kExample);
        EXPECT_EQ(MapOf(2)[4095], 4095u) << id;
        Destroy();
    }
}

TEST_F(GapForm, LayoutEdgesDisableOnlyWhatCarriesNoData) {
    struct Case {
        const char* name;
        std::vector<Part> layout;
        Strings log;  // from the partition behind the layout on
        Strings enabled;
    } cases[] = {
        // Data to the device end: nothing behind; start at 0: nothing before.
        {"whole device", {{0, 4095, 4096}}, {"commit", "commit"}, {"0..4095"}},
        {"first partition higher up", {{10, 4095, 4086}}, {"commit", "off 9..0", "commit"}, {"10..4095"}},
        // A gap between End and the next Start goes with the spares.
        {"gap after the spares",
         {{0, 9, 8}, {20, 29, 10}},
         {"off 4095..30", "commit", "off 19..8", "commit", "commit"},
         {"0..7", "20..29"}},
        {"all sixteen used",
         [] {
             std::vector<Part> l;
             for (u32 j = 0; j < 16; ++j) l.push_back({j * 100, j * 100 + 99, 99});
             return l;
         }(),
         [] {
             Strings s = {"off 4095..1599"};
             for (u32 j = 15; j > 0; --j) {
                 s.push_back("off " + std::to_string(j * 100 - 1));
                 s.push_back("commit");
             }
             s.push_back("commit");
             return s;
         }(),
         [] {
             Strings s;
             for (u32 j = 0; j < 16; ++j) s.push_back(std::to_string(j * 100) + ".." + std::to_string(j * 100 + 98));
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(26, c.layout);
        sc.name = c.name;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        Strings log = EnableLog();
        ASSERT_EQ(std::count(log.begin(), log.end(), "commit"), 16) << c.name;
        size_t lead = 16 - c.layout.size();
        if (c.layout.size() < 16) lead -= 1;  // the unused partition behind the layout disables the tail
        EXPECT_EQ(Strings(log.begin() + static_cast<std::ptrdiff_t>(lead), log.end()), c.log) << c.name;
        EXPECT_EQ(EnabledRuns(), c.enabled) << c.name;
        Destroy();
    }
}

TEST_F(GapForm, BadBlocksSkippedInsideEachPartitionPerSocket) {
    SchemeCase sc = TargetCase(26, kExample);
    sc.badBlocks = {{{5, 6, 150}, {100, 101, 102, 103, 104, 105}, {}, {4095}}};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    ExpectOracleMaps(kExample);
    auto s0 = MapOf(0), s1 = MapOf(1);
    EXPECT_EQ(s0[4], 4u);
    EXPECT_EQ(s0[5], 7u);
    EXPECT_EQ(s0[89], 91u);
    EXPECT_EQ(s0[150], 151u);
    // A run of bad blocks from Start: the partition starts behind it. Six
    // bad blocks against five spares: the socket is dropped, its last
    // image block runs onto the next partition, as the walk has it.
    EXPECT_EQ(s1[100], 106u);
    EXPECT_EQ(s1[194], 200u);
    EXPECT_EQ(s1[200], 200u);
    ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
    EXPECT_TRUE(Posted("Not enough blocks in partition 1 on SKT 3 \n"));
}

TEST_F(GapForm, SparesExactlyUsedUpPassAndOneMoreFailsTheSocket) {
    struct Case {
        const char* name;
        int socket;
        u32 bad;  // bad blocks from block 10 of partition 1 (spares 10)
        bool refuse;
        bool fails;
    } cases[] = {
        {"ten bad, ten spares", 0, 10, false, false},
        {"eleven bad, dropped", 0, 11, false, true},
        {"eleven bad on socket index 3", 3, 11, false, true},
        {"eleven bad, refused", 2, 11, true, true},
    };
    const std::vector<Part> layout = {{0, 99, 90}};
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(26, layout);
        sc.name = c.name;
        sc.refuseFailures = c.refuse;
        for (u32 k = 0; k < c.bad; ++k) sc.badBlocks[c.socket].push_back(10 + k);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        // A refused socket would get data past its partition: the job stops.
        EXPECT_EQ(m_outcome.readNotifyResult, c.refuse ? 1 : 0) << c.name;
        if (c.fails) {
            ExpectFailures({FailureExpect{6, static_cast<u8>(1u << c.socket), 0, 1}});
            EXPECT_EQ(EventLog().back(), ShortMessage(kShort, 0, c.socket)) << c.name;
        } else {
            ExpectFailures({});
        }
        // The map is built either way.
        ExpectOracleMaps(layout);
        Destroy();
    }
    EXPECT_EQ(ShortMessage(kShort, 0, 0), "Not enough blocks in partition 0 on SKT 4 \n");
}

TEST_F(GapForm, EveryPowerUpRebuildsTheMapsFromItsOwnLists) {
    const std::vector<Part> layout = {{0, 99, 90}, {100, 199, 95}};
    SchemeCase sc = TargetCase(26, layout);
    sc.badBlocks = {{{5}, {}, {120}, {}}};
    sc.disabledSockets = 0x2;  // a socket out of the job is mapped too
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    ExpectOracleMaps(layout);
    ASSERT_EQ(Rescan({{{}, {7, 8}, {}, {150, 151, 152}}}), 0);
    ExpectOracleMaps(layout);
    EXPECT_EQ(MapOf(0)[5], 5u);
    EXPECT_EQ(MapOf(1)[7], 9u);
}

TEST_F(GapForm, LogicalBlocksOutsidePartitionsAndPastTheDeviceHaveNoBlock) {
    SchemeCase sc = TargetCase(26, {{10, 19, 8}});
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto map = MapOf(0);
    EXPECT_EQ(map[9], kAllOnes);
    EXPECT_EQ(map[20], kAllOnes);
    u32 physical[4] = {};
    m_scheme->BlockNumTranslate(4096, physical);
    EXPECT_EQ(physical[0], kAllOnes);
    m_scheme->BlockNumTranslate(0xFFFFFFFF, physical);
    EXPECT_EQ(physical[3], kAllOnes);
}

TEST_F(GapForm, MarkTableFollowsBusPageAndMarkFeatures) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> marks;
        u32 entries;
        std::map<u32, u16> kinds;
    } cases[] = {
        {"8-bit 2048+64", partitiontest::ByteGeometry(2048, 64), {}, 64, {{0, 3}}},
        {"8-bit 512+16", partitiontest::ByteGeometry(512, 16), {}, 16, {{0, 3}, {5, 3}}},
        {"8-bit offset", partitiontest::ByteGeometry(2048, 64),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 40}, {"Bad Block Mark Masks", 2}}, 64,
         {{0, 3}, {40, 3}}},
        {"16-bit target", partitiontest::TargetGeometry(), {}, 64, {{0, 1}}},
        {"16-bit masks 2", partitiontest::TargetGeometry(),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}}, 64,
         {{0, 5}, {2, 5}}},
        {"16-bit masks 1 without valid", partitiontest::TargetGeometry(), {{"Bad Block Mark Masks", 1}}, 64, {{0, 1}}},
        {"16-bit other masks", partitiontest::TargetGeometry(),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 31}, {"Bad Block Mark Masks", 7}}, 64,
         {{0, 1}, {31, 1}}},
        {"16-bit 256 words, masks 1",
         [] {
             auto g = partitiontest::TargetGeometry();
             g.mainWords = 256;
             g.spareWords = 8;
             return g;
         }(),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}}, 16,
         {{0, 3}, {3, 3}, {5, 3}}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(26, {{0, 4095, 4000}});
        sc.name = c.name;
        sc.geometry = c.geometry;
        for (const auto& m : c.marks) sc.features[m.first] = m.second;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1) << c.name;
        EXPECT_EQ(MarkTable(c.entries), partitiontest::MarkTableOf(c.entries, c.kinds)) << c.name;
        Destroy();
    }
}

TEST_F(GapForm, ASecondInitializeKeepsTheMapsAndTheTable) {
    SchemeCase sc = TargetCase(26, {{0, 4095, 4000}});
    sc.features["Special BB Mark Valid"] = 1;
    sc.features["Bad Block Marker Offset"] = 3;
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    u16* table = m_scheme->GetSpecialBBmark();
    size_t buffers = HostBuffers();
    host().Config().features["Bad Block Marker Offset"] = sim::FeatureValue::Number(9);
    m_scheme->Initialize();
    EXPECT_EQ(m_scheme->GetSpecialBBmark(), table);
    EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, {{0, 1}, {3, 1}}));
    EXPECT_EQ(HostBuffers(), buffers);
}

TEST_F(GapForm, DestructionTracesAndReturnsTheHostMemory) {
    size_t before = 0;
    SchemeCase sc = TargetCase(26, kExample);
    Build(sc);
    before = HostBuffers();
    Initialize();
    PowerUp();
    EXPECT_EQ(HostBuffers(), before + 5);  // four maps, one table
    trace().Clear();
    Destroy();
    EXPECT_EQ(HostBuffers(), before);
    const std::string t = trace().Text();
    EXPECT_LT(t.find("BBMgr_QualcommMPF: dtor\n"), t.find("BBMgr_Qualcomm: dtor\n"));
}

// A used partition whose End is all ones passes the checks; the walk has
// nowhere to stop, so every power-up ends with the assertion.
TEST_F(GapForm, UsedEndOfAllOnesStopsEachPowerUp) {
    SchemeCase sc = TargetCase(26, {{0, kAllOnes, 100}});
    const auto& out = Scan(sc);
    EXPECT_EQ(out.errorStep, Step::PowerUp);
    EXPECT_EQ(out.errorCode, 32u);
    EXPECT_EQ(out.errorMessage, "assert failed: endPart<m_dev_blocks");
}

TEST_F(GapForm, RegistryEntries) {
    schemetest::ExpectRegistryEntry(26, "Qualcomm Multiple Partition style", "bbm/partition/BBMgr_QualcommMPF.cpp");
    schemetest::ExpectRegistryEntry(256, "Harman Multiple Partition V3 Qoros", "bbm/partition/BBMgr_HarmanMPF_V3.cpp");
}

}  // namespace

// The XOR-remapped partition scheme 86: image blocks and enables in
// remapped numbers, bad blocks converted and skipped there, the maps in
// physical blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;

// Devices of 128 KiB blocks (64 pages of 2048 main bytes).
schemetest::Geometry Device(u32 blocks, u8 width = 16) {
    schemetest::Geometry g = width == 16 ? partitiontest::TargetGeometry(64) : partitiontest::ByteGeometry(2048, 64, 64);
    g.devBlocks = blocks;
    return g;
}

SchemeCase RemapCase(const schemetest::Geometry& g, const std::vector<Part>& layout) {
    SchemeCase sc = TargetCase(86, layout, 1);
    sc.geometry = g;
    return sc;
}

// The walk in remapped numbers, each placed block turned back: remapped r
// is physical r XOR x on these devices.
std::vector<u32> RemapOracle(const std::vector<Part>& layout, const std::vector<u32>& physicalBad, u32 x, u32 dev) {
    std::vector<u32> bad;
    for (u32 b : physicalBad) bad.push_back(b ^ x);
    auto map = partitiontest::OracleMap(layout, bad, dev);
    for (u32& m : map)
        if (m != kAllOnes) m ^= x;
    return map;
}

class Remapped : public partitiontest::PartitionHarness {};

TEST_F(Remapped, EachDeviceSizeHasItsOffsetAndXor) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        const char* trace;
        u32 x;
    } cases[] = {
        {"128 MiB", Device(1024, 8), "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n", 992},
        {"256 MiB", Device(2048, 8), "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n", 2016},
        {"512 MiB target", Device(4096), "m_dev_blocks = 4096, m_dwStartOffset = 0x   0\n", 4064},
    };
    for (const auto& c : cases) {
        const u32 dev = c.geometry.devBlocks;
        const std::vector<Part> layout = {{0, dev - 1, dev - 40}};
        SchemeCase sc = RemapCase(c.geometry, layout);
        sc.badBlocks = {{{}, {c.x}, {c.x + 1, 3, 1}, {}}};  // 3 and 1 are listed in physical order
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_NE(trace().Text().find(c.trace), std::string::npos) << c.name;
        auto map = MapOf(0);
        EXPECT_EQ(map[0], c.x) << c.name;
        EXPECT_EQ(map[31], c.x + 31) << c.name;
        EXPECT_EQ(map[32], c.x - 32) << c.name;
        EXPECT_EQ(MapOf(1)[0], c.x + 1) << c.name;  // remapped 0 bad: image 0 on remapped 1
        // The data blocks; the spares' entries run past the device.
        for (int s = 0; s < 4; ++s) {
            auto want = RemapOracle(layout, sc.badBlocks[s], c.x, dev);
            map = MapOf(s);
            EXPECT_TRUE(std::equal(want.begin(), want.begin() + (dev - 40), map.begin())) << c.name << " socket " << s;
        }
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 0) << c.name;
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr) << c.name;
        Destroy();
    }
}

TEST_F(Remapped, EnablesAndTheReportCountInRemappedNumbers) {
    // Partition 1 holds remapped blocks 0..99: physical 4064..4095 and
    // 4032..4063 and so on. Socket index 2 has 12 of them bad, one more than
    // its spares.
    const std::vector<Part> layout = {{0, 99, 89}, {100, 4095, 3900}};
    SchemeCase sc = RemapCase(Device(4096), layout);
    for (u32 r = 10; r < 22; ++r) sc.badBlocks[2].push_back(r ^ 4064);
    std::sort(sc.badBlocks[2].begin(), sc.badBlocks[2].end());
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnabledRuns(), (Strings{"0..88", "100..3999"}));
    ExpectFailures({FailureExpect{6, 0x4, 0, 1}});
    EXPECT_TRUE(Posted("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ(MapOf(2), RemapOracle(layout, sc.badBlocks[2], 4064, 4096));
    // Refused: the job stops.
    Destroy();
    sc.refuseFailures = true;
    EXPECT_EQ(Scan(sc).readNotifyResult, 1);
}

TEST_F(Remapped, PartitionsPastTheWindowWalkInPhysicalNumbers) {
    // 1 GiB: remapped blocks 4096 on lie past the first 512 MiB.
    const std::vector<Part> layout = {{0, 4095, 4000}, {4096, 8191, 4000}};
    SchemeCase sc = RemapCase(Device(8192), layout);
    sc.badBlocks[1] = {4064, 4100};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    auto map = MapOf(1);
    EXPECT_EQ(map[0], 4065u);
    EXPECT_EQ(map[4096], 4096u);
    EXPECT_EQ(map[4099], 4099u);
    EXPECT_EQ(map[4100], 4101u);
}

TEST_F(Remapped, DevicesTheConversionDoesNotMapOntoThemselves) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
    } cases[] = {
        // 64 MiB would remap to blocks 512..1023.
        {"64 MiB", Device(512, 8)},
        {"384 MiB", Device(3072)},
        {"blocks of 96 KiB", [] {
             auto g = Device(4096);
             g.pagesPerBlock = 48;
             return g;
         }()},
        {"blocks of 8 MiB", [] {
             auto g = Device(64);
             g.pagesPerBlock = 4096;
             return g;
         }()},
    };
    for (const auto& c : cases) {
        SchemeCase sc = RemapCase(c.geometry, {{0, c.geometry.devBlocks - 1, 10}});
        const auto& out = Scan(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, 553u) << c.name;
        EXPECT_EQ(out.errorMessage, "XOR remapping needs a device of 128 MiB, 256 MiB or n x 512 MiB.") << c.name;
        Destroy();
    }
}

TEST_F(Remapped, NoMemoryForAListStopsTheJob) {
    SchemeCase sc = RemapCase(Device(4096), {{0, 4095, 4000}});
    EXPECT_EQ(InitializeWithBuffers(sc, 6), "Allocation of remapped bad-block lists Failed.");
    Destroy();
    EXPECT_EQ(InitializeWithBuffers(sc, 8), "");
}

}  // namespace

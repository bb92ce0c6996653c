// Jobs the gap-form (26) and enable-form (116) schemes refuse, and the host
// without memory: each answers with its error, never a crash or an overrun.
#include <gtest/gtest.h>

#include "PartitionHarness.h"

namespace {

using partitiontest::kAllOnes;
using partitiontest::Part;
using partitiontest::TargetCase;
using schemetest::SchemeCase;
using schemetest::Step;

class Malformed : public partitiontest::PartitionHarness {};

const char* const kEndPast = "Partition End Address exceeds device size.";
const char* const kEndBelow = "Partition Start address exceeds end address.";
const char* const kLength = "Partition length exceeds partition size.";
const char* const kOverlap = "Partition overlap.";

TEST_F(Malformed, LayoutsEitherFormRefuses) {
    struct Want {
        Step step;
        u32 code;
        const char* message;
    };
    const Want pass{Step::None, 0, ""};
    auto at = [](const char* message) { return Want{Step::Initialize, 553, message}; };
    // A used End of all ones passes the gap form's checks and stops the scan.
    const Want assertion{Step::PowerUp, 32, "assert failed: endPart<m_dev_blocks"};
    struct Case {
        const char* name;
        std::vector<Part> layout;
        Want gap;     // 26
        Want enable;  // 116
    } cases[] = {
        {"End equal to the device", {{0, 4096, 10}}, at(kEndPast), at(kEndPast)},
        {"unused partition with a real End past the device", {{0, 9, 5}, {kAllOnes, 5000, 0}}, at(kEndPast),
         at(kEndPast)},
        {"unused partition with an End inside the device", {{0, 9, 5}, {kAllOnes, 100, 0}}, pass, pass},
        {"End below Start", {{0, 9, 5}, {50, 40, 1}}, at(kEndBelow), at(kEndBelow)},
        {"Length above the partition", {{0, 9, 11}}, at(kLength), at(kLength)},
        {"Length exactly the partition", {{0, 9, 10}}, pass, pass},
        {"overlap with an earlier partition", {{0, 99, 90}, {100, 199, 90}, {150, 299, 90}}, at(kOverlap),
         at(kOverlap)},
        {"overlap after an unused one", {{0, 99, 90}, partitiontest::Unused(), {90, 199, 90}}, at(kOverlap),
         at(kOverlap)},
        {"used after an unused one", {{0, 99, 90}, partitiontest::Unused(), {200, 299, 90}},
         at("Partition 3 follows an unused partition."), pass},
        {"descending", {{200, 299, 90}, {0, 99, 90}}, at("Partition 2 starts below the partition before it."), pass},
        // The enable form's own checks of Start and Start + Length.
        {"Start past the device", {{4097, kAllOnes, 1}}, assertion, at("Partition Start Address is invalid value.")},
        {"data past the device", {{4000, kAllOnes, 200}}, assertion, at("Partition Length is invalid value.")},
    };
    for (const auto& c : cases) {
        for (u32 id : {26u, 116u}) {
            const Want& want = id == 26 ? c.gap : c.enable;
            SchemeCase sc = TargetCase(id, c.layout);
            sc.name = c.name;
            const auto& out = Scan(sc);
            EXPECT_EQ(out.errorStep, want.step) << id << " " << c.name << ": " << out.errorMessage;
            EXPECT_EQ(out.errorCode, want.code) << id << " " << c.name;
            EXPECT_EQ(out.errorMessage, want.message) << id << " " << c.name;
            Destroy();
        }
    }
}

TEST_F(Malformed, MissingPartitionFeatureNamesIt) {
    for (u32 id : {26u, 116u}) {
        for (const char* name : {"QMP Partition 1 Start", "QMP Partition 7 Length", "QMP Partition 16 End"}) {
            SchemeCase sc = TargetCase(id, {{0, 99, 90}});
            sc.features.erase(name);
            const auto& out = Scan(sc);
            EXPECT_EQ(out.errorStep, Step::Initialize) << id << " " << name;
            EXPECT_EQ(out.errorCode, 553u) << id << " " << name;
            EXPECT_EQ(out.errorMessage, std::string("Missing parameter: ") + name) << id;
            Destroy();
        }
    }
}

TEST_F(Malformed, MarkOffsetsAndPagesTheGapFormRefuses) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        u32 offset;
        const char* message;  // null: passes
    } cases[] = {
        {"8-bit, last entry before the end", partitiontest::ByteGeometry(2048, 64), 62, nullptr},
        {"8-bit, on the end entry", partitiontest::ByteGeometry(2048, 64), 63,
         "Bad Block Marker Offset exceeds the mark table."},
        {"8-bit, far past", partitiontest::ByteGeometry(2048, 64), 100000,
         "Bad Block Marker Offset exceeds the mark table."},
        {"16-bit, last spare word", partitiontest::TargetGeometry(), 31, nullptr},
        // Entries from 32 on name words past the 32-word spare area.
        {"16-bit, past the spare words", partitiontest::TargetGeometry(), 32,
         "Bad Block Marker Offset exceeds the spare area."},
        {"main area of 1024 bytes", partitiontest::ByteGeometry(1024, 32), 0, "Page Size is not supported"},
        {"main area of 8192 bytes", partitiontest::ByteGeometry(8192, 256), 0, nullptr},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(26, {{0, 4095, 4000}});
        sc.geometry = c.geometry;
        sc.features["Special BB Mark Valid"] = 1;
        sc.features["Bad Block Marker Offset"] = c.offset;
        const auto& out = Scan(sc);
        if (!c.message) {
            EXPECT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorMessage;
            EXPECT_EQ(MarkTable(c.offset + 1).back(), c.geometry.dataWidth == 8 ? 3 : 1) << c.name;
        } else {
            EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
            EXPECT_EQ(out.errorCode, 553u) << c.name;
            EXPECT_EQ(out.errorMessage, c.message) << c.name;
        }
        Destroy();
    }
    // Without "Special BB Mark Valid" the offset is not used.
    SchemeCase sc = TargetCase(26, {{0, 4095, 4000}});
    sc.features["Bad Block Marker Offset"] = 5000;
    EXPECT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
}

TEST_F(Malformed, NoMemoryForAMapStopsTheJobNoneForATableDoesNot) {
    struct Case {
        u32 id;
        int buffers;
        const char* message;
    } cases[] = {
        {26, 0, "Allocation of partition block maps Failed."},
        {26, 3, "Allocation of partition block maps Failed."},
        {26, 4, ""},
        {116, 2, "Allocation of partition block maps Failed."},
        {116, 4, ""},
        {129, 4, ""},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TargetCase(c.id, {{0, 99, 90}});
        EXPECT_EQ(InitializeWithBuffers(sc, c.buffers), c.message) << c.id << " with " << c.buffers;
        if (!*c.message) {
            EXPECT_EQ(m_scheme->HasSpecialBBmark(), c.id == 26 || c.id == 129 ? 1 : 0) << c.id;
            // 129's own table comes from the module's heap.
            EXPECT_EQ(m_scheme->GetSpecialBBmark() != nullptr, c.id == 129) << c.id;
        }
        Destroy();
    }
}

TEST_F(Malformed, CallsOutOfTheEnginesOrderStayInBounds) {
    for (u32 id : {26u, 116u}) {
        SchemeCase sc = TargetCase(id, {{0, 99, 90}});
        Build(sc);
        // Before Initialize: no maps, no lists.
        u32 physical[4] = {1, 2, 3, 4};
        m_scheme->BlockNumTranslate(5, physical);
        EXPECT_EQ(physical[0], kAllOnes) << id;
        EXPECT_EQ(m_scheme->BadBlocksReadNotify(), 0) << id;
        Destroy();
    }
}

}  // namespace

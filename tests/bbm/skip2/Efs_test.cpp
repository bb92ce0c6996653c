// The EFS boot-and-file-system schemes (9, 56) and the EFS skip scheme (43).
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

using schemetest::At;
using schemetest::SchemeCase;
using schemetest::Step;
using skip2test::Range;
using skip2test::TraceHas;

const u32 kNone = 0xFFFFFFFF;

std::map<std::string, u32> Layout(u32 deviceStart, u32 imageStart, u32 codeSize) {
    return {{"EFS: Device Start block", deviceStart},
            {"EFS: Image Start block", imageStart},
            {"EFS: Boot/Code Partition Size", codeSize}};
}

class Efs : public schemetest::SchemeHarness {
protected:
    // 64 blocks, reserve 16: 48 blocks programmed.
    SchemeCase MakeCase(u32 id, std::map<std::string, u32> features, std::array<std::vector<u32>, 4> bad = {}) {
        SchemeCase sc;
        sc.name = "id " + std::to_string(id);
        sc.schemeId = id;
        sc.geometry.maxBad = 16;
        sc.imageBlocks = 60;
        sc.features = std::move(features);
        sc.badBlocks = bad;
        return sc;
    }
    int Scan(const SchemeCase& sc) {
        Build(sc);
        Initialize();
        return PowerUp();
    }
    u32 Physical(u32 logical, int socket = 0) {
        u32 p[4];
        m_scheme->BlockNumTranslate(logical, p);
        return p[socket];
    }
    // Socket 0's physical block of each logical block from first on.
    std::vector<u32> Map(u32 first, u32 count) {
        std::vector<u32> m;
        for (u32 k = first; k < first + count; ++k) m.push_back(Physical(k));
        return m;
    }
};

TEST_F(Efs, LayoutsWithoutAndWithBadBlocks) {
    struct Case {
        const char* name;
        u32 id;
        std::map<std::string, u32> layout;
        std::vector<u32> bad;                                 // socket 0
        std::vector<std::pair<u32, std::vector<u32>>> spans;  // first logical, its physical blocks
    } cases[] = {
        // Code 0-29, gap 30-35 unmapped, file system 36-47 from block 44.
        {"9 clean",
         9,
         Layout(44, 36, 30),
         {},
         {{0, Range(0, 30)}, {30, std::vector<u32>(6, kNone)}, {36, Range(44, 12)}}},
        {"56 clean", 56, Layout(44, 36, 30), {}, {{28, {28, 29, kNone}}, {35, {kNone, 44, 45}}}},
        {"9 bad 5", 9, Layout(44, 36, 30), {5}, {{4, {4, 6, 7}}, {29, {30, kNone}}, {36, Range(44, 12)}}},
        {"9 bad in the file system", 9, Layout(44, 36, 30), {45, 50}, {{36, {44, 46, 47, 48, 49, 51}}}},
        // The gap goes on skipping after the code part.
        {"43 clean", 43, Layout(44, 36, 30), {}, {{0, Range(0, 36)}, {36, Range(44, 12)}}},
        {"43 bad 5", 43, Layout(44, 36, 30), {5}, {{4, {4, 6}}, {29, Range(30, 7)}, {36, {44}}}},
        // Code size past the image's file-system start: no gap, the file
        // system follows the code.
        {"9 code past the image start", 9, Layout(44, 20, 30), {}, {{29, {29, 44, 45}}}},
        {"43 code past the image start", 43, Layout(44, 20, 30), {}, {{29, {29, 44, 45}}}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(c.id, c.layout, {{c.bad, {}, {}, {}}});
        sc.name = c.name;
        ASSERT_EQ(Scan(sc), 0) << c.name;
        EXPECT_TRUE(host().failures.empty()) << c.name;
        for (const auto& span : c.spans)
            EXPECT_EQ(Map(span.first, static_cast<u32>(span.second.size())), span.second) << c.name;
        Destroy();
    }
}

TEST_F(Efs, DefaultLayout) {
    for (u32 id : {9u, 56u, 43u}) {
        SchemeCase sc = MakeCase(id, {});
        sc.geometry.devBlocks = 2048;
        sc.geometry.pagesPerBlock = 1;
        sc.geometry.maxBad = 40;
        sc.imageBlocks = 2000;
        ASSERT_EQ(Scan(sc), 0);
        EXPECT_EQ(Map(0, 3), (std::vector<u32>{0, 1, 2})) << id;
        EXPECT_EQ(Map(898, 2), (std::vector<u32>{898, 899})) << id;
        if (id == 43)
            EXPECT_EQ(Map(900, 3), (std::vector<u32>{900, 901, 902})) << id;
        else
            EXPECT_EQ(Map(900, 3), std::vector<u32>(3, kNone)) << id;
        EXPECT_EQ(Physical(1022), id == 43 ? 1022u : kNone) << id;
        EXPECT_EQ(Map(1023, 2), (std::vector<u32>{1023, 1024})) << id;
        EXPECT_EQ(Physical(1999), 1999u) << id;
        // Programming of the image blocks 900 to 1022 is switched off.
        EXPECT_EQ(host().BlockEnableGet(1, 899), 1) << id;
        EXPECT_EQ(host().BlockEnableGet(1, 900), 0) << id;
        EXPECT_EQ(host().BlockEnableGet(1, 1022), 0) << id;
        EXPECT_EQ(host().BlockEnableGet(1, 1023), 1) << id;
        Destroy();
    }
}

TEST_F(Efs, BadBlockChecks) {
    struct Case {
        const char* name;
        u32 id;
        std::vector<u32> bad;  // socket index 1, layout device 40, image 40, code 30: padding 10
        const char* message;   // null: passes
    } cases[] = {
        {"9 padding used up", 9, Range(1, 10), nullptr},
        {"9 one past the padding", 9, Range(1, 11),
         "There are too many bad blocks before the FS start on the device need:10 blocks of padding on DUT3 \n"},
        {"9 file-system start bad", 9, {40}, "Device FS Start block is bad on DUT 3."},
        {"9 file-system start bad before the padding", 9,
         [] {
             auto r = Range(1, 11);
             r.push_back(40);
             return r;
         }(),
         "Device FS Start block is bad on DUT 3."},
        {"56 padding used up", 56, Range(1, 10), nullptr},
        {"56 file-system start inside the padding", 56,
         [] {
             auto r = Range(1, 9);
             r.push_back(40);
             return r;
         }(),
         nullptr},
        {"56 one past the padding", 56, Range(1, 11), "Reserved block array too small, need:11 blocks on DUT3 \n"},
        {"56 all in the file system", 56, Range(45, 11), "Reserved block array too small, need:11 blocks on DUT3 \n"},
        {"43 padding used up", 43, Range(1, 10), nullptr},
        {"43 file-system start counts", 43,
         [] {
             auto r = Range(1, 10);
             r.push_back(40);
             return r;
         }(),
         "There are too many bad blocks before the FS start on the device need:10 blocks of padding on DUT3 \n"},
        {"43 all in the file system", 43, Range(45, 11), nullptr},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(c.id, Layout(40, 40, 30));
        sc.name = c.name;
        sc.badBlocks[1] = c.bad;
        EXPECT_EQ(Scan(sc), 0) << c.name;
        if (c.message) {
            EXPECT_EQ(EventLog().back(), c.message) << c.name;
            ExpectFailures({{6, 0x2, 0, 1}});
        } else {
            EXPECT_TRUE(host().failures.empty()) << c.name;
        }
        Destroy();
    }
}

TEST_F(Efs, FileSystemStartSkippedWhenItsBlockIsBad) {
    for (u32 id : {56u, 43u}) {
        ASSERT_EQ(Scan(MakeCase(id, Layout(40, 40, 30), {{{40}, {}, {}, {}}})), 0);
        EXPECT_EQ(Map(40, 2), (std::vector<u32>{41, 42})) << id;
        Destroy();
    }
}

TEST_F(Efs, SkipSchemesGapEndsAtTheFileSystemStart) {
    // The gap is exactly the padding: each bad block below the file-system
    // start leaves one more gap block at the gap's end unmapped and unerased.
    ASSERT_EQ(Scan(MakeCase(43, Layout(40, 40, 30), {{{3, 7}, {}, {33}, {}}})), 0);
    EXPECT_EQ(Map(28, 12), (std::vector<u32>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, kNone, kNone}));
    EXPECT_EQ(Physical(39, 2), kNone);
    EXPECT_EQ(Physical(38, 2), 39u);
    EXPECT_EQ(Physical(39, 1), 39u);
    EXPECT_EQ(Map(40, 2), (std::vector<u32>{40, 41}));
    for (u32 k = 30; k < 40; ++k) EXPECT_EQ(host().BlockEnableGet(0, k), k >= 38 ? 0 : 1) << k;
    Destroy();
    // Bad blocks in the file-system part alone leave the gap whole.
    ASSERT_EQ(Scan(MakeCase(43, Layout(40, 40, 30), {{{41, 42}, {}, {}, {}}})), 0);
    EXPECT_EQ(Map(30, 12), (std::vector<u32>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 43}));
    EXPECT_EQ(host().CallCount("BlockEnableCommit"), 1u);
}

TEST_F(Efs, ProgramAndReadOverTheLayout) {
    SchemeCase sc = MakeCase(9, Layout(44, 36, 30), {{{5}, {}, {}, {47}}});
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 48u);
    EXPECT_EQ(out.readBlocks, 48u);
    // The gap's image blocks are not programmed.
    EXPECT_EQ(out.Find(schemetest::Pass::Program, 0, 30, 0), nullptr);
    EXPECT_EQ(out.Find(schemetest::Pass::Program, 0, 35, 0), nullptr);
    ExpectPlacements(
        {At(0, 4, 4), At(0, 5, 6), At(0, 29, 30), At(0, 36, 44), At(3, 38, 46), At(3, 39, 48), At(1, 47, 55)});
}

TEST_F(Efs, EnablesAtInitialize) {
    for (u32 id : {9u, 56u, 43u}) {
        Build(MakeCase(id, Layout(44, 36, 30)));
        Initialize();
        for (u32 b = 28; b < 38; ++b)
            EXPECT_EQ(host().BlockEnableGet(1, b), b >= 30 && b < 36 ? 0 : 1) << id << " block " << b;
        EXPECT_EQ(host().CallCount("BlockEnableCommit"), 1u) << id;
        Destroy();
        // No gap, nothing switched off.
        Build(MakeCase(id, Layout(44, 30, 30)));
        Initialize();
        EXPECT_EQ(host().CallCount("BlockEnableSet"), 0u) << id;
        Destroy();
    }
}

TEST_F(Efs, SetUpsTheSchemesRefuse) {
    struct Case {
        std::map<std::string, u32> layout;
        const char* message;
    } cases[] = {
        {Layout(30, 40, 20), "Device FS start is less than the Image FS start."},
        // A code partition reaching into the file system would share its
        // blocks.
        {Layout(40, 20, 45), "Device FS start is less than the Boot/Code Partition Size."},
    };
    for (u32 id : {9u, 56u, 43u})
        for (const auto& c : cases) {
            const auto& out = Run(MakeCase(id, c.layout));
            EXPECT_EQ(out.errorStep, Step::Initialize) << id;
            EXPECT_EQ(out.errorCode, 553u) << id;
            EXPECT_EQ(out.errorMessage, c.message) << id;
            Destroy();
        }
}

TEST_F(Efs, AFileSystemPastTheDeviceIsError40) {
    // File system from block 50: logical 54 and 55 would lie past block 63.
    for (u32 id : {9u, 56u, 43u}) {
        SchemeCase sc = MakeCase(id, Layout(50, 40, 30));
        sc.geometry.maxBad = 8;
        ASSERT_EQ(Scan(sc), 0);
        EXPECT_EQ(Physical(53), 63u) << id;
        EXPECT_HOST_ERROR(Physical(54), 40);
        EXPECT_HOST_ERROR(Physical(64), 40);
        Destroy();
    }
}

// Sizes from the job past the device end with the device: no walk over
// blocks that are not there.
TEST_F(Efs, LayoutsPastTheDeviceEndWithTheDevice) {
    for (u32 id : {9u, 56u, 43u}) {
        // All code: the device from block 0, bad block 3 skipped.
        ASSERT_EQ(Scan(MakeCase(id, Layout(kNone, kNone, kNone - 16), {{{3}, {}, {}, {}}})), 0) << id;
        EXPECT_EQ(Map(0, 4), (std::vector<u32>{0, 1, 2, 4})) << id;
        Destroy();
        // All gap: its program enables end with the device.
        Build(MakeCase(id, Layout(kNone, kNone, 0)));
        Initialize();
        EXPECT_EQ(host().CallCount("BlockEnableSet"), 64u) << id;
        Destroy();
    }
}

TEST_F(Efs, ARefusingHostGetsNoMaps) {
    SchemeCase sc = MakeCase(9, Layout(40, 40, 30), {{{}, {40}, {}, {}}});
    sc.refuseFailures = true;
    EXPECT_EQ(Scan(sc), 1);
    EXPECT_EQ(Physical(0), kNone);
    EXPECT_EQ(Physical(45), kNone);
}

TEST_F(Efs, DestructorsTraceAndReturnTheMaps) {
    struct Case {
        u32 id;
        const char* trace;
    } cases[] = {
        {9, "BBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {56, "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\n"},
        {43, "BBMgr_QualcommSkipEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const auto& c : cases) {
        Scan(MakeCase(c.id, {}));
        Destroy();
        EXPECT_TRUE(TraceHas(c.trace)) << c.id;
        EXPECT_EQ(host().MemBufLive(), 0u) << c.id;
    }
}

}  // namespace

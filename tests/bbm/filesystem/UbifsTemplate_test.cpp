// Scheme 282 through the scheme harness: padding blocks with the image's
// template pages, padding cut at the image's end with logical block 0 on
// the device's last block, image blocks as the image has them, and the
// scheme's own refusals.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "UbiHarness.h"

namespace {

using schemetest::SchemeCase;
using schemetest::Step;
using ubitest::Bytes;
using ubitest::Ec;
using ubitest::Image;
using ubitest::kNone;
using ubitest::Range;
using ubitest::Record;
using ubitest::Unplaced;

class UbifsTemplate : public ubitest::UbiHarness {
protected:
    SchemeCase MakeCase(const std::vector<Record>& records, u32 imageBlocks = 21) {
        return UbiHarness::MakeCase(282, records, imageBlocks);
    }
    // Page p + 1 of image block 0, as the image holds it.
    Bytes Template(u32 p) {
        const u8* at = ImagePagePtr(0, p + 1);
        return Bytes(at, at + m_case.geometry.PageBytes());
    }
};

TEST_F(UbifsTemplate, RegistryEntry) {
    schemetest::ExpectRegistryEntry(282, "UBIFS Multiple Partition Style", "bbm/filesystem/BBMgr_UBIFS.cpp");
}

TEST_F(UbifsTemplate, PaddingBlocksGetTheTemplatePage) {
    const Record ubi = {0, 10, 100, 20, 1};
    struct Case {
        const char* name;
        std::vector<Record> records;
        u32 imageBlocks;
        std::array<std::vector<u32>, 4> bad;
        u32 templateOf;  // the partition whose template the Ec ranges carry
        std::vector<Range> ranges;
        bool block0;  // logical block 0 programmed
        std::vector<u32> unprogrammed;
    } cases[] = {
        {"padding inside the image", {ubi}, 21, {}, 0, {{-1, 1, 10, 100, Image}, {-1, 11, 20, 110, Ec}}, false, {}},
        // Cut at I = 15: logical 0 is one more padding block, on the last
        // device block of the sockets without bad blocks.
        {"padding cut at the image's end",
         {ubi},
         15,
         {{{}, {105}, {}, {}}},
         0,
         {{0, 11, 14, 110, Ec},
          {2, 11, 14, 110, Ec},
          {3, 11, 14, 110, Ec},
          {1, 6, 10, 106, Image},
          {1, 11, 14, 111, Ec},
          {0, 0, 0, 127, Ec},
          {2, 0, 0, 127, Ec},
          {3, 0, 0, 127, Ec},
          {1, 0, 0, kNone, Unplaced}},
         true,
         {}},
        {"a blank image block is programmed blank", {ubi}, 21, {}, 0, {{-1, 3, 3, 102, Image}}, false, {}},
        {"a plain partition has no padding blocks",
         {{0, 10, 100, 20, 0}},
         21,
         {},
         0,
         {{-1, 1, 10, 100, Image}},
         false,
         {11, 20}},
        {"the second UBI partition carries page 3 of block 0",
         {{0, 3, 100, 6, 1}, {3, 2, 106, 3, 0}, {5, 2, 110, 5, 1}},
         21,
         {},
         2,
         {{-1, 6, 7, 110, Image}, {-1, 11, 13, 112, Ec}},
         false,
         {14}},
        // The last block already holds logical 3: block 0 gets none.
        {"the last device block taken",
         {{0, 2, 0, 6, 1}, {2, 1, 127, 1, 0}},
         6,
         {},
         0,
         {{-1, 3, 3, 127, Image}, {-1, 4, 5, 2, Ec}, {-1, 0, 0, kNone, Unplaced}},
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.records, c.imageBlocks);
        sc.name = c.name;
        sc.badBlocks = c.bad;
        // Block 3 of the image blank throughout.
        ubitest::AlsoEdit(sc, [&sc](Bytes& image) {
            const u32 block = sc.geometry.pagesPerBlock * sc.geometry.PageBytes();
            if (image.size() >= 4 * block) std::fill_n(image.begin() + 3 * block, block, 0xFF);
        });
        Run(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(m_outcome.progBlocks, c.imageBlocks);
        ExpectRanges(c.ranges, Template(c.templateOf));
        EXPECT_EQ(Programmed(0), c.block0);
        for (u32 l : c.unprogrammed) EXPECT_FALSE(Programmed(l)) << l;
        Destroy();
    }
}

TEST_F(UbifsTemplate, CutPaddingKeepsTheFullCount) {
    Run(MakeCase({{0, 10, 100, 20, 1}}, 15));
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    const std::string t = trace().Text();
    for (const char* line :
         {"BBMgr_UBIFSMPF::Initialize\n", "IsUBIFS = Part[0] : 0x1 \n", "m_tot_real_img_blks = 11\n",
          "ubi: 0, dwSt = 11, PSize = 20, LSize = 10, dwEnd = 15\n", "ubi: [0], dwinfo -> start = 11, end = 15\n",
          "m_tot_img_blks = 21\n", "UBI Loading complete\n", "BBMgr_UBIFSMPF::MapBlocks \n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

TEST_F(UbifsTemplate, Refusals) {
    struct Case {
        const char* name;
        std::vector<Record> records;
        u32 code;
        const char* message;
        std::function<void(SchemeCase&)> change;
    } cases[] = {
        {"K 0", {}, 553, "Image Error: Number of Partitions set to 0.", {}},
        {"a template past block 0",
         {{0, 1, 100, 2, 0}, {1, 1, 102, 2, 0}, {2, 1, 104, 2, 0}, {3, 1, 106, 2, 1}},
         553,
         "Image Error: Template page of partition 3 lies past image block 0.",
         {}},
        {"a template past the image",
         {{0, 10, 100, 20, 1}},
         553,
         "Image Error: Template page of partition 0 lies past the image.",
         [](SchemeCase& sc) { ubitest::AlsoEdit(sc, [](Bytes& image) { image.resize(1000); }); }},
        {"padding after cut padding",
         {{0, 2, 100, 20, 1}, {2, 2, 120, 5, 1}},
         32,
         "assert failed: dwSt < m_img_blocks",
         [](SchemeCase& sc) { sc.imageBlocks = 10; }},
        {"PSize below LSize",
         {{0, 10, 100, 5, 1}},
         553,
         "Image Error: Partition 0 has fewer device blocks than image blocks.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = MakeCase(c.records);
        sc.name = c.name;
        if (c.change) c.change(sc);
        Run(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize);
        EXPECT_EQ(m_outcome.errorCode, c.code);
        EXPECT_EQ(m_outcome.errorMessage, c.message);
        if (m_scheme) Destroy();
    }
}

TEST_F(UbifsTemplate, HostMemoryRefused) {
    struct Case {
        int grants;
        const char* message;
    } cases[] = {
        {2, "Allocation of UBI block map Failed."},
        {4, "Allocation of UBI template page Failed."},
        {5, "Allocation of UBI blank page Failed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageWithGrants(MakeCase({{0, 10, 100, 20, 1}}), c.grants), c.message) << c.grants;
}

}  // namespace

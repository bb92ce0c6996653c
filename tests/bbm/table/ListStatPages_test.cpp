// Scheme 237: partitions in the enable form, and in block 0 each socket's
// LIST page (pages 0 to 2) and STAT page (page 3), each with a CRC-16 and
// the BCH parity of its four 512-byte chunks.
#include <gtest/gtest.h>

#include <cstring>

#include "TableHarness.h"
#include "TablePageReference.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;
using tablepages::Crc16;
using tablepages::ListPage;
using tablepages::StatPage;

// Runs scheme 237 through the harness and compares the pages, block maps, enables and failures it
// produces with reference builders. Each test takes a case from PagesCase, edits it, and calls
// Scan before it reads any page or map, since the results belong to that scan. Bad blocks are
// given per socket index, and one socket's list must not show in another's pages. Destroy ends a
// scheme before the next Scan in the same test, while Rescan runs another power-up on the same
// scheme.
class ListStatPages : public tabletest::TableHarness {
protected:
    SchemeCase PagesCase(const std::vector<Part>& parts, u32 devBlocks = 64) {
        SchemeCase sc;
        sc.schemeId = 237;
        sc.name = "id 237";
        // Five pages per block leave page 4 of block 0 as an ordinary image page, next to the four
        // the scheme fills itself.
        sc.geometry = partitiontest::ByteGeometry(2048, 64, 5);
        sc.geometry.devBlocks = devBlocks;
        sc.geometry.maxBad = 8;
        sc.imageBlocks = devBlocks;
        sc.features = partitiontest::LayoutFeatures(parts);
        // All 16 attributes are set however few partitions the layout has, because a missing one
        // fails Initialize with code 553.
        for (u32 n = 1; n <= 16; ++n) sc.features["QMP Partition " + std::to_string(n) + " Attribute"] = n;
        return sc;
    }
};

TEST_F(ListStatPages, ReferenceVectors) {
    schemetest::ExpectRegistryEntry(237, "Skip MPF BTSS", "bbm/table/BBMgr_Skip_MPF_BTSS.cpp");
    EXPECT_EQ(Crc16(reinterpret_cast<const u8*>("abc"), 3), 0x6B11);
    const Bytes empty = ListPage({});
    // After four fixed bytes comes the count, here 0, and the CRC 0x34F7 follows at once as there
    // are no entries. The rest stays 0xFF.
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 9), (Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0, 0, 0x34, 0xF7, 0xFF}));
    const Bytes two = ListPage({5, 300});
    // Count and entries are 16-bit, high byte first: 300 is 0x012C, stored as 01 2C.
    EXPECT_EQ(Bytes(two.begin() + 4, two.begin() + 10), (Bytes{0, 2, 0, 5, 1, 0x2C}));
}

TEST_F(ListStatPages, PagesMapsAndEnables) {
    const std::vector<Part> layout = {{0, 29, 24}, partitiontest::Unused(), {30, 63, 20}};
    SchemeCase sc = PagesCase(layout);
    sc.badBlocks = {{{}, {5, 44}, {5, 30, 31}, {1, 2, 3}}};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        BadBlockMgr::DATA_MODE_E mode;
        for (u32 page = 0; page < 3; ++page) {
            EXPECT_EQ(TablePage(s, 0, page, &mode), ListPage(sc.badBlocks[s]));
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        }
        EXPECT_EQ(TablePage(s, 0, 3, &mode), StatPage(static_cast<u32>(sc.badBlocks[s].size())));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        // Page 4 must still come from the image, the same for all sockets; 2112 is 2048 main plus
        // 64 spare bytes.
        EXPECT_EQ(TablePage(s, 0, 4, &mode), Bytes(ImagePagePtr(0, 4), ImagePagePtr(0, 4) + 2112));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    }
    ExpectOracleMaps(layout);
    EXPECT_EQ(EnabledRuns(), (Strings{"0..23", "30..49"}));
    ExpectFailures({});
}

TEST_F(ListStatPages, BlockZeroOutsideEveryPartition) {
    const std::vector<Part> layout = {{4, 29, 20}};
    Scan(PagesCase(layout));
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnabledRuns(), (Strings{"0", "4..23"}));
    // Logical block 0 has no physical block in the map, yet it stays enabled and still carries the
    // LIST page.
    EXPECT_EQ(MapOf(2)[0], 0xFFFFFFFFu);
    EXPECT_EQ(TablePage(2, 0, 0), ListPage({}));
}

TEST_F(ListStatPages, ListsThatPassTheMainArea) {
    // 1020 entries end the LIST page's CRC at byte 2047; one more does not fit.
    for (u32 n : {1020u, 1021u}) {
        SchemeCase sc = PagesCase({{0, 2047, 900}}, 2048);
        sc.geometry.pagesPerBlock = 4;
        // The limit is raised above 1021 so that the page size, not the bad block limit, decides
        // the outcome.
        sc.geometry.maxBad = 1100;
        // The bad blocks start at 1000, past the 900 data blocks, so the partition itself never
        // runs short.
        for (u32 k = 0; k < n; ++k) sc.badBlocks[1].push_back(1000 + k);
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        if (n == 1020) {
            EXPECT_EQ(TablePage(1, 0, 0), ListPage(sc.badBlocks[1]));
            ExpectFailures({});
        } else {
            // With 4 fixed bytes, 2 for the count, 2 per entry and 2 for the CRC, 1021 entries
            // need 2050 bytes. The socket then gets neither LIST nor STAT page, while socket index
            // 0 keeps its own. Mask 0x2 is socket index 1, which the message calls DUT3.
            EXPECT_TRUE(TablePage(1, 0, 0).empty());
            EXPECT_TRUE(TablePage(1, 0, 3).empty());
            EXPECT_EQ(TablePage(0, 0, 0), ListPage({}));
            ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
            EXPECT_TRUE(Posted("Bad block list of 1021 blocks does not fit the LIST page on DUT3"));
        }
        Destroy();
    }
}

TEST_F(ListStatPages, PagesFollowAFailedScanAndEachPowerUp) {
    SchemeCase sc = PagesCase({{0, 63, 50}});
    sc.badBlocks[3] = {10, 11, 12, 13, 14, 15, 16, 17, 18};  // one more than the 8 allowed
    sc.refuseFailures = true;
    Scan(sc);
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
    // The list stops at the eight allowed entries, so block 18 is missing, and the pages are built
    // although the scan was refused.
    EXPECT_EQ(TablePage(3, 0, 0), ListPage({10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(TablePage(0, 0, 3), StatPage(0));
    // The new scan replaces every socket's list: socket index 3 goes back to an empty page.
    Rescan({{{7}, {}, {}, {}}});
    EXPECT_EQ(TablePage(0, 0, 1), ListPage({7}));
    EXPECT_EQ(TablePage(3, 0, 0), ListPage({}));
}

TEST_F(ListStatPages, InitializeErrors) {
    struct Case {
        const char* name;
        std::function<void(SchemeCase&)> edit;
        // Code 0 marks a row that must initialize without error; such rows sit right beside a
        // failing one to pin the exact limit, as 16896 work space bytes against 16895.
        u32 code;
        std::string message;
    } cases[] = {
        {"512-byte pages", [](SchemeCase& c) { c.geometry = partitiontest::ByteGeometry(512, 16, 5); }, 552,
         "Page geometry too small for the LIST and STAT pages."},
        {"59 spare bytes", [](SchemeCase& c) { c.geometry.spareWords = 59; }, 552,
         "Page geometry too small for the LIST and STAT pages."},
        {"60 spare bytes", [](SchemeCase& c) { c.geometry.spareWords = 60; }, 0, ""},
        {"work space short", [](SchemeCase& c) { c.workspaceBytes = 8 * 2112 - 1; }, 545,
         "Work Space not large enough, check Database !!!"},
        {"work space of eight pages", [](SchemeCase& c) { c.workspaceBytes = 8 * 2112; }, 0, ""},
        {"missing attribute", [](SchemeCase& c) { c.features.erase("QMP Partition 16 Attribute"); }, 553,
         "Missing parameter: QMP Partition 16 Attribute"},
        {"end past the device", [](SchemeCase& c) { c.features["QMP Partition 1 End"] = 64; }, 553,
         "Partition End Address exceeds device size."},
        {"length past the device", [](SchemeCase& c) { c.features["QMP Partition 1 Length"] = 65; }, 553,
         "Partition Length is invalid value."},
    };
    for (const auto& c : cases) {
        // Each row edits a fresh case, so no change carries over to the next row.
        SchemeCase sc = PagesCase({{0, 63, 50}});
        c.edit(sc);
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, c.code ? Step::Initialize : Step::None) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
}

}  // namespace

// Gap-form schemes with page rules of their own: 221's valid page counts
// and 219's main-area marks, found through the engine's page-check slots.
#include <gtest/gtest.h>

#include "PartitionHarness.h"

namespace {

using partitiontest::Part;
using partitiontest::TargetCase;
using schemetest::SchemeCase;
using schemetest::Step;

// Runs schemes 221 and 219 on a test host and compares what they answer with page numbers and
// masks worked out by hand. Case builders turn a partition layout into feature values, Scan takes
// the scheme through start-up, and the tests then query m_scheme directly. Scheme 221 is probed by
// asking for program data page by page, scheme 219 by its mark query, analysis and result calls. A
// test that runs several cases calls Destroy before it builds the next scheme.
class PageRules : public partitiontest::PartitionHarness {
protected:
    // Whether the scheme hands out data for the page on socket 0.
    bool Programmed(u32 block, u32 page) {
        // The mode starts as per-socket and the pointers as null, so both the common mode and a
        // non-null data[0] must come from the scheme's own call.
        ImagePageInfo info = Request();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        m_scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        return data[0] != nullptr;
    }
    std::vector<std::string> CountsRead() {
        std::vector<std::string> names;
        // Names are kept in call order with repeats, so a comparison also shows a count read twice
        // or out of turn. A match is at least 12 characters long, so cutting off the first 11
        // stays within the string.
        for (const auto& c : host().calls)
            if (c.name.find("validpagecnt") != std::string::npos) names.push_back(c.name.substr(11));
        return names;
    }
};

// 160 blocks of 64 small pages; partitions of 25 blocks, partition 5 at
// block 100 with three data blocks.
SchemeCase ValidPageCase(u32 used, std::map<u32, u32> counts) {
    std::vector<Part> layout;
    // Index j is zero-based while the feature names count from 1: j == 4 gives partition 5, blocks
    // 100..124 with data in 100..102. Six partitions end at block 149, which leaves 150..159 free.
    for (u32 j = 0; j < used; ++j) layout.push_back({25 * j, 25 * j + 24, j == 4 ? 3u : 2u});
    SchemeCase sc = TargetCase(221, layout, 160);
    sc.geometry.devBlocks = 160;
    sc.geometry.pagesPerBlock = 64;
    sc.geometry.mainWords = 16;
    sc.geometry.spareWords = 2;
    // The keys of counts are the 1-based partition numbers, and a partition left out of the map
    // gets no feature at all.
    for (const auto& c : counts) sc.features["QMP Partition " + std::to_string(c.first) + " validpagecnt"] = c.second;
    return sc;
}

TEST_F(PageRules, ValidPageCountsLeaveTheLastDataBlocksTailUnprogrammed) {
    schemetest::ExpectRegistryEntry(221, "Harman Multiple Partition V2 style", "bbm/partition/BBMgr_HarmanMPF_V2.cpp");
    // Partition 5: 150 pages, so V = 22 in block 102; partition 6: a count
    // below one full block wraps and leaves out nothing.
    ASSERT_EQ(Scan(ValidPageCase(6, {{5, 150}, {6, 10}})).errorStep, Step::None) << m_outcome.errorMessage;
    // Partitions 1 to 4 are in use too, yet no count is looked up for them.
    EXPECT_EQ(CountsRead(), (std::vector<std::string>{"QMP Partition 5 validpagecnt", "QMP Partition 6 validpagecnt"}));
    for (u32 page : {0u, 63u}) {
        EXPECT_TRUE(Programmed(100, page)) << page;
        EXPECT_TRUE(Programmed(101, page)) << page;
        EXPECT_TRUE(Programmed(126, page)) << page;
        EXPECT_TRUE(Programmed(1, page)) << page;
    }
    // V is 150 - 2 * 64 = 22 and is itself still programmed; page 23 is the first one held back.
    // For partition 6 the same sum, 10 - 64, wraps to a huge unsigned value that no page exceeds.
    EXPECT_TRUE(Programmed(102, 22));
    for (u32 page : {23u, 40u, 63u}) EXPECT_FALSE(Programmed(102, page)) << page;
    // A read gets every page.
    ImagePageInfo info = Request();
    // Page 40 of block 102 was just withheld from programming, so a pointer into the image here
    // shows that the limit does not apply to reads.
    u8* data = nullptr;
    m_scheme->PageDataGetRead(102, 40, data, info);
    EXPECT_EQ(data, ImagePagePtr(102, 40));
    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
    EXPECT_EQ(MarkTable(64), partitiontest::MarkTableOf(64, {{0, 1}}));
}

TEST_F(PageRules, FourPartitionsReadNoCountAndAGapIsRefused) {
    ASSERT_EQ(Scan(ValidPageCase(4, {})).errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_TRUE(CountsRead().empty());
    // Block 61 lies in partition 3 (50..74) but past its data blocks 50 and 51, and its last page
    // is still handed out.
    EXPECT_TRUE(Programmed(61, 63));
    Destroy();
    // With a fifth partition in use its count becomes mandatory, so leaving it out stops the job.
    SchemeCase sc = ValidPageCase(5, {});
    EXPECT_EQ(Scan(sc).errorMessage, "Missing parameter: QMP Partition 5 validpagecnt");
    Destroy();
    // Partition 7 unused, 8 used: the gap rule would leave 8 unprogrammed.
    sc = ValidPageCase(6, {{5, 150}, {6, 10}});
    // Both required counts are present, so the refusal can come only from partition 8 being used
    // while 7 is not.
    sc.features["QMP Partition 8 Start"] = 150;
    sc.features["QMP Partition 8 End"] = 159;
    sc.features["QMP Partition 8 Length"] = 2;
    EXPECT_EQ(Scan(sc).errorMessage, "Partition 8 follows an unused partition.");
}

// ----------------------------------------------------------- scheme 219

SchemeCase MainMarkCase(schemetest::Geometry g, std::map<std::string, u32> marks = {}) {
    // A single partition spans the device and keeps 40 blocks as spares; the unsigned subtraction
    // needs a device of more than 40 blocks.
    SchemeCase sc = TargetCase(219, {{0, g.devBlocks - 1, g.devBlocks - 40}});
    sc.geometry = g;
    for (const auto& m : marks) sc.features[m.first] = m.second;
    return sc;
}

TEST_F(PageRules, MainAreaMarkSettingsAndTheirLines) {
    schemetest::ExpectRegistryEntry(219, "QMP with Special BB Mark", "bbm/partition/BBMgr_QMPwithSpecialBBM.cpp");
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> marks;
        int pages;
        int firstPage;
        // A zero bit is compared and a one bit ignored. Three bytes at word 10 on a 16-bit bus
        // thus clear all of word 10 and the low half of word 11, while an 8-bit bus uses the low
        // half of one word per byte.
        std::map<u32, u16> masks;  // compared words; every other word 0xFFFF
        const char* location;
    } cases[] = {
        {"8-bit defaults", partitiontest::ByteGeometry(2048, 64, 64), {}, 2, 0, {{0, 0xFF00}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n"},
        {"16-bit defaults", partitiontest::TargetGeometry(64), {}, 2, 0, {{0, 0x0000}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"},
        {"16-bit, three bytes at word 10", partitiontest::TargetGeometry(64),
         {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}}, 2, 0, {{10, 0x0000}, {11, 0xFF00}},
         "BB location in Main Area: #10(byte or word, depends on device, 0 based), takes #3 bytes\n"},
        {"8-bit, four bytes at 2044, pages 62..63", partitiontest::ByteGeometry(2048, 64, 64),
         {{"BBM location in Main Area", 2044}, {"BBM bytes in Main Area", 4}, {"BBM location Page within Block", 62}},
         2, 62, {{2044, 0xFF00}, {2045, 0xFF00}, {2046, 0xFF00}, {2047, 0xFF00}},
         "BB location in Main Area: #2044(byte or word, depends on device, 0 based), takes #4 bytes\n"},
        // Values that do not fit are dropped without a word.
        {"out of range", partitiontest::TargetGeometry(64),
         {{"BBM location Page within Block", 64},
          {"BBM location Pages", 65},
          {"BBM location in Main Area", 1024},
          {"BBM bytes in Main Area", 2049}},
         2, 0, {{0, 0x0000}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"},
        {"no pages", partitiontest::TargetGeometry(64), {{"BBM location Pages", 0}}, 0, 0, {{0, 0x0000}},
         "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MainMarkCase(c.geometry, c.marks);
        sc.geometry.devBlocks = 64;
        // The assignment replaces the whole feature map to fit the smaller 64-block device, which
        // also drops the marks MainMarkCase had set, so they are added again below.
        sc.features = partitiontest::LayoutFeatures({{0, 63, 40}});
        for (const auto& m : c.marks) sc.features[m.first] = m.second;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK) << c.name;
        EXPECT_EQ(m_scheme->BB_MarkGetNumPages(5), c.pages) << c.name;
        const u32 words = c.geometry.mainWords + c.geometry.spareWords;
        // Starting from zeros shows that the query fills the entire page, main and spare words
        // alike, with 0xFFFF outside the mark.
        std::vector<u16> data(words, 0), mask(words, 0);
        int page = -1;
        EXPECT_EQ(m_scheme->BB_MarkQueryPage(1, 5, page, data.data(), mask.data()), 1) << c.name;
        // Index 1 is the second page to check: 63 when the first is 62. The query answers in the
        // same way in the case whose page count is 0.
        EXPECT_EQ(page, c.firstPage + 1) << c.name;
        EXPECT_EQ(data, std::vector<u16>(words, 0xFFFF)) << c.name;
        std::vector<u16> want(words, 0xFFFF);
        for (const auto& m : c.masks) want[m.first] = m.second;
        EXPECT_EQ(mask, want) << c.name;
        // Signed arithmetic matters for a page count of 0, where the line reads "#0 to #-1".
        const std::string pagesLine = "In page #" + std::to_string(c.firstPage) + " to #" +
                                      std::to_string(c.firstPage + c.pages - 1) + ", (0 based) of each block\n";
        auto log = EventLog();
        auto first = std::find(log.begin(), log.end(), "If use the BBM specified BBM detection, then:\n");
        // If the heading is absent the distance is 0, and the assertion ends the test before first
        // + 4 could run past the log.
        ASSERT_GE(log.end() - first, 4) << c.name;
        EXPECT_EQ(std::vector<std::string>(first, first + 4), (std::vector<std::string>{"If use the BBM specified BBM detection, then:\n", c.location,
                                                        pagesLine, "----------------------------------------------\n"}))
            << c.name;
        Destroy();
    }
}

TEST_F(PageRules, MarksFoundPerSocketGoToTheEngineAsABytePerBlock) {
    SchemeCase sc = MainMarkCase(partitiontest::TargetGeometry(64), {{"BBM bytes in Main Area", 4}});
    sc.geometry.devBlocks = 64;
    sc.features = partitiontest::LayoutFeatures({{0, 63, 40}});
    // Set again because the line above replaced the map. Four bytes on a 16-bit bus make words 0
    // and 1 the mark.
    sc.features["BBM bytes in Main Area"] = 4;
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    m_scheme->BB_InitialHandleBBMark();
    // Each word holds one bit per socket. Words 0 and 1 combine as 0x2 | 0x8 = 0xA, sockets 1 and
    // 3, while the 0x0F in the words from 3 on must not show up.
    std::vector<u16> result(1056, 0x0F);  // only the mark words count
    result[0] = 0x2;
    result[1] = 0x8;
    result[2] = 0x0;
    EXPECT_EQ(m_scheme->BB_MarkAnalyzePageResult(0, 7, result.data()), 0xA);
    // Bit 4 belongs to none of the four sockets and is masked off. This second page finds nothing,
    // but block 7 keeps the 0xA from the first.
    result[0] = 0x10;
    result[1] = 0x0;
    EXPECT_EQ(m_scheme->BB_MarkAnalyzePageResult(1, 7, result.data()), 0);
    // The 0x55 filling makes the zero expected for block 6 a value the scheme has to write.
    std::vector<u8> info(64, 0x55);
    EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[7], 0x0A);
    EXPECT_EQ(info[6], 0x00);
    // Each scan starts afresh.
    m_scheme->BB_InitialHandleBBMark();
    // The buffer still holds 0x0A for block 7, so reading 0 shows both that the marks were cleared
    // and that the entry was rewritten.
    m_scheme->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(info[7], 0x00);
}

TEST_F(PageRules, MainAreaMarkSchemeTracesAndRefusals) {
    SchemeCase sc = MainMarkCase(partitiontest::TargetGeometry());
    Build(sc);
    EXPECT_NE(trace().Text().find("BBMgr_QMP_spBBM construct\n"), std::string::npos);
    Initialize();
    EXPECT_NE(trace().Text().find("BBMgr_QMP_spBBM Initialize()\n"), std::string::npos);
    // Clearing here leaves only the teardown lines in the trace compared below.
    trace().Clear();
    Destroy();
    const std::string t = trace().Text();
    // C++ runs the derived destructor's body before the base's, and the trace has to show that
    // order.
    EXPECT_LT(t.find("BBMgr_QMP_spBBM Destruct()\n"), t.find("BBMgr_QualcommMPF: dtor\n"));
    // A bus of another width at a mark query.
    sc.geometry.dataWidth = 32;
    // Only Build runs, not Initialize: the width is refused by the mark query itself.
    Build(sc);
    std::vector<u16> data(4 * 1056), mask(4 * 1056);
    int page = 0;
    auto e = EXPECT_HOST_ERROR(m_scheme->BB_MarkQueryPage(0, 0, page, data.data(), mask.data()), 553);
    EXPECT_EQ(e.message, "DEVICE WIDTH not supported!\n");
}

}  // namespace

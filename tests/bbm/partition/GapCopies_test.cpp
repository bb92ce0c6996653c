// The eight copies of the gap-form scheme: 105, 136, 153, 190, 217, 231,
// 283, 154 — their feature names, commits, mark tables and their hand-out,
// messages, traces, and 153's blank pages.
#include <gtest/gtest.h>

#include "PartitionHarness.h"

namespace {

using partitiontest::FeaturePattern;
using partitiontest::LayoutFeatures;
using partitiontest::MarkTableOf;
using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const kDut = "Not enough blocks in partition %d on DUT%d \n";
// Start, last block and valid length of each partition. The three ranges join up over blocks 0 to
// 4095 and leave 10, 5 and 1096 spare blocks, so the second partition is the easiest to overfill.
const std::vector<Part> kExample = {{0, 99, 90}, {100, 199, 95}, {200, 4095, 3000}};

// One row of expectations per scheme. The shared test walks the rows, so whatever differs between
// the copies has to be stated here and not in the test body.
struct Copy {
    u32 id;
    const char* name;
    const char* file;
    const char* cls;  // its destructor's trace
    FeaturePattern pattern;
    const char* message;
    // Number of "commit" entries expected in the enable log: 16 for most rows although kExample
    // has three partitions, and 1 for scheme 105.
    int commits;
    u32 entries;  // of the mark table on the 16-bit target
    // Keyed by table index. Row 136, for example, expects the value 1 at entries 0, 26 and 27 of
    // its 29.
    std::map<u32, u16> kinds;
};

// Row order matters: InfinionNamesEachFeatureAsItReadsIt picks scheme 136 as kCopies[1], so new
// rows belong after it.
const Copy kCopies[] = {
    {105, "Marvell File System", "bbm/partition/BBMgr_Marvell.cpp", "BBMgr_Marvell", partitiontest::Qmp(), kDut, 1,
     7, {{0, 1}, {5, 1}}},
    {136, "Infinion Multiple Partitions style", "bbm/partition/BBMgr_InfinionMPF.cpp", "BBMgr_InfinionMPF",
     partitiontest::Pattern("IMP Partition"), kDut, 16, 29, {{0, 1}, {26, 1}, {27, 1}}},
    {153, "Multiple Parition Skip for MLC", "bbm/partition/BBMgr_SkipMPF_MLC.cpp", "BBMgr_SkipMPF_MLC",
     partitiontest::Qmp(), kDut, 16, 64, {{0, 1}}},
    {190, "Harman Multiple Partition style", "bbm/partition/BBMgr_HarmanMPF.cpp", "BBMgr_HarmanMPF",
     partitiontest::Qmp(), kDut, 16, 64, {{0, 1}}},
    {217, "Qualcomm Multiple Partition style", "bbm/partition/BBMgr_Skip_MPF_OMAP.cpp", "BBMgr_Skip_MPF_OMAP",
     partitiontest::Qmp(), kSkt, 16, 64, {{0, 1}}},
    {231, "QMP with BRCM ECC", "bbm/partition/BBMgr_QMPBRCMECC.cpp", "BBMgr_QualcommMPF", partitiontest::Qmp(), kSkt,
     16, 64, {{0, 1}}},
    {283, "Marvell Multiple Partition style", "bbm/partition/BBMgr_MarvellMPF.cpp", "MarvellMPF",
     partitiontest::Pattern("MMP Partition"), kSkt, 16, 113, {{0, 1}, {45, 1}}},
    {154, "Humax Multiple Partition style", "bbm/partition/BBMgr_HumaxHDRMPF.cpp", "BBMgr_HumaxHDRMPF",
     partitiontest::Qmp(), kSkt, 16, 64, {{0, 1}}},
};

// The layout goes in through the copy's own feature pattern instead of through TargetCase, because
// 136 and 283 read their partitions under other names than the rest.
SchemeCase CopyCase(const Copy& c, const std::vector<Part>& layout) {
    SchemeCase sc = TargetCase(c.id, {});
    sc.name = c.name;
    sc.features = LayoutFeatures(layout, c.pattern);
    return sc;
}

class GapCopies : public partitiontest::PartitionHarness {};

TEST_F(GapCopies, EachCopyLaysOutMapsAndReportsAsTheReference) {
    for (const auto& c : kCopies) {
        SCOPED_TRACE(c.id);
        schemetest::ExpectRegistryEntry(static_cast<int>(c.id), c.name, c.file);
        SchemeCase sc = CopyCase(c, kExample);
        // One list per socket. Only the second overfills a partition: blocks 100 to 105 are six
        // bad blocks against the five spares of 100..199. The first socket has two bad blocks
        // against ten spares and one against five, and the last has one against 1096, so exactly
        // one failure is expected.
        sc.badBlocks = {{{5, 6, 150}, {100, 101, 102, 103, 104, 105}, {}, {4095}}};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        Strings log = EnableLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), c.commits);
        // Commits are counted first and then dropped, so that one expected list of ranges serves
        // copies with different commit counts.
        log.erase(std::remove(log.begin(), log.end(), "commit"), log.end());
        // The blocks behind each valid length, highest partition first: 200 + 3000 = 3200, so 3200
        // to 4095 go off before 195..199 and 90..99.
        EXPECT_EQ(log, (Strings{"off 4095..3200", "off 199..195", "off 99..90"}));
        EXPECT_EQ(EnabledRuns(), (Strings{"0..89", "100..194", "200..3199"}));
        ExpectOracleMaps(kExample);
        ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
        EXPECT_TRUE(Posted(ShortMessage(c.message, 1, 1)));
        EXPECT_EQ(m_scheme->HasSpecialBBmark(), 1);
        EXPECT_EQ(MarkTable(c.entries), MarkTableOf(c.entries, c.kinds));
        // Empties the trace so that the positions compared below come from the destruction alone.
        trace().Clear();
        Destroy();
        const std::string dtor = std::string(c.cls) + ": dtor\n";
        // The derived destructor has to report before the base one. If the copy's own line is
        // absent, find returns npos, the largest value, and the comparison fails.
        EXPECT_LT(trace().Text().find(dtor), trace().Text().find("BBMgr_Qualcomm: dtor\n"));
    }
}

TEST_F(GapCopies, MarvellKeepsTheBlocksBehindPartitionSixteenAndCommitsOnce) {
    std::vector<Part> layout;
    // Sixteen partitions of 100 blocks with 90 valid ones each. The last starts at 1500 and ends
    // at 1599, which leaves 1600 to 4095 outside the layout.
    for (u32 j = 0; j < 16; ++j) layout.push_back({j * 100, j * 100 + 99, 90});
    for (u32 id : {105u, 26u}) {
        SchemeCase sc = TargetCase(id, layout);
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        Strings runs = EnabledRuns();
        // Scheme 26 is the contrast: its last run stops at 1500 + 90 - 1 = 1589, while 105 leaves
        // everything from 1500 to the device end enabled.
        EXPECT_EQ(runs.back(), id == 105 ? "1500..4095" : "1500..1589") << id;
        Strings log = EnableLog();
        EXPECT_EQ(log.back(), "commit") << id;
        EXPECT_EQ(std::count(log.begin(), log.end(), "commit"), id == 105 ? 1 : 16) << id;
        Destroy();
    }
}

TEST_F(GapCopies, InfinionNamesEachFeatureAsItReadsIt) {
    const Copy& c = kCopies[1];
    SchemeCase sc = CopyCase(c, kExample);
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    Strings reads;
    // 25 is the length of the prefix including its trailing space, so what is kept is the
    // partition number and the field, such as "1 Start".
    for (const auto& call : host().calls)
        if (call.name.compare(0, 25, "SFValueGet:IMP Partition ") == 0) reads.push_back(call.name.substr(25));
    // Three fields for each of 16 partitions, though kExample describes only three. It is an
    // ASSERT because the iterator arithmetic and back() below need a filled list.
    ASSERT_EQ(reads.size(), 48u);
    EXPECT_EQ(Strings(reads.begin(), reads.begin() + 4), (Strings{"1 Start", "1 End", "1 Length", "2 Start"}));
    EXPECT_EQ(reads.back(), "16 Length");
    Destroy();
    // Partition numbers in the feature names start at 1, so this removes the end of kExample's
    // last entry. The error must quote the full feature name.
    sc.features.erase("IMP Partition 3 End");
    EXPECT_EQ(Scan(sc).errorMessage, "Missing parameter: IMP Partition 3 End");
}

TEST_F(GapCopies, MarkTablesByPageAndBus) {
    // Starts from the target's geometry and replaces only page size and bus width, so block and
    // page counts stay the same across the cases.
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
        // Expected HasSpecialBBmark result, checked apart from the table: the first 136 case
        // expects 0 here and still a table of 29 entries.
        int has;
        u32 entries;
        // Marks are 1 in the 16-bit cases and 3 in the 8-bit ones. Scheme 136's entries 26 and 27
        // on the 16-bit bus become 52 and 53 on the 8-bit one, where its table grows from 29 to
        // 55.
        std::map<u32, u16> kinds;  // entries empty: the job stops
        const char* error;
    } cases[] = {
        {136, geometry(512, 16, 16), 0, 29, {{0, 1}, {26, 1}, {27, 1}}, nullptr},
        {136, geometry(2048, 64, 8), 1, 55, {{0, 3}, {52, 3}, {53, 3}}, nullptr},
        {105, geometry(512, 16, 8), 1, 7, {{0, 3}, {5, 3}}, nullptr},
        {283, geometry(2048, 64, 8), 1, 225, {{0, 3}, {90, 3}}, nullptr},
        {153, geometry(512, 16, 8), 1, 64, {{0, 3}, {5, 3}}, nullptr},
        {190, geometry(256, 8, 16), 1, 64, {{0, 1}, {5, 1}}, nullptr},
        // 217's length by the main area, also with 128 spare bytes.
        {217, geometry(2048, 128, 8), 1, 64, {{0, 3}}, nullptr},
        {217, geometry(512, 16, 8), 1, 16, {{0, 3}, {5, 3}}, nullptr},
        {217, geometry(2048, 64, 16), 1, 224, {{0, 1}}, nullptr},
        {217, geometry(4096, 128, 16), 0, 0, {}, "Page Size is not supported"},
        {217, geometry(1024, 32, 8), 0, 0, {}, "Page Size is not supported"},
        {154, geometry(4096, 128, 8), 1, 128, {{0, 3}}, nullptr},
        {154, geometry(4096, 128, 16), 0, 0, {}, "Page Size is not supported"},
        // No page-size check for the copies with tables of their own.
        {190, geometry(1024, 32, 8), 1, 64, {{0, 3}}, nullptr},
    };
    for (const auto& c : cases) {
        // A single partition over the whole device keeps the layout out of the result. The two
        // lines below replace the features for the schemes that read other names.
        SchemeCase sc = TargetCase(c.id, {{0, 4095, 4000}});
        if (c.id == 136) sc.features = LayoutFeatures({{0, 4095, 4000}}, partitiontest::Pattern("IMP Partition"));
        if (c.id == 283) sc.features = LayoutFeatures({{0, 4095, 4000}}, partitiontest::Pattern("MMP Partition"));
        sc.geometry = c.geometry;
        const auto& out = Scan(sc);
        const std::string what = std::to_string(c.id) + " main " + std::to_string(c.geometry.mainWords);
        // For a case with an error text only the failing step and its message are compared; has,
        // entries and kinds are placeholders there.
        if (c.error) {
            EXPECT_EQ(out.errorStep, Step::Initialize) << what;
            EXPECT_EQ(out.errorMessage, c.error) << what;
        } else {
            ASSERT_EQ(out.errorStep, Step::None) << what << ": " << out.errorMessage;
            EXPECT_EQ(m_scheme->HasSpecialBBmark(), c.has) << what;
            EXPECT_EQ(MarkTable(c.entries), MarkTableOf(c.entries, c.kinds)) << what;
        }
        Destroy();
    }
}

TEST_F(GapCopies, FixedTablesRaiseTheWidthErrorOnlyWithMemory) {
    // The schemes whose table has a fixed form. Each is tried with enough buffers for the table
    // and then with one too few.
    for (u32 id : {105u, 136u, 283u}) {
        SchemeCase sc = TargetCase(id, {{0, 99, 90}});
        if (id == 136) sc.features = LayoutFeatures({{0, 99, 90}}, partitiontest::Pattern("IMP Partition"));
        if (id == 283) sc.features = LayoutFeatures({{0, 99, 90}}, partitiontest::Pattern("MMP Partition"));
        sc.geometry.dataWidth = 32;
        // The fifth buffer is the one for the mark table, so the width of 32 is noticed only once
        // that buffer is granted. The text is compared exactly, spelling included.
        EXPECT_EQ(InitializeWithBuffers(sc, 5), "device data width specified niether 16 nor 8!?") << id;
        Destroy();
        EXPECT_EQ(InitializeWithBuffers(sc, 4), "") << id;  // four maps, no table
        // With four buffers Initialize reports no error despite the unsupported width, and the
        // table pointer stays null.
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr) << id;
        Destroy();
    }
}

TEST_F(GapCopies, BrcmTracesItsConstructionInitializeAndDestruction) {
    SchemeCase sc = TargetCase(231, kExample);
    // Build and Initialize are called separately here, instead of through Scan, so that the
    // constructor's trace can be checked before Initialize adds its own.
    Build(sc);
    EXPECT_NE(trace().Text().find("BBMgr_QMP_BRCM_ECC construct\n"), std::string::npos);
    Initialize();
    EXPECT_NE(trace().Text().find("BBMgr_QMP_BRCM_ECC Initialize()\n"), std::string::npos);
    trace().Clear();
    Destroy();
    const std::string t = trace().Text();
    // This scheme traces under two names: its own line comes first, then the BBMgr_QualcommMPF
    // line that its kCopies row lists as cls.
    EXPECT_LT(t.find("BBMgr_QMP_BRCM_ECC Destruct()\n"), t.find("BBMgr_QualcommMPF: dtor\n"));
}

TEST_F(GapCopies, MlcCopyLeavesBlankPagesOutOfProgrammingOnly) {
    SchemeCase sc = TargetCase(153, {{0, 7, 6}});
    sc.geometry.devBlocks = 16;
    sc.geometry.pagesPerBlock = 2;
    sc.imageBlocks = 16;
    // Taken after the geometry is changed, and captured by value in the lambda below. With two
    // pages per block, block b page p begins at (2b + p) * pageBytes, so block 1 page 1 is page 3
    // of the image.
    const u32 pageBytes = sc.geometry.PageBytes();
    sc.editImage = [pageBytes](std::vector<u8>& image) {
        std::fill(image.begin() + 3 * pageBytes, image.begin() + 4 * pageBytes, 0xFF);  // block 1 page 1
        // Block 2 page 0: blank in its first half only (the 16-bit word count).
        std::fill(image.begin() + 4 * pageBytes, image.begin() + 4 * pageBytes + pageBytes / 2, 0xFF);
    };
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // The fully blank page is expected with no data, while block 2 page 0 is programmed whole
    // because half of it holds data.
    ExpectPlacements({schemetest::At(0, 1, 1, 1, PageData::None()), schemetest::At(3, 1, 1, 1, PageData::None()),
                      schemetest::At(2, 2, 0, 2, PageData::ImagePage(2, 0)),
                      schemetest::At(1, 1, 0, 1, PageData::ImagePage(1, 0))});
    EXPECT_NE(trace().Text().find("Page Skip on Blk = 1, Page = 1\n"), std::string::npos);
    EXPECT_EQ(trace().Text().find("Page Skip on Blk = 2, Page = 0\n"), std::string::npos);
    // Verify (another job step) gets the page.
    host().Config().jobStep = 5;
    // Drops the placements of the first pass, so that the check below sees only those of the
    // second, which runs on the same scheme without a new scan.
    m_outcome.placements.clear();
    ProgramPass();
    ExpectPlacements({schemetest::At(0, 1, 1, 1, PageData::ImagePage(1, 1))});
}

}  // namespace

// The gap-form variants on the stand-in programmer: factory bad blocks on
// several sockets, erase, program and verify through the engine, then each
// device block by block: data blocks where each scheme's rule puts them,
// pages and blocks without data erased, per-socket header pages.
#include <algorithm>
#include <cstring>
#include <set>

#include "BCH.h"
#include "PartitionHarness.h"
#include "bytes.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using partitiontest::Part;
using Strings = std::vector<std::string>;
using Bad = std::array<std::vector<u32>, 4>;

class GapEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        alg_params.pages_per_blk = 4;
        MakeImage(16);
    }
    sim::JobConfig JobOf(u32 id, const std::map<std::string, u32>& features, const Bad& bad) {
        sim::JobConfig job = Job(id);
        for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
        job.image = image;
        return job;
    }
    void ProgramAndVerify(const sim::JobConfig& job) {
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
    }
    void Finish() {
        prog->Disconnect();
        kv = nullptr;
    }
    bool PageErased(int s, u32 block, u32 page) {
        auto p = ReadPage(s, block, page);
        return std::all_of(p.begin(), p.end(), [](u8 b) { return b == 0xFF; });
    }
    bool PageHolds(int s, u32 block, u32 page, u32 imageBlock) {
        auto p = ReadPage(s, block, page);
        return std::memcmp(p.data(), ImagePage(imageBlock, page), PageBytes()) == 0;
    }
    // holds: physical block -> the image block on it; every page of it
    // the image's except the listed erased ones (physical, page); every
    // other good block erased; the bad ones keep their marks.
    void ExpectDevice(int s, const std::vector<u32>& bad, const std::map<u32, u32>& holds,
                      const std::set<std::pair<u32, u32>>& erased = {}, u32 fromPage = 0, bool factory = true) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 b = 0; b < 16; ++b) {
            if (std::count(bad.begin(), bad.end(), b)) {
                if (factory) {
                    EXPECT_TRUE(HasFactoryMark(s, b)) << "block " << b;
                }
                continue;
            }
            auto at = holds.find(b);
            for (u32 p = b == 0 ? fromPage : 0; p < Pages(); ++p) {
                if (at == holds.end() || erased.count({b, p}))
                    EXPECT_TRUE(PageErased(s, b, p)) << "block " << b << " page " << p;
                else
                    EXPECT_TRUE(PageHolds(s, b, p, at->second)) << "block " << b << " page " << p;
            }
        }
    }
    // The data blocks of a layout on the oracle's map of one socket.
    static std::map<u32, u32> DataOnMap(const std::vector<Part>& layout, const std::vector<u32>& bad,
                                        partitiontest::OraclePastEnd pastEnd) {
        auto map = partitiontest::OracleMap(layout, bad, 16, pastEnd);
        std::map<u32, u32> holds;
        for (const Part& p : layout)
            for (u32 k = p.start; k < p.start + p.length; ++k)
                if (map[k] != partitiontest::kAllOnes) holds[map[k]] = k;
        return holds;
    }
};

TEST_F(GapEndToEnd, SkipVariantsPlaceTheirDataAndLeaveTheirPagesErased) {
    const std::vector<Part> three = {{0, 4, 3}, {5, 9, 4}, {10, 15, 5}};
    const std::vector<Part> five = {{0, 2, 2}, {3, 5, 2}, {6, 8, 2}, {9, 11, 2}, {12, 15, 3}};
    struct Case {
        u32 id;
        std::vector<Part> layout;
        std::map<std::string, u32> extra;
        Bad bad;
        partitiontest::OraclePastEnd pastEnd;
        u32 lastDataBlock;  // logical block with pages past its valid count, or none
        u32 firstErasedPage;
    } cases[] = {
        // Image page 1 of block 2 is blank and left unprogrammed.
        {153, three, {}, {{{}, {1}, {6, 12}, {3, 11}}}, partitiontest::OraclePastEnd::Overrun, 16, 0},
        // Partition 5 holds nine pages: pages 2 and 3 of its last block stay erased.
        {221, five, {{"QMP Partition 5 validpagecnt", 9}}, {{{}, {1}, {6}, {13}}},
         partitiontest::OraclePastEnd::Overrun, 14, 2},
        // Partition 3 is exempt: two bad blocks against one spare, its last
        // data block gets no block and no data on that socket.
        {265, three, {{"MTD1 Start block", 10}}, {{{}, {1}, {6}, {11, 12}}}, partitiontest::OraclePastEnd::Unmapped,
         16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scheme " + std::to_string(c.id));
        if (c.id == 153) std::fill(ImagePage(2, 1), ImagePage(2, 1) + PageBytes(), 0xFF);
        std::map<std::string, u32> features = partitiontest::LayoutFeatures(c.layout, partitiontest::Qmp(c.id == 265 ? 256 : 16));
        features.insert(c.extra.begin(), c.extra.end());
        ProgramAndVerify(JobOf(c.id, features, c.bad));
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            auto holds = DataOnMap(c.layout, c.bad[s], c.pastEnd);
            std::set<std::pair<u32, u32>> erased;
            for (const auto& h : holds)
                if (h.second == c.lastDataBlock)
                    for (u32 p = c.firstErasedPage; p < Pages(); ++p) erased.insert({h.first, p});
            ExpectDevice(s, c.bad[s], holds, erased);
        }
        Finish();
        MakeImage(16);
    }
}

TEST_F(GapEndToEnd, MainAreaMarksFindBadBlocksWhenTheSchemeDetectsThem) {
    const std::vector<Part> layout = {{0, 4, 3}, {5, 9, 4}, {10, 15, 5}};
    const Bad bad = {{{6}, {}, {3, 12}, {}}};
    for (u32 detection : {0u, 1u}) {
        SCOPED_TRACE("bad block detection " + std::to_string(detection));
        std::map<std::string, u32> features = partitiontest::LayoutFeatures(layout);
        features["bad block detection"] = detection;
        // Factory marks in the spare area, or the scheme's mark in main word 0.
        sim::JobConfig job = JobOf(219, features, detection ? Bad{} : bad);
        Start(job);
        if (detection)
            for (int s = 0; s < 4; ++s)
                for (u32 b : bad[s]) WritePageWords(s, b, 0, {{0, 0x0000}});
        kv->Initialize();
        kv->PowerUp();
        EXPECT_EQ(PostsStartingWith("BBM Use BBMARK_PAGECHECK BB mark style").size(), detection);
        EXPECT_EQ(PostsStartingWith("Skt4 bad blocks="), Strings{"Skt4 bad blocks= < 1> 6,"});
        EXPECT_EQ(PostsStartingWith("Skt2 bad blocks="), Strings{"Skt2 bad blocks= < 2> 3, 12,"});
        ASSERT_EQ(alg()->Erase(), 0);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s)
            ExpectDevice(s, bad[s], DataOnMap(layout, bad[s], partitiontest::OraclePastEnd::Overrun), {}, 0,
                         detection == 0);
        Finish();
    }
}

TEST_F(GapEndToEnd, ThreeRulesKeepBlocksInPlaceInPairsOrSkipped) {
    // 0-3 in place, 4-7 in pairs, 8-15 skipped with three spares.
    std::map<std::string, u32> features = {
        {"ALG_MBBS: Partition 0 Start", 0}, {"ALG_MBBS: Partition 0 Length", 3}, {"ALG_MBBS: Partition 0 Size", 4},
        {"ALG_MBBS: Partition 1 Start", 4}, {"ALG_MBBS: Partition 1 Length", 4}, {"ALG_MBBS: Partition 1 Size", 4},
        {"ALG_MBBS: Partition 2 Start", 8}, {"ALG_MBBS: Partition 2 Length", 5}, {"ALG_MBBS: Partition 2 Size", 8}};
    const Bad bad = {{{}, {2}, {5}, {9, 10}}};
    ProgramAndVerify(JobOf(243, features, bad));
    EXPECT_TRUE(Failures().empty());
    const std::map<u32, u32> inPlace = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                                        {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}};
    ExpectDevice(0, bad[0], inPlace);
    std::map<u32, u32> holds = inPlace;
    holds.erase(2);
    ExpectDevice(1, bad[1], holds);
    holds = inPlace;
    holds.erase(4);
    holds.erase(5);
    ExpectDevice(2, bad[2], holds);
    ExpectDevice(3, bad[3], {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {11, 9}, {12, 10},
                             {13, 11}, {14, 12}});
}

// Nine partitions of one block each.
std::map<std::string, u32> NinePartitions() {
    std::map<std::string, u32> features;
    for (u32 k = 1; k <= 9; ++k) {
        features["QMP Partition " + std::to_string(k) + " Start"] = k - 1;
        features["QMP Partition " + std::to_string(k) + " End"] = k - 1;
        features["QMP Partition " + std::to_string(k) + " Length"] = 1;
    }
    return features;
}

TEST_F(GapEndToEnd, HeaderPagesTellEachSocketWhereItsPartitionsLie) {
    // An 8-bit device of 2048 + 64-byte pages; a bad block in partition 4
    // of socket index 2.
    _parms.data_width = 8;
    alg_params.mainarea_sz = 2048;
    alg_params.spare_sz = 64;
    MakeImage(16);
    const Bad bad = {{{}, {}, {3}, {12}}};
    ProgramAndVerify(JobOf(267, NinePartitions(), bad));
    EXPECT_TRUE(Failures().empty());
    const u32 main = MainBytes(), blockBytes = Pages() * main;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::map<u32, u32> holds;
        for (u32 k = 0; k < 9; ++k) holds[k < 3 || s != 2 ? k : k + 1] = k;
        ExpectDevice(s, bad[s], holds, {}, 1);
        const std::vector<u8> page = ReadPage(s, 0, 0);
        EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 8), (std::vector<u8>{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
        for (u32 k = 0; k < 9; ++k) {
            const u32 start = s == 2 && k > 3 ? k + 1 : k;
            const u32 span = s == 2 && k == 3 ? 2 : 1;
            EXPECT_EQ(LoadLE32(&page[8 + 28 * k]), start * blockBytes) << k;
            EXPECT_EQ(LoadLE32(&page[12 + 28 * k]), blockBytes) << k;
            EXPECT_EQ(LoadLE32(&page[16 + 28 * k]), span * blockBytes) << k;
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&page[20 + 28 * 8])), "AvayaFS");
        EXPECT_TRUE(std::all_of(page.begin() + 428, page.begin() + main, [](u8 b) { return b == 0xFF; }));
        EXPECT_EQ(page[main], 0xFF);
        EXPECT_EQ(page[main + 1], 0x85);
        EXPECT_EQ(page[main + 2], 0x19);
        for (u32 q = 0; q < 4; ++q) {
            u8 parity[13];
            BCH_8bits_m13(&page[q * main / 4], parity);
            EXPECT_EQ(std::memcmp(&page[main + 16 * q + 3], parity, 13), 0) << q;
        }
    }
}

TEST_F(GapEndToEnd, HeaderPageSpareFillsTheMarkWordOfASixteenBitDevice) {
    // Spare bytes 0 and 1 are the bad-block mark word of a 16-bit bus: the
    // engine refuses the header page before it programs it.
    StartErased(JobOf(267, NinePartitions(), Bad{}));
    auto e = EXPECT_HOST_ERROR(Program(), 553);
    EXPECT_NE(e.message.find("m_DataWidth = 16"), std::string::npos) << e.message;
    EXPECT_EQ(PostsStartingWith("Datafile has invalid bad block mark: blk=0, page=0"),
              Strings{"Datafile has invalid bad block mark: blk=0, page=0\n"});
    EXPECT_TRUE(BlockErased(0, 0));
}

TEST_F(GapEndToEnd, BootPageTableStopsOnTheSixteenBitDevice) {
    std::map<std::string, u32> features = partitiontest::LayoutFeatures({{0, 15, 12}});
    Start(JobOf(261, features, Bad{}));
    auto e = EXPECT_HOST_ERROR(kv->Initialize(), 553);
    EXPECT_EQ(e.message, "Boot page block table needs an 8-bit device.");
}

TEST_F(GapEndToEnd, XorRemappedPartitionsOnA128MiBDevice) {
    // The remapping serves 128 MiB and larger only: 1024 blocks of 64 pages.
    // Remapped r is physical r XOR 992; the walk skips bad blocks in
    // remapped numbers.
    UseBlocks(1024);
    alg_params.pages_per_blk = 64;
    MakeImage(3);
    const u32 x = 992;
    const Bad bad = {{{1023}, {992}, {993, 5}, {}}};
    const auto features = partitiontest::LayoutFeatures({{0, 1023, 3}});
    ProgramAndVerify(JobOf(86, features, bad));
    Finish();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::vector<u32> remappedBad;
        for (u32 b : bad[s]) remappedBad.push_back(b ^ x);
        std::set<u32> data;
        for (u32 k = 0; k < 3; ++k) {
            const u32 physical = schemetest::NthGoodBlock(remappedBad, k) ^ x;
            EXPECT_TRUE(HoldsImageBlock(s, physical, k)) << "image block " << k << " on " << physical;
            data.insert(physical);
        }
        for (u32 b = 0; b < 1024; ++b) {
            if (!data.count(b) && !std::count(bad[s].begin(), bad[s].end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << "block " << b;
            }
        }
    }
}

}  // namespace
}  // namespace enginetest

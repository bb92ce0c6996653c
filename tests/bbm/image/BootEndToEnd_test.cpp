// The boot-structure schemes on the stand-in programmer: four sockets with
// their own factory bad blocks, program and verify through the engine, then
// each socket's device; devices programmed before read back at power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DebugTrace.h"
#include "IceraModel.h"
#include "engine/OperationFixture.h"

namespace {

using Strings = std::vector<std::string>;

class BootEndToEnd : public enginetest::OperationFixture {
protected:
    std::vector<u8> ImagePageBytes(u32 block, u32 page) {
        return std::vector<u8>(ImagePage(block, page), ImagePage(block, page) + PageBytes());
    }
    const std::vector<u32>& Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }
    // The k-th good block at or after start (the skip rule from start).
    u32 SkipFrom(int s, u32 logical, u32 start) {
        std::set<u32> bad(Bad(s).begin(), Bad(s).end());
        u32 p = start;
        for (u32 k = start;; ++p)
            if (!bad.count(p) && k++ == logical) return p;
    }
    void SetFeatures(sim::JobConfig& job, const std::map<std::string, u32>& features) {
        for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    }
    // A second device set on the same devices; the event log from the
    // power-down on.
    int PowerCycle() {
        trace().Clear();
        m_logFrom = prog->host.eventLog.size();
        kv->PowerDown();
        return kv->PowerUp();
    }
    bool PostedSinceCycle(const std::string& line) const {
        const auto& log = prog->host.eventLog;
        return std::find(log.begin() + static_cast<std::ptrdiff_t>(m_logFrom), log.end(), line) != log.end();
    }
    size_t m_logFrom = 0;
};

// Two header copies, two boot copies, a boot spare of 2 and the file system
// from block 6: eight image blocks.
const std::map<std::string, u32> kIceraSmall = {{"ICERA: Header Copies", 2},
                                                {"ICERA: Boot Code Copies", 2},
                                                {"ICERA: Filesystem Start Block", 6},
                                                {"bad block detection", 2}};

TEST_F(BootEndToEnd, IceraHeaderPagesPerSocketAndTheirReadBack) {
    for (u32 id : {152u, 240u}) {
        SCOPED_TRACE(id);
        MakeImage(8);
        sim::JobConfig job = Job(id);
        SetFeatures(job, kIceraSmall);
        Device(job, 1).badBlocks = {2};
        Device(job, 2).badBlocks = {4, 7};
        Device(job, 3).badBlocks = {3, 6};
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        const u32 mainBytes = alg_params.mainarea_sz * 2;
        for (int s = 0; s < 4; ++s) {
            std::vector<u32> records;
            for (u32 k = 0; k < 4; ++k) records.push_back(SkipFrom(s, 2 + k, 2));
            records.push_back(SkipFrom(s, 5, 2));
            for (u32 h = 0; h < 2; ++h) {
                EXPECT_EQ(ReadPage(s, h, 0), boottest::IceraHeader(id, ImagePageBytes(h, 0), alg_params.dev_blocks, h,
                                                                   records, mainBytes))
                    << "socket " << s << " copy " << h;
                EXPECT_EQ(ReadPage(s, h, 1), boottest::IceraBitmap(id, Bad(s), mainBytes, PageBytes())) << s;
                EXPECT_EQ(ReadPage(s, h, 2), ImagePageBytes(h, 2)) << s;
            }
            for (u32 l = 2; l < 4; ++l) EXPECT_TRUE(HoldsImageBlock(s, SkipFrom(s, l, 2), l)) << s << " " << l;
            for (u32 l = 6; l < 8; ++l) EXPECT_TRUE(HoldsImageBlock(s, SkipFrom(s, l, 6), l)) << s << " " << l;
        }
        // The boot spare is not written: socket 0's blocks 4 and 5.
        EXPECT_TRUE(BlockErased(0, 4));
        EXPECT_TRUE(BlockErased(0, 5));

        // Programmed before: the bitmaps give the bad blocks.
        EXPECT_EQ(PowerCycle(), 0);
        EXPECT_TRUE(trace().Contains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
        EXPECT_FALSE(PostedSinceCycle("BB_TableAnalyzeResult ECC mismatch!\n"));
        EXPECT_TRUE(PostedSinceCycle("Skt2 bad blocks= < 2> 4, 7,"));
        // A damaged copy on one socket (block 4's bit cleared in its bitmap):
        // the engine falls back to the marks.
        std::vector<u8> page = ReadPage(2, 1, 1);
        page[1] = static_cast<u8>(page[1] & ~0x10);
        Dev(2).WritePage(1, 1, page.data());
        EXPECT_EQ(PowerCycle(), 0);
        EXPECT_TRUE(PostedSinceCycle("BB_TableAnalyzeResult ECC mismatch!\n"));
        EXPECT_TRUE(PostedSinceCycle("Use BBMARK_DEFAULT BB mark style As error met\n"));
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(BootEndToEnd, IceraBootAreaOverItsSpareDropsTheSocket) {
    MakeImage(8);
    sim::JobConfig job = Job(240);
    SetFeatures(job, kIceraSmall);
    Device(job, 0).badBlocks = {2, 3, 4};  // three bad blocks, a spare of two
    StartErased(job);
    EXPECT_TRUE(Posted("There are too many bad blocks(3) within boot code copy area on DUT4, only #2 BB allowed\n"));
    EXPECT_EQ(Failures(), Strings{enginetest::Failure(6, 1, 0, 1)});
    ASSERT_EQ(Program(), 0);
    EXPECT_TRUE(BlockErased(0, 0));
    EXPECT_TRUE(HoldsImageBlock(1, 6, 6));
}

}  // namespace

// The six-block schemes end to end on the stand-in programmer (1024-word
// pages): a 32-block device, the RBA in blocks 20-31, the unlocked part from
// block 10, factory bad blocks on every socket; what each socket's blocks
// hold after erase, program and verify.
#pragma once
#include <algorithm>
#include <map>

#include "bbm/xsr/SixBlockPages.h"
#include "engine/OperationFixture.h"

namespace enginetest {

struct SixBlockSocket {
    std::vector<u32> bad;
    u32 meta[6];
    std::map<u32, u32> replacement;
};
// Socket 0: block 3 (locked, or in 172's loader); socket 1: 12 (unlocked);
// socket 2: 21 (R + 1); socket 3: 9 (locked), 14 (unlocked) and 31 (D - 1).
const u32 kSixD = 32, kSixR = 20, kSixN = 12, kSixUnlocked = 10;
const SixBlockSocket kSixSockets[4] = {
    {{3}, {20, 21, 22, 23, 31, 30}, {{3, 29}}},
    {{12}, {20, 21, 22, 23, 31, 30}, {{12, 24}}},
    {{21}, {20, 22, 23, 24, 31, 30}, {}},
    {{9, 14, 31}, {20, 21, 22, 23, 30, 29}, {{9, 28}, {14, 24}}},
};

class SixBlockEndToEnd : public OperationFixture {
protected:
    sim::JobConfig SixJob(u32 id) {
        UseBlocks(kSixD);
        sim::JobConfig job = Job(id);
        Set(job, "Unlocked area: Start block", kSixUnlocked);
        Set(job, "RBA area: Start block", kSixR);
        Set(job, "RBA area: Number of blocks", kSixN);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kSixSockets[s].bad;
        return job;
    }
    static void Set(sim::JobConfig& job, const std::string& name, u32 v) {
        job.features[name] = sim::FeatureValue::Number(v);
    }
    static void SetPartitions(sim::JobConfig& job, const std::vector<xsrtest::Partition>& parts) {
        for (size_t n = 0; n < parts.size(); ++n) {
            std::string p = "Partition " + std::to_string(n + 1) + " ";
            Set(job, p + "ID", parts[n].id);
            Set(job, p + "Attribute", parts[n].attribute);
            Set(job, p + "Start", parts[n].start);
            Set(job, p + "Length", parts[n].length);
        }
    }
    void ProgramAndVerify(const sim::JobConfig& job, u32 imageBlocks) {
        MakeImage(imageBlocks);
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
    }
    bool PageErased(int s, u32 block, u32 page) {
        xsrtest::Bytes p = ReadPage(s, block, page);
        return std::all_of(p.begin(), p.end(), [](u8 b) { return b == 0xFF; });
    }
    // Every user block from `from` on, on its block or replacement.
    void ExpectUserBlocks(int s, u32 from, u32 to) {
        for (u32 l = from; l < to; ++l) {
            auto it = kSixSockets[s].replacement.find(l);
            u32 at = it == kSixSockets[s].replacement.end() ? l : it->second;
            EXPECT_TRUE(HoldsImageBlock(s, at, l)) << "socket " << s << " logical " << l;
        }
    }
    // The metadata blocks other than 2 and 4 erased, and pages 2 and up of
    // those two.
    void ExpectBlankMetadata(int s) {
        const u32* m = kSixSockets[s].meta;
        for (u32 k : {0u, 1u, 3u, 5u}) EXPECT_TRUE(BlockErased(s, m[k])) << s << " " << k;
        for (u32 k : {2u, 4u})
            for (u32 p = 2; p < Pages(); ++p) EXPECT_TRUE(PageErased(s, m[k], p)) << s << " " << k << " " << p;
    }
    std::vector<std::pair<u32, u32>> Entries(int s, u32 from, u32 to) {
        std::vector<std::pair<u32, u32>> e;
        for (u32 b : kSixSockets[s].bad)
            if (b >= from && b < to) e.push_back({b, kSixSockets[s].replacement.at(b)});
        return e;
    }
    const xsrtest::PageShape shape{2048, 2112};
};

}  // namespace enginetest

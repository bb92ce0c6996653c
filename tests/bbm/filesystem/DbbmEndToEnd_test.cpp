// The dBBM schemes end to end on the stand-in programmer (32 blocks of 2
// pages, a reserve of 6 blocks from "BB: max allowed"):
// factory bad blocks on several sockets, erase, program and verify, then
// each device's blocks and its header page.
#include <algorithm>

#include "Crc.h"
#include "HammingEcc.h"
#include "bytes.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<u8>;

class DbbmEndToEnd : public OperationFixture {
protected:
    void SetUpDevice(bool eightBit = false) {
        if (eightBit) {
            _parms.data_width = 8;
            alg_params.mainarea_sz = 2048;
            alg_params.spare_sz = 64;
        }
        UseBlocks(32);
        alg_params.pages_per_blk = 2;
        alg_params.blk_bad_max = 8;
        MakeImage(32);
    }
    // A page as an 8-bit device would hold it.
    Bytes EightBit(Bytes page) {
        if (WordBytes() == 1) return page;
        for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
        return page;
    }
    // The record on page 0 of the socket's header block: its fixed fields,
    // its entries (k, value; every other entry free) and its CRC.
    void ExpectRecord(int s, u32 headerBlock, u32 next, const std::map<u32, u32>& entries) {
        const Bytes page = EightBit(ReadPage(s, headerBlock, 0));
        const u32 E = 8, size = 48 + 4 * E;
        Bytes head(page.begin(), page.begin() + 8);
        EXPECT_EQ(std::string(head.begin(), head.end()), "dBBM5.00");
        EXPECT_EQ(LoadLE16(&page[16]), 2u);
        EXPECT_EQ(page[18], 11u);
        EXPECT_EQ(LoadLE32(&page[24]), 32u - E);
        EXPECT_EQ(LoadLE32(&page[36]), next);
        for (u32 k = 1; k <= E; ++k) {
            const auto it = entries.find(k);
            EXPECT_EQ(LoadLE32(&page[44 + 4 * k]), it == entries.end() ? ~0u : it->second) << k;
        }
        Bytes zeroed(page.begin(), page.begin() + size);
        StoreLE32(&zeroed[44], 0);
        EXPECT_EQ(LoadLE32(&page[44]), Crc32Reflected(zeroed.data(), size));
        EXPECT_TRUE(std::all_of(page.begin() + size, page.begin() + 2048, [](u8 b) { return b == 0xFF; }));
    }
    bool Holds(int s, u32 device, u32 block) { return HoldsImageBlock(s, device, block); }
};

// 206 on the 16-bit device: D - R = 26, H = 30. Socket 0: bad 5 goes to 29. Socket 1: the top
// block bad, headers 30 and 29, 5 to 28. Socket 2: 26 (D - R) replaced, 27
// stands for itself. Socket 3: five bad image blocks, the fifth finds no
// reserve block and the socket is dropped.
TEST_F(DbbmEndToEnd, FlashFxPro33) {
    SetUpDevice();
    sim::JobConfig job = Job(206);
    job.features["BB: max allowed"] = sim::FeatureValue::Number(6);
    job.features["Serial Number"] = sim::FeatureValue::Number(0x0BADF00D);
    Device(job, 0).badBlocks = {5};
    Device(job, 1).badBlocks = {5, 31};
    Device(job, 2).badBlocks = {26, 27};
    Device(job, 3).badBlocks = {5, 6, 7, 8, 9};
    StartErased(job);
    EXPECT_EQ(PostsStartingWith("Please note the blocks from"),
              Strings{"Please note the blocks from #26 to #31 of data file will be truncated as this is bad block "
                      "reserved area!\n"});
    EXPECT_TRUE(Posted("No reserve block left for bad block 9 at dut3"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);

    struct Expect {
        int socket;
        u32 header, next;
        std::map<u32, u32> moved;
        std::map<u32, u32> entries;
    } expects[] = {
        {0, 30, 31, {{5, 29}}, {{1, 0x1000001F}, {2, 0x1000001E}, {3, 5}}},
        {1, 29, 30, {{5, 28}}, {{1, 31}, {2, 0x1000001E}, {3, 0x1000001D}, {4, 5}}},
        {2, 30, 31, {{26, 29}}, {{1, 0x1000001F}, {2, 0x1000001E}, {3, 26}, {5, 27}}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        ExpectRecord(e.socket, e.header, e.next, e.entries);
        EXPECT_EQ(LoadLE32(&EightBit(ReadPage(e.socket, e.header, 0))[8]), 0x0BADF00Du);
        // The record covers the main area; the spare and page 1 are the image's.
        const Bytes page0 = ReadPage(e.socket, e.header, 0);
        EXPECT_EQ(Bytes(page0.begin() + 2048, page0.end()), Bytes(ImagePage(30, 0) + 2048, ImagePage(30, 1)));
        EXPECT_EQ(ReadPage(e.socket, e.header, 1), Bytes(ImagePage(30, 1), ImagePage(30, 1) + PageBytes()));
        for (u32 b = 1; b < 26; ++b) {
            const auto m = e.moved.find(b);
            EXPECT_TRUE(Holds(e.socket, m == e.moved.end() ? b : m->second, b)) << b;
        }
        EXPECT_TRUE(BlockErased(e.socket, e.next));
    }
    // Reserve blocks the image would have filled stay erased.
    EXPECT_TRUE(BlockErased(0, 27));
    EXPECT_TRUE(BlockErased(0, 28));
}

// 208 and 263 on an 8-bit device (the status byte 0x0F at spare byte 1
// would read as a bad-block mark on a 16-bit one): header spare bytes, the
// image's spare being all ones. Socket 0 has its top block bad, socket
// 1 a bad image block 3.
struct SpareCase {
    u32 id;
    u32 header;  // socket 0's header block; socket 1's is the one above
    u32 codesAt;
};

class DbbmSpareEndToEnd : public DbbmEndToEnd {
protected:
    void Run(const SpareCase& c) {
        const u8 tag[4] = {0x42, 0x64, 0xD9, 0x12};
        SetUpDevice(true);
        sim::JobConfig job = Job(c.id);
        job.features["BB: max allowed"] = sim::FeatureValue::Number(6);
        if (c.id == 263) job.features["ECC store from"] = sim::FeatureValue::Number(c.codesAt);
        Device(job, 0).badBlocks = {31};
        Device(job, 1).badBlocks = {3};
        StartErased(job);
        EXPECT_TRUE(Failures().empty());
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        const u32 logical = c.id == 263 ? 31 : 30;
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            const u32 header = c.header + static_cast<u32>(s);
            const Bytes page = EightBit(ReadPage(s, header, 0));
            const u8* spare = &page[2048];
            EXPECT_EQ(spare[0], 0xFF);
            EXPECT_EQ(spare[1], 0x0F);
            EXPECT_EQ(Bytes(spare + 2, spare + 6), Bytes(tag, tag + 4));
            EXPECT_EQ(spare[44], 0xC2);
            EXPECT_EQ(spare[45], 0xC2);
            for (u32 k = 0; k < 4; ++k) {
                const u32 r = ~NANDCalcSwEcc(&page[512 * k], 512) & 0xFFFFFF;
                const u8* code = spare + c.codesAt + 3 * k;
                EXPECT_EQ(static_cast<u32>(code[0] | code[1] << 8 | code[2] << 16), r) << k;
            }
            EXPECT_EQ(ReadPage(s, header, 1), Bytes(ImagePage(logical, 1), ImagePage(logical, 1) + PageBytes()));
        }
        // Socket 1's bad block 3 moved to the highest free reserve block.
        EXPECT_TRUE(Holds(1, 29, 3));
    }
};

TEST_F(DbbmSpareEndToEnd, Bcm5892) { Run({208, 29, 32}); }

TEST_F(DbbmSpareEndToEnd, Tera) { Run({263, 30, 8}); }

}  // namespace
}  // namespace enginetest

// The FlashFX 3 schemes end to end on the stand-in programmer (2048-byte
// pages): four sockets with different factory bad blocks,
// erase, program and verify through the engine, then each device's blocks
// and block-map pages against the test's own model.
#include <algorithm>
#include <set>

#include "FlashFxModel.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class FlashFxEndToEnd : public OperationFixture {
protected:
    // 256 blocks: scheme 76 reserves 6 of them; an image of 32 blocks.
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(kD);
        alg_params.img_blocks = kImage;
    }
    // The 8-bit form of the device: 2048 + 64-byte pages. On the 16-bit one
    // scheme 76's mark table looks for marks the stand-in does not write.
    void UseEightBitBus() {
        _parms.data_width = 8;
        alg_params.mainarea_sz = 2048;
        alg_params.spare_sz = 64;
    }
    static constexpr u32 kD = 256;
    static constexpr u32 kImage = 32;

    std::vector<u32> Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }

    // Image blocks below U on their blocks or replacements, the two copies'
    // pages, and every other good block erased.
    void ExpectDevice(int s, u32 userBlocks, const std::map<u32, u32>& physicalOf, u32 copy0,
                      const std::vector<u8>& page0, const std::vector<u8>& page1) {
        SCOPED_TRACE(s);
        std::set<u32> used;
        for (u32 b = 0; b < userBlocks; ++b) {
            auto it = physicalOf.find(b);
            const u32 physical = it == physicalOf.end() ? b : it->second;
            used.insert(physical);
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
        }
        for (u32 copy = 0; copy < 2; ++copy) {
            used.insert(copy0 + copy);
            EXPECT_EQ(ReadPage(s, copy0 + copy, 0), copy == 0 ? page0 : page1) << copy;
            for (u32 p = 1; p < Pages(); ++p)
                EXPECT_EQ(ReadPage(s, copy0 + copy, p), std::vector<u8>(PageBytes(), 0xFF)) << copy << " " << p;
        }
        auto bad = Bad(s);
        for (u32 b = 0; b < kD; ++b)
            if (!used.count(b) && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << b;
            }
    }
};

TEST_F(FlashFxEndToEnd, Scheme76MapsEachSocketsOwnBadBlocks) {
    UseEightBitBus();
    MakeImage(kImage);
    sim::JobConfig job = Job(76);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {7, 255};      // a user block and the top block
    Device(job, 2).badBlocks = {3, 11, 252};  // user blocks and a reserve block
    Device(job, 3).badBlocks = {20, 254};     // below the top block
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());

    const u32 R = 6, U = kImage - R;
    const ffxmodel::Header h{kD - R, 17, R};
    for (int s = 0; s < 4; ++s) {
        auto model = ffxmodel::Scheme76(kD, R, Bad(s));
        ExpectDevice(s, U, model.replacement, model.copy0, ffxmodel::Page(2048, 64, h, 0, model.entries, 1),
                     ffxmodel::Page(2048, 64, h, 1, model.entries, 1));
    }
    // The model's worked placements for two sockets.
    EXPECT_EQ(ffxmodel::Scheme76(kD, R, {3, 11, 252}).replacement, (std::map<u32, u32>{{3, 253}, {11, 251}}));
    EXPECT_EQ(ffxmodel::Scheme76(kD, R, {20, 254}).copy0, 252u);
    EXPECT_TRUE(Posted("Max user data size = 3514368 bytes"));
    EXPECT_EQ(PostsStartingWith("RBA area"),
              (Strings{"RBA area bad blocks - Skt:1 Index:0", "RBA area bad blocks - Skt:2 Index:3",
                       "RBA area bad blocks - Skt:3 Index:1"}));
    EXPECT_EQ(PostsStartingWith("Main Area").size(), 4u);
}

// The 16-bit device: the pages with their pairs exchanged, through the
// engine, on clean devices.
TEST_F(FlashFxEndToEnd, Scheme76PagesOnASixteenBitBus) {
    MakeImage(kImage);
    StartErased(Job(76));
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    const u32 R = 6;
    const ffxmodel::Header h{kD - R, 17, R};
    auto model = ffxmodel::Scheme76(kD, R, {});
    for (int s = 0; s < 4; ++s)
        ExpectDevice(s, kImage - R, {}, kD - 2, ffxmodel::Page(2048, 64, h, 0, model.entries, 2),
                     ffxmodel::Page(2048, 64, h, 1, model.entries, 2));
    const auto page = ReadPage(0, kD - 2, 0);
    EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 8),
              (std::vector<u8>{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
}

}  // namespace
}  // namespace enginetest

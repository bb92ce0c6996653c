// The FlashFX 3 schemes (76, 142, 141) end to end on the stand-in programmer (2048-byte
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

// Scheme 142 on the same sockets: the walk from the top and the sector
// codes of its pages.
TEST_F(FlashFxEndToEnd, Scheme142WalksDownOnEachSocket) {
    UseEightBitBus();
    MakeImage(kImage);
    sim::JobConfig job = Job(142);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {7, 255};
    Device(job, 2).badBlocks = {3, 11, 252};
    Device(job, 3).badBlocks = {20, 254};
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    const u32 R = 6;
    const ffxmodel::Header h{kD - R, 17, R};
    for (int s = 0; s < 4; ++s) {
        auto model = ffxmodel::WalkDown(kD, R, Bad(s));
        ExpectDevice(s, kImage - R, model.replacement, model.copy0,
                     ffxmodel::WithSectorCodes(ffxmodel::Page(2048, 64, h, 0, model.entries, 1), 2048, 1),
                     ffxmodel::WithSectorCodes(ffxmodel::Page(2048, 64, h, 1, model.entries, 1), 2048, 1));
    }
    // D - 2 bad: D - 1 given up, copies at D - 4 and D - 3, 20 -> D - 5.
    auto model = ffxmodel::WalkDown(kD, R, {20, 254});
    EXPECT_EQ(model.copy0, 252u);
    EXPECT_EQ(model.replacement, (std::map<u32, u32>{{20, 251}}));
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

// Scheme 141 on 64 blocks (16-bit): images at 0 (3 blocks) and 5 (3
// blocks), each with 2 blocks of padding, the FlashFX area from 10, R = 6
// from the job; every kind of factory bad block on some socket.
TEST_F(FlashFxEndToEnd, Scheme141ImagesAndFlashFxAreaOfEachSocket) {
    const u32 D = 64, R = 6, I = 24, F = 10, U = I - R;
    UseBlocks(D);
    alg_params.img_blocks = I;
    alg_params.blk_bad_max = R;
    MakeImage(I);
    sim::JobConfig job = Job(141);
    const std::map<std::string, u32> features = {{"TI Parition: 1st Image Start Block", 0},
                                                 {"TI Partition: 1st Image Code Size (blocks)", 3},
                                                 {"TI Partition: 2nd Image Start Block", 5},
                                                 {"TI Partition: 2nd Image Code Size (blocks)", 3},
                                                 {"TI Partition: FS Image Start Block", F}};
    for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    Device(job, 0).badBlocks = {};
    Device(job, 1).badBlocks = {1, 6, 63};   // in both images, the top block
    Device(job, 2).badBlocks = {3, 12, 61};  // padding, FlashFX area, reserve
    Device(job, 3).badBlocks = {8, 14, 15};  // padding, two FlashFX blocks
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(Posted("FFX ptn, start at blk #10\n"));

    // A = 54, Q = 1.
    const ffxmodel::Header h{53, 17, 1};
    for (int s = 0; s < 4; ++s) {
        auto bad = Bad(s);
        auto model = ffxmodel::WalkDown(D, R, bad, true, F);
        std::map<u32, u32> physicalOf = model.replacement;
        auto range = [&](u32 first, u32 count) {
            u32 c = first;
            for (u32 i = 0; i < count; ++i, ++c) {
                while (std::count(bad.begin(), bad.end(), c)) ++c;
                physicalOf[first + i] = c;
            }
        };
        range(0, 3);
        range(5, 3);
        // The padding blocks hold nothing of their own.
        std::map<u32, u32> held;
        for (const auto& p : physicalOf)
            if (p.first < 3 || (p.first >= 5 && p.first < 8) || p.first >= F) held.insert(p);
        std::set<u32> used;
        for (u32 b = 0; b < U; ++b) {
            if ((b >= 3 && b < 5) || (b >= 8 && b < F)) continue;
            const u32 physical = held.count(b) ? held[b] : b;
            used.insert(physical);
            EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << s << ": " << b << " on " << physical;
        }
        for (int copy = 0; copy < 2; ++copy) {
            used.insert(model.copy0 + copy);
            EXPECT_EQ(ReadPage(s, model.copy0 + copy, 0), ffxmodel::Page(2048, 64, h, copy, model.entries, 2))
                << s << " copy " << copy;
        }
        for (u32 b = 0; b < D; ++b)
            if (!used.count(b) && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << s << ": " << b;
            }
    }
    // The model's entries for two sockets: 12 -> 60 past bad 61; 14, 15.
    EXPECT_EQ(ffxmodel::WalkDown(D, R, {3, 12, 61}, true, F).entries,
              (std::vector<u32>{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 0x00000002}));
    EXPECT_EQ(ffxmodel::WalkDown(D, R, {8, 14, 15}, true, F).entries,
              (std::vector<u32>{0x7FFFFFFF, 0x7FFFFFFF, 0x00000004, 0x80000005}));
}

}  // namespace
}  // namespace enginetest

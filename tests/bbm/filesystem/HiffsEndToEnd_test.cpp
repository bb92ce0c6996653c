// The HiFFS schemes end to end on the stand-in programmer: factory bad
// blocks on several sockets, erase, program and verify through the engine,
// then each device's blocks and map pages.
#include <algorithm>

#include "bbm/filesystem/HiffsCases.h"
#include "engine/OperationFixture.h"
#include "filesystem/BBMgr_HiFFS_ADI.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;

class HiffsEndToEnd : public OperationFixture {};

// 214 on 32 blocks, M = 4: reserve 26 .. 31, map blocks logical 26 (copy 1)
// and 27 (copy 0) on the two lowest good reserve blocks.
TEST_F(HiffsEndToEnd, TdMapSectorsOnEachDevice) {
    UseBlocks(32);
    MakeImage(32);
    // The image leaves the reserve empty.
    std::fill(image.begin() + 26 * BlockBytes(), image.end(), 0xFF);
    sim::JobConfig job = Job(214);
    Device(job, 0).badBlocks = {5};
    Device(job, 1).badBlocks = {3, 26, 31};  // the reserve start and its top
    Device(job, 2).badBlocks = {1, 2, 3, 4};  // at the limit
    Device(job, 3).badBlocks = {};
    StartErased(job);
    EXPECT_TRUE(Posted("The two sectors(#27, #26) of sector table are reserved as 'BBM map blocks' and there "
                       "should be empty in your data file\n"));
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    struct Expect {
        int socket;
        u32 copy1, copy0;
        std::map<u32, u32> entries;
        std::vector<std::pair<u32, u32>> moved;
    } expects[] = {
        {0, 26, 27, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {5, 5}}, {{5, 31}}},
        {1, 27, 28, {{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}, {4, 3}, {5, 0x00FFFFF9}}, {{3, 30}}},
        {2, 26, 27, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {5, 1}, {4, 2}, {3, 3}, {2, 4}},
         {{1, 31}, {2, 30}, {3, 29}, {4, 28}}},
        {3, 26, 27, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}, {}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        const Bytes one = hiffstest::Sector(1, 0, 6, e.entries);
        Bytes zero = one;
        zero[4] = 0;
        hiffstest::Put32(zero, 508, hiffstest::Get32(one, 508) - 1);
        const std::pair<u32, const Bytes*> copies[] = {{e.copy1, &one}, {e.copy0, &zero}};
        for (const auto& copy : copies) {
            Bytes want(PageBytes(), 0xFF);
            std::copy(copy.second->begin(), copy.second->end(), want.begin());
            EXPECT_EQ(ReadPage(e.socket, copy.first, 0), want) << copy.first;
            for (u32 p = 1; p < Pages(); ++p) EXPECT_EQ(ReadPage(e.socket, copy.first, p), Bytes(PageBytes(), 0xFF));
        }
        for (u32 l = 0; l < 26; ++l) {
            u32 physical = l;
            for (const auto& m : e.moved)
                if (m.first == l) physical = m.second;
            EXPECT_TRUE(HoldsImageBlock(e.socket, physical, l)) << l << " on " << physical;
        }
    }
    // The reserve's other blocks stay erased.
    EXPECT_TRUE(BlockErased(3, 28));
    EXPECT_TRUE(BlockErased(3, 31));
}

// 163 on 32 blocks, M = 6, V = 2, S = 3: boot blocks 0 .. 2 skipped onto
// the boot area's good blocks, data blocks 8 .. 23, map-table copies
// logical 24 and 25 on the lowest good blocks from 24, replacements from 31
// down to 26.
TEST_F(HiffsEndToEnd, AdiMapTablesOnEachDevice) {
    UseBlocks(32);
    alg_params.blk_bad_max = 6;
    MakeImage(32);
    sim::JobConfig job = Job(163);
    job.features["HiFFS Version"] = sim::FeatureValue::Number(2);
    job.features["BootCode SizeBlock"] = sim::FeatureValue::Number(3);
    Device(job, 0).badBlocks = {2, 10};
    Device(job, 1).badBlocks = {24, 31};          // the reserve start and its top
    Device(job, 2).badBlocks = {12, 13, 30, 31};  // down to the replacement floor
    Device(job, 3).badBlocks = {1, 2, 3, 4, 5, 6};
    StartErased(job);
    EXPECT_TRUE(Posted("There are too many bad blocks in boot partition on the device need:5 blocks of padding on "
                       "DUT1 \n"));
    EXPECT_EQ(Failures(), std::vector<std::string>{Failure(6, 0x8, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    struct Expect {
        int socket;
        std::vector<u32> boot, maps;
        std::map<u32, u32> entries;
        std::vector<std::pair<u32, u32>> moved;
    } expects[] = {
        {0, {0, 1, 3}, {24, 25}, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {7, 10}}, {{10, 31}}},
        // The bad map-table block is replaced all the same, as the scheme has it.
        {1, {0, 1, 2}, {25, 26}, {{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}, {6, 24}, {7, 0x00FFFFF9}}, {}},
        {2, {0, 1, 2}, {24, 25},
         {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {7, 0x00FFFFF9}, {6, 0x00FFFFF9}, {5, 12}, {4, 13}},
         {{12, 29}, {13, 28}}},
    };
    const u32 width = WordBytes() * 8;
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        for (u32 l = 0; l < 3; ++l) EXPECT_TRUE(HoldsImageBlock(e.socket, e.boot[l], l)) << l;
        for (u32 l = 8; l < 24; ++l) {
            u32 physical = l;
            for (const auto& m : e.moved)
                if (m.first == l) physical = m.second;
            EXPECT_TRUE(HoldsImageBlock(e.socket, physical, l)) << l << " on " << physical;
        }
        for (u32 copy = 0; copy < 2; ++copy) {
            const Bytes sector = hiffstest::Sector(copy, 0, 8, e.entries);
            Bytes want(PageBytes(), 0xFF);
            std::copy(sector.begin(), sector.end(), want.begin());
            u8* spare = &want[MainBytes()];
            BBMgr_ADI_HiFFS::MakeECC(sector.data(), spare + 8, width);
            spare[14] = 0x00;
            if (width == 16)
                for (size_t i = 0; i < want.size(); i += 2) std::swap(want[i], want[i + 1]);
            EXPECT_EQ(ReadPage(e.socket, e.maps[copy], 0), want) << copy;
            for (u32 p = 1; p < Pages(); ++p) EXPECT_EQ(ReadPage(e.socket, e.maps[copy], p), Bytes(PageBytes(), 0xFF));
        }
    }
    // Boot blocks 3 .. 7 are not programmed.
    for (u32 b = 3; b < 8; ++b) EXPECT_TRUE(BlockErased(1, b)) << b;
}

}  // namespace
}  // namespace enginetest

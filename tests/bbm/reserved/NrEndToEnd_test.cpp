// The NR remap-table schemes end to end on the stand-in programmer (16-bit
// device): factory bad blocks on several sockets, erase, program and
// verify through the engine, then each device's blocks and table page.
#include <algorithm>
#include <set>

#include "BCH.h"
#include "NrCases.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class NrEndToEnd : public OperationFixture {
protected:
    // 16 blocks, room for 4 listed bad blocks per socket, reserve 3: image
    // blocks 0 - 12 in place, blocks 13 - 15 the reserve.
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(16);
        MakeImage(16);
    }
    static constexpr u32 kR = 3;
    static constexpr u32 kProg = 13;

    sim::JobConfig BadBlockJob(u32 id, std::map<std::string, u32> features) {
        sim::JobConfig job = Job(id);
        for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Device(job, 0).badBlocks = {5};
        Device(job, 1).badBlocks = {2, 14};  // one in the reserve
        Device(job, 2).badBlocks = {};
        Device(job, 3).badBlocks = {1, 2, 3, 4};  // more than R
        return job;
    }
    std::vector<u32> Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }

    // Every image block on its device block, the reserve's unused blocks
    // erased, and block 0's last page as `table` gives it for the socket.
    void ExpectDevice(int s, const std::vector<u8>& table) {
        SCOPED_TRACE(s);
        auto bad = Bad(s);
        auto repl = nrtest::ReplacementsDown(bad, 16);
        std::set<u32> used;
        for (u32 b = 0; b < kProg; ++b) {
            u32 physical = b;
            auto it = std::find(bad.begin(), bad.end(), b);
            if (it != bad.end()) physical = static_cast<u32>(repl[it - bad.begin()]);
            used.insert(physical);
            if (b != 0) {
                EXPECT_TRUE(HoldsImageBlock(s, physical, b)) << b << " on " << physical;
                continue;
            }
            for (u32 p = 0; p + 1 < Pages(); ++p)
                EXPECT_EQ(ReadPage(s, 0, p), std::vector<u8>(ImagePage(0, p), ImagePage(0, p) + PageBytes())) << p;
            EXPECT_EQ(ReadPage(s, 0, Pages() - 1), table);
        }
        for (u32 b = kProg; b < 16; ++b)
            if (!used.count(b) && !std::count(bad.begin(), bad.end(), b)) {
                EXPECT_TRUE(BlockErased(s, b)) << b;
            }
    }
    std::vector<u8> Table(int s) {
        auto bad = Bad(s);
        return nrtest::TablePage(ImagePage(0, Pages() - 1), PageBytes(), kR, bad, nrtest::ReplacementsDown(bad, 16),
                                 16 - kR, 2);
    }
    // Program and verify pass; the fourth socket was dropped at power-up.
    void ProgramAndVerify(const sim::JobConfig& job) {
        StartErased(job);
        EXPECT_TRUE(Posted("Found too many bad blocks: 4, on DUT1, max allowed is 3 \n"));
        EXPECT_EQ(Failures(), Strings{Failure(6, 0x8, 0, 1)});
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_EQ(Failures().size(), 1u);
        EXPECT_EQ(Dev(3).PagesStored(), 2 * 4u);  // its factory marks only
    }
};

TEST_F(NrEndToEnd, MonahansTableAndCodesOnEachDevice) {
    ProgramAndVerify(BadBlockJob(108, {{"MON: Number of Reserved blocks", kR}, {"Spare area", 1}}));
    for (int s = 0; s < 3; ++s) {
        auto table = Table(s);
        nrtest::SixByteCodes(table, 2);
        ExpectDevice(s, table);
    }
    // Socket index 1: 2 -> 15, 14 (in the reserve) -> FF FF and uses 13.
    auto page = ReadPage(1, 0, Pages() - 1);
    EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 16),
              (std::vector<u8>{0x52, 0x4E, 0x00, 0x02, 0x00, 0x02, 0x00, 0x0F, 0x00, 0x0E, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF}));
    EXPECT_TRUE(BlockErased(1, 13));
}

TEST_F(NrEndToEnd, BootRomParityOnEachDevice) {
    ProgramAndVerify(BadBlockJob(225, {{"RBA area: Number of blocks", kR}}));
    for (int s = 0; s < 3; ++s) {
        auto table = Table(s);
        u8 parity[30];
        CalBootRomEcc(table.data(), parity);
        for (int m = 0; m < 30; ++m) table[2048 + 32 + m] = parity[(29 - m) ^ 1];
        ExpectDevice(s, table);
    }
}

TEST_F(NrEndToEnd, BchParityOverTheDeviceByteStream) {
    ProgramAndVerify(BadBlockJob(248, {{"MON: Number of Reserved blocks", kR}, {"Spare area", 1}}));
    for (int s = 0; s < 3; ++s) {
        auto table = Table(s);
        auto stream = table;
        for (size_t k = 0; k < stream.size(); k += 2) std::swap(stream[k], stream[k + 1]);
        u8 parity[30];
        CalBootRomEcc(stream.data(), parity);
        for (int m = 0; m < 30; ++m) table[2048 + 32 + m] = parity[(29 - m) ^ 1];
        ExpectDevice(s, table);
    }
}

// The variants with other codes through a whole job on clean devices of 8
// blocks.
TEST_F(NrEndToEnd, OtherCodeVariantsRunAJob) {
    UseBlocks(8);
    MakeImage(8);
    const u32 progBlocks = 8 - kR;
    for (u32 id : {201u, 230u, 233u}) {
        SCOPED_TRACE(id);
        sim::JobConfig job = Job(id);
        job.features["MON: Number of Reserved blocks"] = sim::FeatureValue::Number(kR);
        job.features["Spare area"] = sim::FeatureValue::Number(1);
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            auto page = ReadPage(s, 0, Pages() - 1);
            EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 4), (std::vector<u8>{0x52, 0x4E, 0x00, 0x00}));
            for (u32 b = 1; b < progBlocks; ++b) EXPECT_TRUE(HoldsImageBlock(s, b, b)) << s << " " << b;
            for (u32 b = progBlocks; b < 8; ++b) EXPECT_TRUE(BlockErased(s, b)) << s << " " << b;
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

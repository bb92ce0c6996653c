/*
 * Runs the FPGA's page compare and its bit-error records against simulated NAND devices. Pages are
 * written straight into the sockets with chosen bits flipped, ReadSetup starts the read, and the
 * compare call returns a mask in which bit i stands for socket i. Each compare consumes the page
 * data, so ReadSetup comes before every one, and a compare mask is written between the two. The
 * second fixture presets the status and record memory instead and checks how GetBitErrStatus
 * spreads the counts over sectors.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "HwFixture.h"

class CompareEngine : public HwFixture {
protected:
    void SetUp() override {
        MakeHw(sim::FpgaKind::Standard);
        SetUpLikeEngine();
    }
    // Socket i's page holds the buffer with the given bits flipped: (byte, mask).
    void Put(int socket, u32 block, const std::vector<u8>& page, std::vector<std::pair<u32, u8>> flips = {}) {
        // Flips go into a copy, so the caller's buffer stays the reference that the sockets are
        // compared with.
        std::vector<u8> p = page;
        for (const auto& f : flips) p[f.first] ^= f.second;
        fpga().Socket(socket)->WritePage(block, 0, p.data());
    }
    // 8-bit devices in every socket.
    void UseByteDevices() {
        sim::NandGeometry g = Dev(0).Geometry();
        g.busWidth = 8;
        for (int i = 0; i < 4; ++i) {
            byteDevs[i] = std::make_unique<sim::NandDevice>(g);
            fpga().AttachSocket(i, byteDevs[i].get());
        }
    }
    // The FPGA is given raw pointers to these devices, so the fixture keeps them alive for the
    // whole test.
    std::unique_ptr<sim::NandDevice> byteDevs[4];
    const u32 blocks[4] = {3, 3, 3, 3};
};

TEST_F(CompareEngine, FindsTheSocketsThatDifferUnderTheMask) {
    std::vector<u8> page(2112);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<u8>(i * 7);
    std::vector<u8> blank(2112, 0xFF);
    Put(0, 3, page);
    Put(1, 3, page);
    Put(2, 3, page, {{7, 0x01}});  // word 3, low bit
    Put(3, 3, page, {{2111, 0x80}});

    ReadSetup(blocks, 0);
    EXPECT_EQ(api->DataCompareBuff16(page.data(), 1056), 0xC);
    // The same compare read from an unaligned copy of the buffer.
    std::vector<u8> shifted(2113);
    std::memcpy(shifted.data() + 1, page.data(), page.size());
    ReadSetup(blocks, 0);
    EXPECT_EQ(api->DataCompareBuff16(shifted.data() + 1, 1056), 0xC);

    ReadSetup(blocks, 0);
    // Byte 7 is the low byte of word 3, so masking bit 0 hides socket 2's only flip and leaves
    // socket 3: 0xC becomes 0x8.
    platform::BusWrite16(api->CompMaskAddr(), 0x0001);  // a set mask bit is not compared
    EXPECT_EQ(api->DataCompareBuff16(page.data(), 1056), 0x8);

    // A socket out of the operation gets no cycles and reports nothing.
    fpga().SetActiveDutMask(0x7);
    u64 cycles = Dev(3).counters.dataOutCycles;
    ReadSetup(blocks, 0);
    EXPECT_EQ(api->DataCompareBuff16(page.data(), 1056), 0x4);
    // An unchanged cycle count shows that socket 3 was not clocked at all, rather than read and
    // left out of the result.
    EXPECT_EQ(Dev(3).counters.dataOutCycles, cycles);

    fpga().SetActiveDutMask(0xF);
    const u32 erased[4] = {9, 9, 9, 9};
    ReadSetup(erased, 0);
    EXPECT_EQ(api->DataCompareBuff16(blank.data(), 1056), 0);
}

TEST_F(CompareEngine, BytesAlignedAndUnalignedOnAnEightBitBus) {
    UseByteDevices();
    std::vector<u8> page(2112);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<u8>(i);
    for (int i = 0; i < 4; ++i) Put(i, 3, page, i == 1 ? std::vector<std::pair<u32, u8>>{{100, 0x10}} : std::vector<std::pair<u32, u8>>{});
    std::vector<u8> shifted(2113);
    std::memcpy(shifted.data() + 1, page.data(), page.size());
    for (const u8* buf : {static_cast<const u8*>(page.data()), static_cast<const u8*>(shifted.data() + 1)}) {
        ReadSetup(blocks, 0);
        platform::BusWrite16(api->CompMaskAddr(), 0xFF00);  // the lanes above the bus
        EXPECT_EQ(api->DataCompareBuff8(buf, 2112), 0x2);
    }
}

TEST_F(CompareEngine, BitErrorBudgetsAndRecords) {
    UseByteDevices();
    std::vector<u8> page(2112, 0x3C);
    Put(0, 3, page);
    Put(1, 3, page, {{5, 0x07}});                          // three bits in byte 5
    Put(2, 3, page, {{5, 0x81}});                          // two bits in byte 5
    Put(3, 3, page, {{0, 0x01}, {9, 0x40}, {20, 0x1F}});  // 1, 1, then 5 bits
    // Bits add up across the page, and a socket fails once its total exceeds the budget. The
    // record holds the position where that happened, with the total from bit 24 up. With budget 2,
    // socket 3 goes 1, 2, 7 and fails at byte 20 with 7; with budget 0 it fails at byte 0 with 1.
    // Budget 7 lets it pass, as 7 is not above 7. A passing socket's record keeps its 0xEE.
    struct Case {
        int budget;
        u16 failed;
        u32 records[4];
    } cases[] = {
        {2, 0xA, {0xEE, 5 | 3u << 24, 0xEE, 20 | 7u << 24}},
        {0, 0xE, {0xEE, 5 | 3u << 24, 5 | 2u << 24, 0 | 1u << 24}},
        {7, 0x0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {-1, 0xE, {0xEE, 5 | 3u << 24, 5 | 2u << 24, 0 | 1u << 24}},  // no budget is budget 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        u32 records[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        ReadSetup(blocks, 0);
        platform::BusWrite16(api->CompMaskAddr(), 0xFF00);
        EXPECT_EQ(api->DataCompareBuff8(page.data(), 2112, c.budget, records), c.failed);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i], c.records[i]) << i;
        ReadSetup(blocks, 0);
        platform::BusWrite16(api->CompMaskAddr(), 0xFF00);
        // The result mask must not depend on whether the caller asks for records.
        EXPECT_EQ(api->DataCompareBuff8(page.data(), 2112, c.budget, nullptr), c.failed);
    }
}

TEST_F(CompareEngine, WordBudgetCountsAllSixteenBits) {
    std::vector<u8> page(2112, 0x00);
    page[6] = 0x00;
    page[7] = 0xFF;
    Put(0, 3, page);
    Put(1, 3, page, {{6, 0xFF}, {7, 0xFF}});  // word 3 inverted: 16 bits
    Put(2, 3, page, {{2110, 0x01}});
    Put(3, 3, page);
    u32 records[4] = {};
    ReadSetup(blocks, 0);
    // One bit below the 16 of the inverted word, so this passes only if both bytes are counted.
    EXPECT_EQ(api->DataCompareBuff16(page.data(), 1056, 15, records), 0x2);
    EXPECT_EQ(records[1], 3u | 16u << 24);
    ReadSetup(blocks, 0);
    EXPECT_EQ(api->DataCompareBuff16(page.data(), 1056, 0, records), 0x6);
    // Positions are in words on this bus: byte 2110 is word 1055.
    EXPECT_EQ(records[2], 1055u | 1u << 24);
}

// Bit-error records of the 0xF116 FPGA, summed into 512-byte sectors.
class BitErrorStatus : public HwFixture {
protected:
    void Make(u32 structure) {
        sim::JobConfig job;
        job.features["Error bits allowed per sector"] = sim::FeatureValue::Number(4);
        job.features["sector structure for error bits"] = sim::FeatureValue::Number(structure);
        MakeHw(sim::FpgaKind::StateMachine, job);
        SetUpLikeEngine();  // a 16-bit bus
        // One byte per socket: 2, 3, 0 and 1 bits, 6 in total.
        fpga().smBitErrStatus = 2 | 3 << 8 | 1 << 24;
        // The upper half is the word column, the lower half one 4-bit count per socket. The first
        // three records add up to the 6 bits of the status, so the fourth must stay unread.
        const u32 records[] = {100u << 16 | 0x2, 1030u << 16 | 0x30, 600u << 16 | 0x1000, 700u << 16 | 0x1111};
        for (u32 r = 0; r < 4; ++r) fpga().MemWrite32(sim::Fpga::kErrRecords + 4 * r, records[r]);
        std::memset(counts, 0, sizeof counts);
    }
    u8 counts[16][4];
};

TEST_F(BitErrorStatus, SectorsOfEachStructure) {
    // Structure 1 has 512-byte sectors with the spare bytes after all 2048 data bytes; structure 0
    // has 528-byte sectors, which puts byte 2060 in sector 3.
    Make(1);
    EXPECT_EQ(api->GetBitErrStatus(counts, 2048), 0x01000302u);
    EXPECT_EQ(counts[0][0], 2);  // byte 200
    EXPECT_EQ(counts[0][1], 3);  // byte 2060: spare bytes of sector (2060 - 2048) / 16
    EXPECT_EQ(counts[2][3], 1);  // byte 1200
    EXPECT_TRUE(trace().Contains("dwErrBRegValue = 0x1000302\n"));
    EXPECT_TRUE(trace().Contains("ErrBRecord = 0x2581000\n"));
    EXPECT_FALSE(trace().Contains("ErrBRecord = 0x2BC1111\n"));  // the walk stops at the status's sum

    Make(0);
    EXPECT_EQ(api->GetBitErrStatus(counts, 2048), 0x01000302u);
    EXPECT_EQ(counts[3][1], 3);  // byte 2060 of 528-byte sectors
    EXPECT_EQ(counts[0][0], 2);
    EXPECT_EQ(counts[2][3], 1);

    // A socket out of the operation is not counted.
    Make(1);
    fpga().SetActiveDutMask(0x7);
    api->GetBitErrStatus(counts, 2048);
    EXPECT_EQ(counts[2][3], 0);
    EXPECT_EQ(counts[0][1], 3);
    // Without a count array the status word is still returned.
    EXPECT_EQ(api->GetBitErrStatus(nullptr, 2048), 0x01000302u);
}

TEST_F(BitErrorStatus, OtherFpgasAnswerTheStatusAlone) {
    MakeHw(sim::FpgaKind::Streaming);
    SetUpLikeEngine();
    fpga().smBitErrStatus = 0x0300;
    fpga().MemWrite32(sim::Fpga::kErrRecords, 5u << 16 | 0x30);
    u8 counts[16][4] = {};
    // The record in memory is valid in form, yet on this FPGA the counts stay 0 and nothing is
    // traced.
    EXPECT_EQ(api->GetBitErrStatus(counts, 2048), 0x0300u);
    EXPECT_EQ(counts[0][1], 0);
    EXPECT_FALSE(trace().Contains("dwErrBRegValue"));
}

/*
 * Exercises the tests that the hardware layer runs on the FPGA's registers and buffer memory
 * during Initialize. Faults are made by sticking bits in the simulated FPGA before the layer
 * starts, and the code in the error message tells which step caught them. Fault-free FPGAs must
 * pass, leave the buffer zeroed and give back the host memory. The register patterns live longer
 * than one layer object, so LoadTimeInit decides where they begin.
 */
#include <vector>

#include "HwFixture.h"

using sim::Fpga;

class SelfTest : public HwFixture {
protected:
    // A programmer whose FPGA has a stuck bit before the layer initialises.
    sim::HostError InitializeStuck(u16 version, u8 revision, u32 offset, u32 mask, u32 value) {
        // The order matters: the bits are stuck on the new programmer's FPGA, and they must be
        // stuck before Initialize, which runs the tests and is expected to end in host error 32.
        DeleteApi();
        MakeProgrammer();
        NANDHardwareAPI::LoadTimeInit();
        fpga().SetVersion(version, revision);
        fpga().StickBits(offset, mask, value);
        api = NANDHardwareAPI::CreateObj();
        return EXPECT_HOST_ERROR(api->Initialize(&host(), false), 32);
    }
};

TEST_F(SelfTest, CleanFpgasPassAndLeaveTheBufferClear) {
    for (auto kind : {sim::FpgaKind::StateMachine, sim::FpgaKind::Streaming}) {
        MakeHw(kind);
        EXPECT_TRUE(api->SpeedUpInstalled());
        EXPECT_EQ(trace().Count("FPGARegisterTest\n"), 1u);
        EXPECT_EQ(trace().Count("FPGATest_BRAM\n"), 2u);  // once by the register test, once by itself
        EXPECT_EQ(host().MemBufLive(), 0u);
        for (u32 off = Fpga::kBram0; off < Fpga::kMemEnd; off += 4) ASSERT_EQ(fpga().MemRead32(off), 0u) << off;
    }
    MakeHw(sim::FpgaKind::Standard);  // no state machine, no self-test
    EXPECT_FALSE(trace().Contains("FPGARegisterTest\n"));
}

TEST_F(SelfTest, StuckRegisterBitsGiveTheRegistersPosition) {
    struct Case {
        u32 offset;
        int code;
    } cases[] = {
        {Fpga::kCompData, 1},
        {Fpga::RegisterAddress(0) - Fpga::kBase, 2},
        {Fpga::RegisterAddress(3) - Fpga::kBase, 5},
        {Fpga::RegisterAddress(7) - Fpga::kBase, 6},
        {Fpga::RegisterAddress(9) - Fpga::kBase, 7},
    };
    for (const auto& c : cases) {
        auto e = InitializeStuck(0xF116, 6, c.offset, 0x4, 0x4);
        // Registers 0 to 3 answer with their number plus 2, so register 3 gives code 5, while
        // registers 7 and 9 follow with 6 and 7.
        EXPECT_EQ(e.message, "FPGARegisterTest failed - code " + std::to_string(c.code) + "\n");
    }
    // Register 9 holds eight bits; the test compares no more.
    MakeHw(sim::FpgaKind::StateMachine);
}

TEST_F(SelfTest, RegisterPatternsGoOnFromTheirLastValues) {
    std::vector<std::pair<u32, u16>> writes;
    MakeProgrammer();
    NANDHardwareAPI::LoadTimeInit();
    fpga().SetVersion(0xF116, 6);
    fpga().writeLog16 = &writes;
    auto firstCompData = [&]() {
        for (const auto& w : writes)
            if (w.first == Fpga::kCompData) return w.second;
        return u16(0);
    };
    api = NANDHardwareAPI::CreateObj();
    api->Initialize(&host(), false);
    EXPECT_EQ(firstCompData(), 0x1234);
    // LoadTimeInit is left out for the second object, so the patterns carry on: the first value is
    // 0x1234 + 1000 and not 0x1234 again.
    DeleteApi();
    writes.clear();
    api = NANDHardwareAPI::CreateObj();
    api->Initialize(&host(), false);
    EXPECT_EQ(firstCompData(), 0x1234 + 1000);
    // The log is a local vector, and deleting the layer at tear-down writes registers, so it has
    // to be detached first.
    fpga().writeLog16 = nullptr;
}

TEST_F(SelfTest, StuckBufferBitsGiveTheAreasCode) {
    struct Case {
        u16 version;
        u8 revision;
        u32 offset, mask, value;
        int code;
    } cases[] = {
        {0xF116, 6, Fpga::kBram0, 0x1, 0x1, 1},                   // counting, first half
        {0xF116, 6, Fpga::kBram1 + 4, 0x1, 0x1, 2},               // counting, second half
        {0xF116, 6, Fpga::kBram0 + 8, 0x80000000, 0, 50},         // patterns, first half
        {0xF116, 6, Fpga::kAddrBlock + 8, 0x80000000, 0, 51},     // address block
        {0xF116, 6, Fpga::kBram1 + 8, 0x80000000, 0, 52},         // second half
        {0xF111, 3, Fpga::kBram0 + 0x1000, 0x1, 0x1, 1},          // the second half inside the first
        {0xF112, 2, Fpga::kVcRam + 0x47FC, 0x1, 0x1, 2},          // streaming buffer, counting
        {0xF112, 2, Fpga::kVcRam + 8, 0x80000000, 0, 3},          // streaming buffer, patterns
    };
    // Bit 31 stuck low passes the counting step and is caught by the patterns, hence code 50 and
    // not 1 for the first half.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto e = InitializeStuck(c.version, c.revision, c.offset, c.mask, c.value);
        EXPECT_EQ(e.message, "Reset to solve: BRAM failed - code " + std::to_string(c.code));
        EXPECT_EQ(host().MemBufLive(), 0u);
        // A failed test must still clear the buffer. A word stuck at 1 cannot read as 0, so the
        // next word is checked when the fault is in the first one.
        EXPECT_EQ(fpga().MemRead32(c.offset == Fpga::kBram0 ? Fpga::kBram0 + 4 : Fpga::kBram0), 0u);
    }
}

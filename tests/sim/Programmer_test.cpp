#include <vector>

#include "SimFixture.h"
#include "bus.h"

using sim::Fpga;
using sim::NandCycle;

class ProgrammerModel : public SimFixture {};

TEST_F(ProgrammerModel, DevicesFollowTheJobsSocketSettings) {
    sim::JobConfig job;
    auto& s2 = job.devices[2 - 1];  // user socket 2 is socket index 2
    s2.badBlocks = {7, 4095};
    s2.programFail = {{3, 4}};
    s2.eraseFail = {9};
    s2.bitFlips = {{5, 6, 100, 3}};
    s2.stuckBusy = {{8, 1}};
    job.devices[4 - 1].absent = true;
    job.devices[1 - 1].idSet = true;
    job.devices[1 - 1].mfrId = 0x98;
    job.devices[1 - 1].devId = 0xDC;
    job.fpga = sim::FpgaKind::StateMachine;
    MakeProgrammer(job);
    sim::NandDevice& d = prog->DeviceOfSocket(2);
    EXPECT_EQ(&d, &prog->Device(2));
    EXPECT_FALSE(d.BlockErased(7));
    EXPECT_FALSE(d.BlockErased(4095));
    EXPECT_TRUE(prog->Device(1).BlockErased(7));
    EXPECT_TRUE(d.faults.programFail.count(3 * 64 + 4));
    EXPECT_TRUE(d.faults.eraseFail.count(9));
    ASSERT_EQ(d.faults.bitFlips.at(5 * 64 + 6).size(), 1u);
    EXPECT_EQ(d.faults.bitFlips.at(5 * 64 + 6)[0], (std::pair<u32, u32>{100, 3}));
    EXPECT_TRUE(d.faults.stuckBusy.count(8 * 64 + 1));
    EXPECT_TRUE(prog->DeviceOfSocket(4).faults.absent);
    EXPECT_TRUE(prog->Device(3).faults.idSet);
    EXPECT_EQ(prog->Device(3).faults.mfrId, 0x98);
    EXPECT_EQ(fpga().Version(), 0xF116);
    EXPECT_EQ(fpga().Socket(0), &prog->Device(0));

    struct Kind {
        sim::FpgaKind kind;
        u32 reg12;
    } kinds[] = {{sim::FpgaKind::Standard, 0x00000010},
                 {sim::FpgaKind::StateMachine, 0x0600F116},
                 {sim::FpgaKind::Streaming, 0x0200F112}};
    for (const auto& k : kinds) {
        sim::JobConfig j;
        j.fpga = k.kind;
        MakeProgrammer(j);
        EXPECT_EQ(platform::BusRead32(Fpga::RegisterAddress(12)), k.reg12);
    }
}

TEST_F(ProgrammerModel, DumpEndsAfterTheLastBlockInUse) {
    MakeProgrammer();
    std::vector<u8> out(5, 0);
    EXPECT_TRUE(prog->DumpSocket(3, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(prog->DumpSocket(5, out));

    std::vector<u8> page(2112, 0xFF);
    page[0] = 0x12;
    page[1] = 0x34;
    page[2048] = 0x00;
    prog->DeviceOfSocket(3).WritePage(2, 63, page.data());
    EXPECT_TRUE(prog->DumpSocket(3, out));
    ASSERT_EQ(out.size(), 3u * 64 * 2112);
    size_t at = (2 * 64 + 63) * 2112;
    EXPECT_EQ(out[at], 0x12);
    EXPECT_EQ(out[at + 1], 0x34);
    EXPECT_EQ(out[at + 2048], 0x00);
    EXPECT_EQ(out[at - 1], 0xFF);
    EXPECT_TRUE(prog->DumpSocket(2, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(ProgrammerModel, FpgaRegistersAndPorts) {
    MakeProgrammer();
    auto reg = [](u32 id) { return Fpga::RegisterAddress(id); };
    platform::BusWrite16(reg(9), 0x1234);
    EXPECT_EQ(platform::BusRead16(reg(9)), 0x34);  // an 8-bit register
    platform::BusWrite32(reg(12), 0);
    platform::BusWrite16(reg(13), 0x5555);
    EXPECT_EQ(platform::BusRead32(reg(12)), 0x0200F112u);  // read-only
    EXPECT_EQ(platform::BusRead16(reg(13)), 0);

    // Register 7 takes single bits of a gang write from each socket's register.
    std::vector<NandCycle> log[4];
    for (int i = 0; i < 4; ++i) {
        prog->Device(i).SetLog(&log[i]);
        platform::BusWrite16(reg(i), static_cast<u16>(0xAB00 | i));
    }
    platform::BusWrite16(reg(7), 0x00FF);
    platform::BusWrite16(Fpga::PortAddress(Fpga::kGangPort), 0x1200);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(log[i].back().value, 0x1200 | i);

    // Each latch wiring of the pin-control register.
    struct Wiring {
        u32 bits;
        NandCycle::Kind kind;
    } wiring[] = {{0x20000000, NandCycle::Command}, {0x20000, NandCycle::Command}, {0x10000000, NandCycle::Address},
                  {0x40000, NandCycle::Address},    {0x40000000, NandCycle::Address}, {0x80, NandCycle::DataIn}};
    platform::BusWrite16(reg(7), 0);
    for (const auto& w : wiring) {
        platform::BusWrite32(reg(4), w.bits);
        platform::BusWrite16(Fpga::PortAddress(Fpga::kGangPort), 0x90);
        EXPECT_EQ(log[0].back().kind, w.kind) << std::hex << w.bits;
    }

    // The single port reads the socket that register 6 names.
    platform::BusWrite32(reg(4), 0);
    fpga().SetReg(6, 0xF200);
    size_t before = log[1].size();
    platform::BusRead16(Fpga::PortAddress(Fpga::kSinglePort));
    EXPECT_EQ(log[2].back().kind, NandCycle::DataOut);
    EXPECT_EQ(log[1].size(), before);

    fpga().smCompResult = 0x5;
    EXPECT_EQ(platform::BusRead32(Fpga::PortAddress(Fpga::kSmCompResult)), 0x5u);
    EXPECT_EQ(platform::BusRead32(Fpga::PortAddress(Fpga::kSmCompResult)), 0u);  // cleared by the read
}

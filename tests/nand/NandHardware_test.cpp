/*
 * Drives the hardware layer on a simulated programmer and checks what arrives on the far side:
 * FPGA registers, recorded host calls, posted lines and the bus cycles logged by the NAND devices.
 * A typical test picks an FPGA through its version register, initialises the layer, sets up the
 * pins, attaches the socket logs and then issues commands, addresses and data. The version must be
 * in place before Initialize, which chooses the features from it. The fixture owns the layer
 * object and deletes it at tear-down, so a test can replace it or leave it half initialised after
 * an expected error.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cpu.h"
#include "HwFixture.h"
#include "bus.h"
#include "cpu.h"

using sim::NandCycle;

namespace {
// Compares whole lines, so the caller must include the closing newline.
bool Logged(const std::vector<std::string>& log, const std::string& line) {
    for (const auto& l : log)
        if (l == line) return true;
    return false;
}
}  // namespace

class NandHardware : public HwFixture {
protected:
    // Attaches a cycle log to every socket.
    void LogSockets() {
        // Called after the programmer is made, because a log is attached to the device that is in
        // the socket at that moment. A second call empties the logs, which lets a loop start each
        // case afresh.
        for (int i = 0; i < 4; ++i) {
            logs[i].clear();
            Dev(i).SetLog(&logs[i]);
        }
    }
    std::vector<NandCycle> logs[4];
};

// The revision decides as much as the version does: 0xF116 gains the socket-specific chip enable
// between revisions 1 and 5, and 0xF112 is refused at revision 1 but accepted with VC support at
// 2. Rows with an error code leave the three feature flags unchecked.
TEST_F(NandHardware, FpgaKindsByVersionRegister) {
    struct Case {
        u16 version;
        u8 revision;
        const char* line;  // posted after the version line
        u32 error;
        const char* message;
        bool speedUp, vc, dutCe;
    } cases[] = {
        {0x0007, 0, "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n", 553,
         "wrong FPGA version", false, false, false},
        {0x0008, 0, "Using standard FPGA (0x8)\n", 0, nullptr, false, false, false},
        {0xF019, 0, "Using Nandx16 TSOP FPGA (0xF019)\n", 0, nullptr, false, false, false},
        {0xF110, 2, "Using Nand accelerated FPGA (0xF110; revision 2)\n", 32, "obsolete FPGA revision 0x2", true,
         false, false},
        {0xF111, 3, "Using Nand accelerated FPGA (0xF111; revision 3)\n", 0, nullptr, true, false, false},
        {0xF116, 1, "Using Nand accelerated FPGA (0xF116; revision 1)\n", 0, nullptr, true, false, false},
        {0xF116, 5, "Using Nand accelerated FPGA (0xF116; revision 5)\n", 0, nullptr, true, false, true},
        {0xF112, 1, "Using Nand-VC FPGA (0xF112; revision 1)\n", 32, "obsolete FPGA revision 0x1", true, false,
         false},
        {0xF112, 2, "Using Nand-VC FPGA (0xF112; revision 2)\n", 0, nullptr, true, true, false},
        {0xF200, 7, nullptr, 0, nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The set-up is written out here because MakeHw asserts that Initialize returns 0, which
        // the rows with an error would break.
        DeleteApi();
        MakeProgrammer();
        NANDHardwareAPI::LoadTimeInit();
        fpga().SetVersion(c.version, c.revision);
        api = NANDHardwareAPI::CreateObj();
        if (c.error) {
            auto e = EXPECT_HOST_ERROR(api->Initialize(&host(), false), c.error);
            EXPECT_EQ(e.message, c.message);
        } else {
            EXPECT_EQ(api->Initialize(&host(), false), 0);
            EXPECT_EQ(api->SpeedUpInstalled(), c.speedUp);
            EXPECT_EQ(api->IsVCSupported(), c.vc);
            EXPECT_EQ(api->IsDUTSpecificCESupported(), c.dutCe);
        }
        // The version line is posted before the version is judged, so it is expected first even
        // where Initialize threw.
        char first[64];
        snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
        ASSERT_FALSE(host().eventLog.empty());
        EXPECT_EQ(host().eventLog[0], first);
        EXPECT_TRUE(trace().Contains(first));
        // A null line means that nothing follows the version line: 0xF200 initialises with no
        // further post and with none of the three features.
        if (c.line) {
            ASSERT_GE(host().eventLog.size(), 2u);
            EXPECT_EQ(host().eventLog[1], c.line);
        } else {
            EXPECT_EQ(host().eventLog.size(), 1u);
        }
    }
}

// A missing host is answered by the return value 1 and not by a host error. The object can still
// be queried afterwards and gives an 8-bit width and no speed-up.
TEST_F(NandHardware, InitializeWithoutHostAnswersOne) {
    MakeProgrammer();
    api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(api->Initialize(nullptr, false), 1);
    EXPECT_EQ(api->DataWidth(), 8);
    EXPECT_FALSE(api->SpeedUpInstalled());
}

// Pins 160 to 191 map to bit (pin - 160) of a 32-bit mask, so ALE on 188 gives bit 28, 0x10000000.
// With the state machine, switch mask 2 joins ALE, CLE and whichever of WE and OE lies in that
// range: 188, 189 and OE 187 make 0x38000000. The standard FPGA leaves ALE and CLE out and gets
// 0x08000000. Switch mask 3 covers the strobes outside the range, bit 1 for WE and bit 0 for OE,
// so WE 10 with OE 187 gives 0x2.
TEST_F(NandHardware, PinSetupOnEachFpga) {
    struct Case {
        const char* what;
        bool stateMachine;
        u32 we, oe, ale, cle;
        u32 error;
        const char* message;
        u32 aleMask = 0, cleMask = 0, mask2 = 0, mask3 = 0, pinConfig = 0, reg21 = 0;
    } cases[] = {
        {"this device", true, 10, 187, 188, 189, 0, nullptr, 0x10000000, 0x20000000, 0x38000000, 0x2, 0x0E400000,
         0x800},
        {"pins 5 and 6", true, 6, 5, 178, 177, 0, nullptr, 0x40000, 0x20000, 0x60000, 0x3, 0, 0},
        {"pins 9, 186 and 190", true, 186, 9, 190, 177, 0, nullptr, 0x40000000, 0x20000, 0x44020000, 0x1,
         0x20000000, 0x100},
        {"standard FPGA", false, 10, 187, 188, 189, 0, nullptr, 0x10000000, 0x20000000, 0x08000000, 0x2, 0x00400000,
         0x800},
        {"standard FPGA, low pins", false, 10, 5, 161, 160, 0, nullptr, 0x2, 0x1, 0, 0x3, 0, 0},
        {"OE", true, 10, 4, 188, 189, 33, "unsupported setting for OE pin"},
        {"WE", true, 11, 187, 188, 189, 33, "unsupported setting for WE pin"},
        {"ALE", true, 10, 187, 165, 189, 33, "unsupported setting for ALE pin"},
        {"CLE", true, 10, 187, 188, 164, 33, "unsupported setting for CLE pin"},
        {"ALE off the pin register", false, 10, 187, 192, 189, 33, "unsupported setting for ALE pin"},
        {"CLE off the pin register", false, 10, 187, 188, 159, 33, "unsupported setting for CLE pin"},
    };
    for (bool sm : {true, false}) {
        MakeHw(sm ? sim::FpgaKind::StateMachine : sim::FpgaKind::Standard);
        for (const auto& c : cases) {
            // One programmer serves all the cases of its FPGA kind, so the registers and recorded
            // calls that a case checks are preset again inside the loop.
            if (c.stateMachine != sm) continue;
            SCOPED_TRACE(c.what);
            // Bits 12 to 15 are set beforehand to show that the pin set-up adds its own bit to
            // register 21 and keeps what was there.
            fpga().SetReg(21, 0xF000);
            host().calls.clear();
            if (c.error) {
                auto e = EXPECT_HOST_ERROR(api->InitPins(Pin(8), Pin(c.we), Pin(c.oe), Pin(c.ale), Pin(c.cle)), c.error);
                EXPECT_EQ(e.message, c.message);
                continue;
            }
            // Starting from all ones makes the release visible: just the ALE and CLE bits may drop
            // to 0.
            fpga().SetReg(4, 0xFFFFFFFF);
            api->InitPins(Pin(8), Pin(c.we), Pin(c.oe), Pin(c.ale), Pin(c.cle));
            EXPECT_EQ(api->AleMask(), c.aleMask);
            EXPECT_EQ(api->CleMask(), c.cleMask);
            EXPECT_EQ(api->SwitchMask(2), c.mask2);
            EXPECT_EQ(api->SwitchMask(3), c.mask3);
            EXPECT_EQ(fpga().smPinConfig, c.pinConfig);
            EXPECT_EQ(fpga().Reg32(21), 0xF000 | c.reg21);
            EXPECT_EQ(fpga().Reg32(4), ~(c.aleMask | c.cleMask));  // both latches released
            EXPECT_EQ(host().LastCallArgs("PinSetupBegin"), std::vector<u64>{16});
            std::vector<std::vector<u64>> modes;
            for (const auto& call : host().calls)
                if (call.name == "PinModeSet") modes.push_back(call.args);
            // The order is part of the expectation: the two latches first, then chip enable, then
            // the WE and OE strobes.
            EXPECT_EQ(modes, (std::vector<std::vector<u64>>{
                                 {c.ale, 1, 0}, {c.cle, 1, 0}, {8, 1, 1}, {c.we, 4, 1}, {c.oe, 4, 1}}));
        }
    }
}

// The second argument of Initialize selects legacy mode, where the four control pins are 164 to
// 167 and so fill bits 4 to 7, giving 0xF0 for switch mask 2. Registers 8 and 9 are preset with
// bits that the set-up must clear: 0xC0 becomes 0x3F and 0xFF becomes 0xFC.
TEST_F(NandHardware, LegacyModePinsAndChipEnable) {
    MakeProgrammer();
    NANDHardwareAPI::LoadTimeInit();
    fpga().SetVersion(0x0010, 0);
    api = NANDHardwareAPI::CreateObj();
    ASSERT_EQ(api->Initialize(&host(), true), 0);
    fpga().SetReg(8, 0xC0);
    fpga().SetReg(9, 0xFF);
    api->InitPins(Pin(8), Pin(166), Pin(167), Pin(165), Pin(164));
    EXPECT_EQ(api->CleMask(), 0x10u);
    EXPECT_EQ(api->AleMask(), 0x20u);
    EXPECT_EQ(api->SwitchMask(2), 0xF0u);
    EXPECT_EQ(fpga().Reg32(8), 0x3Fu);
    EXPECT_EQ(fpga().Reg16(9), 0xFC);
    EXPECT_EQ(fpga().Reg16(26), 0x110);  // legacy mode and its pin set-up

    // Chip enable is the low four bits of the pin-control register.
    fpga().SetActiveDutMask(0x5);
    // A low level clears the bits of the active sockets alone: 0x0F without 0x5 leaves 0x0A, so
    // sockets 0 and 2 are enabled and 1 and 3 are not.
    fpga().SetReg(4, 0x0F);
    api->PinSet(Pin(8), PIN_LEVEL_LOW);
    EXPECT_EQ(fpga().Reg32(4), 0x0Au);
    // Only the selected sockets take cycles.
    LogSockets();
    // The active mask is widened without touching chip enable. Socket 1 still sees no command,
    // which shows that in legacy mode the pin-control register also gates the cycles.
    fpga().SetActiveDutMask(0xF);
    api->CmdLatch(0xFF);
    EXPECT_EQ(logs[0].size(), 1u);
    EXPECT_TRUE(logs[1].empty());
    api->PinSet(Pin(8), PIN_LEVEL_HIGH);
    EXPECT_EQ(fpga().Reg32(4), 0x0Fu);
    EXPECT_HOST_ERROR(api->PinSet(Pin(8), static_cast<PIN_LEVEL_E>(2)), 553);
    // Even in legacy mode a pin other than chip enable is passed on to the host.
    api->PinSet(Pin(12), PIN_LEVEL_HIGH);
    EXPECT_EQ(host().LastCallArgs("PinLevelSet"), (std::vector<u64>{12, 1, 0, 0}));

    // The data pins held without a strobe: an empty socket reads them back.
    api->PinSet(Pin(8), PIN_LEVEL_LOW);
    Dev(3).faults.absent = true;
    fpga().compData = 0x00EC;
    fpga().compMask = 0;
    // Socket 3 is absent, so the driven 0xFFFF is read back there. It differs from the compare
    // value 0x00EC with no bit masked out, and bit 3 of the gang result is set. Bit 6 of register
    // 8 must be low while the pins are driven.
    api->SetDataPins(0xFFFF, true);
    EXPECT_EQ(logs[3].size(), 0u);
    EXPECT_EQ(platform::BusRead16(api->GangPortAddr()) & 0x8, 0x8);
    EXPECT_EQ(fpga().Reg16(16), 0xFFFF);
    EXPECT_EQ(fpga().Reg32(8) & 0x40, 0u);

    // Legacy mode accepts WE on its own pin and refuses pin 10, which the other modes take. This
    // error carries a code but no message.
    auto e = EXPECT_HOST_ERROR(api->InitPins(Pin(8), Pin(10), Pin(167), Pin(165), Pin(164)), 32);
    EXPECT_FALSE(e.hasMessage);
}

TEST_F(NandHardware, OutsideLegacyModePinsGoToTheHost) {
    MakeHw(sim::FpgaKind::Standard);
    api->PinSet(Pin(8), PIN_LEVEL_LOW);
    EXPECT_EQ(host().LastCallArgs("PinLevelSet"), (std::vector<u64>{8, 0, 0, 0}));
    LogSockets();
    api->SetDataPins(0x1234, true);  // legacy only
    for (auto& l : logs) EXPECT_TRUE(l.empty());
    // The register value is a single bit for pins 160 to 191. The two neighbours just outside, 159
    // and 192, give 0 instead of wrapping round.
    EXPECT_EQ(GetAdxRegValue(Pin(160)), 1u);
    EXPECT_EQ(GetAdxRegValue(Pin(191)), 0x80000000u);
    EXPECT_EQ(GetAdxRegValue(Pin(192)), 0u);
    EXPECT_EQ(GetAdxRegValue(Pin(159)), 0u);
}

TEST_F(NandHardware, CyclesReachOnlyActiveSockets) {
    MakeHw(sim::FpgaKind::Standard);
    SetUpLikeEngine();
    LogSockets();
    // 0xB is binary 1011, so bit 2 is clear. The excluded socket must neither log a cycle nor show
    // up as a mismatch in the gang result.
    fpga().SetActiveDutMask(0xB);  // socket index 2 is out
    api->CmdLatch(0x80);
    api->AddrLatch(0x00);
    static const u8 data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    api->DataWriteBuff16(data, 3);
    u16 status = 0;
    fpga().compData = 0x40;
    // A set mask bit is ignored, so 0xFFBF leaves bit 6 to be compared. The status 0xE0 has that
    // bit set as 0x40 asks, and the result is 0. Reading the gang port is itself the data-output
    // cycle that ends the expected list.
    fpga().compMask = 0xFFBF;
    api->CmdLatch(0x70);
    status = platform::BusRead16(api->GangPortAddr());
    EXPECT_EQ(status, 0);
    std::vector<NandCycle> expected = {{NandCycle::Command, 0x80}, {NandCycle::Address, 0x00},
                                       {NandCycle::DataIn, 0x1234}, {NandCycle::DataIn, 0x5678},
                                       {NandCycle::DataIn, 0x9ABC}, {NandCycle::Command, 0x70},
                                       {NandCycle::DataOut, 0x00E0}};
    for (int i : {0, 1, 3}) EXPECT_EQ(logs[i], expected) << i;
    EXPECT_TRUE(logs[2].empty());
    EXPECT_EQ(fpga().Reg16(14), 0x00E0);  // each socket's value stays in its read register
}

// The first byte of a pair goes to the high half of the bus word, so 0x12, 0x34 is sent as 0x1234.
// The unaligned and odd-count rows cover starts and tails that do not fit a 32-bit access, where
// bytes could be swapped, dropped or read twice.
TEST_F(NandHardware, DataBurstsKeepBufferOrderOnEveryPath) {
    MakeHw(sim::FpgaKind::Standard);
    SetUpLikeEngine();
    // One buffer, read from an aligned and from an unaligned start.
    alignas(4) u8 buf[13] = {0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* what;
        void (*write)(NANDHardwareAPI*, const u8*);
        const u8* data;
        std::vector<u16> expected;
    } cases[] = {
        {"bytes, aligned", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff8(d, 8); }, buf,
         {0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}},
        {"bytes, unaligned", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff8(d, 5); }, buf + 1,
         {0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"bytes, odd count", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff8(d, 3); }, buf, {0xFF, 0x12, 0x34}},
        {"words, aligned", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff16(d, 4); }, buf,
         {0xFF12, 0x3456, 0x789A, 0xBCDE}},
        {"words, unaligned", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff16(d, 4); }, buf + 1,
         {0x1234, 0x5678, 0x9ABC, 0xDEF0}},
        {"words, odd count", [](NANDHardwareAPI* a, const u8* d) { a->DataWriteBuff16(d, 3); }, buf,
         {0xFF12, 0x3456, 0x789A}},
    };
    for (const auto& c : cases) {
        LogSockets();
        c.write(api, c.data);
        std::vector<u16> seen;
        for (const auto& cyc : logs[1]) seen.push_back(cyc.value);
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

// The address-cycle forms: the byte sequence of each socket's row, the
// cycles the form sends, and the column cycles a row-only set-up leaves out.
TEST_F(NandHardware, AddressFormsSendEachSocketItsOwnBytes) {
    MakeHw(sim::FpgaKind::Standard);
    SetUpLikeEngine();
    // The blocks differ so that a byte sent to the wrong socket is noticed. Even the largest row,
    // 1000 * 64 + 3 = 64003, fits in 16 bits, because the shortest forms have just two row cycles.
    const u32 blocks[4] = {5, 300, 1000, 17};
    const u32 page = 3;
    for (u32 form = 0; form < 8; ++form) {
        for (bool rowOnly : {false, true}) {
            SCOPED_TRACE(testing::Message() << "form " << form << (rowOnly ? " row only" : ""));
            u32 n = NandAddrCycles(form), cols = NandColumnCycles(form);
            // Devices that decode this form.
            sim::NandGeometry g = Dev(0).Geometry();
            g.columnCycles = cols;
            g.rowCycles = n - cols;
            std::unique_ptr<sim::NandDevice> devs[4];
            u8 seq[4][6];
            for (int i = 0; i < 4; ++i) {
                devs[i] = std::make_unique<sim::NandDevice>(g);
                devs[i]->SetLog(&logs[i]);
                logs[i].clear();
                fpga().AttachSocket(i, devs[i].get());
                u32 row = blocks[i] * 64 + page;
                u8 s[6] = {0, 0, 0, 0, 0, 0};
                // The row follows the zero column bytes, lowest byte first. Socket 1 has row 300 *
                // 64 + 3 = 0x4B03, so form 0 with its single column cycle sends 00, 03, 4B. Six
                // bytes are enough for two column cycles and the four row bytes written here.
                for (u32 k = 0; k < 4; ++k) s[cols + k] = static_cast<u8>(row >> (8 * k));
                std::memcpy(seq[i], s, sizeof s);
            }
            // 0x60 and 0xD0 erase a block and take row cycles alone, so the loop starts behind the
            // column bytes. 0x80 and 0x10 program a page and need the full address.
            api->CmdLatch(rowOnly ? 0x60 : 0x80);
            for (u32 k = rowOnly ? cols : 0; k < n; ++k) {
                u16 bytes[4] = {seq[0][k], seq[1][k], seq[2][k], seq[3][k]};
                api->AddrWriteSet(bytes);
            }
            if (rowOnly) {
                api->CmdLatch(0xD0);
            } else {
                // Programming turns ones into zeros, so zero data leaves a mark on an erased page,
                // and PageErased then proves that the row was decoded as intended.
                static const u8 zeros[4] = {0, 0, 0, 0};
                api->DataWriteBuff16(zeros, 2);
                api->CmdLatch(0x10);
            }
            for (int i = 0; i < 4; ++i) {
                std::vector<u16> sent;
                for (const auto& cyc : logs[i])
                    if (cyc.kind == NandCycle::Address) sent.push_back(cyc.value);
                std::vector<u16> want(seq[i] + (rowOnly ? cols : 0), seq[i] + n);
                EXPECT_EQ(sent, want) << "socket " << i;
                if (rowOnly)
                    EXPECT_EQ(devs[i]->counters.blocksErased, 1u);
                else
                    EXPECT_FALSE(devs[i]->PageErased(blocks[i], page)) << "socket " << i;
            }
        }
    }
    EXPECT_EQ(fpga().Reg16(7), 0);  // the lane mask is restored
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fpga().Reg16(i), 0);
}

TEST_F(NandHardware, InterruptsMaskedExactlyAroundTheBurstsThatAskForIt) {
    MakeHw(sim::FpgaKind::Standard);
    SetUpLikeEngine();
    sim::Cpu& cpu = sim::Cpu::Instance();
    const u16 bytes[4] = {1, 2, 3, 4};
    static const u8 page[8] = {};
    api->CmdLatch(0x80);
    // Masking is left to the caller: the layer's bursts run with interrupts as they find them. The
    // address set counts as one cycle although it carries four different bytes, the unmasked word
    // burst adds none, and the eight masked byte writes bring the total to 9. A mask count of 2
    // shows that the calls made here are the only ones.
    u32 saved = platform::CpuIrqMask();
    api->AddrWriteSet(bytes);
    platform::CpuIrqRestore(saved);
    api->DataWriteBuff16(page, 4);
    EXPECT_EQ(fpga().counters.cyclesIrqMasked, 1u);
    saved = platform::CpuIrqMask();
    api->DataWriteBuff8(page, 8);
    platform::CpuIrqRestore(saved);
    EXPECT_EQ(fpga().counters.cyclesIrqMasked, 9u);
    EXPECT_TRUE(cpu.irqEnabled);
    EXPECT_EQ(cpu.irqMaskCount, 2u);
}

TEST_F(NandHardware, DeletingTheObjectRestoresTheHardware) {
    MakeHw(sim::FpgaKind::StateMachine);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    SetUpLikeEngine();
    // The switch mask, the wait states in bits 4 to 7 of the option register and register 26 are
    // disturbed on purpose. Without that, the checks after the deletion could pass on values that
    // had not changed.
    api->SM_SetSwitchMask(2, 1);
    prog->board.or3 = (prog->board.or3 & ~0xF0u) | (9u << 4);
    fpga().SetReg(26, 0x0110);
    host().calls.clear();
    DeleteApi();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_EQ(fpga().Reg16(26), 0);
    EXPECT_EQ((prog->board.or3 >> 4) & 0xF, 3u);
    EXPECT_EQ(host().LastCallArgs("AccessTimingSet"), std::vector<u64>{0});
    for (u32 m : fpga().smSwitchMask) EXPECT_EQ(m, 0u);
    EXPECT_EQ(fpga().vcControl & 0xC0000000u, 0u);
    EXPECT_EQ(fpga().smControl, 0u);
}

// Each external pin owns a group of four bits, one bit per socket, and pins 4 and 8 share the
// group at bit 16. Setting 0x5 and then lowering 0x1 must leave 0x4, so a low level clears just
// the sockets it names.
TEST_F(NandHardware, ExternalPinsNeedTheDutChipEnableFpga) {
    MakeHw(0xF116, 5);
    struct Case {
        u32 pin, shift;
    } cases[] = {{225, 0}, {226, 4}, {227, 8}, {228, 12}, {4, 16}, {8, 16}, {26, 20}};
    for (const auto& c : cases) {
        fpga().smExtPins = 0;
        api->ExtPinSet(Pin(c.pin), PIN_LEVEL_HIGH, 0x5);
        EXPECT_EQ(fpga().smExtPins, 0x5u << c.shift) << c.pin;
        api->ExtPinSet(Pin(c.pin), PIN_LEVEL_LOW, 0x1);
        EXPECT_EQ(fpga().smExtPins, 0x4u << c.shift) << c.pin;
    }
    EXPECT_HOST_ERROR(api->ExtPinSet(Pin(99), PIN_LEVEL_HIGH, 1), 39);
    EXPECT_HOST_ERROR(api->ExtPinSet(Pin(225), static_cast<PIN_LEVEL_E>(3), 1), 39);
    fpga().SetReg(5, 0x807C);
    // Enabling raises the six groups together, 24 bits or 0xFFFFFF, and sets bit 14 of register 5:
    // 0x807C becomes 0xC07C. Disabling takes that bit back and keeps the others.
    api->ExtPinEnable(true);
    EXPECT_EQ(fpga().smExtPins, 0xFFFFFFu);
    EXPECT_EQ(fpga().Reg16(5), 0xC07C);
    api->ExtPinEnable(false);
    EXPECT_EQ(fpga().Reg16(5), 0x807C);

    MakeHw(0xF111, 4);
    for (int enable = 0; enable < 2; ++enable) {
        auto e = enable ? EXPECT_HOST_ERROR(api->ExtPinEnable(true), 32)
                        : EXPECT_HOST_ERROR(api->ExtPinSet(Pin(225), PIN_LEVEL_HIGH, 1), 32);
        EXPECT_EQ(e.message, "assert failed: IsDUTSpecificCESupported()==true");
    }
}

// Asking for error bits per sector on an FPGA without that support stops the initialisation
// instead of quietly dropping the request. The same job setting is accepted on 0xF116 revision 6.
// With no setting the check is off, which is noted in the trace but not posted to the host's event
// log.
TEST_F(NandHardware, PerSectorErrorBitsNeedTheErrorRecordFpga) {
    sim::JobConfig job;
    job.features["Error bits allowed per sector"] = sim::FeatureValue::Number(4);
    DeleteApi();
    MakeProgrammer(job);
    fpga().SetVersion(0xF111, 6);
    api = NANDHardwareAPI::CreateObj();
    auto e = EXPECT_HOST_ERROR(api->Initialize(&host(), false), 553);
    EXPECT_EQ(e.message, "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");

    job.features["sector structure for error bits"] = sim::FeatureValue::Number(1);
    MakeHw(0xF116, 6, job);
    EXPECT_EQ(api->ErrBitsPerSector(), 4);
    EXPECT_EQ(api->SectorStructure(), 1);
    EXPECT_TRUE(trace().Contains("ErrBitsAllowedPerSector = #4 \n"));
    EXPECT_TRUE(trace().Contains("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"));

    MakeHw(0xF116, 6);
    EXPECT_TRUE(trace().Contains("Error Bits Checking for Sector Disabled\n"));
    EXPECT_FALSE(Logged(host().eventLog, "Error Bits Checking for Sector Disabled\n"));
}

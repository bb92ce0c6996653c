/*
 * Checks the LM_Phapi layer against a simulated host, FPGA and board: registration, logging, the
 * aligned buffer, error reporting, register helpers, wait states, failure records, the clock and
 * allocation tracking. The usual path is to preset a simulated register, call a helper and read
 * the register back, or to call and then look at what the host or the trace recorded. Much of
 * LM_Phapi's state is static or held in theLM_Phapi, so tests that need another board, other job
 * features or the state before registration build a new programmer first. Errors reach the host
 * only after registration; before that they go to the trace.
 */
#include <string>
#include <vector>

#include "Board.h"
#include "Bus.h"
#include "Cpu.h"
#include "Ose.h"
#include "SimFixture.h"

namespace {

using sim::Fpga;

class LmPhapiTest : public SimFixture {
protected:
    // Without arguments the programmer comes up with LM_Phapi registered and initialised. Passing
    // false as the third argument leaves registration to the test.
    void SetUp() override { MakeProgrammer(); }
    u16 Reg16(u32 id) { return fpga().Reg16(id); }
};

TEST_F(LmPhapiTest, InitializeAsksTheHostInOrderAndFindsTheBoard) {
    std::vector<u64> ids;
    for (const auto& c : host().calls)
        if (c.name == "RegAddrGet") ids.push_back(c.args[0]);
    EXPECT_EQ(ids, (std::vector<u64>{6, 5, 26, 12, 8, 21}));
    EXPECT_EQ(host().CallCount("SFValueGet:Debug Messages in Eventlog"), 1u);
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_BoardType, 1u);
    EXPECT_EQ(theLM_Phapi.m_FpgaWaitStates, 3u);
    // The upper half of the scope address comes from register 6 and the lower half is replaced by
    // 0xC.
    EXPECT_EQ(theLM_Phapi.m_pScopeReg, (Fpga::RegisterAddress(6) & 0xFFFF0000u) | 0xC);
    EXPECT_EQ(theLM_Phapi.m_GangSktBase, host().GangSktBaseAddrGet());
    AlgorithmTypes::DEV_OP_E op;
    // Starts at 1 so that the later 0 proves the call writes the address even when no failure is
    // recorded.
    u64 addr = 1;
    theLM_Phapi.SocketFailStatusGet(2, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::NOOP);
    EXPECT_EQ(addr, 0u);
}

TEST_F(LmPhapiTest, BoardTypeFromEitherChipSelectOrError37) {
    struct Case {
        sim::Board::Kind kind;
        u32 type;
    } cases[] = {{sim::Board::Kind::FpgaOnCs3, 1}, {sim::Board::Kind::FpgaOnCs0, 2}};
    for (const auto& c : cases) {
        sim::ProgrammerConfig pc;
        pc.board = c.kind;
        // Differs from the 3 found on the default board, so a match shows the value was read from
        // the board's setup.
        pc.boardWaitStates = 5;
        MakeProgrammer(sim::JobConfig(), pc);
        EXPECT_EQ(theLM_Phapi.m_BoardType, c.type);
        EXPECT_EQ(theLM_Phapi.m_FpgaWaitStates, 5u);
    }
    sim::ProgrammerConfig unknown;
    unknown.board = sim::Board::Kind::Unknown;
    MakeProgrammer(sim::JobConfig(), unknown, false);
    auto e = EXPECT_HOST_ERROR(LM_Phapi::LMRegisterAPI(&host()), 37);
    EXPECT_EQ(e.message, "unable to determine Controller Board type");
    EXPECT_FALSE(LM_Phapi::m_initialized);
}

// Text without breaks is cut every 85 characters, so 200 give lines of 85, 85 and 30, and exactly
// 85 give one line with no empty one after it. Breaks are dropped and empty pieces are not logged:
// a text of breaks alone yields nothing.
TEST_F(LmPhapiTest, Post2EvtLogSplitsAtBreaksAndEvery85Characters) {
    std::string s85(85, 'x'), s200(200, 'y');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {s85, {s85}},
        {s200, {std::string(85, 'y'), std::string(85, 'y'), std::string(30, 'y')}},
        {"a\n\nb", {"a", "b"}},
        {"\n\r\n\r", {}},
        {"one\rtwo\rthree", {"one", "two", "three"}},
        {"a\r\nb", {"a\r", "b"}},  // a line feed is looked for first
        {"last\n", {"last"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        host().eventLog.clear();
        Post2EvtLog(c.text.c_str());
        EXPECT_EQ(host().eventLog, c.lines) << "text: " << c.text;
    }
}

TEST_F(LmPhapiTest, QkPrintfGoesToTheTraceOrTheEventLog) {
    qk_printf("value %d\n", 7);
    EXPECT_TRUE(trace().Contains("value 7\n"));
    EXPECT_TRUE(host().eventLog.empty());

    sim::JobConfig job;
    job.features["Debug Messages in Eventlog"] = sim::FeatureValue::Number(1);
    MakeProgrammer(job);
    qk_printf("%s", std::string(1500, 'z').c_str());  // cut at the buffer, never past it
    ASSERT_FALSE(host().eventLog.empty());
    size_t total = 0;
    for (const auto& l : host().eventLog) total += l.size();
    // Summed over the lines because the event log splits long text. Of the 1500 characters 999
    // arrive, which with a terminator makes 1000 bytes.
    EXPECT_EQ(total, 999u);
}

TEST_F(LmPhapiTest, AlignedBufferIsLastInFirstOutWithGranuleAndLimits) {
    const u32 g = LM_Phapi::kAlignedGranule;
    u8* a = static_cast<u8*>(LM_Phapi::AlignedBufGet(0));
    u8* b = static_cast<u8*>(LM_Phapi::AlignedBufGet(1));
    u8* c = static_cast<u8*>(LM_Phapi::AlignedBufGet(4));
    u8* d = static_cast<u8*>(LM_Phapi::AlignedBufGet(1));
    // Requests of 0 and 1 byte each take a whole granule, so a to b and b to c are both g apart.
    // The 4 bytes at c take 4 or one granule, whichever is larger.
    EXPECT_EQ(b - a, static_cast<long>(g));
    EXPECT_EQ(c - b, static_cast<long>(g));
    EXPECT_EQ(d - c, static_cast<long>(g < 4 ? 4 : g));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % g, 0u);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 4);
    // Null releases the latest allocation, here d, which is why the next request gets d's address
    // although its size differs.
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), d);  // the most recent place is reused

    while (LM_Phapi::AlignedBufCount() < LM_Phapi::kMaxAlignedObjects) LM_Phapi::AlignedBufGet(4);
    // Running out of slots and running out of bytes share code 31; only the message tells them
    // apart.
    auto e = EXPECT_HOST_ERROR(LM_Phapi::AlignedBufGet(4), 31);
    EXPECT_EQ(e.message, "too many elements allocated");

    while (LM_Phapi::AlignedBufCount() > 0) LM_Phapi::AlignedBufFree(nullptr);
    // Works only because the loop above emptied the buffer: a single request may take all of it,
    // while one byte more is refused and leaves the count at 0.
    u8* whole = static_cast<u8*>(LM_Phapi::AlignedBufGet(LM_Phapi::kAlignedBufSize));
    EXPECT_NE(whole, nullptr);
    LM_Phapi::AlignedBufFree(whole);
    e = EXPECT_HOST_ERROR(LM_Phapi::AlignedBufGet(LM_Phapi::kAlignedBufSize + 1), 31);
    EXPECT_EQ(e.message, "unable to alloc " + std::to_string(LM_Phapi::kAlignedBufSize + 1) + " bytes");
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

TEST_F(LmPhapiTest, ThirtyTwoBitControllerBufferIs14336BytesInFourByteSteps) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "the controller's figures hold on the 32-bit build";
    EXPECT_EQ(LM_Phapi::kAlignedGranule, 4u);
    EXPECT_EQ(LM_Phapi::kAlignedBufSize, 14336u);
}

TEST_F(LmPhapiTest, ErrorsBeforeRegistrationOnlyReachTheTrace) {
    MakeProgrammer(sim::JobConfig(), sim::ProgrammerConfig(), false);
    // Returns 0 here, whereas the same function stops with a host error once a host is registered.
    EXPECT_EQ(ExcErrorMsg(553, 120, "host/x.cpp", "Missing parameter: X"), 0);
    EXPECT_TRUE(trace().Contains("Error at host/x.cpp line 120: Missing parameter: X\n"));
    LM_Phapi::ExceptionThrow(39, 7, "host/y.cpp", nullptr);
    // A null message drops the colon and the text, leaving only file and line.
    EXPECT_TRUE(trace().Contains("Error at host/y.cpp line 7\n"));
    while (LM_Phapi::AlignedBufCount() < LM_Phapi::kMaxAlignedObjects) LM_Phapi::AlignedBufGet(4);
    // With no host to stop the job, the call returns to its caller, so exhaustion shows as a null
    // pointer and an unchanged count.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(4), nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), LM_Phapi::kMaxAlignedObjects);
    // The free forms and the event log have no host to reach yet.
    EXPECT_EQ(ActiveDUTMaskGet(), 0);
    Post2EvtLog("nothing");
    EXPECT_EQ(SysEvtChk(), 0);
    EXPECT_TRUE(host().errors.empty());
    EXPECT_TRUE(host().calls.empty());
}

TEST_F(LmPhapiTest, ErrorsAfterRegistrationReachTheHost) {
    auto e = EXPECT_HOST_ERROR(ExcErrorMsg(552, 99, "bbm/z.cpp", "bad"), 552);
    EXPECT_EQ(e.line, 99);
    EXPECT_EQ(e.file, "bbm/z.cpp");
    EXPECT_EQ(e.message, "bad");
    EXPECT_EQ(host().errors.size(), 1u);
}

TEST_F(LmPhapiTest, SocketMaskAndModeRegisterHelpers) {
    fpga().SetReg(6, 0x1000);  // DUT 1 only
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0x1);
    // The socket mask is the four DUT bits in reverse order: DUT 1 is bit 0 of one and bit 3 of
    // the other, so 0x1 becomes 0x8 and 0xA becomes 0x5.
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), 0x8);
    fpga().SetReg(6, 0xA000);
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), 0x5);

    // Single mode sets 0x0200 in register 5, one DUT bit in the top four bits of register 6, and
    // the DUT number less one in bits 8 and 9. For DUT 3, 0xFFFF becomes 0x4EFF: 4 on top, 2 in
    // bits 8 and 9, bits 10 and 11 kept. Gang mode clears 0x0200 and writes its mask to the top
    // four bits.
    struct Case {
        const char* what;
        u16 reg5, reg6, reg26;
        void (*call)();
        u16 reg5After, reg6After, reg26After;
    } cases[] = {
        {"gang mask", 0x0200, 0x00FF, 0, [] { theLM_Phapi.SetGangSktMode(0xA); }, 0x0000, 0xA0FF, 0},
        {"single DUT 3", 0, 0xFFFF, 0, [] { theLM_Phapi.SetSingleSktMode(3); }, 0x0200, 0x4EFF, 0},
        {"single DUT 1", 0, 0x0300, 0, [] { theLM_Phapi.SetSingleSktMode(1); }, 0x0200, 0x1000, 0},
        {"single none", 0, 0xF3FF, 0, [] { theLM_Phapi.SetSingleSktMode(0); }, 0x0200, 0x00FF, 0},
        {"byte swap on", 0, 0, 0, [] { theLM_Phapi.EnableHWByteSwap(true); }, 0, 0x0800, 0},
        {"shift, swap on", 0, 0x0800, 0, [] { theLM_Phapi.EnableAddressShift(true); }, 0, 0x0800, 0x0002},
        {"shift, swap off", 0, 0, 0x0002, [] { theLM_Phapi.EnableAddressShift(true); }, 0, 0, 0},
        {"shift off, swap off", 0, 0, 0, [] { theLM_Phapi.EnableAddressShift(false); }, 0, 0, 0x0002},
        {"32-bit shift 1", 0, 0, 0x0002, [] { theLM_Phapi.Set32BitAddressShift(1); }, 0, 0, 0x0400},
        {"32-bit shift 0", 0, 0, 0x0400, [] { theLM_Phapi.Set32BitAddressShift(0); }, 0, 0, 0x0002},
        {"32-bit shift 2", 0, 0, 0x0402, [] { theLM_Phapi.Set32BitAddressShift(2); }, 0, 0, 0},
        {"legacy", 0, 0, 0, [] { theLM_Phapi.SetNandLegacyMode(true); }, 0, 0, 0x0010},
        {"gang wait bit", 0, 0, 0, [] { theLM_Phapi.SetGNGWSBit(true); }, 0x0080, 0, 0},
    };
    // Comparing all three registers also catches a helper that disturbs one it has no business
    // with. Bit 0x0002 of register 26 depends on the swap bit 0x0800 of register 6: switching the
    // shift on sets it with swap and clears it without. The 32-bit shift uses 0x0400 for 1, 0x0002
    // for 0 and neither for 2.
    for (const auto& c : cases) {
        fpga().SetReg(5, c.reg5);
        fpga().SetReg(6, c.reg6);
        fpga().SetReg(26, c.reg26);
        c.call();
        EXPECT_EQ(Reg16(5), c.reg5After) << c.what;
        EXPECT_EQ(Reg16(6), c.reg6After) << c.what;
        EXPECT_EQ(Reg16(26), c.reg26After) << c.what;
    }

    // Bits 8 and 9 hold 2, one less than the DUT number. Sockets run the other way, so DUT 3 is
    // socket 2.
    fpga().SetReg(6, 0x0200);  // read DUT 3
    fpga().SetReg(5, 0x0200);
    u16 dut = 0, socket = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
    EXPECT_EQ(dut, 3);
    theLM_Phapi.ActiveReadSocketGet(&socket);
    EXPECT_EQ(socket, 2);

    // The first values out of range: a mask has four bits, so 15 is its largest, and DUT numbers
    // end at 4.
    EXPECT_HOST_ERROR(theLM_Phapi.SetGangSktMode(16), 39);
    EXPECT_HOST_ERROR(theLM_Phapi.SetSingleSktMode(5), 39);
}

TEST_F(LmPhapiTest, OscillatorScopeAndVersionRegisters) {
    fpga().SetReg(21, 0x12345678);
    fpga().SetReg(8, 0x80000001);
    theLM_Phapi.OSC_Control_A31(true, static_cast<AlgorithmTypes::OSC_FREQ_E>(0x5A));
    // The frequency replaces bits 16 to 23 alone, turning 0x34 into 0x5A. Bit 31 of register 8 is
    // the inverse of the enable, while 0x1000 in register 5 follows it.
    EXPECT_EQ(fpga().Reg32(21), 0x125A5678u);
    EXPECT_EQ(fpga().Reg32(8), 0x00000001u);
    EXPECT_EQ(Reg16(5), 0x1000);
    theLM_Phapi.OSC_Control_A31(false, static_cast<AlgorithmTypes::OSC_FREQ_E>(0));
    EXPECT_EQ(Reg16(5), 0);
    EXPECT_EQ(fpga().Reg32(8), 0x80000001u);

    ScopePinSet(true);
    EXPECT_EQ(fpga().scope, 0x80);
    fpga().SetReg(12, 0x05001234);
    // The version is the low 16 bits; the 0x0500 above them is dropped.
    EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0x1234);
}

TEST_F(LmPhapiTest, FpgaWaitStatesRestoreTheBoardValueAndPatchBit15) {
    u32& or3 = prog->board.or3;
    theLM_Phapi.SetFPGAAccessWS(9);
    // The wait states sit in bits 4 to 7 of the option register.
    EXPECT_EQ((or3 >> 4) & 0xF, 9u);
    theLM_Phapi.SetFPGAAccessWS(-1);  // the value found at initialisation, not the last one set
    EXPECT_EQ((or3 >> 4) & 0xF, 3u);

    or3 |= 0x8000;
    theLM_Phapi.SetFPGAAccessWS(2);
    EXPECT_EQ(or3 & 0x8000u, 0u);
    EXPECT_TRUE(trace().Contains("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"));

    u32 before = or3;
    // -1 means restore, so -2 is the first bad value below, and 16 is the first that four bits
    // can't hold. A refused value must leave the register untouched.
    EXPECT_HOST_ERROR(theLM_Phapi.SetFPGAAccessWS(16), 39);
    EXPECT_HOST_ERROR(theLM_Phapi.SetFPGAAccessWS(-2), 39);
    EXPECT_EQ(or3, before);

    sim::ProgrammerConfig pc;
    pc.board = sim::Board::Kind::FpgaOnCs0;
    MakeProgrammer(sim::JobConfig(), pc);
    prog->board.or0 |= 0x8000;
    theLM_Phapi.SetFPGAAccessWS(7);
    EXPECT_EQ((prog->board.or0 >> 4) & 0xF, 7u);
    EXPECT_NE(prog->board.or0 & 0x8000u, 0u);  // the patch is for chip select 3 only

    // Forces the branch for a type that is neither 1 nor 2. The code is the 37 of a failed
    // detection, but the message differs.
    theLM_Phapi.m_BoardType = 0;
    auto e = EXPECT_HOST_ERROR(theLM_Phapi.SetFPGAAccessWS(1), 37);
    EXPECT_EQ(e.message, "unknown Controller Board type");
}

TEST_F(LmPhapiTest, SocketFailRecords) {
    // Bits 0 and 2 of the mask are set, so records 0 and 2 take the failure and record 1 stays
    // NOOP. Records are indexed from 0, unlike the DUT numbers given to SetSingleSktMode.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0x5, 0x12003);
    AlgorithmTypes::DEV_OP_E op;
    u64 addr;
    theLM_Phapi.SocketFailStatusGet(0, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(addr, 0x12003u);
    theLM_Phapi.SocketFailStatusGet(1, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::NOOP);
    theLM_Phapi.SocketFailStatusGet(2, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
    theLM_Phapi.SocketFailStatusClear();
    theLM_Phapi.SocketFailStatusGet(2, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::NOOP);

    auto e = EXPECT_HOST_ERROR(theLM_Phapi.SocketFailStatusGet(-1, op, addr), 32);
    EXPECT_EQ(e.message, "assert failed: nDUT>=0");
    e = EXPECT_HOST_ERROR(theLM_Phapi.SocketFailStatusGet(4, op, addr), 32);
    EXPECT_EQ(e.message, "assert failed: nDUT<MAX_SOCKET_NUM");
}

TEST_F(LmPhapiTest, ClockMsCountsWrapsOfTheMicrosecondClock) {
    sim::Ose& ose = sim::Ose::Instance();
    // Puts the low 32 bits at 4294966296 us, read as 4294966 ms. Another 3000 us passes the wrap
    // and leaves 2000 us, so the result is 2 ms plus 4294967 ms for the wrap.
    ose.AdvanceUs(0xFFFFFFFFull - (ose.NowUs() & 0xFFFFFFFFull) - 999);  // 1 ms before the wrap
    u32 before = theLM_Phapi.ClockMS();
    ose.AdvanceUs(3000);
    u32 after = theLM_Phapi.ClockMS();
    EXPECT_EQ(after, 2u + 4294967u);
    EXPECT_EQ(before, 4294966u);
}

TEST_F(LmPhapiTest, InitCallbacksRunInOrderAndStopAtTen) {
    MakeProgrammer(sim::JobConfig(), sim::ProgrammerConfig(), false);
    // A lambda can convert to a plain function pointer only if it captures nothing, hence the
    // static counter, which is reset because it outlives the test body.
    static int calls;
    calls = 0;
    void (*count)() = [] { ++calls; };
    // Ten slots take the callbacks 0 to 9 and the eleventh is refused. The null at index 3 uses up
    // a slot but is not called, which leaves 9 calls.
    for (int i = 0; i < 11; ++i) LM_Phapi::InitCallbackSet(i == 3 ? nullptr : count);
    EXPECT_TRUE(trace().Contains("LM_Phapi::InitCallbackSet: Max exceeded\n"));
    LM_Phapi::LMRegisterAPI(&host());
    EXPECT_EQ(calls, 9);
    EXPECT_TRUE(trace().Contains("LM_Phapi: InitializeCallBack_0\n"));
    EXPECT_TRUE(trace().Contains("LM_Phapi: InitializeCallBack_9\n"));
    EXPECT_FALSE(trace().Contains("LM_Phapi: InitializeCallBack_10\n"));
}

TEST_F(LmPhapiTest, MallocTrackingDump) {
    int x = 0, y = 0;
    AddMallocInfo(&x, 10, "host/a.cpp");
    AddMallocInfo(&y, 20, "host/b.cpp");
    RemoveMallocInfo(&x);
    RemoveMallocInfo(&x);  // unknown now: ignored
    // Drops the lines logged so far, so that the dump alone is counted: one heading and one entry
    // for y.
    trace().Clear();
    DumpMallocInfo();
    auto lines = trace().Entries();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DumpMallocInfo:\n");
    EXPECT_NE(lines[1].find(", host/b.cpp line 20\n"), std::string::npos);
}

}  // namespace

/*
 * Tests the FPGA's state machine, which programs or compares a page on four sockets by itself. A
 * run loads the address words and the page data into one half of the buffer, starts the machine,
 * and then collects a result byte that tells which sockets failed. The parameters, pins and data
 * lanes must be set up before the first start. Errors on a socket come back in the result, while
 * registers that do not read back as expected raise host errors.
 */
#include <vector>

#include "HwFixture.h"

using sim::Fpga;

class StateMachine : public HwFixture {
public:
    void Make(sim::FpgaKind kind = sim::FpgaKind::StateMachine) {
        MakeHw(kind);
        SetUpLikeEngine();
        api->SM_Clear();
        // This gives the machine its data lanes. Without it a start runs without the bus and no
        // socket succeeds. The zero compare mask then makes all data bits count.
        api->SM_SetSwitchMask(2, 1);
        platform::BusWrite16(api->CompMaskAddr(), 0);
    }
    std::vector<u8> PageData(u32 seed) {
        std::vector<u8> p(2112);
        // The seed shifts the whole pattern, so pages differ: page 0 starts 0, 7, 14 and page 1
        // starts 31, 38, 45. Data from the wrong page or buffer half therefore cannot match.
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<u8>(seed * 31 + i * 7);
        return p;
    }
    void Start(bool program, u32 page, const std::vector<u8>& data, bool half) {
        u32 words[5];
        SmAddress(blocks, page, words);
        // Address and data must be in the chosen half before the start call. The data is given in
        // bytes, 2112, but the machine counts bus words, 1056. The four sockets get the same data,
        // each in its own block.
        api->SM_SetNandAddr(words, half);
        api->CopyData2BRAM(data.data(), half, static_cast<u32>(data.size()));
        if (program)
            api->SM_DataWriteBuff8(1056, half);
        else
            api->SM_DataCompareBuff8(1056, half, true);
    }
    // The key under which faults are stored: socket 1, page 2 is 2 * 64 + 2 = 130.
    u32 Row(int socket, u32 page) const { return blocks[socket] * 64 + page; }
    const u32 blocks[4] = {1, 2, 3, 4};
};

TEST_F(StateMachine, ParametersOfThisDevice) {
    MakeHw(sim::FpgaKind::StateMachine);
    SetUpLikeEngine();
    EXPECT_EQ(fpga().smConfig, 0x0415u);
    EXPECT_EQ(fpga().smCount, 0x420u);
    EXPECT_EQ(api->DataWidth(), 16);
    EXPECT_EQ(api->SwitchMask(1), 0xFFFFu);
    EXPECT_EQ(api->HalfOffset(), 4096u);
    EXPECT_EQ(api->SpareOffset(), 4608u);
    EXPECT_TRUE(trace().Contains("NandAPI params: PageSize=1056\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=0\n"));
    EXPECT_TRUE(trace().Contains("*m_SM_BUSYWAIT_REG = #0(clks at 48Mhz)\n"));

    struct Case {
        u32 addrBytes, width, waitStates, delayUs;
        u8 twoCommand;
        // In the configuration word the low digit is the number of address bytes, 0x10 the
        // two-command read, 0x400 or 0x300 the 16-bit or 8-bit width, and the wait states start at
        // bit 12. Nine wait states keep 9 & 7 = 1, giving 0x1314. The delay is counted in 48 MHz
        // clocks, so 750 us is 36000.
        u32 config, halfOffset, spareOffset;
    } cases[] = {
        {5, 16, 2, 750, 1, 0x2415, 4096, 4608},
        {3, 8, 1, 0, 0, 0x1303, 0x4000, 9216},
        {4, 8, 9, 50, 1, 0x1314, 0x4000, 9216},  // wait states keep three bits
    };
    for (const auto& c : cases) {
        NAND_API_PARMS p{1056, c.addrBytes, c.width, c.waitStates, c.twoCommand, c.delayUs};
        api->SM_InitNandParameters(&p);
        EXPECT_EQ(fpga().smConfig, c.config);
        EXPECT_EQ(api->HalfOffset(), c.halfOffset);
        EXPECT_EQ(api->SpareOffset(), c.spareOffset);
        EXPECT_EQ(fpga().smBusyDelay, c.delayUs * 48);
    }
    NAND_API_PARMS bad{1056, 5, 12, 0, 1, 0};
    EXPECT_EQ(EXPECT_HOST_ERROR(api->SM_InitNandParameters(&bad), 32).message, "unsupported data width");
}

TEST_F(StateMachine, ReadBackFaultsKeepTheirTexts) {
    MakeHw(sim::FpgaKind::StateMachine);
    NAND_API_PARMS p{1056, 5, 16, 0, 1, 0};
    struct Case {
        u32 offset;
        const char* message;
    } cases[] = {
        {Fpga::kSmConfig, "SM_COUNT_REG verify fail"},
        {Fpga::kSmCount, "m_SM_START_ADDR_REG verify fail"},
    };
    for (const auto& c : cases) {
        fpga().ClearStuckBits();
        // Bit 15 is 0 in both expected values, 0x0415 and 0x0420, so sticking it high makes the
        // read-back differ. Earlier faults are removed first so that one register fails at a time.
        fpga().StickBits(c.offset, 0x8000, 0x8000);
        EXPECT_EQ(EXPECT_HOST_ERROR(api->SM_InitNandParameters(&p), 32).message, c.message);
    }
    fpga().ClearStuckBits();
    fpga().StickBits(Fpga::kSmPinConfig, 1, 1);
    EXPECT_EQ(EXPECT_HOST_ERROR(api->SetFPGADefaults(), 32).message, "SetFPGADefaults: Register reset fail");

    struct ClearCase {
        u32 offset, bit;
        const char* message;
    } clears[] = {
        {Fpga::kSmControl, 0x1, "Clear: SM busy fail"},
        {Fpga::kSmControl, 0x20000, "Clear: SM reset failed"},
        {Fpga::kSmCompResult, 0x1, "Clear: Compare result reset failed"},
        {Fpga::kSmBitErrStatus, 0x100, "Clear: BitError result reset failed"},
    };
    for (const auto& c : clears) {
        fpga().ClearStuckBits();
        fpga().StickBits(c.offset, c.bit, c.bit);
        EXPECT_EQ(EXPECT_HOST_ERROR(api->SM_Clear(), 32).message, c.message);
    }
    fpga().ClearStuckBits();
}

TEST_F(StateMachine, BusyDelayOnlyWhereTheFpgaHasTheRegister) {
    MakeHw(sim::FpgaKind::Streaming);
    NAND_API_PARMS p{1056, 5, 16, 0, 1, 50};
    // An unsupported delay is not an error: the call goes on, leaves the delay register at 0 and
    // puts a warning in the trace.
    api->SM_InitNandParameters(&p);
    EXPECT_EQ(fpga().smBusyDelay, 0u);
    EXPECT_TRUE(trace().Contains(
        "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #50!!!!!\n"));
    EXPECT_EQ(api->HalfOffset(), 2048u);  // the streaming FPGA counts as revision 0 here
}

TEST_F(StateMachine, ProgramAndCompareThroughBothHalves) {
    for (auto kind : {sim::FpgaKind::StateMachine, sim::FpgaKind::Streaming}) {
        SCOPED_TRACE(kind == sim::FpgaKind::Streaming ? "streaming" : "accelerated");
        Make(kind);
        for (u32 page = 0; page < 4; ++page) {
            // Odd pages use the second half, so the two halves alternate and each is used twice.
            Start(true, page, PageData(page), page & 1);
            EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
        }
        std::vector<u8> got(2112);
        for (int i = 0; i < 4; ++i)
            for (u32 page = 0; page < 4; ++page) {
                // Reading the device directly keeps the check independent of the machine's own
                // compare.
                Dev(i).ReadPage(blocks[i], page, got.data());
                EXPECT_EQ(got, PageData(page)) << "socket " << i << " page " << page;
            }
        for (u32 page = 0; page < 4; ++page) {
            Start(false, page, PageData(page), page & 1);
            EXPECT_EQ(api->SM_VerData_GetResult(), 0);
        }
        // Three wrong bits on socket index 1.
        Dev(1).faults.bitFlips[Row(1, 2)] = {{10, 0}, {10, 1}, {2111, 7}};
        Start(false, 2, PageData(2), false);
        EXPECT_EQ(api->SM_VerData_GetResult(), 0x2);
        // Eight bits a socket where the FPGA counts by sector, else four.
        EXPECT_EQ(fpga().smBitErrStatus, kind == sim::FpgaKind::StateMachine ? 3u << 8 : 3u << 4);
        EXPECT_EQ(fpga().smCompResult, 0u);  // read by the result, and cleared
        if (kind == sim::FpgaKind::StateMachine) {
            // The upper 16 bits of a record are the word position. Byte 10 is the first byte of
            // word 5 and gives 0x20, and byte 2111 is the second byte of word 1055 and gives 0x10.
            // The two flips in byte 10 share a record, so the third one stays empty.
            EXPECT_EQ(fpga().MemRead32(Fpga::kErrRecords), 5u << 16 | 0x20);
            EXPECT_EQ(fpga().MemRead32(Fpga::kErrRecords + 4), 1055u << 16 | 0x10);
            EXPECT_EQ(fpga().MemRead32(Fpga::kErrRecords + 8), 0u);
        }
        EXPECT_EQ(fpga().counters.cpuCyclesWhileSmOwnsBus, 0u);
    }
}

TEST_F(StateMachine, ResultsOfFailingSockets) {
    Make();
    struct Case {
        const char* what;
        void (*inject)(StateMachine&);
        u8 result;
        const char* line;
    } cases[] = {
        {"stuck busy", [](StateMachine& t) { t.Dev(3).faults.stuckBusy.insert(t.Row(3, 0)); }, 0x88,
         "ProgData_GetResult: DUT timeout, mask 0x8\n"},
        {"status fail", [](StateMachine& t) { t.Dev(0).faults.programFail.insert(t.Row(0, 1)); }, 0x11,
         "ProgData_GetResult: DUT timeout, mask 0x1\n"},
        {"interleaved verify", [](StateMachine& t) {
             t.api->SM_SetInterleavedVerify(true);
             t.Dev(2).faults.bitFlips[t.Row(2, 2)] = {{0, 0}};
         },
         0x44, "ProgData_GetResult: DUT timeout, mask 0x4\n"},
        {"machine stuck", [](StateMachine& t) { t.FpgaModel().smNeverIdle = true; }, 0xFF, "ProgData_GetResult: SM timeout\n"},
        {"unknown bit", [](StateMachine& t) { t.FpgaModel().StickBits(Fpga::kSmControl, 0x2, 0x2); }, 0xFF,
         "ProgData_GetResult: unexpected failure \n"},
        {"no data lanes", [](StateMachine& t) { t.api->SM_ResetSwitchMask(); }, 0xFF,
         "ProgData_GetResult: DUT timeout, mask 0xF\n"},
    };
    // The faults name their rows by page, so the order of the table matters: the first case runs
    // on page 0, the second on page 1, the third on page 2.
    u32 page = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.inject(*this);
        trace().Clear();
        Start(true, page, PageData(page), page & 1);
        // A failing socket appears in both halves of the byte: socket 3 is mask 0x8 and gives
        // 0x88. 0xFF stands for a failure of the machine or of all four sockets.
        EXPECT_EQ(api->SM_ProgData_GetResult(), c.result);
        EXPECT_TRUE(trace().Contains(c.line));
        // The reset pulse leaves the machine idle for the next page.
        fpga().smNeverIdle = false;
        fpga().ClearStuckBits();
        for (int i = 0; i < 4; ++i) {
            Dev(i).faults = sim::NandFaults();
            Dev(i).PowerCycle();
        }
        EXPECT_EQ(fpga().smControl & 0x10000, 0u);
        // No new run is started here, so 0 shows that the failure was cleared and does not leak
        // into the next case.
        EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
        api->SM_SetInterleavedVerify(false);
        api->SM_SetSwitchMask(2, 1);
        ++page;
    }
    // The one start without the bus comes from the case that removed the data lanes.
    EXPECT_EQ(fpga().counters.smStartsWithoutBus, 1u);
}

TEST_F(StateMachine, CompareResultsAndTheirChecks) {
    Make();
    Dev(3).faults.stuckBusy.insert(Row(3, 0));
    Start(false, 0, PageData(0), false);  // the page read never ends on socket index 3
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x88);
    EXPECT_TRUE(trace().Contains("VerData_GetResult: DUT timeout, mask 0x8\n"));

    // Bit 8 lies outside the sockets' result bits, so the value is refused with a host error
    // instead of being read as a mismatch. A machine that never becomes idle just returns 0xFF.
    fpga().StickBits(Fpga::kSmCompResult, 0x100, 0x100);
    auto e = EXPECT_HOST_ERROR(api->SM_VerData_GetResult(), 32);
    EXPECT_EQ(e.message, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(trace().Contains("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"));
    fpga().ClearStuckBits();

    fpga().smNeverIdle = true;
    EXPECT_EQ(api->SM_VerData_GetResult(), 0xFF);
    EXPECT_TRUE(trace().Contains("VerData_GetResult: SM timeout\n"));
}

TEST_F(StateMachine, CopyToTheBufferReadsNoFurtherThanItsData) {
    Make();
    std::vector<u8> five = {1, 2, 3, 4, 5};  // exactly five bytes: the sanitizer sees any read past them
    api->CopyData2BRAM(five.data(), false, 5);
    EXPECT_EQ(fpga().MemRead32(Fpga::kBram0), 0x01020304u);
    // The first byte goes to the top of the word. The missing three bytes are filled with 0xFF,
    // the erased value, which programming leaves unchanged.
    EXPECT_EQ(fpga().MemRead32(Fpga::kBram0 + 4), 0x05FFFFFFu);
    api->CopyData2BRAM(five.data(), true, 4);
    EXPECT_EQ(fpga().MemRead32(Fpga::kBram1), 0x01020304u);
}

// A programmer with the hardware layer created and initialised on it, as
// the engine does at its initialisation.
#pragma once
#include "NANDAPI.h"
#include "SAM_KA300U013A_FBGA137.h"
#include "SimFixture.h"
#include "bus.h"

class HwFixture : public SimFixture {
public:
    void TearDown() override {
        DeleteApi();
        SimFixture::TearDown();
    }

    // The FPGA's version register is set before the layer reads it.
    void MakeHw(u16 version, u8 revision, sim::JobConfig job = sim::JobConfig()) {
        DeleteApi();
        MakeProgrammer(std::move(job));
        NANDHardwareAPI::LoadTimeInit();
        fpga().SetVersion(version, revision);
        api = NANDHardwareAPI::CreateObj();
        ASSERT_NE(api, nullptr);
        ASSERT_EQ(api->Initialize(&host(), false), 0);
    }
    void MakeHw(sim::FpgaKind kind, sim::JobConfig job = sim::JobConfig()) {
        u16 v;
        u8 r;
        sim::FpgaVersionOf(kind, &v, &r);
        MakeHw(v, r, std::move(job));
    }
    // The set-up of the engine's initialisation for this device.
    void SetUpLikeEngine() {
        if (api->SpeedUpInstalled()) {
            NAND_API_PARMS p{};
            p.page_size = alg_params.mainarea_sz + alg_params.spare_sz;
            p.num_addr_bytes = NandAddrCycles(alg_params.ale_style);
            p.data_width = _parms.data_width;
            p.wait_states = alg_params.sm_wait_states;
            p.two_byte_read_cmd = (_parms.nand_opt_a & NOA_TWO_BYTE_READ) ? 1 : 0;
            p.busy_poll_delay = NandBusyPollDelayUs(_parms.nand_opt_b);
            api->SetFPGADefaults();
            api->SM_InitNandParameters(&p);
        }
        api->InitPins(Pin(alg_params.pin_ce), Pin(alg_params.pin_we), Pin(alg_params.pin_oe),
                      Pin(alg_params.pin_ale), Pin(alg_params.pin_cle));
    }
    void DeleteApi() {
        if (!api) return;
        NANDHardwareAPI* a = api;
        api = nullptr;
        try {
            a->DeleteObj();
        } catch (const sim::HostError&) {
        }
    }
    static PIN_NAME_E Pin(u32 n) { return static_cast<PIN_NAME_E>(n); }

    // Status polls through the compare registers until every socket is ready.
    bool WaitReady(int polls = 100) {
        platform::BusWrite16(api->CompDataAddr(), 0x40);
        platform::BusWrite16(api->CompMaskAddr(), 0xFFBF);
        api->CmdLatch(0x70);
        for (int n = 0; n < polls; ++n)
            if (platform::BusRead16(api->GangPortAddr()) == 0) return true;
        return false;
    }
    // The page read of this device on every socket, its own block each,
    // back at data output with the data mask in the compare-mask register.
    void ReadSetup(const u32 blocks[4], u32 page, u32 column = 0) {
        api->CmdLatch(0x00);
        for (u32 k = 0; k < 5; ++k) {
            u16 bytes[4];
            for (int i = 0; i < 4; ++i) bytes[i] = AddrByte(blocks[i], page, column, k);
            api->AddrWriteSet(bytes);
        }
        api->CmdLatch(0x30);
        EXPECT_TRUE(WaitReady());
        api->CmdLatch(0x00);
        platform::BusWrite16(api->CompMaskAddr(), 0);
    }
    // Cycle k of the five address cycles of this device.
    static u16 AddrByte(u32 block, u32 page, u32 column, u32 k) {
        u32 row = block * 64 + page;
        return static_cast<u16>(k < 2 ? (column >> (8 * k)) & 0xFF : (row >> (8 * (k - 2))) & 0xFF);
    }
    // The state machine's address words: byte i of word k is socket i's cycle k.
    static void SmAddress(const u32 blocks[4], u32 page, u32 words[5]) {
        for (u32 k = 0; k < 5; ++k) {
            words[k] = 0;
            for (u32 i = 0; i < 4; ++i) words[k] |= static_cast<u32>(AddrByte(blocks[i], page, 0, k)) << (8 * i);
        }
    }
    sim::NandDevice& Dev(int index) { return prog->Device(index); }
    sim::Fpga& FpgaModel() { return prog->fpga; }

    NANDHardwareAPI* api = nullptr;
};

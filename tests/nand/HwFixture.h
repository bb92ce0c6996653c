// A programmer with the hardware layer created and initialised on it, as
// the engine does at its initialisation.
#pragma once
#include "NANDAPI.h"
#include "SAM_KA300U013A_FBGA137.h"
#include "SimFixture.h"

class HwFixture : public SimFixture {
protected:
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
    sim::NandDevice& Dev(int index) { return prog->Device(index); }

    NANDHardwareAPI* api = nullptr;
};

// A fresh stand-in programmer per test, with the module reloaded.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "DebugTrace.h"
#include "LM_Phapi.h"
#include "Programmer.h"

class SimFixture : public ::testing::Test {
protected:
    void TearDown() override { prog.reset(); }

    // A programmer whose module is loaded (static state reset) but whose
    // processes are not started; the host is registered when asked.
    void MakeProgrammer(sim::JobConfig job = sim::JobConfig(), sim::ProgrammerConfig pc = sim::ProgrammerConfig(),
                        bool registerHost = true) {
        prog.reset();
        prog = std::make_unique<sim::Programmer>(std::move(job), pc);
        sim::DebugTrace::Instance().Clear();
        lm_static_init();
        if (registerHost) LM_Phapi::LMRegisterAPI(&prog->host);
    }

    sim::SimHost& host() { return prog->host; }
    sim::Fpga& fpga() { return prog->fpga; }
    static sim::DebugTrace& trace() { return sim::DebugTrace::Instance(); }

    std::unique_ptr<sim::Programmer> prog;
};

// Runs a statement that must raise a host error; returns it.
#define EXPECT_HOST_ERROR(statement, expectedCode)                 \
    [&]() {                                                         \
        try {                                                       \
            statement;                                              \
        } catch (const sim::HostError& e) {                         \
            EXPECT_EQ(e.code, static_cast<u32>(expectedCode)) << e.what(); \
            return e;                                               \
        }                                                           \
        ADD_FAILURE() << "no host error from " #statement;         \
        return sim::HostError(0, 0, "", "", false);                 \
    }()

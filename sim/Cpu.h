// The stand-in controller CPU: special registers, the interrupt enable and
// data-cache flushes, observable by tests.
#pragma once
#include "types.h"

namespace sim {

struct Cpu {
    static Cpu& Instance();
    u32 pvr = 0x00500000;   // MPC8xx: 16-byte cache lines
    u32 immr = 0xFA200000;  // internal memory map base
    bool irqEnabled = true;
    u32 irqMaskCount = 0;  // sequences run with interrupts masked
    u64 flushedLines = 0;
    void Reset() { *this = Cpu(); }
};

}  // namespace sim

/*
 * Backs the platform's CPU calls with one shared state object, so masking interrupts or flushing a
 * line just changes fields there.
 */
#include "Cpu.h"

#include "cpu.h"

namespace sim {
Cpu& Cpu::Instance() {
    static Cpu cpu;
    return cpu;
}
}  // namespace sim

namespace platform {
u32 CpuReadSpr(u32 spr) {
    sim::Cpu& c = sim::Cpu::Instance();
    if (spr == kSprPvr) return c.pvr;
    if (spr == kSprImmr) return c.immr;
    return 0;
}
u32 CpuIrqMask() {
    sim::Cpu& c = sim::Cpu::Instance();
    // Saved before clearing, so an inner mask and restore pair inside a masked section gets 0 and
    // leaves interrupts off.
    u32 saved = c.irqEnabled ? 1 : 0;
    c.irqEnabled = false;
    ++c.irqMaskCount;
    return saved;
}
void CpuIrqRestore(u32 savedState) { sim::Cpu::Instance().irqEnabled = savedState != 0; }
void CpuDcacheFlushLine(const void*) { ++sim::Cpu::Instance().flushedLines; }
}  // namespace platform

// PowerPC controller hooks: special registers, the external-interrupt
// enable of the machine state, data-cache flush by line.
#pragma once
#include "types.h"

namespace platform {
const u32 kSprPvr = 287;   // processor version register
const u32 kSprImmr = 638;  // internal memory map base

u32 CpuReadSpr(u32 spr);
// Clears the external-interrupt enable; returns the machine state to restore.
u32 CpuIrqMask();
void CpuIrqRestore(u32 savedState);
void CpuDcacheFlushLine(const void* address);
}  // namespace platform

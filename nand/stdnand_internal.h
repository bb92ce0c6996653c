// Shared by the engine's source files only.
#pragma once
#include "types.h"

// Raises a job error with the caller's line and file.
#define NAND_ERROR(code, msg) ThrowError((code), static_cast<u16>(__LINE__), __FILE__, (msg))

namespace stdnand_detail {

// Programmer pins beside the NAND bus: pin 12 goes high with the device
// supplies, pin 179 is held low while the adapter has it.
const u32 kPinDevicePower = 12;
const u32 kPinAdapter179 = 179;

// A short delay on the processor alone.
inline void IdleLoop(u32 turns) {
    for (volatile u32 i = 0; i < turns; ++i) {
    }
}

void MarkPagesLoadTimeInit();
// The default mark table as the module starts: the whole word at the mark
// position must be unmarked.
void DefaultMarkTableReset();
void FreePagesLoadTimeInit();

}  // namespace stdnand_detail

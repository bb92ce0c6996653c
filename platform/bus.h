// The module's only way to the controller's hardware: every register, port
// and FPGA memory location is a 32-bit bus address.
#pragma once
#include "types.h"

namespace platform {
u16 BusRead16(u32 address);
void BusWrite16(u32 address, u16 value);
u32 BusRead32(u32 address);
void BusWrite32(u32 address, u32 value);
}  // namespace platform

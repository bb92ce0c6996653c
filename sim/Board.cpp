/*
 * Answers the chip-select registers and the counter at their offsets and passes other offsets to
 * BusDevice, which throws BusFault. Attach must run before bus traffic can reach the board, and it
 * points the CPU's immr at the same base.
 */
#include "Board.h"

#include "Cpu.h"

namespace sim {

Board::Board(Kind kind, u32 waitStates) {
    u32 fpgaBase = 0xFA400001;  // valid bit set
    // Only the low four bits of waitStates count: 3 gives 0xFFFF0030, and 16 gives the same as 0.
    u32 option = 0xFFFF0000u | ((waitStates & 0xF) << 4);
    br0 = 0x02800001;  // boot flash
    or0 = 0xFF800000u;
    if (kind == Kind::FpgaOnCs3) {
        br3 = fpgaBase;
        or3 = option;
    } else if (kind == Kind::FpgaOnCs0) {
        br0 = fpgaBase;
        or0 = option;
    }
}

void Board::Attach(Bus& bus) {
    Cpu::Instance().immr = kImmrBase;
    bus.Map(kImmrBase, 0x10000, this);
}

u16 Board::Read16(u32 offset) {
    if (offset == kCounter) return counter++;  // advances as it is read
    return BusDevice::Read16(offset);
}

u32 Board::Read32(u32 offset) {
    switch (offset) {
        case kBr0: return br0;
        case kOr0: return or0;
        case kBr3: return br3;
        case kOr3: return or3;
    }
    return BusDevice::Read32(offset);
}

void Board::Write32(u32 offset, u32 value) {
    switch (offset) {
        case kBr0: br0 = value; return;
        case kOr0: or0 = value; return;
        case kBr3: br3 = value; return;
        case kOr3: or3 = value; return;
    }
    BusDevice::Write32(offset, value);
}

}  // namespace sim

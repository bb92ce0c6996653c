// The controller board: the memory controller's chip-select registers in the
// internal memory map, and the free-running 16-bit counter.
#pragma once
#include "Bus.h"

namespace sim {

class Board : public BusDevice {
public:
    enum class Kind { FpgaOnCs3, FpgaOnCs0, Unknown };
    static constexpr u32 kImmrBase = 0xFA200000;
    static constexpr u32 kBr0 = 0x100, kOr0 = 0x104, kBr3 = 0x118, kOr3 = 0x11C;
    static constexpr u32 kCounter = 0x99C;

    explicit Board(Kind kind = Kind::FpgaOnCs3, u32 waitStates = 3);
    void Attach(Bus& bus);

    u32 br0 = 0, or0 = 0, br3 = 0, or3 = 0;
    u16 counter = 0;

    u16 Read16(u32 offset) override;
    u32 Read32(u32 offset) override;
    void Write32(u32 offset, u32 value) override;
};

}  // namespace sim

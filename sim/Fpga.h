// The programmer's FPGA: the host registers that RegAddrGet hands out, the
// socket ports and the compare registers.
#pragma once
#include <array>

#include "Bus.h"

namespace sim {

class Fpga : public BusDevice {
public:
    static constexpr u32 kBase = 0xFA800000;  // the 64-KB page of register 4
    static constexpr u32 kSize = 0x30000;
    static constexpr u32 kRegBlock = 0x100;   // register id n at kRegBlock + 4 n
    static constexpr u32 kScopeReg = 0xC;     // page of register 6, plus 0xC
    static constexpr u32 kGangPort = 0x300;
    static constexpr u32 kSinglePort = 0x304;
    static constexpr u32 kCompData = 0x308;
    static constexpr u32 kCompMask = 0x30C;
    static constexpr u32 kAltBase = 0x310;
    static const int kNumRegs = 27;

    Fpga();
    void Attach(Bus& bus);

    // Bus address of a host register, 0 for an id the host does not serve.
    static u32 RegisterAddress(u32 id);
    static bool IsRegister32(u32 id);
    static u32 PortAddress(u32 offset) { return kBase + offset; }

    u16 Reg16(u32 id) const { return static_cast<u16>(m_regs[id]); }
    u32 Reg32(u32 id) const { return m_regs[id]; }
    void SetReg(u32 id, u32 value) { m_regs[id] = value; }
    u16 scope = 0;
    u16 compData = 0;
    u16 compMask = 0;

    // Active DUT bits (bit 0 = DUT 1) of register 6.
    u16 ActiveDutMask() const { return static_cast<u16>((m_regs[6] >> 12) & 0xF); }
    void SetActiveDutMask(u16 mask) {
        m_regs[6] = (m_regs[6] & 0x0FFF) | (static_cast<u32>(mask & 0xF) << 12);
    }

    u16 Read16(u32 offset) override;
    void Write16(u32 offset, u16 value) override;
    u32 Read32(u32 offset) override;
    void Write32(u32 offset, u32 value) override;

private:
    bool RegAt(u32 offset, u32* id) const;
    std::array<u32, kNumRegs> m_regs{};
};

}  // namespace sim

#include "Fpga.h"

namespace sim {

Fpga::Fpga() {}

void Fpga::Attach(Bus& bus) { bus.Map(kBase, kSize, this); }

u32 Fpga::RegisterAddress(u32 id) {
    bool served = id <= 9 || (id >= 12 && id <= 16) || id == 21 || id == 26;
    return served ? kBase + kRegBlock + 4 * id : 0;
}

bool Fpga::IsRegister32(u32 id) { return id == 4 || id == 8 || id == 12 || id == 21; }

bool Fpga::RegAt(u32 offset, u32* id) const {
    if (offset < kRegBlock || offset >= kRegBlock + 4 * kNumRegs || (offset & 3)) return false;
    *id = (offset - kRegBlock) / 4;
    return RegisterAddress(*id) != 0;
}

u16 Fpga::Read16(u32 offset) {
    u32 id;
    if (RegAt(offset, &id) && !IsRegister32(id)) return static_cast<u16>(m_regs[id]);
    switch (offset) {
        case kScopeReg: return scope;
        case kCompData: return compData;
        case kCompMask: return compMask;
    }
    return BusDevice::Read16(offset);
}

void Fpga::Write16(u32 offset, u16 value) {
    u32 id;
    if (RegAt(offset, &id) && !IsRegister32(id)) {
        m_regs[id] = value;
        return;
    }
    switch (offset) {
        case kScopeReg: scope = value; return;
        case kCompData: compData = value; return;
        case kCompMask: compMask = value; return;
    }
    BusDevice::Write16(offset, value);
}

u32 Fpga::Read32(u32 offset) {
    u32 id;
    if (RegAt(offset, &id) && IsRegister32(id)) return m_regs[id];
    return BusDevice::Read32(offset);
}

void Fpga::Write32(u32 offset, u32 value) {
    u32 id;
    if (RegAt(offset, &id) && IsRegister32(id)) {
        m_regs[id] = value;
        return;
    }
    BusDevice::Write32(offset, value);
}

}  // namespace sim

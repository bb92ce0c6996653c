/*
 * Decodes bus offsets in the FPGA's window and turns port accesses into NAND cycles on the
 * attached sockets. The read and write methods try buffer memory first, then its streaming alias,
 * the register block, and last the ports or page registers; what none of them takes goes to
 * BusDevice and faults. Registers written earlier steer a port cycle: 4 sets CLE and ALE, 6 picks
 * the sockets, 7 and 26 change the data and compare rules. Stuck bits alter just what a bus read
 * returns, not the stored value.
 */
#include "Fpga.h"

#include "Cpu.h"
#include "bytes.h"

namespace sim {

namespace {
// How the programmer wires the pin-control bits (1 << (pin - 160)) to the
// sockets' latch inputs: pins 164, 177 and 189 drive CLE, pins 165, 178,
// 188 and 190 drive ALE.
const u32 kCleBits = 0x10 | 0x20000 | 0x20000000;
const u32 kAleBits = 0x20 | 0x40000 | 0x10000000 | 0x40000000;
const u32 kRegLegacy = 0x10;       // register 26: legacy NAND mode
const u32 kRegPerSocketCmp = 0x8;  // register 26: compare with registers 0-3
const u32 kRegDriveData = 0x40;    // register 8: drive the data pins without a strobe
}  // namespace

// Index 0 is offset kMemStart, so each access subtracts it; the array holds 0xC800 bytes.
Fpga::Fpga() : m_mem(kMemEnd - kMemStart, 0) {}

void Fpga::Attach(Bus& bus) { bus.Map(kBase, kSize, this); }

void Fpga::SetVersion(u16 version, u8 revision) {
    // Set directly here, since bus writes to register 12 are dropped. Version 0xF112 with revision
    // 4 is stored as 0x0400F112.
    m_regs[12] = version | (static_cast<u32>(revision) << 24);
}

u32 Fpga::RegisterAddress(u32 id) {
    bool served = id <= 9 || (id >= 12 && id <= 16) || id == 21 || id == 26;
    return served ? kBase + kRegBlock + 4 * id : 0;
}

// The width decides which access reaches a register: a 16-bit access to one of these, or a 32-bit
// access to another, falls through the decode and faults.
bool Fpga::IsRegister32(u32 id) { return id == 4 || id == 8 || id == 12 || id == 21; }

bool Fpga::RegAt(u32 offset, u32* id) const {
    // The range test comes first so that the subtraction cannot wrap. Offset 0x110 gives id 4; an
    // id in the block that is not served also returns false.
    if (offset < kRegBlock || offset >= kRegBlock + 4 * kNumRegs || (offset & 3)) return false;
    *id = (offset - kRegBlock) / 4;
    return RegisterAddress(*id) != 0;
}

void Fpga::StickBits(u32 offset, u32 mask, u32 value) { m_stuck.push_back({offset, mask, value}); }

u32 Fpga::ApplyStuck(u32 offset, u32 value) const {
    // Entries apply in the order added, so a later one wins on shared bits. Reading 0x12 with mask
    // 0x0F and value 0x05 gives 0x15. The offset must match exactly, so a bit stuck in the
    // streaming buffer does not show through its alias.
    for (const Stuck& s : m_stuck)
        if (s.offset == offset) value = (value & ~s.mask) | (s.value & s.mask);
    return value;
}

u32 Fpga::MemRead32(u32 offset) const { return LoadBE32(&m_mem[offset - kMemStart]); }
void Fpga::MemWrite32(u32 offset, u32 value) { StoreBE32(&m_mem[offset - kMemStart], value); }

// --- socket ports -----------------------------------------------------------

bool Fpga::Cle() const { return (m_regs[4] & kCleBits) != 0; }
bool Fpga::Ale() const { return (m_regs[4] & kAleBits) != 0; }

// With all four sockets active, legacy mode on and pin bits 0x5, socket indexes 1 and 3 remain
// (0xA).
u16 Fpga::SocketsOnBus() const {
    u16 on = ActiveDutMask();
    // Legacy mode: bits 0-3 of the pin-control register are the sockets'
    // chip enables, low active.
    if (m_regs[26] & kRegLegacy) on = static_cast<u16>(on & ~m_regs[4] & 0xF);
    return on;
}

void Fpga::Cycle(NandDevice& dev, u16 value, bool cle, bool ale) {
    if (cle)
        dev.Command(static_cast<u8>(value));
    else if (ale)
        dev.Address(static_cast<u8>(value));
    else
        dev.DataIn(value);
}

void Fpga::GangWrite(u16 value) {
    ++counters.gangWrites;
    NotePortCycle();
    u16 on = SocketsOnBus();
    bool cle = Cle(), ale = Ale();
    // The drive bit counts in legacy mode only; the word then goes to DriveBus whatever CLE and
    // ALE say.
    bool driveOnly = (m_regs[26] & kRegLegacy) && (m_regs[8] & kRegDriveData);
    // Lanes 0x00FF, a written 0x1234 and a socket register of 0xABCD send 0x12CD to that socket.
    u16 lanes = static_cast<u16>(m_regs[7]);
    for (int i = 0; i < 4; ++i) {
        if (!(on & (1u << i)) || !m_dev[i]) continue;
        // A lane bit set in register 7 takes that bit from the socket's own
        // data register instead of the written word.
        u16 w = static_cast<u16>((value & ~lanes) | (m_regs[i] & lanes));
        if (driveOnly)
            m_dev[i]->DriveBus(w);
        else
            Cycle(*m_dev[i], w, cle, ale);
    }
}

// Returns one bit per socket that differs, not the data, which lands in registers 13 to 16.
// Skipped sockets report 0 and keep their old register.
u16 Fpga::GangRead() {
    ++counters.gangReads;
    NotePortCycle();
    u16 on = SocketsOnBus();
    bool perSocket = (m_regs[26] & kRegPerSocketCmp) != 0;
    // Set bits of compMask are ignored: with mask 0xFF00 and compData 0x00FF, a read of 0x12FF
    // passes and 0x12FE sets the socket's bit.
    u16 compared = static_cast<u16>(~compMask);
    u16 result = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(on & (1u << i)) || !m_dev[i]) continue;
        u16 v = m_dev[i]->DataOut();
        m_regs[13 + i] = v;
        u16 expected = perSocket ? static_cast<u16>(m_regs[i]) : compData;
        if ((v ^ expected) & compared) result = static_cast<u16>(result | (1u << i));
    }
    return result;
}

void Fpga::NotePortCycle() {
    if (smSwitchMask[0]) ++counters.cpuCyclesWhileSmOwnsBus;
    if (!Cpu::Instance().irqEnabled) ++counters.cyclesIrqMasked;
}

void Fpga::SingleWrite(u16 value) {
    NotePortCycle();
    // Bits 8-9 of register 6 pick the socket; the active mask and the legacy chip enables play no
    // part here. A value of 0x0200 selects index 2.
    int i = (m_regs[6] >> 8) & 3;
    if (m_dev[i]) Cycle(*m_dev[i], value, Cle(), Ale());
}

u16 Fpga::SingleRead() {
    ++counters.singleReads;
    NotePortCycle();
    int i = (m_regs[6] >> 8) & 3;
    // An empty socket reads as all ones and leaves its data register unchanged.
    if (!m_dev[i]) return 0xFFFF;
    u16 v = m_dev[i]->DataOut();
    m_regs[13 + i] = v;
    return v;
}

// --- register decode ----------------------------------------------------------

u32 Fpga::ReadPageReg(u32 offset) {
    // Reads here can change state: the compare result clears, and a control read uses up one busy
    // count.
    switch (offset) {
        case kSmControl: return SmReadControl();
        case kSmConfig: return smConfig;
        case kSmCount: return smCount;
        case kSmCompResult: {
            u32 v = smCompResult;  // cleared by the read
            smCompResult = 0;
            return v;
        }
        case kSmSwitchMask1: return smSwitchMask[0];
        case kSmSwitchMask1 + 4: return smSwitchMask[1];
        case kSmSwitchMask1 + 8: return smSwitchMask[2];
        case kSmPinConfig: return smPinConfig;
        case kSmBitErrStatus: return smBitErrStatus;
        case kSmExtPins: return smExtPins;
        case kSmBusyDelay: return smBusyDelay;
        case kSmBufReadAddr: return smBufReadAddr;
        case kVcControl: return VcReadControl();
        case kVcCounterA: return vcCounterA;
        case kVcCounterB: return vcCounterB;
        case kVcLoadAddr: return vcLoadAddr;
    }
    // Offsets 0x21C to 0x24C without a case above share fixedRegs: 0x228 gives index 4. The two
    // counters are caught earlier and do not come here.
    if (offset > kVcControl && offset < kVcLoadAddr && !(offset & 3)) return fixedRegs[(offset - kVcControl) / 4];
    throw BusFault("no FPGA register at this offset", offset);
}

bool Fpga::WritePageReg(u32 offset, u32 value) {
    switch (offset) {
        case kSmControl: SmWriteControl(value); return true;
        case kSmConfig: smConfig = value; return true;
        case kSmCount: smCount = value; return true;
        case kSmCompResult: return true;
        case kSmSwitchMask1: smSwitchMask[0] = value; return true;
        case kSmSwitchMask1 + 4: smSwitchMask[1] = value; return true;
        case kSmSwitchMask1 + 8: smSwitchMask[2] = value; return true;
        case kSmPinConfig: smPinConfig = value; return true;
        case kSmBitErrStatus: return true;
        case kSmExtPins: smExtPins = value; return true;
        case kSmBusyDelay: smBusyDelay = value; return true;
        case kSmBufReadAddr: smBufReadAddr = value; return true;
        case kVcControl: VcWriteControl(value); return true;
        case kVcCounterA: vcCounterA = value; return true;
        case kVcCounterB: vcCounterB = value; return true;
        case kVcLoadAddr: vcLoadAddr = value; return true;
    }
    if (offset > kVcControl && offset < kVcLoadAddr && !(offset & 3)) {
        fixedRegs[(offset - kVcControl) / 4] = value;
        return true;
    }
    // False lets Write32 fall through to BusDevice, which throws.
    return false;
}

u16 Fpga::Read16(u32 offset) {
    u32 id;
    u16 v;
    if (offset >= kMemStart && offset + 2 <= kMemEnd) {
        v = LoadBE16(&m_mem[offset - kMemStart]);
    } else if (offset >= kVcWindow && offset + 2 <= kVcWindow + kVcRamSize) {
        // Offset 0x24010 becomes index 0x8010, the same byte that 0x18010 reaches.
        v = LoadBE16(&m_mem[offset - kVcWindow + kVcRam - kMemStart]);
    } else if (RegAt(offset, &id) && !IsRegister32(id)) {
        v = static_cast<u16>(m_regs[id]);
    } else {
        switch (offset) {
            case kGangPort: v = GangRead(); break;
            case kSinglePort: v = SingleRead(); break;
            case kScopeReg: v = scope; break;
            case kCompData: v = compData; break;
            case kCompMask: v = compMask; break;
            default: return BusDevice::Read16(offset);
        }
    }
    return m_stuck.empty() ? v : static_cast<u16>(ApplyStuck(offset, v));
}

void Fpga::Write16(u32 offset, u16 value) {
    u32 id;
    if (offset >= kMemStart && offset + 2 <= kMemEnd) {
        StoreBE16(&m_mem[offset - kMemStart], value);
        return;
    }
    if (offset >= kVcWindow && offset + 2 <= kVcWindow + kVcRamSize) {
        StoreBE16(&m_mem[offset - kVcWindow + kVcRam - kMemStart], value);
        return;
    }
    // Sits below the buffer checks, so buffer writes are not logged, yet a write that is then
    // dropped or faults is.
    if (writeLog16) writeLog16->push_back({offset, value});
    if (RegAt(offset, &id) && !IsRegister32(id)) {
        if (id == 9)
            m_regs[id] = value & 0xFF;  // an 8-bit register
        else if (id < 13 || id > 16)    // 13-16 only show what the sockets drove
            m_regs[id] = value;
        return;
    }
    switch (offset) {
        case kGangPort: GangWrite(value); return;
        case kSinglePort: SingleWrite(value); return;
        case kScopeReg: scope = value; return;
        case kCompData: compData = value; return;
        case kCompMask: compMask = value; return;
    }
    BusDevice::Write16(offset, value);
}

u32 Fpga::Read32(u32 offset) {
    u32 id, v;
    if (offset >= kMemStart && offset + 4 <= kMemEnd)
        v = LoadBE32(&m_mem[offset - kMemStart]);
    else if (offset >= kVcWindow && offset + 4 <= kVcWindow + kVcRamSize)
        v = LoadBE32(&m_mem[offset - kVcWindow + kVcRam - kMemStart]);
    else if (RegAt(offset, &id) && IsRegister32(id))
        v = m_regs[id];
    else if (offset < kRegBlock || (offset >= kVcControl && offset <= kVcLoadAddr))
        v = ReadPageReg(offset);
    else
        return BusDevice::Read32(offset);
    return m_stuck.empty() ? v : ApplyStuck(offset, v);
}

void Fpga::Write32(u32 offset, u32 value) {
    u32 id;
    if (offset >= kMemStart && offset + 4 <= kMemEnd) {
        StoreBE32(&m_mem[offset - kMemStart], value);
        return;
    }
    if (offset >= kVcWindow && offset + 4 <= kVcWindow + kVcRamSize) {
        StoreBE32(&m_mem[offset - kVcWindow + kVcRam - kMemStart], value);
        return;
    }
    if (RegAt(offset, &id) && IsRegister32(id)) {
        if (id != 12) m_regs[id] = value;  // the version register is read-only
        return;
    }
    if ((offset < kRegBlock || (offset >= kVcControl && offset <= kVcLoadAddr)) && WritePageReg(offset, value))
        return;
    BusDevice::Write32(offset, value);
}

}  // namespace sim

// The programmer's FPGA: the host registers that RegAddrGet hands out, the
// socket ports with the compare engine, the buffer memory, the NAND state
// machine and the streamed-data engine.
#pragma once
#include <array>
#include <utility>
#include <vector>

#include "Bus.h"
#include "NandDevice.h"

namespace sim {

struct FpgaCounters {
    u64 gangWrites = 0;
    u64 gangReads = 0;
    u64 singleReads = 0;
    u64 smPrograms = 0;
    u64 smCompares = 0;
    u64 smStartsWithoutBus = 0;      // started while the switch masks give it no lanes
    u64 cpuCyclesWhileSmOwnsBus = 0;  // port cycles while a switch mask is set
    u64 cyclesIrqMasked = 0;          // port cycles run with external interrupts masked
    u64 vcLoads = 0;
    u64 vcSectorsLoaded = 0;
};

class Fpga : public BusDevice {
public:
    // Offsets inside the 64-KB page P of register 4, which starts at kBase.
    static const u32 kBase = 0xFA800000;
    static const u32 kSize = 0x30000;
    static const u32 kScopeReg = 0xC;     // page of register 6, plus 0xC
    static const u32 kSmControl = 0x80;
    static const u32 kSmConfig = 0x84;
    static const u32 kSmCount = 0x88;
    static const u32 kSmCompResult = 0x8C;
    static const u32 kSmSwitchMask1 = 0x90;  // then 0x94, 0x98
    static const u32 kSmPinConfig = 0xA0;
    static const u32 kSmBitErrStatus = 0xA4;
    static const u32 kSmExtPins = 0xA8;
    static const u32 kSmBusyDelay = 0xAC;
    static const u32 kSmBufReadAddr = 0xB0;
    static const u32 kRegBlock = 0x100;   // register id n at kRegBlock + 4 n
    static const u32 kVcControl = 0x218;  // fixed registers 0xFA800218 to 0xFA80024C
    static const u32 kVcCounterA = 0x224;
    static const u32 kVcCounterB = 0x240;
    static const u32 kVcLoadAddr = 0x250;
    static const u32 kGangPort = 0x300;
    static const u32 kSinglePort = 0x304;
    static const u32 kCompData = 0x308;
    static const u32 kCompMask = 0x30C;
    static const u32 kAltBase = 0x310;
    static const u32 kBram0 = 0x10000;       // first buffer half
    static const u32 kAddrBlock = 0x12000;   // five address words per half, the second at +0x20
    static const u32 kBram1 = 0x14000;       // second half on revisions above 3
    static const u32 kErrRecords = 0x16000;  // bit-error records (0xF116)
    static const u32 kVcRam = 0x18000;       // streaming buffer, halves 0x2400 apart
    static const u32 kVcRamSize = 0x4800;
    static const u32 kVcWindow = 0x24000;    // the streaming buffer again, at 0xFA824000
    static const u32 kMemStart = 0x10000;
    static const u32 kMemEnd = kVcRam + kVcRamSize;
    static const u32 kVcPreload = 8192;  // bytes the host puts into a half at a seek
    static const u32 kSmPollLimit = 10000;
    static const int kNumRegs = 27;

    Fpga();
    void Attach(Bus& bus);
    void SetVersion(u16 version, u8 revision);
    u16 Version() const { return static_cast<u16>(m_regs[12]); }
    u8 Revision() const { return static_cast<u8>(m_regs[12] >> 24); }
    bool IsStreaming() const { return Version() == 0xF112; }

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

    // The device in socket index i (DUT i + 1); null leaves the socket empty.
    void AttachSocket(int index, NandDevice* device) { m_dev[index] = device; }
    NandDevice* Socket(int index) const { return m_dev[index]; }

    // State-machine and streamed-data registers, for tests.
    u32 smControl = 0, smConfig = 0, smCount = 0, smCompResult = 0, smBitErrStatus = 0;
    u32 smSwitchMask[3] = {};
    u32 smPinConfig = 0, smExtPins = 0, smBusyDelay = 0, smBufReadAddr = 0;
    u32 vcControl = 0, vcCounterA = 0, vcCounterB = 0, vcLoadAddr = 0;
    u32 fixedRegs[16] = {};  // the unused fixed registers 0x218-0x254, by (offset - 0x218) / 4
    // Behaviour.
    u32 smBusyReads = 2;   // control reads that show busy after a start
    bool smNeverIdle = false;
    u32 vcBusyReads = 2;
    u32 vcErrorBits = 0;   // bits 11-13 of the streamed-data control, as the engine reports them
    FpgaCounters counters;
    // Every 16-bit register write (offset, value) while a log is attached.
    std::vector<std::pair<u32, u16>>* writeLog16 = nullptr;

    // A bit that reads as a fixed value at an offset of the FPGA's page.
    void StickBits(u32 offset, u32 mask, u32 value);
    void ClearStuckBits() { m_stuck.clear(); }

    // Buffer memory, big-endian as the bus sees it.
    u32 MemRead32(u32 offset) const;
    void MemWrite32(u32 offset, u32 value);
    const u8* Mem(u32 offset) const { return &m_mem[offset - kMemStart]; }

    // The host's side of the stream: the image it streams from, the next
    // byte it delivers, and the half it preloads at a seek or an update.
    void StreamFrom(const std::vector<u8>* image, u64 position);
    void StreamPreload();
    u64 StreamNext() const { return m_streamNext; }
    u32 VcCurrentHalf() const { return m_vcHalf; }

    u16 Read16(u32 offset) override;
    void Write16(u32 offset, u16 value) override;
    u32 Read32(u32 offset) override;
    void Write32(u32 offset, u32 value) override;

private:
    struct Stuck {
        u32 offset, mask, value;
    };
    bool RegAt(u32 offset, u32* id) const;
    u32 ApplyStuck(u32 offset, u32 value) const;
    bool Cle() const;
    bool Ale() const;
    u16 SocketsOnBus() const;
    void NotePortCycle();
    void GangWrite(u16 value);
    u16 GangRead();
    void SingleWrite(u16 value);
    u16 SingleRead();
    void Cycle(NandDevice& dev, u16 value, bool cle, bool ale);
    u32 ReadPageReg(u32 offset);
    bool WritePageReg(u32 offset, u32 value);

    // State machine and streamed-data engine (FpgaEngines.cpp).
    struct SmCompareResult {
        bool timeout = false;
        bool mismatch = false;
        u32 bitErrors = 0;
    };
    void SmWriteControl(u32 value);
    u32 SmReadControl();
    void SmReset();
    void SmStart(u32 start);
    u32 SmSourceByte(u32 index) const;
    void SmGatherPage(u32 bytes);
    bool SmWaitReady(NandDevice& dev, u16* status);
    void SmSendAddress(NandDevice& dev, u32 socket, u32 cycles);
    SmCompareResult SmCompare(NandDevice& dev, u32 socket, u32 words, bool wide, u8* wordErrors);
    void VcWriteControl(u32 value);
    u32 VcReadControl();
    void VcLoad(u32 sectors);

    std::array<u32, kNumRegs> m_regs{};
    std::vector<u8> m_mem;
    std::vector<Stuck> m_stuck;
    NandDevice* m_dev[4] = {};
    u32 m_smBusyLeft = 0;
    u32 m_smTimeouts = 0;
    u32 m_vcBusyLeft = 0;
    u32 m_vcHalf = 0;
    u32 m_preloads = 0;
    std::vector<u8> m_wordErrors;
    std::vector<u8> m_smPage;   // the page a start works on, gathered from the buffer
    std::vector<u16> m_smRead;
    const std::vector<u8>* m_streamImage = nullptr;
    u64 m_streamNext = 0;
};

}  // namespace sim

// The FPGA's NAND state machine and its streamed-data engine. The state
// machine runs a whole page operation on every active socket when it is
// started and then shows busy for a few control reads; the streamed-data
// engine copies the host's stream into the streaming buffer at a load strobe.
#include <algorithm>
#include <cstring>

#include "Fpga.h"
#include "Ose.h"

namespace sim {

namespace {
const u32 kCtlBusy = 1u << 0;
const u32 kCtlStartProgram = 1u << 8;
const u32 kCtlStartCompare2 = 1u << 9;
const u32 kCtlStartCompare = 1u << 10;
const u32 kCtlReset = 1u << 16;
const u32 kCtlInputSel = 1u << 17;
const u32 kCfgTwoCommandRead = 1u << 4;
const u32 kCfgInterleavedVerify = 1u << 5;
const u32 kCountSecondHalf = 1u << 29;
const u32 kVcBusy = 1u << 10;
const u32 kVcErrors = 7u << 11;
const u32 kVcHalf = 1u << 14;
const u32 kVcStrobe = 1u << 17;
const u32 kVcWrap = 1u << 23;
const u8 kSmReadyBit = 0x40;
const u32 kMaxErrRecords = 255;

int BitCount(u32 v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}
}  // namespace

// --- state machine ------------------------------------------------------------

void Fpga::SmReset() {
    m_smBusyLeft = 0;
    // Timeout bits pile up over several starts and are cleared only here; a compare start clears
    // the result and the error counts itself.
    m_smTimeouts = 0;
    smCompResult = 0;
    smBitErrStatus = 0;
}

void Fpga::SmWriteControl(u32 value) {
    // Reset wins over a start in the same write: 0x10100 resets and starts nothing.
    if (value & kCtlReset) SmReset();
    // Busy, the timeout bits and the start strobes are the machine's own.
    smControl = value & (kCtlReset | kCtlInputSel);
    u32 start = value & (kCtlStartProgram | kCtlStartCompare2 | kCtlStartCompare);
    if (start && !(value & kCtlReset)) SmStart(start);
}

u32 Fpga::SmReadControl() {
    // The work is already finished, so timeout bits (4-7) can show while busy does. With
    // smBusyReads at 2, two reads show busy and the third is idle.
    u32 v = smControl | (m_smTimeouts << 4);
    if (smNeverIdle) return v | kCtlBusy;
    if (m_smBusyLeft) {
        --m_smBusyLeft;
        v |= kCtlBusy;
    }
    return v;
}

void Fpga::SmGatherPage(u32 bytes) {
    m_smPage.resize(bytes);
    for (u32 i = 0; i < bytes; ++i) m_smPage[i] = static_cast<u8>(SmSourceByte(i));
}

u32 Fpga::SmSourceByte(u32 index) const {
    bool wide = ((smConfig >> 8) & 7) == 4;
    if (IsStreaming()) {
        // The address counts 16-bit words when wide: 0x2400 is byte 0x4800, which wraps to the
        // start of the ring.
        u32 at = (smBufReadAddr * (wide ? 2 : 1) + index) % kVcRamSize;
        return m_mem[kVcRam - kMemStart + at];
    }
    // The second half starts at 0x14000 above revision 3 and at 0x11000 otherwise. A long page can
    // run past the memory, where a byte reads 0xFF.
    u32 base = (smCount & kCountSecondHalf) ? (Revision() > 3 ? kBram1 : kBram0 + 0x1000) : kBram0;
    u32 at = base + index;
    return at < kMemEnd ? m_mem[at - kMemStart] : 0xFF;
}

void Fpga::SmSendAddress(NandDevice& dev, u32 socket, u32 cycles) {
    u32 block = kAddrBlock + ((smCount & kCountSecondHalf) ? 0x20 : 0);
    // Each address word carries one byte per socket, lowest first: 0x44332211 gives socket index 2
    // the byte 0x33.
    for (u32 k = 0; k < cycles; ++k) dev.Address(static_cast<u8>(MemRead32(block + 4 * k) >> (8 * socket)));
}

bool Fpga::SmWaitReady(NandDevice& dev, u16* status) {
    // Leaves the device returning status, so a reader of page data must send 0x00 first, as
    // SmCompare does.
    dev.Command(0x70);
    for (u32 n = 0; n < kSmPollLimit; ++n) {
        *status = dev.DataOut();
        if (*status & kSmReadyBit) return true;
    }
    return false;
}

Fpga::SmCompareResult Fpga::SmCompare(NandDevice& dev, u32 socket, u32 words, bool wide, u8* wordErrors) {
    SmCompareResult r;
    u32 cycles = std::min<u32>(smConfig & 7, 5);
    dev.Command(0x00);
    SmSendAddress(dev, socket, cycles);
    if (smConfig & kCfgTwoCommandRead) {
        dev.Command(0x30);
        u16 status;
        if (!SmWaitReady(dev, &status)) {
            r.timeout = true;
            return r;
        }
        dev.Command(0x00);
    }
    u16 compared = static_cast<u16>(~compMask & (wide ? 0xFFFF : 0xFF));
    m_smRead.resize(words);
    dev.DataOutBurst(m_smRead.data(), words);
    for (u32 w = 0; w < words; ++w) {
        u16 expected = wide ? static_cast<u16>((m_smPage[2 * w] << 8) | m_smPage[2 * w + 1]) : m_smPage[w];
        u16 diff = static_cast<u16>((m_smRead[w] ^ expected) & compared);
        if (!diff) continue;
        r.mismatch = true;
        int bits = BitCount(diff);
        r.bitErrors += bits;
        // Capped at 15 because a record has four bits per socket; bitErrors keeps the full count.
        if (wordErrors) wordErrors[w] = static_cast<u8>(std::min(15, bits));
    }
    return r;
}

// Runs the whole operation before returning; busy is only shown afterwards by the control reads. A
// program strobe wins if a compare strobe is set with it, and both compare strobes do the same.
void Fpga::SmStart(u32 start) {
    bool program = (start & kCtlStartProgram) != 0;
    bool wide = ((smConfig >> 8) & 7) == 4;
    u32 words = smCount & 0xFFFF;
    u32 cycles = std::min<u32>(smConfig & 7, 5);
    bool records = !program && Version() == 0xF116;
    m_smBusyLeft = smBusyReads;
    if (program) {
        ++counters.smPrograms;
    } else {
        ++counters.smCompares;
        smCompResult = 0;
        smBitErrStatus = 0;
    }
    // Cleared before the bus check below, so a start without lanes leaves no records from an
    // earlier compare.
    if (records) std::memset(&m_mem[kErrRecords - kMemStart], 0, 4 * kMaxErrRecords);
    u16 on = SocketsOnBus();
    if (smSwitchMask[0] == 0) {
        // Without its data lanes the machine polls a bus nobody answers.
        ++counters.smStartsWithoutBus;
        m_smTimeouts |= on;
        return;
    }
    bool delaySupported = ((Version() == 0xF110 || Version() == 0xF111) && Revision() > 5) || Version() == 0xF116;
    // Integer division: a delay of 480 advances 10, and one below 48 advances 0. It runs once per
    // start, not per socket.
    if (delaySupported && smBusyDelay) Ose::Instance().AdvanceUs(smBusyDelay / 48);
    if (records) m_wordErrors.assign(static_cast<size_t>(words) * 4, 0);
    SmGatherPage(words * (wide ? 2 : 1));

    for (u32 i = 0; i < 4; ++i) {
        if (!(on & (1u << i)) || !m_dev[i]) continue;
        NandDevice& dev = *m_dev[i];
        u32 bit = 1u << i;
        if (program) {
            dev.Command(0x80);
            SmSendAddress(dev, i, cycles);
            dev.DataInBurst(m_smPage.data(), words);
            dev.Command(0x10);
            u16 status;
            if (!SmWaitReady(dev, &status) || (status & 1)) {
                m_smTimeouts |= bit;  // a failing page shows like a timed-out one
                continue;
            }
            if (smConfig & kCfgInterleavedVerify) {
                SmCompareResult r = SmCompare(dev, i, words, wide, nullptr);
                // A failed verify appears among the timeout bits; a program does not touch
                // smCompResult.
                if (r.timeout || r.mismatch) m_smTimeouts |= bit;
            }
        } else {
            u8* errs = records ? &m_wordErrors[static_cast<size_t>(i) * words] : nullptr;
            SmCompareResult r = SmCompare(dev, i, words, wide, errs);
            if (r.timeout) {
                m_smTimeouts |= bit;
                continue;
            }
            if (r.mismatch) smCompResult |= bit;
            // Eight bits a socket with the sector counters, else four. A count
            // the field cannot hold is no count a budget may excuse.
            const u32 width = Version() == 0xF116 ? 8 : 4;
            const u32 most = (1u << width) - 1;
            // Twenty errors on socket index 1 with four-bit fields give 15 in bits 4-7 of the
            // status, and 0x22 in smCompResult: mismatch plus overflow.
            if (r.bitErrors > most) smCompResult |= bit << 4;
            smBitErrStatus |= std::min<u32>(r.bitErrors, most) << (width * i);
        }
    }

    if (records) {
        u32 n = 0;
        // Words without errors get no record, so the records are packed. Word 5 with two bad bits
        // on socket index 0 and one on index 3 gives 0x00051002.
        for (u32 w = 0; w < words && n < kMaxErrRecords; ++w) {
            u32 rec = 0;
            for (u32 j = 0; j < 4; ++j) rec |= static_cast<u32>(m_wordErrors[j * words + w]) << (4 * j);
            if (rec) MemWrite32(kErrRecords + 4 * n++, rec | (w << 16));
        }
    }
}

// --- streamed-data engine -------------------------------------------------------

void Fpga::VcWriteControl(u32 value) {
    // Stored before the load because VcLoad reads the wrap bit from it.
    vcControl = value & ~(kVcBusy | kVcErrors | kVcStrobe);
    // The field holds the sector count less one, so 0x0F020000 loads 16. A strobe while busy reads
    // remain is lost.
    if ((value & kVcStrobe) && IsStreaming() && !m_vcBusyLeft) VcLoad(((value >> 24) & 0x3F) + 1);
}

u32 Fpga::VcReadControl() {
    // The half bit comes from the last preload, not from what was written. Busy runs down only
    // through these reads, so a load must be polled to its end before the next strobe counts.
    u32 v = (vcControl & ~kVcHalf) | (m_vcHalf ? kVcHalf : 0) | (vcErrorBits & kVcErrors);
    if (m_vcBusyLeft) {
        --m_vcBusyLeft;
        v |= kVcBusy;
    }
    return v;
}

void Fpga::VcLoad(u32 sectors) {
    ++counters.vcLoads;
    counters.vcSectorsLoaded += sectors;
    u32 bytes = sectors * 512;
    bool wrap = (vcControl & kVcWrap) != 0;
    // The address is twice the byte offset. With wrap, 0x8C00 and two sectors fill 0x4600-0x47FF,
    // then 0-0x1FF, and leave the address at 0x400.
    u32 at = vcLoadAddr / 2;
    u8* ring = &m_mem[kVcRam - kMemStart];
    for (u32 k = 0; k < bytes; ++k, ++at) {
        if (wrap) at %= kVcRamSize;
        u8 b = 0xFF;
        if (m_streamImage && m_streamNext + k < m_streamImage->size()) b = (*m_streamImage)[m_streamNext + k];
        if (at < kVcRamSize) ring[at] = b;  // without wrap the rest runs off the end
    }
    // The loop can end exactly at the ring's end, which must be stored as 0.
    if (wrap) at %= kVcRamSize;
    m_streamNext += bytes;
    vcLoadAddr = at * 2;
    m_vcBusyLeft = vcBusyReads;
}

void Fpga::StreamFrom(const std::vector<u8>* image, u64 position) {
    // The image is not copied, so it must outlive its use. The preload at the end already moves
    // StreamNext to position + 8192.
    m_streamImage = image;
    m_streamNext = position;
    StreamPreload();
}

void Fpga::StreamPreload() {
    // Alternate halves, so both starting points of a run occur.
    u32 half = m_preloads++ & 1;
    u8* dst = &m_mem[kVcRam - kMemStart + half * kVcPreload];
    for (u32 k = 0; k < kVcPreload; ++k) {
        u64 at = m_streamNext + k;
        dst[k] = m_streamImage && at < m_streamImage->size() ? (*m_streamImage)[at] : 0xFF;
    }
    m_streamNext += kVcPreload;
    m_vcHalf = half;
}

}  // namespace sim

// Addressing, dies and sockets, command and address set-up, busy waits,
// resets and the reporting of failing sockets: the pieces every device
// operation of the engine is built from.
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "bus.h"
#include "cpu.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using stdnand_detail::IdleLoop;

// ---------------------------------------------------------------------------
// Bus cycles on every socket at once

void StdNand::GangWrite(u16 value) { platform::BusWrite16(m_pNandAPI->GangPortAddr(), value); }
// Once the compare registers are loaded, callers take a nonzero value as the bits of the
// mismatching sockets, not as device data.
u16 StdNand::GangRead() { return platform::BusRead16(m_pNandAPI->GangPortAddr()); }
void StdNand::CompDataSet(u16 value) { platform::BusWrite16(m_pNandAPI->CompDataAddr(), value); }
void StdNand::CompMaskSet(u16 value) { platform::BusWrite16(m_pNandAPI->CompMaskAddr(), value); }
u16 StdNand::CompMaskGet() { return platform::BusRead16(m_pNandAPI->CompMaskAddr()); }
void StdNand::CmdLatch(u8 cmd) { m_pNandAPI->CmdLatch(cmd); }
void StdNand::AddrLatch(u8 addr) { m_pNandAPI->AddrLatch(addr); }

void StdNand::PinSet(u32 pin, u32 level) {
    m_pNandAPI->PinSet(static_cast<PIN_NAME_E>(pin), static_cast<PIN_LEVEL_E>(level));
}

void StdNand::ChipEnablePulse() {
    PinSet(m_pinCE, 1);
    PinSet(m_pinCE, 0);
}

// Column bytes go out first, then row bytes, low byte first. The column is common to the sockets,
// the row is each socket's own: after two column cycles, row 0x1234 goes out as 0x34, then 0x12.
void StdNand::SendAddress(u32 column, const u32* rows, bool rowOnly) {
    u32 cycles = NandAddrCycles(m_AleStyle);
    u32 columnCycles = NandColumnCycles(m_AleStyle);
    bool irqOff = (OptA() & NOA_ADDR_IRQ_OFF) != 0;
    u32 saved = irqOff ? platform::CpuIrqMask() : 0;
    for (u32 k = rowOnly ? columnCycles : 0; k < cycles; ++k) {
        u16 bytes[4];
        for (int i = 0; i < 4; ++i) {
            u32 v = k < columnCycles ? column >> (8 * k) : rows[i] >> (8 * (k - columnCycles));
            bytes[i] = static_cast<u16>(v & 0xFF);
        }
        m_pNandAPI->AddrWriteSet(bytes);
    }
    if (irqOff) platform::CpuIrqRestore(saved);
}

// ---------------------------------------------------------------------------
// Blocks and dies

int StdNand::BlockNumTranslate(u32 log, u32* phys, u32* blkInDie, u32* dieOf) {
    bool inRange = m_bb_mgr_p && (log < m_bb_mgr_p->NumBlocksProgGet() || log < m_bb_mgr_p->NumBlocksReadGet());
    u32 t[4];
    for (int i = 0; i < 4; ++i) {
        // phys is input as well as output: for a block outside the scheme's range the caller's
        // entries are kept, so they must be filled beforehand. Without phys the logical block is
        // used untranslated.
        t[i] = !phys || inRange ? log : phys[i];
        blkInDie[i] = t[i];
        if (phys) phys[i] = t[i];
        if (dieOf) dieOf[i] = 0;
    }
    if (phys && inRange) m_bb_mgr_p->BlockNumTranslate(log, t);
    u32 dies = m_pDieInfo ? Dies() : 0;
    bool subtract = (OptC() & SUBTRACT_STARTBLK) != 0;
    for (int i = 0; i < 4; ++i) {
        if (phys) phys[i] = t[i];
        for (u32 d = 0; d < dies; ++d) {
            const NandDieInfo& die = m_pDieInfo[d];
            if (t[i] >= die.first_blk && t[i] <= die.last_blk) {
                if (dieOf) dieOf[i] = d;
                // For a die starting at block 4096, block 4100 becomes 4 with the subtract option
                // and stays 4100 without it. A block that no die range holds keeps its number and
                // die 0.
                blkInDie[i] = subtract ? t[i] - die.first_blk : t[i];
                break;
            }
        }
    }
    return 1;
}

int StdNand::SwitchToDie(u32 die, u32* dieOf) {
    if (Dies() <= 1 || !m_pDieInfo || die >= Dies()) return 1;
    // The former die's chip enable must go high before m_pinCE is replaced, or that die would stay
    // selected beside the new one.
    PinSet(m_pinCE, 1);
    u32 bits = 0xFF;
    if (dieOf) {
        bits = 0;
        for (int i = 0; i < 4; ++i)
            if (dieOf[i] == die) bits |= 1u << i;
    }
    // No active socket has its block on this die, so 0 tells the caller to pass over it; m_pinCE
    // and dev_id still describe the former die.
    if (!SetDutsState(bits)) return 0;
    m_pinCE = static_cast<PIN_NAME_E>(m_pDieInfo[die].pin_ce);
    PinSet(m_pinCE, 0);
    m_pDevParms->dev_id = static_cast<u16>(m_pDieInfo[die].dev_id);
    return 1;
}

int StdNand::CheckDieExist(u32 die, u32* dieOf) {
    if (Dies() <= 1 || !dieOf) return 1;
    for (int i = 0; i < 4; ++i)
        if (dieOf[i] == die) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Sockets

bool StdNand::SetDutsState(u32 dutBits) {
    if (OptB() & NOB_FF_BEFORE_SOCKET_SWITCH) GangWrite(0xFF);
    u16 active = ActiveDUTMaskGet();
    for (int i = 0; i < 4; ++i) {
        u32 bit = 1u << i;
        u32 socket = BadBlockMgr::SocketNumChange(static_cast<u32>(i) + 1);
        if (!(dutBits & bit) && (active & bit)) {
            m_pFlashAPI->SocketStateSet(4, socket);
            // m_HeldOffDuts remembers which sockets were switched off here, and only those are
            // switched on again. With all four active, 0x05 records 0x0A; a later 0xFF brings
            // those two back but leaves alone a socket that was inactive for another reason.
            m_HeldOffDuts |= bit;
            if (m_bLegacyNand) ChipEnablePulse();
        } else if ((dutBits & bit) && !(active & bit) && (m_HeldOffDuts & bit)) {
            m_pFlashAPI->SocketStateSet(1, socket);
            m_HeldOffDuts &= ~bit;
            if (m_bLegacyNand) PinSet(m_pinCE, 0);
        }
    }
    // The mask is read afresh after the switching: false means none of the requested sockets is
    // active.
    return (dutBits & ActiveDUTMaskGet()) != 0;
}

void StdNand::EnableDutsExcept(int skip, bool* enable) {
    for (int i = 0; i < 4; ++i) {
        u32 socket = BadBlockMgr::SocketNumChange(static_cast<u32>(i) + 1);
        if (i != skip && enable[i]) m_pFlashAPI->SocketStateSet(1, socket);
        m_pFlashAPI->SocketEnabledGet(socket);
    }
}

// Nonzero means carry on and 0 means stop. While sockets are held off the failure still reaches
// the host, but the answer is forced to 1.
int StdNand::MisCompare(DEV_OP_E op, u8 dutBits, u32 address, u16 expected) {
    if (!dutBits) return m_HeldOffDuts ? 1 : 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.SocketFailStatusSet(op, dutBits, address);
    int answer = m_pFlashAPI->MisCompareReport(op, dutBits, address, expected) & 0xFF;
    return m_HeldOffDuts ? 1 : answer;
}

// ---------------------------------------------------------------------------
// Commands, addresses, busy waits and resets

int StdNand::BlkAddSet(u8 cmd, bool waitAfter, u32 log, u32 page, u32 polls, bool rowOnly) {
    // Blocks outside the scheme's range keep the logical block.
    u32 phys[4] = {log, log, log, log};
    u32 blkInDie[4];
    // No die is selected here, so the caller must already have switched to the one that holds the
    // block.
    BlockNumTranslate(log, phys, blkInDie, nullptr);
    return BlkAddSet(cmd, waitAfter, log, blkInDie, page, polls, rowOnly);
}

int StdNand::BlkAddSet(u8 cmd, bool waitAfter, u32 log, u32* blkInDie, u32 page, u32 polls, bool rowOnly) {
    u32 address = DeviceAddrCompute(log, page);
    if (BusyWait(static_cast<int>(polls), READ, address, true)) return 1;
    if ((m_bResetBeforeProg && cmd == PAGE_PROGRAM) ||
        (m_bResetBeforeRead && (cmd == READ_MAIN_ARRAY || cmd == READ_CONFIRM))) {
        ChipEnablePulse();
        CmdLatch(NAND_RESET);
        if (BusyWait(static_cast<int>(m_reset_timeout), READ, 0, true)) return 1;
    }
    if (!NandAddrCycles(m_AleStyle)) return 0;
    CmdLatch(cmd);
    if (OptA() & NOA_CE_TOGGLE_AFTER_CMD) ChipEnablePulse();
    u32 rows[4];
    // Rows count pages from the start of the die: block 3 with 64 pages per block and page 5 gives
    // row 197.
    for (int i = 0; i < 4; ++i) rows[i] = blkInDie[i] * m_PagesPerBlk + (page & 0xFFFF);
    SendAddress(0, rows, rowOnly);
    if (waitAfter) {
        if (BusyWait(static_cast<int>(polls), READ, address, true)) return 1;
        // BusyWait leaves the device putting out its status; repeating the read command brings
        // back the page data.
        CmdLatch(cmd);
    }
    return 0;
}

int StdNand::BusyWait(int polls, DEV_OP_E op, u32 address, bool report) {
    // Only the ready bits take part: a ready mask of 0x0040 gives the compare mask 0xFFBF. Both
    // compare registers are overwritten, so a caller comparing data must load them again
    // afterwards.
    CompDataSet(m_ReadyMask);
    CompMaskSet(static_cast<u16>(~m_ReadyMask));
    CmdLatch(READ_STATUS);
    if (polls <= 0) return 0;
    u16 busy = 0;
    for (int n = 0; n < polls; ++n) {
        busy = GangRead();
        if (!busy) return 0;
        if (OptC() & NOC_STATUS_CMD_EACH_POLL) CmdLatch(READ_STATUS);
        IdleLoop(10);
    }
    // The result is 1 only when the host refuses to go on. A timeout it accepts, or one with
    // report off, returns 0, so 0 alone does not prove that the sockets are ready.
    if (report) return MisCompare(op, static_cast<u8>(busy), address, 0) == 0 ? 1 : 0;
    return 0;
}

int StdNand::ResetDie() {
    ChipEnablePulse();
    CmdLatch(NAND_RESET);
    if (BusyWait(static_cast<int>(m_reset_timeout), READ, 0, true)) return 1;
    u32 block0[4] = {0, 0, 0, 0};
    // Passing the block array directly bypasses the scheme's translation, so the read set-up
    // addresses block 0 of the current die itself.
    int failed = BlkAddSet(READ_MAIN_ARRAY, true, 0, block0, 0, m_read_timeout, false);
    PinSet(m_pinCE, 1);
    return failed ? 1 : 0;
}

int StdNand::ResetDevice() {
    int failed = 0;
    for (u32 die = 0; die < Dies() && !failed; ++die) {
        SwitchToDie(die, nullptr);
        failed |= ResetDie();
    }
    // Die 0 becomes current again even after a failure. On devices with several dies this lowers
    // its chip enable, hence the pin is raised once more below.
    SwitchToDie(0, nullptr);
    PinSet(m_pinCE, 1);
    return failed;
}

void StdNand::_FLUSH_CACHE(const void* address, u32 bytes) {
    u32 version = platform::CpuReadSpr(platform::kSprPvr) >> 16;
    uintptr_t line = version == 0x0050 || version == 0x0020 ? 16 : 32;
    // Rounding down keeps the last line from being missed: 32 bytes at 0x1005 with 16-byte lines
    // flush 0x1000, 0x1010 and 0x1020, while stepping from 0x1005 itself would stop before 0x1020.
    uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(line - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
    for (uintptr_t a = start; a < end; a += line) platform::CpuDcacheFlushLine(reinterpret_cast<const void*>(a));
}

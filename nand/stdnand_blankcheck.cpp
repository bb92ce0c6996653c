// The blank check: every page of every block the job will program reads as
// erased on every socket. The block walk is shared by both paths; the
// CPU-driven path compares every word of a page itself.
#include <cstring>

#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

// The main array goes first, and a nonzero result there returns at once, before the OTP check and
// this reset. Past that point the reset runs even after a failed OTP check, and its own failure
// becomes 3 only when there is no earlier result to keep.
int StdNand::BlankCheck() {
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 3;
    SwitchToDie(0, nullptr);
    int result = UseCpuDrivenPath() ? BlankCheck_Std() : BlankCheck_SM();
    if (result) return result;
    if (m_pOTPInfo) result = BlankCheckOTP();
    if (ResetDevice() && !result) result = 3;
    return result;
}

// True with beg_data_p still null means the scheme does not disturb the blank check, and
// BlankCheckBlocks then leaves the sockets alone. A buffer taken here is given back by
// BlankCheckPseudoEnd.
bool StdNand::BlankCheckPseudoBegin(ImagePageInfo& pseudo) {
    std::memset(&pseudo, 0, sizeof pseudo);
    pseudo.stream_pos_hi = pseudo.stream_pos_lo = 0xFFFFFFFF;
    if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return true;
    const u32 bytes = 2 * m_PageBytes;
    u8* buffer = static_cast<u8*>(m_pFlashAPI->MemBufGet(bytes));
    if (!buffer) {
        NAND_ERROR(553, "No Enough Memory!");
        return false;
    }
    // The scheme is asked for page 0 only; the request ends where the
    // buffer does and holds erased data, not what the host left there.
    std::memset(buffer, 0xFF, bytes);
    pseudo.beg_data_p = buffer;
    pseudo.end_data_p = buffer + bytes - 1;
    pseudo.num_sectors = 1;
    return true;
}

void StdNand::BlankCheckPseudoEnd(ImagePageInfo& pseudo) {
    if (pseudo.beg_data_p) m_pFlashAPI->MemBufFree(pseudo.beg_data_p);
    pseudo.beg_data_p = pseudo.end_data_p = nullptr;
}

int StdNand::BlankCheckBlocks(ImagePageInfo* pseudo, bool hostOffset, BlankCheckPages pages) {
    const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
    const u32 blockBytes = m_PagesPerBlk * m_PageBytes;
    int result = 0;
    for (u32 block = 0; block < blocks && !result; ++block) {
        // hostOffset shifts just the number the host is asked about: with m_HostBlkOffset 100,
        // block 5 is looked up as 105 but still read as block 5.
        if (!m_pFlashAPI->BlockEnableGet(1, hostOffset ? block + m_HostBlkOffset : block)) continue;
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        bool partial = false;
        if (pseudo && pseudo->beg_data_p) {
            pseudo->start_sector = block;
            pseudo->beg_addr_lo = block * blockBytes;
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
            u8* data[MAX_SOCKET_NUM] = {};
            m_bb_mgr_p->PageDataGet(block, 0, mode, data, *pseudo);
            u8 mask = static_cast<u8>(CheckDutlife(mode, data) & 0x0F);
            // Mask 0 skips the block and 0x0F needs no switching. A mask between, such as 0x05,
            // holds off the sockets of bits 1 and 3 for this block.
            if (!mask) continue;
            if (mask != 0x0F) {
                partial = true;
                if (!SetDutsState(mask)) {
                    SetDutsState(0xFF);
                    continue;
                }
            }
        }
        result = OnEachDie(block, [&](u32* blkInDie, u32*) { return (this->*pages)(block, blkInDie); });
        // Held-off sockets must come back before the next block, whose mask may name them.
        if (partial) SetDutsState(0xFF);
    }
    return result;
}

int StdNand::BlankCheckPages_Std(u32 block, u32* blkInDie) {
    for (u32 page = 0; page < m_PagesPerBlk; ++page) {
        if (ReadSetUp(block, blkInDie, page, false, false)) return 3;
        CompMaskSet(m_DefaultMarkMask);
        CompDataSet(0xFFFF);
        const u32 address = DeviceAddrCompute(block, page);
        for (u32 w = 0; w < m_PageWords; ++w) {
            u16 bits = GangRead();
            // An answer of 0 ends the check; otherwise reading goes on, so one run can report
            // several words.
            if (bits && MisCompare(BLANKCHECK, static_cast<u8>(bits & 0xFF), address + w, 0xFFFF) == 0) return 3;
        }
    }
    return 0;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ImagePageInfo pseudo;
    if (!BlankCheckPseudoBegin(pseudo)) return 3;
    // With a single die SwitchToDie returns before it touches the pins, so chip enable is lowered
    // here.
    PinSet(m_pinCE, 0);
    int result = BlankCheckBlocks(&pseudo, true, &StdNand::BlankCheckPages_Std);
    if (ResetDevice() && !result) result = 3;
    BlankCheckPseudoEnd(pseudo);
    return result;
}

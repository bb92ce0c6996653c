// Erase: the whole device, leaving each socket's bad blocks alone, or only
// the image's blocks where the scheme places them; one block at a time on
// every socket at once.
#include "LM_Phapi.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using stdnand_detail::IdleLoop;

int StdNand::Erase() {
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 10;
    SwitchToDie(0, nullptr);
    if ((OptC() & NOC_SCHEME_ERASE) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseBlock(u32 block, u32* blkInDie, u32*) {
    ChipEnablePulse();
    if (BlkAddSet(0x60, false, block, blkInDie, 0, m_read_timeout, true)) return 10;
    CmdLatch(0xD0);
    IdleLoop(10);
    CmdLatch(READ_STATUS);
    SetStatusCompare();
    const int polls = m_pDevParms->erase_poll_cnt > 0 ? static_cast<int>(m_pDevParms->erase_poll_cnt) : 1;
    u16 bits = StatusPoll(polls, false, 100);
    if (bits) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
                  "DUT4=#%d\n",
                  static_cast<int>(block), static_cast<int>(blkInDie[0]), static_cast<int>(blkInDie[1]),
                  static_cast<int>(blkInDie[2]), static_cast<int>(blkInDie[3]));
        if (MisCompare(ERASE, static_cast<u8>(bits & 0xFF), block * 4096, CompDataGet()) == 0) return 10;
    }
    if (!(OptB() & NOB_RESET_AFTER_ERASE) && ResetDie()) return 10;
    return 0;
}

int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
    PinSet(m_pinCE, 1);
    int result = 0;
    for (u32 die = 0; die < Dies() && !result; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& d = m_pDieInfo[die];
        if (d.last_blk < d.first_blk) continue;
        for (u32 block = d.first_blk; block <= d.last_blk && !result; ++block) {
            if (block < blocks && !m_pFlashAPI->BlockEnableGet(0, block + m_HostBlkOffset)) continue;
            if (m_pFlashAPI->SysEvtChk()) {
                result = 1;
                break;
            }
            // A socket where the block is bad sits this block out.
            bool out[MAX_SOCKET_NUM] = {};
            if (m_BBHandlingType) {
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                    if (!IsBlockBad(static_cast<u32>(s), block)) continue;
                    u32 socket = BadBlockMgr::SocketNumChange(static_cast<u32>(s) + 1);
                    if (m_pFlashAPI->SocketEnabledGet(socket) == 1) {
                        out[s] = true;
                        m_pFlashAPI->SocketStateSet(4, socket);
                    }
                }
            }
            u32 blkInDie[MAX_SOCKET_NUM];
            BlockNumTranslate(block, nullptr, blkInDie, nullptr);
            u32 phys[MAX_SOCKET_NUM] = {block, block, block, block};
            // Sockets out of the operation take no part in the erase, so a
            // failure is always one of a socket that did.
            if (EraseBlock(block, blkInDie, phys)) result = 10;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (out[s]) m_pFlashAPI->SocketStateSet(1, BadBlockMgr::SocketNumChange(static_cast<u32>(s) + 1));
        }
    }
    if ((OptB() & NOB_RESET_AFTER_ERASE) && ResetDevice()) result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
    PinSet(m_pinCE, 0);
    int result = 0;
    for (u32 block = 0; block < blocks && !result; ++block) {
        if (!m_pFlashAPI->BlockEnableGet(0, block + m_HostBlkOffset)) continue;
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        if (OnEachDie(block, [&](u32* blkInDie, u32* phys) { return EraseBlock(block, blkInDie, phys); }))
            result = 10;
    }
    if ((OptB() & NOB_RESET_AFTER_ERASE) && ResetDevice()) result = 10;
    return result;
}

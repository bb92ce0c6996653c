// Programming through the FPGA state machine: the machine sends a page from
// one buffer half while the processor fills the other; pages whose data
// differ per socket still go through the processor's own cycles.
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

void StdNand::GenerateDevAddr(u32* blkInDie, u32 page, u32* words) {
    if (m_AleStyle > 7) return;
    // Styles 0 and 1 have one column cycle, the others two; columns are 0.
    u32 firstRow = m_AleStyle < 2 ? 1 : 2;
    for (u32 k = 0; k < 5; ++k) words[k] = 0;
    for (u32 i = 0; i < 4; ++i) {
        u32 row = page + blkInDie[i] * m_PagesPerBlk;
        for (u32 k = 0; k < 3; ++k) words[firstRow + k] |= ((row >> (8 * k)) & 0xFF) << (8 * i);
    }
}

int StdNand::Program_SM(ImagePageInfo& info) {
    u32 first = info.start_sector;
    u32 end = first + info.num_sectors;
    u32 limit = m_bb_mgr_p->NumBlocksProgGet();
    if (end > limit) end = limit;
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(first), static_cast<int>(end - 1));
    if (first >= end) return 0;

    int result = 0;
    if (ResetDevice()) result = 6;
    PinSet(m_pinCE, 0);
    if (m_pFlashAPI->SysEvtChk()) result = 1;

    GangRead();
    m_pNandAPI->SM_Clear();
    m_pNandAPI->SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CompMaskSet(m_DefaultMarkMask);

    for (u32 block = first; block < end && !result; ++block) {
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        if (!m_pFlashAPI->BlockEnableGet(1, block)) continue;
        m_pNandAPI->SM_ResetSwitchMask();
        if (OnEachDie(block, [&](u32* blkInDie, u32*) { return ProgramBlock_SM(info, block, blkInDie); }))
            result = 6;
    }

    m_pNandAPI->SM_ResetSwitchMask();
    if (!result) result = ProgStatusCheck();
    if (ResetDevice() && !result) result = 6;
    return result;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, u32 block, u32* blkInDie) {
    CheckBlockFreePages(info, block);
    m_pNandAPI->SM_SetSwitchMask(2, 1);
    bool half = false;
    int result = 0;
    const u32 wordBytes = m_DataWidth / 8;

    for (u32 page = 0; page < m_PagesPerBlk && !result; ++page) {
        u32 words = 0;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[MAX_SOCKET_NUM] = {};
        u8 mask = ProgramPageSetup(info, block, page, words, mode, data);
        if (!mask) continue;

        u32 address[5];
        GenerateDevAddr(blkInDie, page, address);
        m_pNandAPI->SM_SetNandAddr(address, half);
        if (mode == BadBlockMgr::DATA_MODE_COMMON) m_pNandAPI->CopyData2BRAM(data[0], half, words * wordBytes);

        // As on the processor's path, the previous page's result is taken
        // before sockets go out for this one: the host's answer on a socket
        // failing there must still count.
        result = GetProgResult(block, blkInDie, page);
        bool partial = mask != 0x0F;
        if (partial) SetDutsState(mask);

        if (mode == BadBlockMgr::DATA_MODE_COMMON) {
            // Started even after a failure: the block ends behind it.
            m_pNandAPI->SM_DataWriteBuff8(words, half);
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            m_pNandAPI->SM_ResetSwitchMask();
            bool sent = PerSocketPageWrite(block, blkInDie, page, data, words);
            // The status is read with every socket back, as the next page
            // would read it on the processor's path.
            if (partial) SetDutsState(0xFF);
            partial = false;
            int status = sent ? PerSocketPageStatus(block, page + 1) : 0;
            if (!result) result = status;
            m_pNandAPI->SM_SetSwitchMask(2, 1);
        }
        half = !half;
        if (partial) SetDutsState(0xFF);
    }

    if (!result) result = GetProgResult(block, blkInDie, m_PagesPerBlk);
    m_pNandAPI->SM_ResetSwitchMask();
    return result;
}

u8 StdNand::ProgramPageSetup(ImagePageInfo& info, u32 block, u32 page, u32& words, BadBlockMgr::DATA_MODE_E& mode,
                             u8** data) {
    if (SkipPageAsFree(block, page)) return 0;
    u8 mask = PageDataAndSockets(info, block, page, words, mode, data);
    if (mask && m_bCheckImageBBMark && !m_bProgPassed && IsMarkPage(block, page))
        CheckImageBadBlkmark(words, data, mode, block, page, ImageMarkTable(words));
    return mask;
}

bool StdNand::PerSocketPageWrite(u32 block, u32* blkInDie, u32 page, u8** data, u32 words) {
    u32 polls = m_pDevParms->status_poll_cnt;
    if (BlkAddSet(PAGE_PROGRAM, false, block, blkInDie, page, polls, false)) return false;
    PageProgramSet(data, words);
    CmdLatch(PAGE_PROGRAM_CONFIRM);
    stdnand_detail::IdleLoop(10);
    // A socket that stays busy is BusyWait's report; its answer decides nothing here.
    return BusyWait(static_cast<int>(polls), PROGRAM, DeviceAddrCompute(block, page), true) == 0;
}

int StdNand::PerSocketPageStatus(u32 block, u32 reportPage) {
    // Ready is not passed: the page's status is checked as the processor's
    // own path checks it.
    CmdLatch(READ_STATUS);
    SetStatusCompare();
    u8 bits = static_cast<u8>(GangRead() & 0x0F);
    u16 expected = CompDataGet();
    CompMaskSet(m_DefaultMarkMask);
    if (!bits) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block), static_cast<int>(reportPage));
    return MisCompare(PROGRAM, bits, DeviceAddrCompute(block, reportPage), expected) ? 0 : 6;
}

// Verification and blank check through the FPGA state machine: the machine
// compares a page from one buffer half while the processor loads the next
// page into the other; its result is collected before the next compare.
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

u8 StdNand::SmResultSockets(u32 bits) {
    // Bit i + 4 is socket i failing beyond any budget: it names no fifth socket.
    return static_cast<u8>((bits | bits >> 4) & 0x0F);
}

int StdNand::Verify_SM(ImagePageInfo& info) {
    u32 first = info.start_sector;
    const u32 end = VerifyRangeEnd(info);
    u32 pages = m_PagesPerBlk / m_VerifyLevelDiv;
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(first), static_cast<int>(end - 1));
    if (pages < m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
    if (first >= end) return 0;
    if (m_bVerifyAfterProg && m_pFlashAPI->JobStepGet()[0] == 10) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }

    int result = 0;
    if (ResetDevice()) result = 11;
    if (m_pFlashAPI->SysEvtChk()) result = 1;
    GangRead();
    PinSet(m_pinCE, 0);
    m_pNandAPI->SM_Clear();
    m_pNandAPI->SM_SetSwitchMask(2, 1);
    CompMaskSet(m_DefaultMarkMask);

    for (u32 block = first; block < end && !result; ++block) {
        if (!m_pFlashAPI->BlockEnableGet(1, block)) continue;
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        m_pNandAPI->SM_ResetSwitchMask();
        m_pNandAPI->SM_SetSwitchMask(2, 1);
        if (OnEachDie(block, [&](u32* blkInDie, u32*) { return VerifyBlock_SM(info, block, blkInDie); }))
            result = 11;
    }

    m_pNandAPI->SM_ResetSwitchMask();
    if (ResetDevice() && !result) result = 11;
    return result;
}

int StdNand::SmVerifyCollect(u32 block, u32 comparedPage, u32 tracePage) {
    u8 r = m_pNandAPI->SM_VerData_GetResult();
    if (!r) return 0;
    u16 m = ProcessVerifyBitFail(block, comparedPage, r, nullptr);
    if (!m) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(tracePage));
    u16 expected = CompDataGet();
    return MisCompare(VERIFY, SmResultSockets(m), DeviceAddrCompute(block, comparedPage), expected) ? 0 : 11;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, u32 block, u32* blkInDie) {
    LoadPageBudget(block);
    LoadBlockBudgets(block);
    const u32 pages = m_PagesPerBlk / m_VerifyLevelDiv;
    const u32 exclusion = EccExcludedWords(block);
    const u32 wordBytes = m_DataWidth / 8;
    bool half = false;
    int result = 0;
    // The page whose compare the machine holds: the page before, unless
    // pages were skipped in between.
    u32 compared = 0;

    for (u32 page = 0; page < pages && !result; ++page) {
        u32 words = 0;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[MAX_SOCKET_NUM] = {};
        u8 mask = PageDataAndSockets(info, block, page, words, mode, data);
        if (!mask) continue;

        u32 address[5];
        GenerateDevAddr(blkInDie, page, address);
        m_pNandAPI->SM_SetNandAddr(address, half);
        if (mode == BadBlockMgr::DATA_MODE_COMMON) m_pNandAPI->CopyData2BRAM(data[0], half, words * wordBytes);

        // The previous page's result is taken before sockets go out for
        // this one, so that the host's answer on it counts.
        result = SmVerifyCollect(block, compared, page);
        if (mask != 0x0F) SetDutsState(mask);

        if (mode == BadBlockMgr::DATA_MODE_COMMON) {
            m_pNandAPI->SM_DataCompareBuff8(words - exclusion, half, true);
            compared = page;
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            m_pNandAPI->SM_ResetSwitchMask();
            int r = ReadSetUp(block, blkInDie, page, false, true) ? 2 : PageVerifySet(block, page, data, words - exclusion);
            m_pNandAPI->SM_SetSwitchMask(2, 1);
            if (!result) result = r;
        }
        half = !half;
        if (mask != 0x0F) SetDutsState(0xFF);
    }

    if (!result) result = SmVerifyCollect(block, compared, compared + 1);
    return result;
}

void StdNand::LoadBlockBudgets(u32 block) {
    u32 budget = static_cast<u32>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block)));
    for (u32& left : m_BlockErrBitsLeft) left = budget;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    ImagePageInfo pseudo;
    if (!BlankCheckPseudoBegin(pseudo)) return 3;
    const u32 pages = m_PagesPerBlk / m_VerifyLevelDiv;
    if (pages < m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));

    int result = ResetDevice() ? 3 : 0;
    if (m_pFlashAPI->SysEvtChk()) result = 1;
    if (result) {
        BlankCheckPseudoEnd(pseudo);
        return result;
    }

    auto prepare = [this]() {
        GangRead();
        PinSet(m_pinCE, 0);
        m_pNandAPI->SM_Clear();
        m_pNandAPI->SM_SetSwitchMask(2, 1);
        CompMaskSet(m_DefaultMarkMask);
    };
    prepare();
    const u32 fillBytes = m_PageBytes + 10;
    u8* erased = static_cast<u8*>(m_pFlashAPI->MemBufGet(fillBytes));
    if (erased) {
        std::memset(erased, 0xFF, fillBytes);
        m_pNandAPI->CopyData2BRAM(erased, false, m_PageBytes);
        m_pFlashAPI->MemBufFree(erased);
    } else {
        // Without a host buffer the engine's own erased page serves.
        m_pNandAPI->CopyData2BRAM(m_pFFPage, false, m_PageBytes);
    }
    prepare();

    result = BlankCheckBlocks(&pseudo, false, &StdNand::BlankCheckPages_SM);
    m_pNandAPI->SM_ResetSwitchMask();
    if (ResetDevice() && !result) result = 3;
    BlankCheckPseudoEnd(pseudo);
    return result;
}

int StdNand::BlankCheckPages_SM(u32 block, u32* blkInDie) {
    const u32 pages = m_PagesPerBlk / m_VerifyLevelDiv;
    for (u32 page = 0; page < pages; ++page) {
        u32 address[5];
        GenerateDevAddr(blkInDie, page, address);
        m_pNandAPI->SM_SetNandAddr(address, false);
        m_pNandAPI->SM_DataCompareBuff8(m_PageWords, false, true);
        u8 r = m_pNandAPI->SM_VerData_GetResult();
        if (!r) continue;
        dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
        if (!MisCompare(BLANKCHECK, SmResultSockets(r), DeviceAddrCompute(block, page), 0xFFFF)) return 3;
    }
    return 0;
}

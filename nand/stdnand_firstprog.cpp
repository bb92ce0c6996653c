// What the first program of a device cycle does before the image goes in:
// the scheme's new bad-block marks, zeros or a mark pattern in the bad
// blocks, and the blocks the scheme wants programmed and verified first.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using stdnand_detail::IdleLoop;

namespace {

const u32 kMarkBadBlockId88Bytes[4] = {2053, 2069, 2085, 2101};

}  // namespace

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice()) {
        NAND_ERROR(553, "Unknown error calling ResetDie");
        return;
    }
    const u16 active = ActiveDUTMaskGet();
    const u32 polls = m_pDevParms->status_poll_cnt;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !m_NewBadBlkList[s]) continue;
        for (int k = 0; k < m_NewBadBlkCnt[s]; ++k) {
            const u32 block = m_NewBadBlkList[s][k];
            // A block past the device has no place to write; one the scan
            // found bad keeps its factory mark.
            if (block >= m_DevBlocks) continue;
            if (m_InitBadBlockInfo_p && ((m_InitBadBlockInfo_p[block] >> s) & 1)) continue;
            dbgprintf("DUT%d-%d, ", s, static_cast<int>(block));
            u32 physical[MAX_SOCKET_NUM], dies[MAX_SOCKET_NUM];
            BlockNumTranslate(block, nullptr, physical, dies);
            for (u32 d = 0; d < Dies(); ++d) {
                if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
                for (int page = 0; page < m_NewBadBlkPages; ++page) {
                    PinSet(m_pinCE, 1);
                    bool disabled[MAX_SOCKET_NUM];
                    DisableAllDutsExcept(s, disabled);
                    PinSet(m_pinCE, 0);
                    const u32 p = static_cast<u32>(page);
                    if (!BlkAddSet(PAGE_PROGRAM, false, block, physical, p, polls, false)) {
                        PageProgramGang(m_pFFPage, m_PageWords);
                        CmdLatch(PAGE_PROGRAM_CONFIRM);
                        IdleLoop(10);
                        BusyWait(static_cast<int>(polls), PROGRAM, block * 4096 + p);
                    }
                    PinSet(m_pinCE, 1);
                    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                        if (i != s && disabled[i])
                            m_pFlashAPI->SocketStateSet(1, BadBlockMgr::SocketNumChange(static_cast<u32>(i) + 1));
                    PinSet(m_pinCE, 0);
                }
            }
        }
    }
    dbgprintf("\n");
    if (ResetDevice()) NAND_ERROR(553, "Unknown error calling ResetDie");
}

void StdNand::ProgramBadBlocksAlone(const u8* data, u32 pages, bool eraseFirst, bool pulseAfterPage) {
    for (u32 d = 0; d < Dies(); ++d) {
        SwitchToDie(d, nullptr);
        for (u32 block = m_pDieInfo[d].first_blk; block <= m_pDieInfo[d].last_blk && block < m_DevBlocks; ++block) {
            if (!m_PrimaryBadBlockInfo_p[block]) continue;
            u32 physical[MAX_SOCKET_NUM];
            BlockNumTranslate(block, nullptr, physical, nullptr);
            if (eraseFirst) {
                BlkAddSet(0x60, false, block, physical, 0, m_read_timeout, true);
                CmdLatch(0xD0);
                IdleLoop(100);
            }
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                if (!IsBlockBad(static_cast<u32>(s), block)) continue;
                for (u32 page = 0; page < pages && page < m_PagesPerBlk; ++page) {
                    PageProgramDut(s, block, physical, page, data, m_PageWords);
                    if (pulseAfterPage)
                        ChipEnablePulse();
                    else
                        PinSet(m_pinCE, 0);
                }
            }
        }
    }
}

void StdNand::FillBadBlock() {
    u8* zeros = static_cast<u8*>(m_pFlashAPI->MemBufGet(m_PageBytes));
    if (!zeros) {
        NAND_ERROR(553, "No Enough Memory!");
        return;
    }
    std::memset(zeros, 0, m_PageBytes);
    ProgramBadBlocksAlone(zeros, 2, m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1, true);
    m_pFlashAPI->MemBufFree(zeros);
}

void StdNand::MarkBadBlock() {
    if (m_MainWords != 2048) {
        NAND_ERROR(552, "MarkBadBlock() can only run with large page device!");
        return;
    }
    u8* page = static_cast<u8*>(m_pFlashAPI->MemBufGet(m_PageBytes));
    if (!page) {
        NAND_ERROR(553, "No Enough Memory!");
        return;
    }
    std::memset(page, 0xFF, m_PageBytes);
    for (u32 at : kMarkBadBlockId88Bytes)
        if (at < m_PageBytes) page[at] = 0x00;
    ProgramBadBlocksAlone(page, m_PagesPerBlk, false, false);
    m_pFlashAPI->MemBufFree(page);
    ResetDevice();
    PinSet(m_pinCE, 0);
}

int StdNand::PreProgVeriBlocks() {
    if (m_bb_mgr_p->GetNumBlocksPreProg() < 1) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    const u32 blockBytes = m_PageBytes * m_PagesPerBlk;
    const char* sizeText = m_pFlashAPI->ParmStrGet(18);
    const u64 imageSize = sizeText ? std::strtoull(sizeText, nullptr, 10) : 0;
    u8* buffer = static_cast<u8*>(m_pFlashAPI->MemBufGet(blockBytes));
    if (!buffer) {
        NAND_ERROR(553, "No Enough Memory!");
        return 6;
    }
    ImagePageInfo request{};
    request.beg_data_p = buffer;
    request.end_data_p = buffer + blockBytes - 1;
    request.num_sectors = 1;
    request.stream_pos_hi = request.stream_pos_lo = 0xFFFFFFFF;

    const u32 wordBytes = m_DataWidth / 8;
    int result = 0;
    for (u32 i = 0; static_cast<int>(i) < m_bb_mgr_p->GetNumBlocksPreProg() && !result; ++i) {
        u32 physical[MAX_SOCKET_NUM] = {};
        const u32 block = m_bb_mgr_p->GetPreProgBlock(i, physical);
        char line[96];
        snprintf(line, sizeof line, "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", static_cast<int>(block),
                 static_cast<unsigned>(imageSize));
        Post(line);

        u64 firstWord = 0, words = 0;
        SectorRange(block, &firstWord, &words);
        const u64 firstByte = firstWord * wordBytes;
        bool program = false;
        if (firstByte + words * wordBytes > imageSize) {
            std::memset(buffer, 0xFF, blockBytes);
            program = true;
        } else if (m_pFlashAPI->BlockEnableGet(1, block)) {
            u8* to = buffer;
            if (m_pFlashAPI->ImageBufGet(static_cast<u32>(firstByte), &to, blockBytes) < blockBytes) {
                NAND_ERROR(552, "ImageBufGet Failed");
                result = 6;
                break;
            }
            m_pFlashAPI->BlockEnableSet(1, block, 0);
            if (m_pPreProgStatus) m_pPreProgStatus[i] = 1;
            program = true;
        }
        if (!program) continue;

        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        request.beg_addr_lo = block * blockBytes;
        request.start_sector = block;
        u32 blkInDie[MAX_SOCKET_NUM], dies[MAX_SOCKET_NUM];
        BlockNumTranslate(0xFFFFFFFF, physical, blkInDie, dies);
        for (u32 d = 0; d < Dies() && !result; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (ProgramBlock_Std(request, block, blkInDie))
                result = 6;
            else if (VerifyBlock_Std(request, block, blkInDie))
                result = 11;
        }
    }
    m_pFlashAPI->MemBufFree(buffer);
    if (!result) {
        result = ProgStatusCheck();
        if (!result) {
            SwitchToDie(0, nullptr);
            if (ResetDevice())
                result = 6;
            else
                PinSet(m_pinCE, 0);
        }
    }
    return result;
}

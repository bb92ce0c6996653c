// One device cycle: power-up with the bad-block scan and the hand-off to
// the scheme, and power-down with the re-scan that catches changed marks.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "bus.h"
#include "dbgprintf.h"
#include "ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand_detail;

namespace {

int g_MarkPages = -1;  // counted once for the module's life

// The compare mask a special-table kind selects: whole word, low byte or
// high byte.
u16 KindMask(u16 kind) { return kind <= 2 ? 0x0000 : kind <= 4 ? 0xFF00 : 0x00FF; }
bool IsCheckKind(u16 kind) { return kind >= 1 && kind <= 6; }
const u16 kTableEnd = 15;

}  // namespace

void stdnand_detail::MarkPagesLoadTimeInit() { g_MarkPages = -1; }

void stdnand_detail::DefaultMarkTableReset() {
    static const u16 kInitial[] = {2, 0, 0, 0, 0, 0, 15};
    std::memset(StdNand::default_BBmark_16bitsmallpage, 0, sizeof StdNand::default_BBmark_16bitsmallpage);
    std::memcpy(StdNand::default_BBmark_16bitsmallpage, kInitial, sizeof kInitial);
    StdNand::s_bDefaultMarkTableByPosition = false;
}

// ---------------------------------------------------------------------------
// Mark pages of a block

int StdNand::GetBBMarkPages(int) {
    if (g_MarkPages < 0) {
        u32 c = OptC();
        int n = ((c & NOC_BBMARK_FIRST_PAGE) ? 1 : 0) + ((c & NOC_BBMARK_PAGE_MINUS2) ? 1 : 0) +
                ((c & NOC_BBMARK_LAST_PAGE) ? 1 : 0);
        g_MarkPages = n ? n : 2;
    }
    return g_MarkPages;
}

int StdNand::GetRealBBMarkPage(int block, int index) {
    u32 c = OptC();
    if (!(c & (NOC_BBMARK_FIRST_PAGE | NOC_BBMARK_PAGE_MINUS2 | NOC_BBMARK_LAST_PAGE))) return index;
    if ((c & NOC_BBMARK_FIRST_PAGE) && index == 0) return 0;
    if ((c & NOC_BBMARK_LAST_PAGE) && index == GetBBMarkPages(block) - 1) return static_cast<int>(m_PagesPerBlk) - 1;
    if (c & NOC_BBMARK_PAGE_MINUS2) return static_cast<int>(m_PagesPerBlk) - 2;
    return index;
}

// ---------------------------------------------------------------------------
// Power-up

int StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp\n");
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 0;
    SetUpPrePowerUp();
    FlashProgAPI* host = m_pFlashAPI;
    if (OptC() & NOC_SWAP_SUPPLY_ORDER) {
        host->Supply3Set(m_pDevParms->supply3, 0);
        host->Supply1Set(m_pDevParms->supply1, 0);
    } else {
        host->Supply1Set(m_pDevParms->supply1, 0);
        host->Supply3Set(m_pDevParms->supply3, 0);
    }
    host->Supply2Set(m_pDevParms->supply2, 1);
    int result = SetUpPostPowerUp();
    m_StreamPos = ~0ull;
    return result;
}

int StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    IdleLoop(10000);
    FlashProgAPI* host = m_pFlashAPI;
    SwitchToDie(0, nullptr);
    host->PinLevelSet(kPinDevicePower, 1, 0, 0);
    if (AdapterHasPin179()) host->PinLevelSet(kPinAdapter179, 0, 0, 0);
    PinSet(m_pinCE, 1);
    host->PowerStateNotify(1);
    ose::delay(10);

    if (ResetDevice()) return NAND_ERROR(553, "Unknown error calling ResetDie"), 1;
    if (!m_bSafetyIDCheckOff) IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p))
        return NAND_ERROR(553, "Unknown error calling BadBlockMemUpdate"), 1;

    // Whatever a scheme leaves in the lists, nothing stale is read back.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_NewBadBlkCnt[i] = 0;
        m_NewBadBlkList[i] = nullptr;
    }
    m_NewBadBlkPages = 0;
    m_BBMarkResult = m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadBlkCnt, m_NewBadBlkList, m_pFFPage, &m_NewBadBlkPages);
    if (m_BBMarkResult != 2) {
        if (m_InitBadBlockInfo_p) return NAND_ERROR(553, "Memory Leak Detected"), 1;
        m_InitBadBlockInfo_p = new u8[m_DevBlocks];
        std::memcpy(m_InitBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (u32 b = 0; b < m_DevBlocks; ++b) {
        u8 bad = m_PrimaryBadBlockInfo_p[b];
        if (bad && m_bb_mgr_p->ReportBadBlock(bad, b)) {
            NAND_ERROR(553, "Unknown error calling ReportBadBlock");
            break;
        }
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        return NAND_ERROR(553, "unexpected number or position of bad blocks see eventlog"), 1;
    if (ResetDevice()) return NAND_ERROR(553, "Unknown error calling ResetDie"), 1;
    PreProgVeriBlocksFlagRestore();
    return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
    if (!m_pPreProgStatus) return;
    int count = m_bb_mgr_p->GetNumBlocksPreProg();
    for (int i = 0; i < count; ++i) {
        u32 scratch[MAX_SOCKET_NUM] = {};
        u32 b = m_bb_mgr_p->GetPreProgBlock(static_cast<u32>(i), scratch);
        if (b < m_ImgBlocks && m_pPreProgStatus[i]) {
            m_pFlashAPI->BlockEnableSet(1, b, 1);
            m_pPreProgStatus[i] = 0;
        }
    }
}

void StdNand::AddNewBadBlocksToTable(u8* info) {
    u16 active = ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(active & (1u << i)) || !m_NewBadBlkList[i]) continue;
        for (int k = 0; k < m_NewBadBlkCnt[i]; ++k) {
            u32 b = m_NewBadBlkList[i][k];
            // A block beyond the device has no entry in the map.
            if (b < m_DevBlocks) info[b] = static_cast<u8>(info[b] | (1u << i));
        }
    }
}

int StdNand::IsBlockBad(u32 socket, u32 block) {
    if (block >= m_DevBlocks) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: nBlockNum<m_DevBlocks");
        return 0;
    }
    return (m_PrimaryBadBlockInfo_p[block] >> socket) & 1;
}

// ---------------------------------------------------------------------------
// The scan

int StdNand::ScanIdCheck(u32 block, u32& hits) {
    if (m_bSafetyIDCheckOff) return 0;
    if ((OptC() & NOC_STATUS_CMD_EACH_POLL) && hits) {
        hits = 0;
        return 0;
    }
    IdCommand();
    CompMaskSet(m_DefaultMarkMask);
    u16 expected = 0;
    u8 bits = IdMismatch(expected);
    if (!bits) return 0;
    char prefix[96];
    snprintf(prefix, sizeof prefix, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
             static_cast<int>(block));
    PostSocketList(prefix, bits);
    return MisCompare(IDCHECK, bits, 0, expected) == 0 ? 1 : 0;
}

int StdNand::PageReadForScan(u32 block, u32* blkInDie, u32 page, bool table) {
    if (!IsTwoByteRead()) {
        if (BlkAddSet(READ_MAIN_ARRAY, true, block, blkInDie, page, m_read_timeout, false)) {
            dbgprintf(table ? "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n"
                            : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, "
                              "m_read_timeout) != 0\n");
            return 1;
        }
        return 0;
    }
    if (BlkAddSet(READ_MAIN_ARRAY, false, block, blkInDie, page, m_read_timeout, false)) {
        dbgprintf(table ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                          "m_read_timeout) != 0\n"
                        : "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                          "m_read_timeout) != 0\n");
        return 1;
    }
    CmdLatch(READ_CONFIRM);
    if (BusyWait(static_cast<int>(m_read_timeout), READ, DeviceAddrCompute(block, page))) {
        dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
        return 1;
    }
    CmdLatch(READ_MAIN_ARRAY);
    IdleLoop(10);
    return 0;
}

// Style 2: the engine reads the pages the scheme names, the scheme decodes.
int StdNand::ScanTable(u8*) {
    FlashProgAPI* host = m_pFlashAPI;
    u16* buffers[MAX_SOCKET_NUM] = {};
    for (auto& buffer : buffers) {
        buffer = static_cast<u16*>(host->MemBufGet(m_PageWords * 2));
        if (!buffer) {
            for (auto* b : buffers)
                if (b) host->MemBufFree(b);
            return NAND_ERROR(553, "No enough memory allocated\n"), 1;
        }
    }
    bool wide = m_DataWidth == 16;
    u32 hits = 0;
    int pages = m_bb_mgr_p->BB_TableGetNumPages();
    for (int n = 0; n < pages && static_cast<u32>(n) < m_PagesPerBlk * m_DevBlocks; ++n) {
        int block = 0, page = 0;
        m_bb_mgr_p->BB_TableQueryPage(n, block, page);
        u32 physical[MAX_SOCKET_NUM], dies[MAX_SOCKET_NUM];
        BlockNumTranslate(static_cast<u32>(block), nullptr, physical, dies);
        SwitchToDie(dies[0], nullptr);
        if (ScanIdCheck(static_cast<u32>(block), hits)) break;
        SwitchToDie(dies[0], nullptr);
        if (PageReadForScan(static_cast<u32>(block), physical, static_cast<u32>(page), true)) break;
        for (u32 w = 0; w < m_PageWords; ++w) {
            m_pNandAPI->SetDataPins(0xFFFF, true);
            GangRead();  // clocks the word into every socket's read register
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                u16 v = platform::BusRead16(m_pExtReg[i]);
                buffers[i][w] = wide ? v : static_cast<u16>(v & 0xFF);
            }
        }
        if (!m_bb_mgr_p->BB_TableAnalyzeResult(n, buffers)) break;
    }
    for (auto* b : buffers) host->MemBufFree(b);
    return 0;
}

// Style 1: the scheme names pages and compare patterns and judges them.
int StdNand::ScanPageCheck(u8*) {
    FlashProgAPI* host = m_pFlashAPI;
    u32 bytes = m_PageWords * 2;
    u16* data = static_cast<u16*>(host->MemBufGet(bytes));
    if (!data) return NAND_ERROR(553, "NO enough memory for pcompdata\n"), 1;
    u16* mask = static_cast<u16*>(host->MemBufGet(bytes));
    if (!mask) {
        host->MemBufFree(data);
        return NAND_ERROR(553, "NO enough memory for pcompmask\n"), 1;
    }
    u16* result = static_cast<u16*>(host->MemBufGet(bytes));
    if (!result) {
        host->MemBufFree(data);
        host->MemBufFree(mask);
        return NAND_ERROR(553, "NO enough memory for pcompresult\n"), 1;
    }
    u32 hits = 0;
    bool going = true;
    for (u32 d = 0; d < Dies() && going; ++d) {
        SwitchToDie(d, nullptr);
        for (u32 b = m_pDieInfo[d].first_blk; b <= m_pDieInfo[d].last_blk && going; ++b) {
            if ((OptA() & NOA_CE_TOGGLE_BBREAD) && !m_bSafetyIDCheckOff) ChipEnablePulse();
            if (ScanIdCheck(b, hits)) break;
            u32 physical[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, physical, nullptr);
            int pages = m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(b));
            for (int n = 0; n < pages && static_cast<u32>(n) < m_PagesPerBlk; ++n) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(n, static_cast<int>(b), page, data, mask);
                if (PageReadForScan(b, physical, static_cast<u32>(page), false)) break;
                for (u32 w = 0; w < m_PageWords; ++w) {
                    CompMaskSet(mask[w]);
                    CompDataSet(data[w]);
                    m_pNandAPI->SetDataPins(0xFFFF, true);
                    result[w] = GangRead();
                }
                int verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(n, static_cast<int>(b), result);
                if (verdict & 0xFF) ++hits;
                if ((verdict >> 8) & ActiveDUTMaskGet()) {
                    going = false;
                    break;
                }
            }
        }
    }
    host->MemBufFree(data);
    host->MemBufFree(mask);
    host->MemBufFree(result);
    return 0;
}

// The engine reads the factory marks itself. Answers 0, 1 when a mark read
// timed out (the other blocks are still read), -1 when the scan must stop.
int StdNand::ScanDefault(u8* info, u16 swapped) {
    PinSet(m_pinCE, 0);
    int failed = 0;
    u32 hits = 0;
    bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
    bool zeroMeansBad = (OptC() & NOC_BBMARK_ZERO_MEANS_BAD) != 0;
    u8 readCmd = IsTwoByteRead() ? READ_MAIN_ARRAY : READ_SPARE_AREA;
    for (u32 d = 0; d < Dies(); ++d) {
        SwitchToDie(d, nullptr);
        for (u32 b = m_pDieInfo[d].first_blk; b <= m_pDieInfo[d].last_blk; ++b) {
            if (ScanIdCheck(b, hits)) return -1;
            u32 physical[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, physical, nullptr);
            u8 badMask = 0;
            int markPages = GetBBMarkPages(static_cast<int>(b));
            for (int n = 0; n < markPages; ++n) {
                u32 page = static_cast<u32>(GetRealBBMarkPage(static_cast<int>(b), n));
                // A scheme's table, and the default one once the mark position
                // has been written into it, count from the first spare word;
                // otherwise the read starts at the mark position.
                const u16* table = nullptr;
                bool fromFirstSpareWord = false;
                if (m_bb_mgr_p->HasSpecialBBmark()) {
                    table = m_bb_mgr_p->GetSpecialBBmark();
                    fromFirstSpareWord = true;
                } else if (smallPage16) {
                    table = default_BBmark_16bitsmallpage;
                    fromFirstSpareWord = s_bDefaultMarkTableByPosition;
                }
                u32 column = fromFirstSpareWord ? 0 : m_BadBlkmarkOffset;
                if (IsTwoByteRead()) column += m_MainWords;
                u32 address = DeviceAddrCompute(physical[0], page) + column;

                if (OptB() & NOB_CE_TOGGLE_AFTER_BBREAD) {
                    ChipEnablePulse();
                    CmdLatch(NAND_RESET);
                    if (BusyWait(static_cast<int>(m_reset_timeout), READ, 0)) return -1;
                }
                CmdLatch(readCmd);
                if (OptA() & NOA_CE_TOGGLE_AFTER_CMD) ChipEnablePulse();
                u32 rows[MAX_SOCKET_NUM];
                for (int i = 0; i < MAX_SOCKET_NUM; ++i) rows[i] = physical[i] * m_PagesPerBlk + page;
                SendAddress(column, rows, false);
                if (IsTwoByteRead()) CmdLatch(READ_CONFIRM);
                if (BusyWait(static_cast<int>(m_read_timeout), READ, address)) {
                    failed = 1;
                    break;
                }
                IdleLoop(10);
                CmdLatch(readCmd);
                if (IsTwoByteRead() && (OptA() & NOA_READ_CONFIRM)) CmdLatch(READ_CONFIRM);

                u16 savedMask = CompMaskGet();
                if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking)
                    CompMaskSet(swapped ? 0xFF00 : 0x00FF);
                else
                    CompMaskSet(m_BBMarkCompMask);
                CompDataSet(zeroMeansBad ? 0 : 0xFFFF);
                m_pNandAPI->SetDataPins(0xFFFF, true);
                u8 marked = table ? static_cast<u8>(SpecialBBmarkCompare(table)) : static_cast<u8>(GangRead());
                if (zeroMeansBad) marked = static_cast<u8>(ActiveDUTMaskGet() & ~marked & 0x0F);
                badMask = static_cast<u8>(badMask | marked);
                CompMaskSet(savedMask);
                if (marked) {
                    ++hits;
                    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                        if (!(marked & (1u << i))) continue;
                        u16 v = platform::BusRead16(m_pExtReg[i]);
                        if (m_DataWidth == 8) v &= 0xFF;
                        if (v)
                            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", v,
                                      static_cast<int>(b), static_cast<int>(page), i + 1);
                    }
                }
            }
            if (m_bFill00InitialBB && badMask) {
                u8* zeros = static_cast<u8*>(m_pFlashAPI->MemBufGet(m_PageBytes));
                if (zeros) {
                    std::memset(zeros, 0, m_PageBytes);
                    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                        if (!(badMask & (1u << i))) continue;
                        for (int n = 0; n < markPages; ++n)
                            PageProgramDut(i, b, physical,
                                           static_cast<u32>(GetRealBBMarkPage(static_cast<int>(b), n)), zeros,
                                           m_PageWords);
                    }
                    m_pFlashAPI->MemBufFree(zeros);
                }
            }
            info[b] = badMask;
        }
        SetDutsState(0xFF);
    }
    return failed;
}

int StdNand::BadBlockMemUpdate(u8* info) {
    FlashProgAPI* host = m_pFlashAPI;
    u16 swapped = host->OptionGet(8) ? 1 : 0;
    host->BBScanNotify(0);
    IdleLoop(5000);
    if (ResetDevice()) return 1;
    m_bb_mgr_p->BB_InitialHandleBBMark();

    auto failScan = [&]() {
        CompMaskSet(m_DefaultMarkMask);
        host->BBScanNotify(1);
        return 1;
    };

    bool defaultRead = true;
    if (m_BBDetection) {
        PinSet(m_pinCE, 0);
        if (m_BBMarkStyle == BadBlockMgr::BBMARK_TABLE) ScanTable(info);
        if (m_BBMarkStyle == BadBlockMgr::BBMARK_PAGECHECK) ScanPageCheck(info);
        if (m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
            u16 active = ActiveDUTMaskGet();
            if (!active) {
                dbgprintf("No active sockets left!\n");
                return failScan();
            }
            if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
                defaultRead = false;
            } else if (m_BBDetection == 1) {
                Post("BB mark style As error met\n");
                MisCompare(BADBLOCK, static_cast<u8>(active), 0, 0);
                return failScan();
            } else {
                Post("Use BBMARK_DEFAULT BB mark style As error met\n");
                if (ResetDevice()) return failScan();
            }
        }
    }

    int result = 0;
    if (defaultRead) {
        result = ScanDefault(info, swapped);
        if (result < 0) return failScan();
    }
    if (ResetDevice()) result = 1;
    CompMaskSet(m_DefaultMarkMask);
    host->BBScanNotify(1);
    return result;
}

u16 StdNand::SpecialBBmarkCompare(const u16* table) {
    FlashProgAPI* host = m_pFlashAPI;
    u16 savedMask = CompMaskGet();
    bool special = false;
    u32 value = 0;
    if (host->SFValueGet("Bad Block Flag Type", &value) && value) {
        special = true;
        u32 flag = 0;
        if (!host->SFValueGet("Special BB flag", &flag)) {
            NAND_ERROR(552, "Cannot find Special BB mark");
            return 0;
        }
        CompDataSet(static_cast<u16>(flag));
    }
    // In the special mode a word equal to the flag is the mark.
    auto check = [&](u16 kind) -> u16 {
        CompMaskSet(KindMask(kind));
        u16 g = GangRead();
        return special ? static_cast<u16>(~g & 0x0F) : g;
    };
    auto finish = [&](u16 r) {
        CompMaskSet(savedMask);
        CompDataSet(0xFFFF);
        return r;
    };

    size_t k = 0;
    for (;; ++k) {
        if (table[k] == kTableEnd) return finish(0);
        if (IsCheckKind(table[k])) break;
        GangRead();
    }
    u16 r = check(table[k]);
    if ((table[k] & 1) && r == 0) return finish(r);
    for (++k; table[k] != kTableEnd; ++k) {
        u16 kind = table[k];
        if (!IsCheckKind(kind)) {
            GangRead();
            continue;
        }
        u16 res = check(kind);
        r = (kind & 1) ? static_cast<u16>(r & res) : static_cast<u16>(r | res);
        if (special)
            for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                if ((r & (1u << i)) && host->SocketEnabledGet(BadBlockMgr::SocketNumChange(i + 1)) != 1)
                    r = static_cast<u16>(r & ~(1u << i));
        if ((kind & 1) && r == 0) break;
    }
    return finish(r);
}

// ---------------------------------------------------------------------------
// Power-down

int StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 0;
    FlashProgAPI* host = m_pFlashAPI;
    SwitchToDie(0, nullptr);
    ResetDevice();

    if (m_bCheckImageBBMark && host->SysEvtChk() == 0 && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        if (m_BBMarkResult != 2 && (m_BBMarkResult == 1 || m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        u16 active = ActiveDUTMaskGet();
        u8 changed = 0;
        for (u32 b = 0; b < m_DevBlocks; ++b) {
            u8 was = m_PrimaryBadBlockInfo_p[b], now = m_SecondaryBadBlockInfo_p[b];
            u8 diff = static_cast<u8>((was ^ now) & active);
            if (!diff) continue;
            char line[96];
            snprintf(line, sizeof line, "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                     static_cast<int>(b), was, now);
            Post(line);
            changed = static_cast<u8>(changed | diff);
        }
        if (changed) MisCompare(READ, changed, 0, 0);
    }
    // Every cycle starts without a read behind it, re-checked or not.
    m_bReadDone = false;

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_InitBadBlockInfo_p;
    m_InitBadBlockInfo_p = nullptr;
    std::memset(m_pFFPage, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadBlkCnt, m_NewBadBlkList);

    PinSet(m_pinCE, 1);
    host->PinLevelSet(kPinDevicePower, 0, 0, 0);
    IdleLoop(1000);
    host->PowerStateNotify(0);
    host->Supply1Set(0, 0);
    host->Supply2Set(0, 0);
    host->Supply3Set(0, 1);
    if (m_pNandAPI->SpeedUpInstalled()) m_pNandAPI->VC_Reset();
    return 0;
}

// Programming with every NAND cycle from the processor: the block and page
// loops, the page status that every programming path collects one page
// late, the sockets a page's data select and the check of bad-block marks
// inside the image data.
#include <cstdio>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "bus.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using stdnand_detail::IdleLoop;

namespace {
// Ends a mark table. Codes 1 to 6 are rules for one spare word, and other values step over their
// word.
const u16 kTableEnd = 15;
}  // namespace

// Program, Verify and GetProgResult ask this separately, so the answer has to stay the same within
// a request: a page sent by one path must have its status collected by the same one.
bool StdNand::UseCpuDrivenPath() const {
    return (OptC() & NOC_FORCE_STD_MODE) || !m_pNandAPI->SpeedUpInstalled();
}

u16 StdNand::CompDataGet() { return platform::BusRead16(m_pNandAPI->CompDataAddr()); }

// Ready, not write-protected (bit 7) and passed (bit 0) are compared; a
// socket matches when all three hold.
void StdNand::SetStatusCompare() {
    // With a ready mask of 0x40 the expected value is 0xC0 and the mask 0xFF3E. Set mask bits are
    // left out of the compare, so bits 7, 6 and 0 count, and bit 0 must read 0.
    CompDataSet(static_cast<u16>(m_ReadyMask | 0x80));
    CompMaskSet(static_cast<u16>(~(m_ReadyMask | 0x81)));
}

// Returns 0 at the first read in which no socket mismatches, otherwise the sockets of the last
// read. The pass bit is part of the compare, so a socket that is ready but failed uses up the
// polls just as a busy one does.
u16 StdNand::StatusPoll(int polls, bool commandEachPoll, u32 idleTurns) {
    u16 bits = 0;
    for (int n = 0; n < polls; ++n) {
        bits = GangRead();
        if (!bits) return 0;
        // The command is repeated after a read, so the first read relies on the caller having
        // latched READ_STATUS.
        if (commandEachPoll) CmdLatch(READ_STATUS);
        IdleLoop(idleTurns);
    }
    return bits;
}

// ---------------------------------------------------------------------------
// Page status

int StdNand::GetProgResult(u32 block, u32*, u32 page) {
    // Block and page serve the message and the reported address; they do not choose what is read.
    // The status is that of the last operation started, which is usually the page before the one
    // named.
    SetStatusCompare();
    u16 bits;
    if (UseCpuDrivenPath()) {
        // The device gets time to start its busy phase before the status command goes out.
        IdleLoop(m_uSdelayBusyPoll * 10);
        CmdLatch(READ_STATUS);
        int polls = static_cast<int>(m_pDevParms->status_poll_cnt);
        if (polls <= 0) return 0;
        bits = StatusPoll(polls, (OptC() & NOC_STATUS_CMD_EACH_POLL) != 0, 10);
    } else {
        // The state machine has gathered the result itself, so no status command is sent; its bits
        // are only turned into socket bits.
        bits = SmResultSockets(m_pNandAPI->SM_ProgData_GetResult());
    }
    if (!bits) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    // The host decides about the failing sockets: an answer of 0 ends the job with 6, another
    // answer lets programming go on.
    return MisCompare(PROGRAM, static_cast<u8>(bits & 0xFF), DeviceAddrCompute(block, page), CompDataGet()) == 0 ? 6
                                                                                                              : 0;
}

// Collects what the one-page-late scheme leaves over: the last page of a run has no following page
// to read its status. The three programming runs call it before their closing reset, and it
// reports address 0 because it is not told a page.
int StdNand::ProgStatusCheck() {
    CmdLatch(READ_STATUS);
    SetStatusCompare();
    int polls = static_cast<int>(m_pDevParms->status_poll_cnt);
    if (polls <= 0) return 0;
    u16 bits = StatusPoll(polls, (OptC() & NOC_STATUS_CMD_EACH_POLL) != 0, 10);
    if (!bits) return 0;
    return MisCompare(PROGRAM, static_cast<u8>(bits & 0xFF), 0, CompDataGet()) == 0 ? 6 : 0;
}

// ---------------------------------------------------------------------------
// Sockets of a page

u8 StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8** data) {
    // One buffer serves the whole gang here, so the first entry alone decides.
    if (mode == BadBlockMgr::DATA_MODE_COMMON) return data[0] ? 0xFF : 0;
    int set = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) set += data[i] ? 1 : 0;
    if (set == MAX_SOCKET_NUM) return 0xFF;
    if (set == 0) return 0;
    // Sockets without data are taken out of the active set. With active 0x0F and no data for
    // socket 2 the result is 0x0B. With active 0x03 and data for sockets 0 and 1 nothing is
    // removed, and 0xFF says that no narrowing is needed.
    u16 active = ActiveDUTMaskGet();
    u16 mask = active;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) && !data[i]) mask = static_cast<u16>(mask & ~(1u << i));
    return mask == active ? 0xFF : static_cast<u8>(mask);
}

// Returns 0 when the page is to be skipped, 0x0F when the sockets can stay as they are, and
// otherwise the subset that has data. Callers compare with 0x0F to decide whether SetDutsState is
// needed.
u8 StdNand::PageDataAndSockets(ImagePageInfo& info, u32 block, u32 page, u32& words, BadBlockMgr::DATA_MODE_E& mode,
                               u8** data) {
    words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    mode = BadBlockMgr::DATA_MODE_COMMON;
    // CheckDutlife counts non-null entries, so an entry the scheme leaves untouched must not hold
    // an old pointer.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    m_bb_mgr_p->PageDataGet(block, page, mode, data, info);
    return static_cast<u8>(CheckDutlife(mode, data) & 0x0F);
}

// ---------------------------------------------------------------------------
// Bad-block marks inside the image data

bool StdNand::IsMarkPage(u32 block, u32 page) {
    int pages = GetBBMarkPages(static_cast<int>(block));
    for (int j = 0; j < pages; ++j)
        if (static_cast<u32>(GetRealBBMarkPage(static_cast<int>(block), j)) == page) return true;
    return false;
}

// A scheme's own table goes before the default one. Null is a valid answer and makes
// CheckImageBadBlkmark test the single mark offset instead.
const u16* StdNand::ImageMarkTable(u32 words) {
    if (m_bb_mgr_p->HasSpecialBBmark()) return m_bb_mgr_p->GetSpecialBBmark();
    if (m_DataWidth == 16 && words < 1024) return default_BBmark_16bitsmallpage;
    return nullptr;
}

// Stops at the first buffer with a bad mark and hands no result back; the finding goes out through
// Post and NAND_ERROR. A page without spare words has nothing to check.
void StdNand::CheckImageBadBlkmark(u32 words, u8** data, BadBlockMgr::DATA_MODE_E mode, u32 block, u32 page,
                                   const u16* markTable) {
    if (m_bProgPassed || words <= m_MainWords) return;
    const u32 wordBytes = m_DataWidth / 8;
    const u32 spareStart = m_MainWords * wordBytes;
    const u32 spareWords = words - m_MainWords;
    const bool common = mode == BadBlockMgr::DATA_MODE_COMMON;
    char line[160];

    // Starting at 3 under the common mode keeps the one shared buffer from being checked again for
    // other sockets.
    for (int k = common ? 3 : 0; k < MAX_SOCKET_NUM; ++k) {
        // Under the common mode every entry is the one buffer; a scheme that
        // fills only the first is checked there.
        const u8* buf = data[k] ? data[k] : common ? data[0] : nullptr;
        if (!buf) continue;
        const u8* spare = buf + spareStart;

        if (markTable) {
            enum { UNDECIDED, GOOD, BAD } verdict = UNDECIDED;
            // Odd codes are alternatives, and one that holds accepts the page at once, so later
            // entries are not looked at. Even codes are requirements, and one that fails rejects
            // it. If the walk ends undecided, the page is good only if a requirement was seen:
            // table 1, 1, 15 with neither word 0xFFFF is reported with i = 2.
            bool requiredSeen = false;
            u32 i = 0;
            // The walk ends at the table's end or the page's last spare word.
            for (; markTable[i] != kTableEnd && i < spareWords && verdict == UNDECIDED; ++i) {
                const u8* w = spare + i * wordBytes;
                // A byte is widened with 0xFF00 so that the 0xFFFF tests work on 8-bit devices
                // too. Words are stored high byte first, so the low byte of a 16-bit word is the
                // second one.
                u16 word = wordBytes == 2 ? LoadBE16(w) : static_cast<u16>(0xFF00 | w[0]);
                u8 low = wordBytes == 2 ? w[1] : w[0];
                u8 first = w[0];
                switch (markTable[i]) {
                    case 1: if (word == 0xFFFF) verdict = GOOD; break;
                    case 2: requiredSeen = true; if (word != 0xFFFF) verdict = BAD; break;
                    case 3: if (low == 0xFF) verdict = GOOD; break;
                    case 4: requiredSeen = true; if (low != 0xFF) verdict = BAD; break;
                    case 5: if (first == 0xFF) verdict = GOOD; break;
                    case 6: requiredSeen = true; if (first != 0xFF) verdict = BAD; break;
                    default: break;
                }
                // Leaving here skips the increment, so i in the message still names the word that
                // decided.
                if (verdict != UNDECIDED) break;
            }
            if (verdict == GOOD || (verdict == UNDECIDED && requiredSeen)) continue;
            if (common)
                snprintf(line, sizeof line, "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                         static_cast<int>(block), static_cast<int>(page), static_cast<int>(i));
            else
                snprintf(line, sizeof line,
                         "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                         static_cast<int>(block), static_cast<int>(page), k, static_cast<int>(i));
            Post(line);
            NAND_ERROR(553, line);
            return;
        }

        // Without a table one mark is tested, and an offset behind the page's spare words counts
        // as no mark.
        bool bad = false;
        u32 adjusted = 0;
        if (m_DataWidth == 8) {
            bad = m_BadBlkmarkOffset < spareWords && spare[m_BadBlkmarkOffset] != 0xFF;
        } else if (m_DataWidth == 16 && !m_bUse8BitBadBlockMarking) {
            // Bits set in the compare mask are forced to one and so ignored: with mask 0xFF00 the
            // word 0x12FF passes and 0xFFF0 is bad.
            bad = m_BadBlkmarkOffset < spareWords &&
                  (LoadBE16(spare + 2 * m_BadBlkmarkOffset) | m_BBMarkCompMask) != 0xFFFF;
        } else if (m_DataWidth == 16) {
            // The offset counts words, the test reads one byte: offset 5 gives byte 10, or byte
            // 11, the low half of the word, when the option is set. The limit below is therefore
            // in bytes as well.
            adjusted = 2 * m_BadBlkmarkOffset + (m_pFlashAPI->OptionGet(8) ? 1 : 0);
            bad = adjusted < 2 * spareWords && spare[adjusted] != 0xFF;
        }
        if (!bad) continue;
        snprintf(line, sizeof line, "Datafile has invalid bad block mark: blk=%d, page=%d\n", static_cast<int>(block),
                 static_cast<int>(page));
        Post(line);
        snprintf(line, sizeof line,
                 "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = "
                 "%d\n",
                 m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                 static_cast<int>(m_BadBlkmarkOffset));
        Post(line);
        NAND_ERROR(553, line);
        return;
    }
}

// ---------------------------------------------------------------------------
// Block and request

int StdNand::ProgramBlock_Std(ImagePageInfo& info, u32 block, u32* blkInDie) {
    CheckBlockFreePages(info, block);
    if (m_PagesPerBlk == 0) return 0;
    const u32 polls = m_pDevParms->status_poll_cnt;
    int result = 0;
    for (u32 page = 0; page < m_PagesPerBlk && !result; ++page) {
        if (SkipPageAsFree(block, page)) continue;
        u32 words;
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKET_NUM];
        u8 mask = PageDataAndSockets(info, block, page, words, mode, data);
        // Nothing is sent for such a page, so the status still owed by an earlier page waits for
        // the next page that is programmed.
        if (!mask) continue;

        if (m_bCheckImageBBMark && !m_bProgPassed && IsMarkPage(block, page))
            CheckImageBadBlkmark(words, data, mode, block, page, ImageMarkTable(words));

        // The previous page's status is taken before sockets go out for
        // this one: a socket out of the operation would hide its failure.
        result = GetProgResult(block, blkInDie, page);
        // Leaves before the sockets are narrowed, so there is nothing to put back.
        if (result) break;
        const bool partial = mask != 0x0F;
        if (partial) SetDutsState(mask);

        // A failed address set-up must still reach the restore at the end of the loop body, hence
        // a result and not a return.
        if (BlkAddSet(PAGE_PROGRAM, false, block, blkInDie, page, polls, false)) {
            result = 2;
        } else {
            if (mode == BadBlockMgr::DATA_MODE_COMMON)
                PageProgramGang(data[0], words);
            else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
                PageProgramSet(data, words);
            // Starts the programming. Its outcome is not awaited here; the next page's
            // GetProgResult or the final ProgStatusCheck picks it up.
            CmdLatch(PAGE_PROGRAM_CONFIRM);
            IdleLoop(10);
            // With this option the status is read while the sockets are still narrowed, and it is
            // reported under the page's own number.
            if (OptA() & NOA_STATUS_EVERY_PAGE) result = GetProgResult(block, blkInDie, page);
        }
        // Sockets this page took out come back whatever the page gave.
        if (partial) SetDutsState(0xFF);
    }
    return result;
}

// Returns 0 when done, 1 when a host event stopped the run and 6 on failure. Events are looked at
// between blocks, so a block once begun is not cut short by one.
int StdNand::Program_Std(ImagePageInfo& info) {
    const u32 first = info.start_sector;
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(first),
              static_cast<int>(first + info.num_sectors - 1));
    u32 end = first + info.num_sectors;
    u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
    // The scheme's block count limits the range: blocks 1000 to 1099 with a count of 1024 end at
    // 1023.
    if (blocks < end) end = blocks;

    int result = ResetDevice() ? 6 : 0;
    PinSet(m_pinCE, 0);
    // CheckImageBadBlkmark does nothing while this flag is set, so it is cleared before the first
    // page and set again only after the last reset has succeeded.
    m_bProgPassed = false;
    for (u32 block = first; block < end && !result; ++block) {
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        if (!m_pFlashAPI->BlockEnableGet(1, block + m_HostBlkOffset)) continue;
        // The block's various failure codes, such as 2 for the address set-up, all become 6 here.
        if (OnEachDie(block, [&](u32* blkInDie, u32*) { return ProgramBlock_Std(info, block, blkInDie); }))
            result = 6;
    }
    if (!result) result = ProgStatusCheck();
    // The reset is done after a failure too, but its own failure does not replace an earlier
    // result.
    if (ResetDevice() && !result) result = 6;
    if (!result) m_bProgPassed = true;
    return result;
}

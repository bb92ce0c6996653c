// Streamed programming and verification: the host streams the image from its
// storage into the FPGA's buffer ring in 512-byte sectors, and the state
// machine programs or compares each page from there.
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

namespace {

const int kHalfBytes = 8192;
const u32 kSectorBytes = 512;
// Marks bytes of a pseudo page that nobody has written. CreatePseudoImagePageInfo fills with it
// and DestroyPseudoImagePageInfo looks for it.
const u8 kPseudoFill = 0xDE;
const u32 kFillRun = 8;
const char kFillLevelAssert[] = "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS";

// The host takes 64-bit positions with the high word first: 0x100000200 becomes 1 and 0x200.
// VC_Seek puts the host's answer together in the same order.
void Store64(u32* words, u64 value) {
    words[0] = static_cast<u32>(value >> 32);
    words[1] = static_cast<u32>(value);
}

bool FillRun(const u8* p) {
    for (u32 i = 0; i < kFillRun; ++i)
        if (p[i] != kPseudoFill) return false;
    return true;
}

}  // namespace

// The accounting of one streamed run, in bytes of the stream: what the ring
// has been loaded with, what the run has required so far (up to and
// including the next page), where the next page starts in the ring and how
// many sectors the run loaded.
struct StdNand::VcRun {
    int loaded = 0;
    int required = 0;
    int sectors = 0;
    u32 at = 0;
    u32 pagesUsed = 0;  // pages of the request, from its first block, whose ring data were used
};

// Brings the ring up to what the run requires. The preloaded half is used up first: with 2048-byte
// pages the first four need no load, and the fifth, at 8192 loaded and 10240 required, starts one.
void StdNand::VcTopUp(VcRun& run, const char* assertText) {
    if (run.loaded >= run.required) return;
    int n = GetNum512bPages(run.required - run.loaded);
    if (n <= 0) {
        NAND_ERROR(32, assertText);
        return;
    }
    // A load still under way has to finish before the next one is started.
    m_pNandAPI->SD_MassStorageWaitDone();
    m_pNandAPI->SD_MassStorageLoad(n);
    // Both counts grow by what was really ordered, in whole sectors, which is why page and block
    // sizes must come out even for the fill-level check to hold.
    run.loaded += static_cast<int>(kSectorBytes) * n;
    run.sectors += n;
}

// Puts the host's stream at the wanted position and sets the run's starting figures. It must come
// before the first VcTopUp, which works from these figures.
int StdNand::VC_Seek(u64 position, int& loaded, int& required, int& sectors, u32& bufferAddress) {
    m_pNandAPI->SD_MassStorageWaitDone();
    u32 stream[2] = {0, 0}, current[2] = {0, 0}, extra[2] = {0, 0};
    m_pFlashAPI->MassStorageCtl(1, stream, current, extra);
    if (stream[0] != 0 || stream[1] != 1) {
        NAND_ERROR(552, nullptr);
        return 1;
    }
    u64 now = (static_cast<u64>(current[0]) << 32) | current[1];
    // A stream already at the position is left alone; otherwise the host is asked to move it.
    if (now != position) {
        dbgprintf("StdNand::PV_VC: runnning Seek\n");
        u32 id[2] = {0, 1}, to[2], none[2] = {0, 0};
        Store64(to, position);
        if (!m_pFlashAPI->MassStorageCtl(3, id, to, none)) {
            NAND_ERROR(689, nullptr);
            return 1;
        }
    }
    loaded = kHalfBytes;
    required = 0;
    bufferAddress = 0;
    // The preloaded half is not in this count, which covers the sectors that VcTopUp orders.
    sectors = 0;
    // The host has preloaded one half; the run starts in that one.
    if (m_pNandAPI->VC_MassStorageGetCurrentBRAMBuffer() == 1) {
        // All three figures move by the same 8192, so the lead of loaded over required stays one
        // half while the numbers match ring addresses: 16384 loaded, 8192 required, next page at
        // 8192.
        loaded += kHalfBytes;
        required += kHalfBytes;
        bufferAddress += kHalfBytes;
    }
    m_pNandAPI->SD_MassStorageWaitDone();
    m_pNandAPI->VC_MassStorageSetAddrWrapMode(true);
    // Further loads go directly behind the preloaded data, at 8192 or 16384.
    m_pNandAPI->VC_MassStorageSetBRAMAddr(static_cast<u32>(loaded));
    return 1;
}

// Describes a one-block request whose buffer holds a single page at its true image address, so
// that a scheme can be run on it without the stream. The buffer belongs to the host and goes back
// through DestroyPseudoImagePageInfo.
int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& info, int block, int page) {
    // Clearing first leaves the data pointer null if the buffer cannot be had, and the destroy
    // step then does nothing.
    std::memset(&info, 0, sizeof info);
    u8* buffer = static_cast<u8*>(m_pFlashAPI->MemBufGet(m_PageBytes));
    if (!buffer) {
        NAND_ERROR(32, "assert failed: impi.beg_data_p != NULL");
        return 1;
    }
    std::memset(buffer, kPseudoFill, m_PageBytes);
    // Widened before multiplying, since large devices pass 32 bits. Block 2, page 3 with 64 pages
    // of 2048 bytes gives 131 * 2048 = 268288.
    u64 address = (static_cast<u64>(block) * m_PagesPerBlk + static_cast<u32>(page)) * m_PageBytes;
    info.beg_data_p = buffer;
    // The end pointer is inclusive; VcPullPages adds the one back when it works out a size.
    info.end_data_p = buffer + m_PageBytes - 1;
    info.beg_addr_lo = static_cast<u32>(address);
    info.beg_addr_hi = static_cast<u32>(address >> 32);
    info.start_sector = static_cast<u32>(block);
    info.num_sectors = 1;
    info.host20 = 0;
    info.host21 = 1;
    info.host22 = 1;
    info.host24 = 1;
    info.host26 = 0;
    info.data_source = ImagePageInfo::DATA_SOURCE_BUFFER;
    info.stream_pos_lo = info.beg_addr_lo;
    info.stream_pos_hi = info.beg_addr_hi;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, info.beg_addr_lo);
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& info) {
    u8* buffer = info.beg_data_p;
    // Must be read before the buffer is given back. Eight fill bytes left at either end count as a
    // page the scheme did not supply.
    bool filled = buffer && (FillRun(buffer) || FillRun(buffer + m_PageBytes - kFillRun));
    // Returned first, so the job's error does not keep the host's buffer.
    if (buffer) m_pFlashAPI->MemBufFree(buffer);
    // With the pointers cleared a second call neither frees nor reports again.
    info.beg_data_p = nullptr;
    info.end_data_p = nullptr;
    if (filled) NAND_ERROR(552, "VC not compatible with this BBM\n");
}

// Takes pages out of the ring that no page operation used, up to toPage, counted from the
// request's first block. Without it the following block would start on the wrong bytes of the
// stream.
void StdNand::VcPullPages(ImagePageInfo& info, VcRun& run, u32 toPage, const char* assertText) {
    // An empty or reversed range gives 0, and then no page fits and none is copied, though the
    // ring still moves on.
    const u64 bufferBytes = info.end_data_p >= info.beg_data_p ? info.end_data_p - info.beg_data_p + 1 : 0;
    for (; run.pagesUsed < toPage; ++run.pagesUsed) {
        u32 p = run.pagesUsed % m_PagesPerBlk;
        // The same lookahead as a page operation: the next page is loaded
        // while this one is taken out of the ring.
        if (p == 0) {
            // The first page of a block orders itself and its successor, the middle ones only
            // their successor, the last none. For 64 pages that is 2 + 62 = 64, so loaded and
            // required meet at the block's end.
            run.required += static_cast<int>(m_PageBytes);
            VcTopUp(run, assertText);
        }
        if (p != m_PagesPerBlk - 1) {
            run.required += static_cast<int>(m_PageBytes);
            VcTopUp(run, assertText);
        }
        // The page goes to its own place in the request's buffer, which
        // holds that page of the image on a host that keeps one.
        u64 address = (static_cast<u64>(info.start_sector) * m_PagesPerBlk + run.pagesUsed) * m_PageBytes;
        // The subtraction wraps when the address lies below the buffer's start, so the next line
        // tests the address before it relies on the offset.
        u64 offset = address - info.BegAddr();
        if (address >= info.BegAddr() && offset + m_PageBytes <= bufferBytes)
            m_pNandAPI->VC_CopyBRAMBuffer(info.beg_data_p + offset, m_PageBytes, run.at, true);
        // Moves on even if the page was not copied, because its bytes take up room in the ring all
        // the same.
        run.at += m_PageBytes;
        if (p == m_PagesPerBlk - 1 && run.loaded != run.required) NAND_ERROR(32, kFillLevelAssert);
    }
}

// Fetches the state machine's result for a page that was started earlier, so it runs before the
// next page is started. The final flag changes the message and nothing else.
int StdNand::VcCollect(DEV_OP_E op, u32 block, u32 page, bool final, int failCode) {
    u8 r = m_pNandAPI->SM_VerData_GetResult();
    if (!r) return 0;
    u32 bits = r;
    // For a verify the differing bits are weighed first, and sockets cleared there do not count as
    // failures. Program and blank check take the result as it is.
    if (op == VERIFY) bits = ProcessVerifyBitFail(block, page, r, nullptr);
    if (!bits) return 0;
    dbgprintf(final ? "Final Prog/Verify fail @ blk %d, page %d\n" : "Prog/Verify fail @ blk %d, page %d\n",
              static_cast<int>(block), static_cast<int>(page));
    int answer = m_pFlashAPI->MisCompareReport(op, SmResultSockets(bits), DeviceAddrCompute(block, page), 0);
    // A refusal ends the run, a repositioned one too.
    return answer ? 0 : failCode;
}

int StdNand::PV_VC(ImagePageInfo& info, DEV_OP_E op) {
    int failCode;
    const char* label;
    switch (op) {
        case BLANKCHECK: failCode = 11; label = "Blank  "; break;
        case PROGRAM: failCode = 6; label = "Program"; break;
        case VERIFY: failCode = 11; label = "Verify "; break;
        default: NAND_ERROR(32, nullptr); return 11;
    }
    const bool verify = op == VERIFY;
    const u32 first = info.start_sector;
    // The stream covers the whole request even when the scheme's range ends sooner; the tail after
    // the block loop uses this end for its message.
    const u32 requestEnd = first + info.num_sectors;
    const u32 end = VerifyRangeEnd(info);
    dbgprintf("StdNand::PV_VC runs blk %d to %d\n", static_cast<int>(first), static_cast<int>(end - 1));

    // All ones in both halves means that the host gave no stream position, and the image address
    // takes its place.
    bool noStreamPos = info.stream_pos_hi == 0xFFFFFFFFu && info.stream_pos_lo == 0xFFFFFFFFu;
    u64 position = noStreamPos ? info.BegAddr() : (static_cast<u64>(info.stream_pos_hi) << 32) | info.stream_pos_lo;
    // Compared with the start of the previous streamed run, so a pass over the same data, such as
    // a verify after a program, is not counted as repositioned.
    const bool repositioned = position != m_StreamPos;
    VcRun run;
    VC_Seek(position, run.loaded, run.required, run.sectors, run.at);

    int result = 0;
    if (ResetDevice()) result = failCode;
    PinSet(m_pinCE, 0);
    if (m_pFlashAPI->SysEvtChk()) result = 1;
    if (first < end)
        dbgprintf("StdNand::%s_VC() blk %d to %d\n", label, static_cast<int>(first), static_cast<int>(end - 1));
    m_pNandAPI->SM_Clear();

    static const char kTopUpAssert[] = "assert failed: nNumPages_MS > 0";
    bool half = false;
    u32 phys[4], blkInDie[4], dieOf[4];
    for (u32 block = first; block < end && !result; ++block) {
        // Counted in pages from the request's start, as pagesUsed is: first block 10, block 12 and
        // 64 pages give 192.
        const u32 blockEnd = (block + 1 - first) * m_PagesPerBlk;
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        // A block the job leaves out still has its bytes in the stream.
        if (!m_pFlashAPI->BlockEnableGet(1, block)) {
            VcPullPages(info, run, blockEnd, kTopUpAssert);
            continue;
        }
        if (verify) {
            GangRead();
            LoadPageBudget(block);
            LoadBlockBudgets(block);
        }
        // With on-chip ECC expected, the spare words are left out of the compare, because the
        // device may write its own bytes there.
        u32 exclusion = verify && m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) ? m_SpareWords : 0;
        BlockNumTranslate(block, phys, blkInDie, dieOf);

        for (u32 die = 0; die < Dies() && !result; ++die) {
            if (!CheckDieExist(die, dieOf) || !SwitchToDie(die, dieOf)) continue;
            GangRead();
            m_pNandAPI->SM_SetSwitchMask(2, 0);
            CompMaskSet(m_DefaultMarkMask);
            // The first page has no predecessor to order it, so it is loaded ahead of the loop;
            // from then on each page orders the next.
            run.required += static_cast<int>(m_PageBytes);
            VcTopUp(run, kTopUpAssert);

            for (u32 p = 0; p < m_PagesPerBlk && !result; ++p) {
                u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
                // The ring is accounted in full pages, so a shorter page would put the following
                // ones out of step.
                if (words != m_PageWords) {
                    NAND_ERROR(553, "VC des not support  partial page yet\n");
                    return failCode;
                }
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
                u8* data[MAX_SOCKET_NUM] = {};
                m_bb_mgr_p->PageDataGet(block, p, mode, data, info);
                if (mode == BadBlockMgr::DATA_MODE_COMMON) {
                    u64 address = (static_cast<u64>(block) * m_PagesPerBlk + p) * m_PageBytes;
                    u64 offset = address - info.BegAddr();
                    // The ring can deliver a page only as it stands in the image. The scheme's
                    // pointer must therefore lie exactly at the page's offset in the request's
                    // buffer; one that points to changed or moved data is refused.
                    uintptr_t at = reinterpret_cast<uintptr_t>(info.beg_data_p);
                    if (address < info.BegAddr() || reinterpret_cast<uintptr_t>(data[0]) - at != offset) {
                        dbgprintf("This special BBM might can't run with VC\n");
                        NAND_ERROR(553, "buf_p != data_pp[0]");
                        return failCode;
                    }
                } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
                    // The scheme is run a second time on a page of fill bytes, to find out whether
                    // it supplies the data itself. These pointers are dropped; the cycles below
                    // use those of the first call.
                    ImagePageInfo pseudo;
                    CreatePseudoImagePageInfo(pseudo, static_cast<int>(block), static_cast<int>(p));
                    u8* unused[MAX_SOCKET_NUM] = {};
                    m_bb_mgr_p->PageDataGet(block, p, mode, unused, pseudo);
                    DestroyPseudoImagePageInfo(pseudo);
                } else {
                    NAND_ERROR(553, nullptr);
                    return failCode;
                }

                u32 address[5];
                GenerateDevAddr(blkInDie, p, address);
                m_pNandAPI->SM_SetNandAddr(address, half);
                if (p > 0) {
                    // The previous page's result has to be fetched before the next operation
                    // starts on the machine.
                    int r = VcCollect(op, block, p - 1, false, failCode);
                    if (r) result = r;
                }
                // The page's own sectors must have arrived in the ring before the machine reads
                // them.
                m_pNandAPI->SD_MassStorageWaitDone();

                if (mode == BadBlockMgr::DATA_MODE_COMMON) {
                    m_pNandAPI->VC_StartOp(op, words - exclusion, run.at, true, repositioned, half);
                } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
                    // The processor drives the bus for these pages, so the machine's switch
                    // setting is lifted around them and put back afterwards.
                    m_pNandAPI->SM_ResetSwitchMask();
                    int r = 0;
                    if (op == PROGRAM) {
                        // A write that could not be set up or stayed busy has made its own report,
                        // so no status is read for it.
                        if (PerSocketPageWrite(block, blkInDie, p, data, words)) r = PerSocketPageStatus(block, p);
                    } else if (verify) {
                        r = ReadSetUp(block, blkInDie, p, false, true) ? 2
                                                                         : PageVerifySet(block, p, data, words - exclusion);
                    }
                    if (!result) result = r;
                    m_pNandAPI->SM_SetSwitchMask(2, 0);
                }

                if (p != m_PagesPerBlk - 1) {
                    // Ordered while the current page is being worked on, so loading and
                    // programming overlap. The last page orders nothing, which leaves the block
                    // balanced.
                    run.required += static_cast<int>(m_PageBytes);
                    VcTopUp(run, kTopUpAssert);
                }
                // A page with data per socket moves on as well: its bytes are in the ring although
                // they were not used.
                run.at += m_PageBytes;
                ++run.pagesUsed;
                half = !half;
            }

            if (!result) {
                // The last page has no successor in the loop to collect its result.
                int r = VcCollect(op, block, m_PagesPerBlk - 1, true, failCode);
                if (r) result = r;
            }
            // The accounting holds for whole blocks; a run stopped inside
            // one is settled by the tail.
            if (!result && run.loaded != run.required) NAND_ERROR(32, kFillLevelAssert);
            m_pNandAPI->SM_ResetSwitchMask();
        }
        // Catches up when no die took the block, so that the ring stands at the next block's first
        // page.
        if (!result && run.pagesUsed < blockEnd) VcPullPages(info, run, blockEnd, kTopUpAssert);
    }

    const u32 requestPages = info.num_sectors * m_PagesPerBlk;
    // A repositioned run takes the rest of the request out of the stream even after a failure or a
    // shortened range. A repeat at the same position leaves it.
    if (repositioned && run.pagesUsed < requestPages) {
        dbgprintf("StdNand::%s_VC() blk %d to %d - Calc CRC\n", label,
                  static_cast<int>(first + run.pagesUsed / m_PagesPerBlk), static_cast<int>(requestEnd - 1));
        VcPullPages(info, run, requestPages, "assert failed: nNumPages_MS>0");
    }

    // The last load has to end before the loader is taken out of the wrap mode that VC_Seek
    // switched on.
    m_pNandAPI->SD_MassStorageWaitDone();
    m_pNandAPI->VC_MassStorageSetAddrWrapMode(false);
    m_pNandAPI->SD_MassStorageSetNumPages(16);
    m_pNandAPI->SM_ResetSwitchMask();
    // The start of the run is kept, not its end, since the next run compares its own start with
    // it.
    m_StreamPos = position;

    if (run.sectors) {
        u32 id[2] = {0, 1}, to[2], none[2] = {0, 0};
        // Tells the host how far the ordered sectors reach: 40 sectors put the position 20480
        // bytes behind the start. A run that ordered none leaves the host's position alone.
        Store64(to, position + static_cast<u64>(kSectorBytes) * static_cast<u32>(run.sectors));
        m_pFlashAPI->MassStorageCtl(2, id, to, none);
    }

    if (!result) result = ProgStatusCheck();
    // The reset follows a failed run too, and an earlier result is kept over its own.
    if (ResetDevice() && !result) result = failCode;
    return result;
}

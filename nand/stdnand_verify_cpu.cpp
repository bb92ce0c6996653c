// Verification with every cycle from the processor, and the pieces every
// verify path shares: the range, the page and block bit-error budgets, the
// compare of one common page or of per-socket pages, and the judgement of
// sockets whose data differ.
#include <cstdio>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "bus.h"
#include "bytes.h"
#include "cpu.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using stdnand_detail::IdleLoop;

namespace {

const u32 kNoBlockLimit = 0x0FFFFFFF;
const u32 kJobStepVerifyReadRange = 13;
const u32 kNandCfgPerSocketCompare = 0x8;

int BitCount(u32 v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared by the verify paths

u32 StdNand::VerifyRangeEnd(const ImagePageInfo& info) {
    const u32* step = m_pFlashAPI->JobStepGet();
    u32 blocks = step && step[0] == kJobStepVerifyReadRange ? m_bb_mgr_p->NumBlocksReadGet()
                                                            : m_bb_mgr_p->NumBlocksProgGet();
    u32 end = info.start_sector + info.num_sectors;
    return blocks < end ? blocks : end;
}

void StdNand::LoadPageBudget(u32 block) {
    u32 scheme = static_cast<u32>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(block)));
    m_ErrBitsPerPage[0] = scheme < m_ErrBitsPerPage[1] ? scheme : m_ErrBitsPerPage[1];
}

u32 StdNand::EccExcludedWords(u32 block) { return QueryExpOnChipECCState(static_cast<int>(block)) ? m_SpareWords : 0; }

u16 StdNand::ProcessVerifyBitFail(u32 block, u32 page, u16 bits, int* counts) {
    return VerifyBitFailCharged(block, page, bits, counts, nullptr);
}

u16 StdNand::VerifyBitFailCharged(u32 block, u32 page, u16 bits, const int* counts, const int* charged) {
    u8 sectors[16][4] = {};
    u32 errors[MAX_SOCKET_NUM] = {};
    bool considered[MAX_SOCKET_NUM] = {};
    u16 result;
    if (!counts) {
        result = bits;
        u32 status = m_pNandAPI->GetBitErrStatus(sectors, static_cast<u16>(m_MainWords * (m_DataWidth / 8)));
        if (!status) return bits;
        const bool sectorCounters = m_pNandAPI->FpgaVersion() == 0xF116;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            considered[i] = (bits & (1u << i)) && !(bits & (1u << (i + 4)));
            errors[i] = sectorCounters ? (status >> (8 * i)) & 0xFF : (status >> (4 * i)) & 0xF;
        }
    } else {
        result = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            considered[i] = counts[i] > 0;
            errors[i] = considered[i] ? static_cast<u32>(counts[i]) : 0;
        }
    }

    char line[160];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!considered[i]) continue;
        const u32 e = errors[i];
        // What an earlier call already took for this page counts once.
        const u32 taken = charged && charged[i] > 0 ? static_cast<u32>(charged[i]) : 0;
        const u32 charge = e > taken ? e - taken : 0;
        const int shown = 4 - i;
        if (e <= m_ErrBitsPerPage[0] && charge <= m_BlockErrBitsLeft[i]) {
            result = static_cast<u16>(result & ~(1u << i));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", static_cast<int>(block),
                      static_cast<int>(page), shown, static_cast<int>(e));
        } else {
            result = static_cast<u16>(result | (1u << i));
            snprintf(line, sizeof line, "Verify blk %d page %d - fail Skt%d (%d bit-errors)\n", static_cast<int>(block),
                     static_cast<int>(page), shown, static_cast<int>(e));
            Post(line);
        }
        if (m_BlockErrBitsLeft[i] >= charge) {
            m_BlockErrBitsLeft[i] -= charge;
        } else {
            snprintf(line, sizeof line,
                     "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this "
                     "block)\n",
                     static_cast<int>(block), static_cast<int>(page), shown, static_cast<int>(e),
                     static_cast<int>(m_BlockErrBitsLeft[i]));
            Post(line);
            m_BlockErrBitsLeft[i] = 0;
        }
    }

    const u32 limit = m_pNandAPI->ErrBitsPerSector();
    if (m_pNandAPI->FpgaVersion() == 0xF116 && limit > 0) {
        const u32 mainSectors = m_MainWords * (m_DataWidth / 8) / 512;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            for (u32 j = 0; j < mainSectors && j < 16; ++j) {
                if (sectors[j][i] <= limit) continue;
                result = static_cast<u16>(result | (1u << i));
                snprintf(line, sizeof line, "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)\n",
                         static_cast<int>(block), static_cast<int>(page), static_cast<int>(j), 4 - i, sectors[j][i]);
                Post(line);
                break;
            }
        }
    }
    return result;
}

int StdNand::PageVerifyGang(u32 block, u32 page, u8* data, u32 words) {
    CompMaskSet(m_DefaultMarkMask);
    const u32 budget = m_ErrBitsPerPage[0];
    u32 records[MAX_SOCKET_NUM] = {};
    u16 bits;
    if (budget) {
        int limit = static_cast<int>(budget);
        bits = m_DataWidth == 16 ? m_pNandAPI->DataCompareBuff16(data, words, limit, records)
                                 : m_pNandAPI->DataCompareBuff8(data, words, limit, records);
        int counts[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) counts[i] = static_cast<int>(records[i] >> 24);
        ProcessVerifyBitFail(block, page, 0, counts);
    } else {
        bits = m_DataWidth == 16 ? m_pNandAPI->DataCompareBuff16(data, words)
                                 : m_pNandAPI->DataCompareBuff8(data, words);
    }
    if (!bits) return 0;
    int answer = MisCompare(VERIFY, static_cast<u8>(bits & 0xFF), DeviceAddrCompute(block, page), CompDataGet());
    if (budget) {
        char line[160];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (!(bits & (1u << i))) continue;
            snprintf(line, sizeof line, "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n",
                     i, static_cast<int>(records[i] >> 24), static_cast<int>(records[i] & 0xFFFFFF),
                     static_cast<int>(block), static_cast<int>(page));
            Post(line);
        }
    }
    return answer == 0 ? 11 : 0;
}

int StdNand::PageVerifySet(u32 block, u32 page, u8** data, u32 words) {
    CompMaskSet(m_DefaultMarkMask);
    const bool wide = m_DataWidth == 16;
    const u32 laneBits = wide ? 0xFFFF : 0xFF;
    const u32 cfg = m_pNandAPI->NandCfgAddr();
    int counts[MAX_SOCKET_NUM] = {};
    int charged[MAX_SOCKET_NUM] = {};
    for (u32 j = 0; j < words; ++j) {
        u16 expected[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            // A socket without data is out of this page; all ones keep its
            // lane quiet.
            expected[i] = static_cast<u16>(laneBits);
            if (data[i]) expected[i] = wide ? LoadBE16(data[i] + 2 * j) : data[i][j];
            platform::BusWrite16(m_pNandAPI->DutDataAddr(i), expected[i]);
        }
        u16 saved = platform::BusRead16(cfg);
        platform::BusWrite16(cfg, static_cast<u16>(saved | kNandCfgPerSocketCompare));
        u16 bits = GangRead();
        platform::BusWrite16(cfg, saved);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) platform::BusWrite16(m_pNandAPI->DutDataAddr(i), 0);
        if (!(bits & 0x0F)) continue;

        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (!(bits & (1u << i)) || !data[i] || static_cast<u32>(counts[i]) > m_ErrBitsPerPage[0]) continue;
            u16 got = platform::BusRead16(m_pNandAPI->DutReadAddr(i));
            counts[i] += BitCount((got ^ expected[i]) & laneBits);
        }
        u16 r = VerifyBitFailCharged(block, page, 0, counts, charged);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) charged[i] = counts[i];
        if (!r) continue;
        if (m_ErrBitsPerPage[0]) {
            char line[160];
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                if (!(r & (1u << i))) continue;
                snprintf(line, sizeof line,
                         "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", i, counts[i],
                         static_cast<int>(j), static_cast<int>(block), static_cast<int>(page));
                Post(line);
            }
        }
        if (MisCompare(VERIFY, static_cast<u8>(r & 0xFF), DeviceAddrCompute(block, page) + j, 0) == 0) return 11;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Reads of a page

int StdNand::ReadSetUp(u32 block, u32* blkInDie, u32 page, bool irqOff, bool confirmAgain) {
    if (!IsTwoByteRead()) return BlkAddSet(READ_MAIN_ARRAY, true, block, blkInDie, page, m_read_timeout, false);
    u32 saved = irqOff ? platform::CpuIrqMask() : 0;
    int failed = BlkAddSet(READ_MAIN_ARRAY, false, block, blkInDie, page, m_read_timeout, false);
    if (!failed) CmdLatch(READ_CONFIRM);
    if (irqOff) platform::CpuIrqRestore(saved);
    if (failed) return 1;
    if (BusyWait(static_cast<int>(m_read_timeout), READ, DeviceAddrCompute(block, page), true)) return 1;
    CmdLatch(READ_MAIN_ARRAY);
    if (confirmAgain && (OptA() & NOA_READ_CONFIRM)) CmdLatch(READ_CONFIRM);
    IdleLoop(10);
    return 0;
}

// ---------------------------------------------------------------------------
// Block and request

int StdNand::VerifyBlock_Std(ImagePageInfo& info, u32 block, u32* blkInDie) {
    LoadPageBudget(block);
    // The base scheme answers -1: no limit.
    if (static_cast<u32>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block))) < kNoBlockLimit) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        NAND_ERROR(552, "TotallyErrorBitsAllowedInBlock not supported on QKI");
        return 11;
    }
    const u32 excluded = EccExcludedWords(block);
    const bool irqOff = (OptC() & NOC_VERIFY_IRQ_OFF) != 0;
    int result = 0;
    for (u32 page = 0; page < m_PagesPerBlk && !result; ++page) {
        u32 words;
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKET_NUM];
        u8 mask = PageDataAndSockets(info, block, page, words, mode, data);
        if (!mask) continue;
        const bool partial = mask != 0x0F;
        if (partial) SetDutsState(mask);
        u32 compared = words > excluded ? words - excluded : 0;
        if (ReadSetUp(block, blkInDie, page, irqOff, true))
            result = 2;
        else if (mode == BadBlockMgr::DATA_MODE_COMMON)
            result = PageVerifyGang(block, page, data[0], compared);
        else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
            result = PageVerifySet(block, page, data, compared);
        if (partial) SetDutsState(0xFF);
    }
    if ((OptB() & NOB_RESET_AFTER_VERIFY) && ResetDie() && !result) result = 11;
    return result;
}

int StdNand::Verify_Std(ImagePageInfo& info) {
    const u32 first = info.start_sector;
    dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(first),
              static_cast<int>(first + info.num_sectors - 1));
    const u32 end = VerifyRangeEnd(info);
    PinSet(m_pinCE, 0);
    int result = 0;
    for (u32 block = first; block < end && !result; ++block) {
        if (!m_pFlashAPI->BlockEnableGet(1, block + m_HostBlkOffset)) continue;
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        if (OnEachDie(block, [&](u32* blkInDie, u32*) { return VerifyBlock_Std(info, block, blkInDie); }))
            result = 11;
    }
    if (ResetDevice() && !result) result = 11;
    return result;
}

// The device's one-time-programmable areas: each is reached by the device's
// entry commands and then programmed, verified, blank-checked or read like
// a piece of a page.
#include <cstdio>

#include "NANDAPI.h"
#include "bus.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

bool StdNand::SectorRange(u32 index, u64* first, u64* words) {
    *first = *words = 0;
    if (m_pDevSectors) {
        if (index >= GetNumSectors()) return false;
        *first = m_pDevSectors[index].first;
        *words = static_cast<u64>(m_pDevSectors[index].last) - m_pDevSectors[index].first + 1;
        return true;
    }
    // The 64-bit table has one entry per block as well.
    if (m_pDevSectorGroups && m_pDevParms64 && index < m_pDevParms64->num_sectors) {
        *first = m_pDevSectorGroups[index].first;
        *words = m_pDevSectorGroups[index].last - m_pDevSectorGroups[index].first + 1;
        return true;
    }
    return false;
}

void StdNand::OtpAddress(u8 command, const u32* rows, u32 column) {
    if (!NandAddrCycles(m_AleStyle)) return;
    CmdLatch(command);
    if (OptA() & NOA_CE_TOGGLE_AFTER_CMD) ChipEnablePulse();
    SendAddress(column, rows, false);
}

int StdNand::OtpItem(OtpOp op, u32 index, u8* data, u64 words) {
    const NAND_OTP_Info& otp = *m_pOTPInfo;
    const NAND_OTP_Item& item = otp.items[index];
    const u32 wordBytes = m_DataWidth / 8;
    u32 blkInDie[MAX_SOCKET_NUM], dieOf[MAX_SOCKET_NUM];
    BlockNumTranslate(item.block, nullptr, blkInDie, dieOf);
    const u32 base = ((blkInDie[0] << 12) | item.page) + item.column;
    const u32 port = m_pNandAPI->SinglePortAddr();

    for (u32 die = 0; die < Dies(); ++die) {
        if (!CheckDieExist(die, dieOf) || !SwitchToDie(die, dieOf)) continue;
        PinSet(m_pinCE, 0);
        if (ResetDie()) return op == OTP_PROGRAM ? 6 : 12;
        if (op == OTP_READ && index == 0) m_pFlashAPI->WaitUs(50000);
        PinSet(m_pinCE, 0);
        for (u32 c = 0; c < otp.cmd_count && c < sizeof otp.entry_cmds; ++c) CmdLatch(otp.entry_cmds[c]);
        u32 rows[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) rows[i] = blkInDie[i] * m_PagesPerBlk + (item.page & 0xFFFF);
        OtpAddress(op == OTP_PROGRAM ? PAGE_PROGRAM : READ_MAIN_ARRAY, rows, item.column);
        if (op == OTP_PROGRAM) {
            PinSet(m_pinCE, 0);
            if (m_DataWidth == 8)
                m_pNandAPI->DataWriteBuff8(data, static_cast<u32>(words));
            else if (m_DataWidth == 16)
                m_pNandAPI->DataWriteBuff16(data, static_cast<u32>(words));
            if (otp.flags & 2) CmdLatch(otp.prog_cmd);
        } else if (otp.flags & 1) {
            CmdLatch(otp.read_cmd);
        }
        PinSet(m_pinCE, 0);
        m_pFlashAPI->WaitMs(5);

        u8* at = data;
        switch (op) {
            case OTP_PROGRAM: {
                // A program the device reports as failed is a failure here
                // too, not something to leave to a verify that may not come.
                CmdLatch(READ_STATUS);
                SetStatusCompare();
                u16 bits = StatusPoll(static_cast<int>(m_pDevParms->status_poll_cnt),
                                      (OptC() & NOC_STATUS_CMD_EACH_POLL) != 0, 10);
                if (bits && MisCompare(PROGRAM, static_cast<u8>(bits & 0xFF), base, CompDataGet()) == 0) return 6;
                break;
            }
            case OTP_READ:
                for (u64 k = 0; k < words; ++k, at += wordBytes) {
                    u16 v = platform::BusRead16(port);
                    if (m_DataWidth == 8)
                        *at = static_cast<u8>(v);
                    else if (m_DataWidth == 16)
                        StoreBE16(at, v);
                }
                break;
            case OTP_VERIFY:
                CompMaskSet(m_DefaultMarkMask);
                for (u64 k = 0; k < words; ++k, at += wordBytes) {
                    CompDataSet(m_DataWidth == 16 ? LoadBE16(at) : at[0]);
                    u16 bits = GangRead();
                    if (bits && MisCompare(VERIFY, static_cast<u8>(bits & 0xFF), base + static_cast<u32>(k),
                                           CompDataGet()) == 0)
                        return 11;
                }
                break;
            case OTP_BLANKCHECK:
                CompMaskSet(m_DefaultMarkMask);
                CompDataSet(0xFFFF);
                for (u64 k = 0; k < words; ++k) {
                    u16 bits = GangRead();
                    if (bits && MisCompare(BLANKCHECK, static_cast<u8>(bits & 0xFF), base + static_cast<u32>(k),
                                           0xFFFF) == 0)
                        return 3;
                }
                break;
        }
    }
    return 0;
}

int StdNand::OtpRun(OtpOp op, ImagePageInfo* info) {
    if (op == OTP_BLANKCHECK) dbgprintf("StdNand::BlankCheckOTP()\n");
    const NAND_OTP_Info& otp = *m_pOTPInfo;
    u64 requestFirst = 0, unused = 0;
    if (info) SectorRange(info->start_sector, &requestFirst, &unused);
    const u32 wordBytes = m_DataWidth / 8;
    int result = 0;
    for (u32 i = 0; i < otp.count && !result; ++i) {
        const NAND_OTP_Item& item = otp.items[i];
        bool visit;
        if (op == OTP_BLANKCHECK)
            visit = m_pFlashAPI->BlockEnableGet(1, item.sector) || m_bForceOTPBlankCheck;
        else
            visit = item.sector - info->start_sector < info->num_sectors && m_pFlashAPI->BlockEnableGet(1, item.sector);
        if (!visit) continue;
        switch (op) {
            case OTP_PROGRAM: dbgprintf("StdNand::ProgramOTP() sector #%d\n", static_cast<int>(i)); break;
            case OTP_VERIFY: dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", static_cast<int>(i)); break;
            case OTP_READ: dbgprintf("StdNand::ReadOTP() sector #%d\n", static_cast<int>(i)); break;
            case OTP_BLANKCHECK: break;
        }
        u64 first = 0, words = 0;
        SectorRange(item.sector, &first, &words);
        u8* data = nullptr;
        if (info) {
            // The area must lie inside the request's buffer.
            const u64 offset = (first - requestFirst) * wordBytes;
            const u64 available = info->end_data_p >= info->beg_data_p
                                      ? static_cast<u64>(info->end_data_p - info->beg_data_p) + 1
                                      : 0;
            if (first < requestFirst || offset + words * wordBytes > available) {
                NAND_ERROR(40, nullptr);
                return op == OTP_PROGRAM ? 6 : op == OTP_VERIFY ? 11 : 12;
            }
            data = info->beg_data_p + offset;
        }
        result = OtpItem(op, i, data, words);
    }
    if (op == OTP_BLANKCHECK && !result) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return result;
}

int StdNand::ProgramOTP(ImagePageInfo& info) { return OtpRun(OTP_PROGRAM, &info); }
int StdNand::VerifyOTP(ImagePageInfo& info) { return OtpRun(OTP_VERIFY, &info); }
int StdNand::ReadOTP(ImagePageInfo& info) { return OtpRun(OTP_READ, &info); }
int StdNand::BlankCheckOTP() { return OtpRun(OTP_BLANKCHECK, nullptr); }

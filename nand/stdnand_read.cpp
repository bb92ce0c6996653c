// Read: the selected socket's device back into the memory the scheme names,
// page by page, with the host told before and after every device access.
#include "NANDAPI.h"
#include "bus.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

// The four register addresses are asked from the host once and kept while the flag stays set; the
// values themselves are read from the bus on each call.
void StdNand::GetDutsValue(u16* values) {
    if (!m_bDutReadRegsKnown) {
        for (u32 i = 0; i < 4; ++i) m_DutReadRegs[i] = m_pFlashAPI->RegAddrGet(13 + i);
        m_bDutReadRegsKnown = true;
    }
    for (int i = 0; i < 4; ++i) values[i] = platform::BusRead16(m_DutReadRegs[i]);
}

// Returns 0 when done, 1 when a host event stopped the run and 12 on failure.
int StdNand::Read(ImagePageInfo& info) {
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 12;
    const u32 first = info.start_sector;
    u32 end = first + info.num_sectors;
    const u32 blocks = m_bb_mgr_p->NumBlocksReadGet();
    if (blocks < end) end = blocks;
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(first), static_cast<int>(end) - 1);

    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    PinSet(m_pinCE, 0);
    const u32 port = m_pNandAPI->SinglePortAddr();
    const bool wide = m_DataWidth == 16;
    int result = 0;
    for (u32 block = first; block < end && !result; ++block) {
        if (m_pFlashAPI->SysEvtChk()) {
            result = 1;
            break;
        }
        u32 phys[MAX_SOCKET_NUM], blkInDie[MAX_SOCKET_NUM], dieOf[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, blkInDie, dieOf);
        for (u32 die = 0; die < Dies() && !result; ++die) {
            // A die that holds this block for no socket is passed over, and so is one that cannot
            // be selected.
            if (!CheckDieExist(die, dieOf) || !SwitchToDie(die, dieOf)) continue;
            for (u32 page = 0; page < m_PagesPerBlk && !result; ++page) {
                u8* buffer = nullptr;
                u32 words = m_bb_mgr_p->NumWordsReadPerPageGet(block, page);
                m_bb_mgr_p->PageDataGetRead(block, page, buffer, info);
                // Without a buffer the scheme does not want the page, and the device is not
                // touched for it.
                if (!buffer) continue;
                m_pFlashAPI->ReadAccessNotify(1);
                // A failed set-up leaves without the second notice.
                if (ReadSetUp(block, blkInDie, page, false, true)) {
                    result = 12;
                    break;
                }
                m_pFlashAPI->ReadAccessNotify(2);
                for (u32 w = 0; w < words; ++w) {
                    // The port address stays the same; the device moves to its next word with each
                    // read cycle.
                    u16 v = platform::BusRead16(port);
                    if (wide) {
                        // The high byte goes first, so 0x1234 is stored as 12 34, the order in
                        // which the image checks load words.
                        StoreBE16(buffer, v);
                        buffer += 2;
                    } else {
                        *buffer++ = static_cast<u8>(v);
                    }
                }
            }
        }
    }
    // The OTP areas are read only after the main array came through without an error.
    if (!result && m_pOTPInfo) result = ReadOTP(info);
    m_pFlashAPI->ReadAccessNotify(1);
    // The closing reset is a device access too, so it stands between the two notices.
    if (ResetDevice() && !result) result = 12;
    m_pFlashAPI->ReadAccessNotify(2);
    // The scheme hears of new image data only when the whole read succeeded, so a partial image is
    // not announced.
    if (!result) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

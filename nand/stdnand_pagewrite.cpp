// Page data onto the data lanes, common or per socket, and the programming
// of one page on one socket alone.
#include "NANDAPI.h"
#include "bus.h"
#include "bytes.h"
#include "cpu.h"
#include "stdnand.h"
#include "stdnand_internal.h"

void StdNand::PageProgramGang(const u8* data, u32 words) {
    if (m_DataWidth == 16) {
        m_pNandAPI->DataWriteBuff16(data, words);
        return;
    }
    bool irqOff = (OptA() & NOA_READ_CONFIRM) != 0;
    u32 saved = irqOff ? platform::CpuIrqMask() : 0;
    m_pNandAPI->DataWriteBuff8(data, words);
    if (irqOff) platform::CpuIrqRestore(saved);
}

void StdNand::PageProgramSet(u8** data, u32 words) {
    u32 lane = m_pNandAPI->LaneMaskAddr();
    bool wide = m_DataWidth == 16;
    for (u32 j = 0; j < words; ++j) {
        for (int i = 0; i < 4; ++i) {
            // A socket without data gets all ones, which programs nothing.
            u16 word = wide ? 0xFFFF : 0xFF;
            if (data[i]) word = wide ? LoadBE16(data[i] + 2 * j) : data[i][j];
            platform::BusWrite16(m_pNandAPI->DutDataAddr(i), word);
        }
        u16 savedLanes = platform::BusRead16(lane);
        platform::BusWrite16(lane, 0xFFFF);
        GangWrite(0);
        platform::BusWrite16(lane, savedLanes);
        for (int i = 0; i < 4; ++i) platform::BusWrite16(m_pNandAPI->DutDataAddr(i), 0);
    }
}

int StdNand::DisableAllDutsExcept(int socket, bool* disabled) {
    int enabled = 0;
    for (int i = 0; i < 4; ++i) {
        u32 n = BadBlockMgr::SocketNumChange(static_cast<u32>(i) + 1);
        disabled[i] = false;
        if (i == socket) continue;
        enabled = m_pFlashAPI->SocketEnabledGet(n);
        if (enabled == 1) {
            m_pFlashAPI->SocketStateSet(4, n);
            disabled[i] = true;
        }
    }
    return enabled;
}

int StdNand::PageProgramDut(int socket, u32 block, u32* blkInDie, u32 page, const u8* data, u32 words) {
    PinSet(m_pinCE, 1);
    bool disabled[4];
    DisableAllDutsExcept(socket, disabled);
    ChipEnablePulse();

    int result = 0;
    u32 polls = m_pDevParms->status_poll_cnt;
    if (BlkAddSet(PAGE_PROGRAM, false, block, blkInDie, page, polls, false)) {
        result = 2;
    } else if (m_pFlashAPI->SysEvtChk()) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        CmdLatch(PAGE_PROGRAM_CONFIRM);
        stdnand_detail::IdleLoop(10);
        BusyWait(static_cast<int>(polls), PROGRAM, DeviceAddrCompute(block, page), false);
    }

    for (int i = 0; i < 4; ++i)
        if (i != socket && disabled[i])
            m_pFlashAPI->SocketStateSet(1, BadBlockMgr::SocketNumChange(static_cast<u32>(i) + 1));
    ChipEnablePulse();
    return result;
}

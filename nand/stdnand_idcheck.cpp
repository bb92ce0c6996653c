// Preparation of one device cycle, and the ID checks that prove every
// socket holds the expected device.
#include <cstdio>
#include <cstring>
#include <string>

#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand_detail;

namespace {
// Socket adapters that have no pin 179.
const u32 kAdaptersWithoutPin179[2] = {420, 421};
}  // namespace

bool StdNand::AdapterHasPin179() const {
    for (u32 a : kAdaptersWithoutPin179)
        if (m_pDevParms->adapter_id == a) return false;
    return true;
}

// Posts the prefix followed by the shown socket numbers of the bits, socket 1
// (bit 3) first.
void StdNand::PostSocketList(const char* prefix, u8 bits) {
    std::string line(prefix);
    for (int i = 3; i >= 0; --i)
        if (bits & (1u << i)) line += std::to_string(4 - i) + ", ";
    Post(line.c_str());
}

void StdNand::IdCommand() {
    int times = (OptC() & NOC_STATUS_CMD_EACH_POLL) ? 2 : 1;
    for (int i = 0; i < times; ++i) {
        CmdLatch(READ_ID);
        AddrLatch(0x00);
    }
}

u8 StdNand::IdMismatch(u16& expected) {
    expected = m_pDevParms->mfr_id;
    CompDataSet(expected);
    u8 bits = static_cast<u8>(GangRead());
    if (bits) return bits;
    expected = m_pDevParms->dev_id;
    CompDataSet(expected);
    return static_cast<u8>(GangRead());
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_HeldOffDuts = 0;
    m_PowerUpFlags = 0xFF;
    for (auto& left : m_BlockErrBitsLeft) left = ~0u;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

    SetUpHardware();

    if (m_pFlashAPI->IsPinValid(m_pinSE)) m_pFlashAPI->PinLevelSet(m_pinSE, 0, 0, 0);
    m_pFlashAPI->PinLevelSet(kPinDevicePower, 0, 0, 0);
    if (AdapterHasPin179()) m_pFlashAPI->PinLevelSet(kPinAdapter179, 0, 0, 0);
    PinSet(m_pinCE, 1);
}

int StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 0;
    SwitchToDie(0, nullptr);
    bool pass = true;
    for (u32 die = 0; die < Dies() && pass; ++die) {
        SwitchToDie(die, nullptr);
        PinSet(m_pinCE, 0);
        IdCommand();
        CompDataSet(m_pDevParms->mfr_id);
        CompMaskSet(m_DefaultMarkMask);

        u8 bits = static_cast<u8>(GangRead());
        if (bits) pass = MisCompare(IDCHECK, bits, 0, m_pDevParms->mfr_id) != 0 && pass;
        if (pass) {
            CompDataSet(m_pDevParms->dev_id);
            bits = static_cast<u8>(GangRead());
            if (bits && !MisCompare(IDCHECK, bits, 0, m_pDevParms->dev_id)) return 0;
        }
        for (u32 j = 0; j < m_ExtraIDCount && pass; ++j) {
            CompDataSet(m_ExtraID[j]);
            bits = static_cast<u8>(GangRead());
            if (bits && !MisCompare(IDCHECK, bits, 0xED00 + j, m_ExtraID[j])) return 0;
        }
    }
    // The devices are reset whatever the IDs showed.
    bool resetOk = ResetDevice() == 0;
    return pass && resetOk ? 1 : 0;
}

int StdNand::IDCheckLoop(int count) {
    char line[64];
    snprintf(line, sizeof line, "StdNand::IDCheckLoop: count = %d", count);
    Post(line);
    SwitchToDie(0, nullptr);
    CompMaskSet(m_DefaultMarkMask);
    bool pass = true;
    for (u32 die = 0; die < Dies() && pass; ++die) {
        SwitchToDie(die, nullptr);
        for (int turn = 0; turn < count; ++turn) {
            PinSet(m_pinCE, 0);
            IdCommand();
            m_pNandAPI->SetDataPins(turn % 2 ? 0x0000 : 0xFFFF, true);
            u16 expected = 0;
            u8 bits = IdMismatch(expected);
            if (bits) {
                pass = MisCompare(IDCHECK, bits, 0, expected) != 0 && pass;
                PostSocketList("StdNand::IDCheckLoop(): failed on socket(s): ", bits);
            }
            if ((OptB() & NOB_RESET_AFTER_IDCHECK) && ResetDie()) pass = false;
            PinSet(m_pinCE, 1);
            if (!pass) {
                ResetDevice();
                return 0;
            }
        }
    }
    PinSet(m_pinCE, 1);
    return pass && ResetDevice() == 0 ? 1 : 0;
}

// The host's program and verify requests: the steps that belong to a
// request as a whole, the first program's work on a new device, the choice
// of path, and the OTP areas last.
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "stdnand.h"
#include "stdnand_internal.h"

namespace {
const u32 kMarkBadBlockScheme = 88;
}  // namespace

int StdNand::Program(ImagePageInfo& info) {
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 6;
    SwitchToDie(0, nullptr);
    const bool firstProgram = (m_PowerUpFlags & 1) != 0;
    if (firstProgram) {
        // A new device: what the free-page scan found on the last one does
        // not hold for the scheme's pages of this one.
        stdnand_detail::FreePagesLoadTimeInit();
        if (m_pPageFreeStatus) std::memset(m_pPageFreeStatus, 0, m_ImgBlocks * m_PagesPerBlk / 8);
        if (m_pBlockLastFreeSpaceBgnPage) std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, 2 * m_ImgBlocks);
        if (m_BBMarkResult == 0) WriteNewBadBlocks();
    }
    if (ResetDevice()) return 6;
    PinSet(m_pinCE, 0);
    if (firstProgram) {
        u32 fill = 0;
        if (!m_pFlashAPI->SFValueGet("Fill bad block with zero", &fill)) fill = 0;
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();
        u32 type = 0;
        if (m_pFlashAPI->SFValueGet("Bad block handling type", &type) && type == kMarkBadBlockScheme) MarkBadBlock();
        int result = PreProgVeriBlocks();
        if (result) return result;
    }

    int result;
    if (UseCpuDrivenPath())
        result = Program_Std(info);
    else if (IsSupported(ALG_SUPPORT_VELOCAST, nullptr) && info.data_source == ImagePageInfo::DATA_SOURCE_STREAM)
        result = PV_VC(info, PROGRAM);
    else
        result = Program_SM(info);

    if (!result) {
        if (m_pOTPInfo) result = ProgramOTP(info);
        if (ResetDevice() && !result) result = 6;
    }
    m_PowerUpFlags = static_cast<u8>(m_PowerUpFlags & ~1u);
    return result;
}

int StdNand::Verify(ImagePageInfo& info) {
    if (!Initialized()) return NAND_ERROR(553, "Initialization failed"), 11;
    SwitchToDie(0, nullptr);
    int result;
    if (UseCpuDrivenPath())
        result = Verify_Std(info);
    else if (IsSupported(ALG_SUPPORT_VELOCAST, nullptr) && info.data_source == ImagePageInfo::DATA_SOURCE_STREAM)
        result = PV_VC(info, VERIFY);
    else
        result = Verify_SM(info);

    if (!result) {
        if (m_pOTPInfo) result = VerifyOTP(info);
        if (ResetDevice() && !result) result = 11;
    }
    return result;
}

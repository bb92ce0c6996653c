#include "BBMgr_Skip_Monahans_ECC.h"

#include <algorithm>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(192, "Skip With Monahans ECC", BBMgr_Skip_Monahans_ECC::Construct);

BBMgr_Skip_Monahans_ECC::BBMgr_Skip_Monahans_ECC(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() noexcept(false) { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(u32 logical, u32* physical) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, logical, 0);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_Skip_Monahans_ECC::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip_Monahans_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

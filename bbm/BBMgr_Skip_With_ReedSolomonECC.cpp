#include "BBMgr_Skip_With_ReedSolomonECC.h"

#include <algorithm>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(242, "Skip With ReedSolomonECC", BBMgr_Skip_With_ReedSolomonECC::Construct);

BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() noexcept(false) {
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max) + 1;
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
    int result = BBMgr_Skip::BadBlocksReadNotify();
    dbgprintf("m_bSetBBTable = %d\n", 1);
    return result;
}

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(u8* buffer, u32 count) { SwapBytePairs(buffer, count); }

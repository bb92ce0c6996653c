#include "BBMgr_Skip.h"

#include <algorithm>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(1, "Skip Bad Blocks", BBMgr_Skip::Construct);

BBMgr_Skip::BBMgr_Skip(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip::~BBMgr_Skip() noexcept(false) { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, logical, start);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

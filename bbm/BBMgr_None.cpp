#include "BBMgr_None.h"

#include <algorithm>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(0, "None", BBMgr_None::Construct);

BBMgr_None::BBMgr_None(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
    u32 value = 0;
    if (m_api_p->SFValueGet("Bad Block Marker Offset", &value) && value == 1) {
        // The mark of these devices sits at spare word 48 instead of the
        // engine's own position.
        if (m_mainarea_sz == 2048)
            m_bb_mark_offset = 48;
        else
            ThrowError(553, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    }
}

BBMgr_None::~BBMgr_None() noexcept(false) { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32* physical) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }

// Bounded by the device too: blocks past its end do not exist.
u32 BBMgr_None::NumBlocksReadGet() { return std::min(m_img_blocks, m_dev_blocks); }

int BBMgr_None::BadBlocksReadNotify() { return 0; }

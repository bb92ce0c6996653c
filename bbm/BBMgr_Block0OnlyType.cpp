#include "BBMgr_Block0OnlyType.h"

#include <algorithm>

#include "dbgprintf.h"

#ifndef ALGO_BUILD_DATE
#define ALGO_BUILD_DATE "January 1 1970 00:00:00"
#endif

BB_SCHEME_REGISTRATION(209, "Block 0 Only", BBMgr_Block0OnlyType::Construct);

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() noexcept(false) { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", ALGO_BUILD_DATE);
    BadBlockMgr::Initialize();
    m_api_p->BlockEnableSet(1, 0, 1);
    // The device's last block keeps the enable the job gave it.
    for (u32 b = 1; b + 2 <= m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
}

u32 BBMgr_Block0OnlyType::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }

u32 BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Block0OnlyType::BadBlocksReadNotify() { return BBMgr_Skip::BadBlocksReadNotify(); }

#include "BBMgr_MODE5.h"

BB_SCHEME_REGISTRATION(72, "Techsonic Mode5 style", BBMgr_MODE5::Construct);

BBMgr_MODE5::BBMgr_MODE5(BB_SCHEME_CTOR_PARAMS) : BBMgr_MODE4(BB_SCHEME_CTOR_ARGS) {
    m_szDtorText = "BBMgr_MODE5: dtor\n";
}

u32 BBMgr_MODE5::NumBlocksProgGet() {
    const u32 room = Room();
    return room <= m_img_blocks ? room + (HasTableBlock() ? 1 : 0) : m_img_blocks;
}

void BBMgr_MODE5::EnableTableBlock() {
    const u32 blocks = NumBlocksProgGet();
    if (!blocks) return;
    m_api_p->BlockEnableSet(1, blocks - 1, 1);
    m_api_p->BlockEnableSet(0, blocks - 1, 1);
    m_api_p->BlockEnableCommit();
}

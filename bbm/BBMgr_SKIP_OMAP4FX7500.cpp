#include "BBMgr_SKIP_OMAP4FX7500.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(228, "SKIP OMAP4FX7500", BBMgr_SKIP_OMAP4FX7500::Construct);

BBMgr_SKIP_OMAP4FX7500::BBMgr_SKIP_OMAP4FX7500(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_SKIP_OMAP4FX7500::~BBMgr_SKIP_OMAP4FX7500() noexcept(false) { dbgprintf("BBMgr_SKIP_OMAP4FX7500: dtor\n"); }

// Block 0 stays where the boot ROM looks for it, bad or not; the checks
// below refuse a bad one.
void BBMgr_SKIP_OMAP4FX7500::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    if (logical == 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
}

// The scheme's checks are the base's to the letter.
int BBMgr_SKIP_OMAP4FX7500::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify(); }

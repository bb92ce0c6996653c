#include "BBMgr_GBBM22_AMAX.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(112, "AMAX GBBM v2.2", BBMgr_GBBM22_AMAX::Construct);

BBMgr_GBBM22_AMAX::BBMgr_GBBM22_AMAX(BB_SCHEME_CTOR_PARAMS) : Gbbm22SixBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS) {
    dbgprintf("BBMgr_GBBM22_AMAX::ctor\n");
}

BBMgr_GBBM22_AMAX::~BBMgr_GBBM22_AMAX() noexcept(false) { dbgprintf("BBMgr_GBBM22_AMAX: dtor\n"); }

void BBMgr_GBBM22_AMAX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    // The rebuild repeats the replacements, the reports and their lines;
    // its answer is not passed on.
    if (block == 0 && page == 0) PCBBufferGenerate();
    Gbbm22SixBlockScheme::PageDataGet(block, page, mode, data, info);
}

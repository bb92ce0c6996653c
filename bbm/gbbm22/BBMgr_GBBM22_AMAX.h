// Scheme 112: the GBBM v2.2 six-block layout whose PCB pages are built again
// whenever page 0 of logical block 0 is asked for.
#pragma once
#include "gbbm22/Gbbm22SixBlockScheme.h"

class BBMgr_GBBM22_AMAX : public Gbbm22SixBlockScheme {
public:
    explicit BBMgr_GBBM22_AMAX(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM22_AMAX>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~BBMgr_GBBM22_AMAX() noexcept(false) override;
};

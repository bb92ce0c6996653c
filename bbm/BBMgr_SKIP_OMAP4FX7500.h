// Scheme 228: plain skipping with logical block 0 fixed on physical block 0.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_SKIP_OMAP4FX7500 : public BBMgr_Skip {
public:
    explicit BBMgr_SKIP_OMAP4FX7500(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SKIP_OMAP4FX7500>(params); }

    using BBMgr_Skip::BlockNumTranslate;
    int BadBlocksReadNotify() override;
    ~BBMgr_SKIP_OMAP4FX7500() noexcept(false) override;
    void BlockNumTranslate(u32 logical, u32* physical, u32 start) override;
};

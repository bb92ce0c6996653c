// Scheme 95: the GBBM v2.2 six-block layout, PCB pages built at power-up
// only.
#pragma once
#include "gbbm22/Gbbm22SixBlockScheme.h"

class BBMgr_GBBM22_SMDImageFormat : public Gbbm22SixBlockScheme {
public:
    explicit BBMgr_GBBM22_SMDImageFormat(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(params);
    }

    ~BBMgr_GBBM22_SMDImageFormat() noexcept(false) override;
};

// Scheme 6: the skip scheme under its own name, and the base of the
// partition and table schemes built on it.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    explicit BBMgr_Qualcomm(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm>(params); }

    void NewImageDataNotify() override;
    ~BBMgr_Qualcomm() noexcept(false) override;
};

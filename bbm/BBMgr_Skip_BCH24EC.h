// Scheme 251: the skip scheme under its own class.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_BCH24EC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BCH24EC>(params); }

    ~BBMgr_Skip_BCH24EC() noexcept(false) override;
};

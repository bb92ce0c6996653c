// Scheme 280: scheme 275 with its user blocks, table blocks and reserve on
// other block numbers.
#pragma once
#include "BBMgr_RBA_LGE25.h"

class BBMgrRBALGE22 : public BBMgrRBALGE25 {
public:
    explicit BBMgrRBALGE22(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrRBALGE22>(params); }

    void Initialize() override;
};

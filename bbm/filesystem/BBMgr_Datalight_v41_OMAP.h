// Scheme 212: see BBMgr_Datalight_v41.h.
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrDatalight_v41_OMAP>(params);
    }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int QueryExpOnChipECCState(int block) override;
    ~BBMgrDatalight_v41_OMAP() noexcept(false) override;

private:
    u16 m_wEccPos;
    u32 m_dwOmapEccBlkCnt;
};

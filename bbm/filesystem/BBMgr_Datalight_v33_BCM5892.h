// FlashFX Pro 3.3 for a BCM5892 controller: the dBBM header pages also get
// the controller's spare tag, software sector codes and the tag's code.
#pragma once
#include "BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    explicit BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS);
    ~BBMgrDatalight_v33_BCM5892() noexcept(false) override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrDatalight_v33_BCM5892>(p); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

private:
    void SpareCodes(u8* page);

    u16 m_wEccPos;
};

// Schemes 210 and 212: the FlashFX 3 layout of scheme 76 for FlashFX 4.1
// targets, which only change the spare area of page 0 of the two
// block-map blocks: 210 writes a block status byte and two copies of a
// software code per 512-byte sector there, 212 clears one spare byte for an
// OMAP controller and tells the engine where the on-chip ECC is used.
#pragma once
#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v41>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~BBMgrDatalight_v41() noexcept(false) override;

private:
    void StoreHeaderEcc(u8* page);

    u16 m_wEcc1Pos;
    u16 m_wEcc2Pos;
    u16 m_wStatusPos;
    u8 m_bHwEcc;
    u8 m_bHeaderEcc;
};

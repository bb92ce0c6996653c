// Scheme 33, the reference of the GBBM2 three-block family: unlocked PCB
// page and unlocked block map in the first UPCB block, the second UPCB block
// blank, the locked PCB page and block map in the LPCB block beside image
// pages of the block after the second metadata block.
#pragma once
#include "xsr/XsrThreeBlockScheme.h"

class BBMgr_GBBM2 : public XsrThreeBlockScheme {
public:
    explicit BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM2>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~BBMgr_GBBM2() noexcept(false) override;

private:
    u8 m_ucDataWidth;
};

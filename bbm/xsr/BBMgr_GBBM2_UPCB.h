// Scheme 28: the GBBM2 three-block layout with an unlocked PCB page in both
// UPCB blocks, each naming the other, the image's own sectors 2 and 3 kept
// in the large metadata pages, and the LPCB block's image part taken, when
// the job asks, from the last block of a device-sized image. Read and
// verify cover the metadata blocks too.
#pragma once
#include "xsr/XsrThreeBlockScheme.h"

class BBMgr_GBBM2_UPCB : public XsrThreeBlockScheme {
public:
    explicit BBMgr_GBBM2_UPCB(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM2_UPCB>(params); }

    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    ~BBMgr_GBBM2_UPCB() noexcept(false) override;

    // The image page at device-sized block numbering: from the request's
    // window when the window holds it whole, else from the host.
    virtual void PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);

protected:
    void ReadSchemeFeatures() override;

private:
    u32 m_LPCB_Location;
};

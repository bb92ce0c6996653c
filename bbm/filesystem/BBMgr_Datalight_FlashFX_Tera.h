// Datalight FlashFX Tera: the dBBM media header in the image's last block,
// programmed into the highest good block, with a spare tag and software
// sector codes on its pages.
#pragma once
#include "BadBlockMgr.h"
#include "DbbmMediaHeader.h"

class BBMgr_Datalight_FlashFX_Tera : public BadBlockMgr {
public:
    explicit BBMgr_Datalight_FlashFX_Tera(BB_SCHEME_CTOR_PARAMS);
    ~BBMgr_Datalight_FlashFX_Tera() noexcept(false) override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Datalight_FlashFX_Tera>(p); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    virtual int BMPBufferGenerate();

private:
    void SpareCodes(u8* page);

    DbbmMediaHeader m_dbbm;
    u32 m_ECCStoreFrom_Byte;
};

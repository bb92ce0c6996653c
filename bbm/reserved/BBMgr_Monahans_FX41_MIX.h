// Scheme 236: a front area under the NR remap-table scheme (108, built over
// the whole device) and a FlashFX 4.1 area (210, built over the blocks
// between the front area and the top reserve), both built through the
// registry; each operation goes to the part whose blocks it concerns.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    explicit BBMgr_Monahans_FX41_MIX(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Monahans_FX41_MIX>(params);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int ReportBadBlock(u16 sockets, u32 block) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;
    ~BBMgr_Monahans_FX41_MIX() noexcept(false) override;

private:
    u32 FlashFxProgBlocks();
    BadBlockMgr* m_pFrontScheme;
    BadBlockMgr* m_pFlashFXScheme;
    u32 m_dwFrontBlks;
    u32 m_dwReservedBlks;
};

// Scheme 279: the device split at the first block of the last partition.
// Below it the data-offset partition scheme (115, built over the whole
// device); from it to the device end a FlashFX 4.1 area (210, built over
// those blocks only). Both are built through the registry; each operation
// goes to the part that owns the block.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
public:
    explicit BBMgr_QualcommMPF_21_FX4(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QualcommMPF_21_FX4>(params);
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
    ~BBMgr_QualcommMPF_21_FX4() noexcept(false) override;

private:
    u32 FxProgBlocks();
    BadBlockMgr* m_pQmpMgr;
    BadBlockMgr* m_pFxMgr;
    u32 m_FXstartBlock;
    u32 m_dwDataOffset;
    u32 m_dwDataOffsetBlocks;
};

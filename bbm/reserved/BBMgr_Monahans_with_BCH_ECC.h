// Scheme 248: scheme 108 with the boot-ROM BCH parity of the table page in
// place of the 6-byte codes.
#pragma once
#include "BadBlockMgr.h"
#include "NrRemapTable.h"

class BBMgr_Monahans_with_BCH_ECC : public BadBlockMgr {
public:
    explicit BBMgr_Monahans_with_BCH_ECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Monahans_with_BCH_ECC() noexcept(false) override;
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);

private:
    u32 m_dwReservedBlks;
    u32 m_dwReservedTop;
    u8 m_bEccUpdate;
    u8 m_bFillFF;
    NrRemapTable m_nr;
};

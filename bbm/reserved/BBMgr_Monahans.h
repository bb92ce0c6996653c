// Scheme 108: every bad block of a socket replaced by a good block of a
// reserve area below T, the replacements recorded in the NR remap table on
// the last page of block 0, optionally with the 6-byte code of each sector.
#pragma once
#include "BadBlockMgr.h"
#include "NrRemapTable.h"

class BBMgr_Monahans : public BadBlockMgr {
public:
    explicit BBMgr_Monahans(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Monahans>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Monahans() noexcept(false) override;
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);

private:
    u32 m_dwReservedBlks;
    u32 m_dwReservedTop;
    u8 m_bEccUpdate;
    u8 m_bFillFF;
    NrRemapTable m_nr;  // the replacement arrays and table pages
};

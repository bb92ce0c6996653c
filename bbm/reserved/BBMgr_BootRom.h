// Scheme 225: the NR remap table of scheme 108 with a reserve from the "RBA
// area: ..." features, handed out down from its top or up from its start,
// and the table page always carrying the boot-ROM BCH parity.
#pragma once
#include "BadBlockMgr.h"
#include "NrRemapTable.h"

class BBMgr_BootRom : public BadBlockMgr {
public:
    explicit BBMgr_BootRom(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_BootRom>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_BootRom() noexcept(false) override;
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);

private:
    u32 m_dwReservedBlks;
    u32 m_dwReservedTop;
    u32 m_dwReservedStart;
    u8 m_bBootRomEcc;
    u8 m_bReserveDown;
    NrRemapTable m_nr;
};

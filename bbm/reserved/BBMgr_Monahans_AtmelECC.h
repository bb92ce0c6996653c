// Scheme 201: scheme 108 with two inverted 3-byte codes per sector on the
// table page, in the order "ECC Byte Swap Enable" chooses on a 16-bit bus.
#pragma once
#include "BadBlockMgr.h"
#include "NrRemapTable.h"

class BBMgr_Monahans_AtmelECC : public BadBlockMgr {
public:
    explicit BBMgr_Monahans_AtmelECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Monahans_AtmelECC>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Monahans_AtmelECC() noexcept(false) override;
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);

    // The two 3-byte codes of a 512-byte sector, one per half of 256 bytes
    // taken with its byte pairs exchanged.
    static void ECC_Monahans_2_3BByte(const u8* data, u8* ecc);

private:
    u32 m_dwReservedBlks;
    u32 m_dwReservedTop;
    u8 m_bEccUpdate;
    u8 m_bEccByteSwap;
    u8 m_bFillFF;
    NrRemapTable m_nr;
};

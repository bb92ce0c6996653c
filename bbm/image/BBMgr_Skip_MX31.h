// Scheme 134: the i.MX31 boot area on 2048 + 64-byte pages; every DPS copy
// page gets the i.MX NFC Hamming codes of its 528-byte chunks.
#pragma once
#include "MxBootAreaScheme.h"

class BBMgr_Skip_MX31 : public MxBootAreaScheme {
public:
    explicit BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MX31>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~BBMgr_Skip_MX31() noexcept(false) override;

    // Eight pages of 2112 bytes, and the template with four copies.
    static constexpr u32 kCopyBytes = 16896;

protected:
    void CheckPageForm() override;
    bool SetsEveryEnable() const override { return true; }
    void CheckSignature() override;
    void AddCopyCodes(u8* copy) override;
};

// Scheme 72: the twin of scheme 53 with a two-byte count, its table block
// enabled for erase and program, and the table taking the image's last
// block when the image does not fill the device.
#pragma once
#include "BBMgr_MODE4.h"

class BBMgr_MODE5 : public BBMgr_MODE4 {
public:
    explicit BBMgr_MODE5(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MODE5>(params); }

    u32 NumBlocksProgGet() override;

protected:
    const char* Signature() const override { return "NAND002GMODE5"; }
    u32 CountBytes() const override { return 2; }
    void EnableTableBlock() override;
};

// Scheme 146: plain skipping; blocks 0 and 1 (the file system's MBBS and
// IFBS blocks) must be good, and the marks sit in spare words 0, 1 and 5.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_EMP_SDKR2A : public BadBlockMgr {
public:
    explicit BBMgr_EMP_SDKR2A(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_EMP_SDKR2A>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    ~BBMgr_EMP_SDKR2A() noexcept(false) override;

private:
    u16* m_pSpecialBBmark;
};

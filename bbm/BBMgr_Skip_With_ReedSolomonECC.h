// Scheme 242: plain skipping over one block more than the skip scheme, the
// image's pages as they are.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_With_ReedSolomonECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_With_ReedSolomonECC>(params);
    }

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_With_ReedSolomonECC() noexcept(false) override;
    virtual void SwapBuff(u8* buffer, u32 count);
};

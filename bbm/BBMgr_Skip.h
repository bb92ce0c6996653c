// Scheme 1: logical block k is the (k + 1)-th good block of each socket's
// device; the last blk_bad_max blocks are the reserve that absorbs bad ones.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    explicit BBMgr_Skip(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip>(params); }

    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    ~BBMgr_Skip() noexcept(false) override;
    // Skipping from start; a result past the device fails on any socket,
    // active or not.
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);
};

// Scheme 54: zones of 1024 blocks holding 1000 logical blocks each, bad
// blocks skipped inside their zone only.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_2_1000_LogBlock_Skip : public BadBlockMgr {
public:
    explicit BBMgr_2_1000_LogBlock_Skip(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_2_1000_LogBlock_Skip() noexcept(false) override;

private:
    u16 m_wZones;
};

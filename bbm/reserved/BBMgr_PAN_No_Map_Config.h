// Scheme 169: scheme 127 with its tolerance of bad blocks inside the boot
// area taken from the job.
#pragma once
#include "BadBlockMgr.h"

class BBMgrPAN_No_Map_Config : public BadBlockMgr {
public:
    explicit BBMgrPAN_No_Map_Config(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrPAN_No_Map_Config>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgrPAN_No_Map_Config() noexcept(false) override;

private:
    u32 m_dwAreaBlks;
    u32 m_dwReservedBlks;
    u32 m_dwAllowedBadBlks;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
};

// Scheme 127: only the boot area at the start of the device is programmed;
// its bad blocks take good blocks counted down from the top of the boot
// area, kept in the programmer. Nothing of the scheme's own is written.
#pragma once
#include "BadBlockMgr.h"

class BBMgrPAN_No_Map : public BadBlockMgr {
public:
    explicit BBMgrPAN_No_Map(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrPAN_No_Map>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgrPAN_No_Map() noexcept(false) override;

private:
    u32 m_dwAreaBlks;
    u32 m_dwReservedBlks;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
};

// Scheme 247: plain skipping; logical block 0 carries, per socket, the
// table of the physical block of every logical block the device can hold.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BBT>(params); }

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() noexcept(false) override;

private:
    u16 m_wEndBlk;
    // Entries high byte first, one u16 per logical block.
    u8* m_pTable[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u32 m_dwEntries;
};

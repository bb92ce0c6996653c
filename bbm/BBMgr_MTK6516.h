// Scheme 238: plain skipping, plus a re-mark block on every device's last
// block: a fixed text with a bad-block mark, and in its last page the
// socket's list of bad blocks.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    explicit BBMgr_MTK6516(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK6516>(params); }

    static const u8 MARK[41];

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int NeedBBMStyleErase() override;
    ~BBMgr_MTK6516() noexcept(false) override;
    void BlockNumTranslate(u32 logical, u32* physical, u32 start) override;
    virtual void SwapBuff(u8* buffer, u32 count);

private:
    u16 m_wReMarkBlk;
    u8 m_bSetBBTable;
    u32 m_dwMarkPos;
    u8* m_pSktBuf[MAX_SOCKET_NUM];
};

// Scheme 11: the last m_blk_bad_max blocks are the reserve; each bad block
// takes the next good reserve block upward, and the list of replacements
// (the FS map) is written into page 0 of block 0 after the image's first
// eight bytes.
#pragma once
#include "BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
public:
    explicit BBMgrFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrFS>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgrFS() noexcept(false) override;

    int BMPBufferGenerate();

private:
    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_dwPageBytes;
    u8* m_pMapPage[MAX_SOCKET_NUM];
    u8* m_pPage0Buf[MAX_SOCKET_NUM];
};

// Scheme 141: two TI boot images, each from its own start block with bad
// blocks skipped inside its padded range, then from the FS image start a
// FlashFX 3 area: user blocks in place, replacements and two block-map
// blocks in a reserve at the top.
#pragma once
#include "BadBlockMgr.h"
#include "FlashFxBlockMap.h"

class BBMgr_TI_XL_FFX3 : public BadBlockMgr {
public:
    explicit BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_TI_XL_FFX3>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    ~BBMgr_TI_XL_FFX3() noexcept(false) override;

    // The walk, the socket checks and both copies of every socket's page; 1
    // when the host refused a socket report.
    virtual int BMPBufferGenerate();

    // Each socket's blocks below the FS image start, range by range.
    void MapBlocks();
    void InsertParityBit(u32& value, int kind, int bit);
    void InsertParityBit(u16& value, int kind, int bit);

protected:
    u32 m_dwRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_dwUserBlks;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dw1stPtnPad;
    u32 m_dw2ndPtnPad;
    u32 m_dw1stPtnStart;
    u32 m_dw2ndPtnStart;
    u32 m_dwFFXPtnStart;
    u32 m_dw1stPtnBlks;
    u32 m_dw2ndPtnBlks;
    const char* m_sf1stPtnStart;
    const char* m_sf2ndPtnStart;
    const char* m_sfFFXPtnStart;
    const char* m_sf1stPtnBlks;
    const char* m_sf2ndPtnBlks;
    u32 m_dwPageBytes;
    u8* m_pBMPBuf[MAX_SOCKET_NUM][2];
    u8* m_pBlankPage;
    u32 m_dwLastBlk;
    u32 m_dwBMPPhyBlk[MAX_SOCKET_NUM];
};

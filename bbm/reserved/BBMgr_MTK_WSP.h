// Scheme 148: the image at its own block numbers, bad blocks below the
// reserve replaced upward from its start; on the two highest good blocks
// (the last two logical blocks) the next free reserve block, a bit mask of
// the bad blocks and their list, over the image's own pages, each with a
// bit-address parity per 256 bytes in the spare area.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
public:
    explicit BBMgr_MTK_WSP(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WSP>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    ~BBMgr_MTK_WSP() noexcept(false) override;

    int CalculateReplacementBlks();
    // The parities of each 256-byte chunk of the first 2048 main bytes.
    void UpdateECCLargeBlk(const u8* page, u8* spare) const;

private:
    u32 ListPages() const;

    u32 m_usRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_usBitMaskSize;
    u32 m_usBBTSize;
    u32 m_dwPageBytes;
    u32 m_dwNextFree[MAX_SOCKET_NUM];
    u32 m_dwUserBlks;
    u8* m_pBBTList[MAX_SOCKET_NUM];
    u8* m_pBitMask[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u32 m_dwTableBlk[MAX_SOCKET_NUM][2];
};

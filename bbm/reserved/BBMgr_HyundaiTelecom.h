// Scheme 218: the image at its own block numbers, bad user blocks replaced
// from a reserve of 20 blocks per 1024 just below the last two blocks,
// whose page 0 holds the 16-bit RBA table page with an inverted NAND
// Hamming code of its first sector.
#pragma once
#include "BadBlockMgr.h"

class BBMgrHYUNDAI : public BadBlockMgr {
public:
    explicit BBMgrHYUNDAI(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrHYUNDAI>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgrHYUNDAI() noexcept(false) override;

    int MapBlocks();
    void BMPBufferGenerate();
    // The code of the page's first 512 bytes into spare bytes 6 .. 8.
    void SetSpareAreaValues(u8* page, u8* spare);
    static void Calculate_ECC(const u8* sector, u8* ecc);

    struct BadBlkInfo {
        u16 signature;
        u16 dwBadBlkCnt;
    };

private:
    u32 m_usRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dwTableBlk;
    u32 m_dwTableDupBlk;
    bool m_failed[MAX_SOCKET_NUM];
};

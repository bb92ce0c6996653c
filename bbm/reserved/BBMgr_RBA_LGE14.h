// Scheme 277: a single table block in physical block 0, user blocks one up
// from their logical numbers, bad ones replaced from the top of the device
// downward; the RBA table page little-endian and laid out as 528-byte
// sectors, each with the RS-10 sector code in its last ten bytes.
#pragma once
#include "BadBlockMgr.h"

class BBMgrRBALGE14 : public BadBlockMgr {
public:
    explicit BBMgrRBALGE14(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrRBALGE14>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgrRBALGE14() noexcept(false) override;

    int MapBlocks();
    void BMPBufferGenerate();
    // The RS-10 parity of one 528-byte sector into its bytes 518 .. 527.
    static void Calculate_ECC(u8* sector, u8* sector_spare);

    struct BadBlkInfo {
        u32 signature;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

private:
    // 528-byte sectors of a page: as many as cover the main area and fit
    // in the page.
    u32 Sectors() const;

    u32 m_usRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_dwUserBlks;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u8* m_PBankpage;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dwBBTBlk;
    bool m_failed[MAX_SOCKET_NUM];
};

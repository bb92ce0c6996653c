// Scheme 275: the user blocks at their own numbers, bad ones replaced from
// the top of the device downward, the RBA table page (big-endian) on page 0
// of a BBT block and its duplicate below the reserve, every table-block
// page with the BCH-4 sector code in its spare area. Scheme 280 is the same
// on other block numbers.
#pragma once
#include "BadBlockMgr.h"

class BBMgrRBALGE25 : public BadBlockMgr {
public:
    explicit BBMgrRBALGE25(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrRBALGE25>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgrRBALGE25() noexcept(false) override;

    int MapBlocks();
    void BMPBufferGenerate();
    // The BCH-4 parity of each 512-byte sector of main into its spare chunk.
    void SetSpareAreaValues(u8* main, u8* spare);

    struct BadBlkInfo {
        u32 signature;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

protected:
    // The fixed numbers of a variant; the checks raise with its file.
    struct Constants {
        u32 bbtBlk;     // logical BBT block; the user blocks end here
        u32 rbaStart;   // first reserve block
        const char* file;
    };
    void InitializeWith(const Constants& c);

    u32 m_usRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_dwUserBlks;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dwBBTBlk;
    u32 m_dwBBTDupBlk;
    u8* m_pSparePage;

private:
    bool m_failed[MAX_SOCKET_NUM];
};

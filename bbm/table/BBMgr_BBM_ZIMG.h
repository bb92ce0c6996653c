// Scheme 75: a whole-device image in up to sixteen partitions (the gap
// form), and per socket a two-bit bad-block table with a CRC word, main
// ("Bbt0") and mirror ("1tbB") copies in the socket's two highest good
// blocks, plus a block-head table telling the image's software where its
// blocks landed, in the first three blocks of two partitions. Every page of
// these carries a Hamming code, "AFM" and two parity bits per 512-byte
// chunk. At power-up the table is read back from the two top blocks.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "partition/PartitionScheme.h"

class BBMgr_BBM_ZIMG : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_BBM_ZIMG(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_BBM_ZIMG>(params); }
    ~BBMgr_BBM_ZIMG() noexcept(false) override;

    void Initialize() override;
    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override { return 2; }
    int BB_GetBadBlockInfo(u8* info) override;

    // The maps from the current lists, the table blocks on top; answers 1
    // when the host refused to drop a socket.
    int MapBlocks();
    // Every socket's bad-block table and block-head table.
    void mapBBT();
    void GenerateBlockHead();
    // The physical block of table block logical (D - 1 or D - 2) on socket s.
    u32 GETBBTBLOCK(int s, u32 logical);
    // The spare group of each 512-byte chunk of the page.
    void SetSpareECC(u8* page);
    void SetSpareBBTSignature(u8* page, u32 logical);
    // The read data of one page: 16-bit words, high byte first; an 8-bit
    // bus gives one byte in each word's low half.
    void Flexmemcpy(u8* dst, const u16* src, u32 words, u32 bits);

protected:
    bool IsBlockHeadBlock(u32 logical) const;
    // Blocks of the block-head table at start (none when not used).
    void EnableBlockHeadBlocks(u32 start);
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static bool Active(int s) { return (ActiveDUTMaskGet() >> s) & 1u; }

    u8* m_pBBTable[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u8* m_pBlockHead[MAX_SOCKET_NUM];
    u32 m_dwSwVersion;
    u32 m_dwTotalBlocks;
    u32 m_BlockHeadStartPartition;
    u32 m_dwBlockHeadStart[2];  // H and H', PART_UNUSED when none
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
    u8* m_pReadPage[MAX_SOCKET_NUM];
    int m_iFoundIndex;
    u8* m_BadBlockInfo_p;
    u32 m_dwFoundBlk[MAX_SOCKET_NUM];
    char m_szMsg[120];
};

// Scheme 184: the partitions of scheme 116, and on every socket the Bbt0
// table in page 0 of the device's last block and its mirror in the block
// before, every 528-byte chunk coded with the NFC Reed-Solomon code. At
// power-up one page of each block is checked instead of the mark scan.
// The layout holds 8-bit pages of 2048 + 64 bytes only.
#pragma once
#include "partition/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    explicit BBMgr_MPF_Uboot(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_Uboot>(params); }
    ~BBMgr_MPF_Uboot() noexcept(false) override;

    void Initialize() override;
    using BBMgr_GenericMPF::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_GetBadBlockInfo(u8* info) override;

protected:
    void GetBlankPage(DATA_MODE_E& mode, u8** data);
    void GetBBTable(u32 kind, DATA_MODE_E& mode, u8** data);
    // The separated page: main area, then spare bytes 0-7 the signature.
    void GenerateBBTable(u32 kind, u8* page, const BadBlkTable* list, u32 count);
    void InsertECCInPage(u8* page);
    void PopulateSubPageBuffer(u32 sector, const u8* page, u8* chunk);
    void CopyECCToPageBuffer(u32 sector, u8* page, const u8* ecc);
    void RearrangePageBuffer(u8* page);

    u8* m_pBlankPage;
    u8* m_pTablePage[MAX_SOCKET_NUM];
    u16* m_pCheckExpected;
    u16* m_pCheckMask;
    u8* m_pMarkInfo;
};

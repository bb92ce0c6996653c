// Scheme 249: up to sixteen partitions; those up to a boundary partition
// are written in place in groups of U-Boot blocks that each need a good
// block, the later ones skip bad blocks. Each socket keeps a two-bit
// bad-block table page, every 512-byte chunk with a BCH-4 code over
// GF(2^13), in two good blocks of a few reserved ones; a table found on
// the device is reused with its version counted up.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "partition/PartitionScheme.h"

class BBMgr_MBBS_MPF_BCH4 : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_MBBS_MPF_BCH4(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MBBS_MPF_BCH4>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override { return 1; }
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_dwBBTReserved); }
    int BB_GetBadBlockInfo(u8* info) override;
    ~BBMgr_MBBS_MPF_BCH4() noexcept(false) override;

    // Between the logical form (main area, then spare with the codes, the
    // signature at 56 and the version at 60) and the programmed form (each
    // chunk followed by its code, then the rest of the spare).
    void ConvertLogicPageToPhysicalPage(const u8* logic, u8* physical);
    void ConvertPhysicalPageToLogicPage(const u8* physical, u8* logic);

    static const u32 kChunk = 512;
    static const u32 kCode = 8;
    static const u32 kSignatureAt = 56;  // in the spare area
    static const u32 kVersionAt = 60;

private:
    void MapBlocks();
    void MapBlocks_Branch1(int s);
    void MapBlocks_Branch2(int s);
    void MapBlocks_BBT(int s);
    void CreateBBT();
    void ReadPartitions();
    bool SocketTakesPart(int s) { return m_api_p->SocketEnabledGet(static_cast<u32>(4 - s)) == 1; }

    u32 m_dwBBSPart;
    u8* m_pbyBadFlag[MAX_SOCKET_NUM];
    u8* m_pMustBeGood;
    u32 m_dwBBTLocation;
    u32 m_dwBBTReserved;
    u32 m_dwUBootGroup;
    u32 m_dwBBTInitVersion;
    u8 m_bResetVersion;
    u8* m_pBBTLogical[MAX_SOCKET_NUM];
    u8* m_pBBTPhysical[MAX_SOCKET_NUM];
    u8 m_BBTExist;
};

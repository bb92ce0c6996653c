// Scheme 156: up to sixteen partitions, each in one of four styles: in
// place with bad blocks unwritten, skipped forward from Start, skipped
// backward from End with BB-map pages, or in place with BB-map pages. A
// BB-map page holds each socket's bad blocks, two bits a block, in 528-byte
// sectors, each with a Reed-Solomon parity over GF(2^10) in its spare
// bytes; the scheme reads them back at power-up.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    explicit BBMgr_MixedStyleMPF(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MixedStyleMPF>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_BBTablepages); }
    int BB_GetBadBlockInfo(u8* info) override;
    ~BBMgr_MixedStyleMPF() noexcept(false) override;

    // Backward skip from end: block end on the highest good block at or
    // below it, each lower one on the next good block below.
    virtual void Skip_Rev(u32 e, u32* physical, u32 end);

    // The partition (0 to 15) whose image blocks hold a; 16 for none.
    u32 FindPartition(u32 a) const;
    bool IsPartitionUsed(u32 j) const;

    static const u32 kParts = 16;
    static const u32 kNoPartition = 16;
    static const u32 kSectorBytes = 528;
    static const u32 kSectorData = 512;
    static const u32 kBlocksPerSector = 2048;

private:
    // The block the engine's request is served as: 0 and the last BB-map
    // block trade places while a program job programs or verifies.
    u32 Exchange(u32 block);
    // Device position of image block a in partition p.
    u32 Position(u32 p, u32 a) const { return a + m_dwPartStart[p] - m_dwPartDataStart[p]; }
    bool HasMapPages(u32 p) const { return m_dwPartStyle[p] == 2 || m_dwPartStyle[p] == 3; }
    bool Listed(int s, u32 block) const;
    // Socket s's BB-map page for device position e from the image page src.
    void BuildMapPage(int s, u32 e, u32 page, const u8* src);
    void ReadFeatures(u32 j);

    u32 m_dwPartDataStart[kParts];
    u32 m_dwPartStart[kParts];
    u32 m_dwPartEnd[kParts];
    u32 m_dwPartLength[kParts];
    u32 m_dwPartStyle[kParts];
    u32 m_dwPartMaxBB[kParts];
    u8* m_pBBMapPage[MAX_SOCKET_NUM];
    u32 m_BBTablepages;
    u32 m_BBTablepagesPerBlock;
    s32 m_dwBBMapPageSeen[MAX_SOCKET_NUM];
    u8* m_BadBlockInfo_p;
    u32 m_rs_n, m_rs_k, m_rs_t;
    u32 m_rs_g[9];
    u32 m_bbmarkloc;
    u16 m_bbmarkmask;
    u32 m_dwBBMapBlock;
    u8* m_pSwapPage;
    u8 m_bNoPadding[kParts];
    int m_iDisturbBlankCheck;  // -1 until first asked
};

// The parity of one BB-map sector: the eight symbols of the 512 data bytes
// divided by g(x) over GF(2^10), P0 first as an 80-bit little-endian number
// in parity[0..9].
void MixedStyleSectorParity(const u8* data, u8* parity);

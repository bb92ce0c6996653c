// Scheme 281: up to 16 partitions for a device that boots an i.MX28. Each
// socket gets its own block map (bad blocks skipped inside a partition, or
// left in place in the first ones); in the boot area the image's FCB is
// checked, and per-socket DBBT pages and a CHIP-ID page are generated with
// a BCH code (t = 8 over GF(2^13)). DBBT lists written before are read back.
#pragma once
#include "BBMgr_Qualcomm.h"

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_Qualcomm {
public:
    static constexpr int kPartitions = 16;
    static constexpr u32 kChunkData = 512;
    static constexpr u32 kChunkParity = 13;
    static constexpr u32 kMetaBytes = 10;

    explicit BBMgr_GMPF_NFC_IMX28_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX28_BBT>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    int GetNumBlocksPreProg() override;
    int BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* info) override;
    ~BBMgr_GMPF_NFC_IMX28_BBT() noexcept(false) override;

    // The 13 parity bytes of one chunk: offset 0 is chunk 0, whose message
    // starts at the 10 metadata bytes in front of it (522 bytes); any other
    // offset codes the 512 bytes at chunk.
    void BCH_8bits_m13(const u8* chunk, u8* parity, u32 offset);
    void Init_BCH_8bits_m13() {}
    // The complemented 32-bit sum of count bytes from data + offset, little-
    // endian into out[0..3].
    void ComputeCheckSum_IMX28(const u8* data, u8* out, u32 offset, u32 count);
    // The FCB's one-byte code of a data byte.
    static u8 FcbCode(u8 d);

    // Process-wide: the first DBBT or CHIP-ID page of a device set was
    // posted; block 0 page 0 of the image passed the FCB checksum.
    static u32 once;
    static u32 programming;

private:
    // The map entry of a logical block that gets no page on its socket (its
    // place left the partition).
    static constexpr u32 kNoPage = 0x80000000u;

    void MapBlocks();
    void MapPartitionUp(int socket, int j, bool skips);
    void MapPartitionDown(int socket, int j);
    void PrintPartitionTable(int socket, int j);
    void PrintMappedBlocks(int socket);
    bool IsPartitionUsed(int j) const { return m_dwPartStart[j] != 0xFFFFFFFFu; }
    int PartitionOf(u32 block) const;
    bool Enabled(int j, u32 block) const;
    void SwapEndianBuff(u8* data, u32 count);
    void Flexmemcpy(u8* dst, const u16* src, u32 count, u32 width);
    void SetUpEncoder();
    void FreeEncoder(u32* freed);
    void CodeChunks(u8* page);
    const u8* LastParity(const u8* page) const;
    void BuildDbbtPages(u32 block, u32 page, u8** data);
    void BuildChipIdPage(u32 block, u32 page, u8** data);
    void FcbCheck(u32 block, u32 page, const u8* image);
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Listed(int socket, u32 block) const;
    void* HostBuf(u32 bytes, const char* msg, u16 line);

    u32 m_dwPartStart[kPartitions];
    u32 m_dwPartEnd[kPartitions];
    u32 m_dwPartLength[kPartitions];
    u32 m_dwPartSize[kPartitions];
    u32 m_dwPartBadCnt[MAX_SOCKET_NUM][kPartitions];
    u16* m_pSpecialBBmark;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    const char* m_szPartLengthName[kPartitions];
    const char* m_szPartStartName[kPartitions];
    const char* m_szPartEndName[kPartitions];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u8* m_pWindowPage;  // a CHIP-ID window shorter than a page, padded
    int m_nDBBTFound;
    u8* m_BadBlockInfo_p;
    u32 m_dwDBBTCount[MAX_SOCKET_NUM];
    bool m_bDBBTListFound[MAX_SOCKET_NUM];
    bool m_bTooManyForDBBT[MAX_SOCKET_NUM];
    u32 max_partitions;
    u32 m_dwBBTEnabled;
    u32 m_dwFWStartBlock;
    u32 m_dwFCBCopies;
    u32 m_dwDBBTCreate;
    u32 m_dwDBBTCopies;
    u32 m_dwChipIDProgramming;
    u32 m_dwChipIDBlock;
    u8 m_Signature[32];
    // The encoder's host tables (the code itself is the shared BCH encoder).
    int* alpah_to;
    int* index_of;
    int* TG;
    int* TGR_Temp;
    int* TGR;
    int* dataBits;
    int* dataP[8];
    bool m_bFirstCall;
    u32 m_dwDebugLevel;
    char m_szMsg[256];
};

// Scheme 163 (ADI HiFFS): boot-loader blocks skipped onto the good blocks of
// an 8-block boot area, bad blocks above it replaced from the device's top,
// and the reserve's state written as HiFFS map pages into V map-table
// blocks, each page with a Hamming code of its sector and of its spare.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_ADI_HiFFS : public BadBlockMgr {
public:
    explicit BBMgr_ADI_HiFFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ADI_HiFFS>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_img_blocks - m_blk_bad_max; }
    u32 NumBlocksReadGet() override { return m_img_blocks - m_blk_bad_max; }
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~BBMgr_ADI_HiFFS() noexcept(false) override;

    virtual int BMPBufferGenerate();

    // The three code bytes of bytes 0 .. 511, packed for the bus width (8 or
    // 16 bits).
    static void MakeECC(const u8* data, u8* ecc, u32 dataWidth);
    // The code of six spare bytes: an inverted line/column parity in bytes 0
    // and 1, the number of 0-bits in byte 2.
    static void ECC_SpareGen(const u8* spare, u8* code);
    static void SwapEndianBuff(u8* buffer, u32 bytes, u32 width);

private:
    void BootLoaderBlockMapGenerate();
    void SetSpareAreaValues(const u8* page, u8* spare);
    // One socket's map-table blocks and replacements; false when they do
    // not fit the reserve.
    bool GenerateSocket(int socket);
    void BuildMapPage(int socket, u32 copy, u32 page);

    static const u32 kBootBlocks = 8;

    u32 m_dwRsvStart;
    u32 m_dwRsvSize;
    u32 m_dwDataBlocks;
    u32 m_dwPageBytes;
    u32 m_dwEntries;
    u32 m_dwMapPages;
    u32* m_pEntries[MAX_SOCKET_NUM];
    u32 m_dwBootMap[MAX_SOCKET_NUM][kBootBlocks];
    u8* m_pPage[MAX_SOCKET_NUM];
    u32* m_pMapBlocks[MAX_SOCKET_NUM];
    u8* m_pBlankPage;
    u32 m_dwBootBlocks;
    u32 m_dwBootCodeBlocks;
    u32 m_dwMapTableBlocks;
};

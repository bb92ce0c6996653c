// The layout both ICERA schemes share: header copy blocks (a header page and
// a bad-block bitmap page per socket), boot code copies, a boot spare run and
// up to five file-system partitions, bad blocks skipped inside each area.
// The schemes differ only in the page code of the header blocks and in the
// header's last word.
#pragma once
#include "BadBlockMgr.h"

class IceraHeaderScheme : public BadBlockMgr {
public:
    static const int kPartitions = 5;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* info) override;
    ~IceraHeaderScheme() noexcept(false) override;

    // The header checksum over `bytes` bytes (whole groups of four).
    static u32 CalculateChecksumI4(const u8* data, u32 bytes);
    // The first used partition holding the block, 0-based; -1 for none.
    int FindFSPartition(u32 block) const;

protected:
    IceraHeaderScheme(BB_SCHEME_CTOR_PARAMS, const char* className, u32 codeBytes);

    // The codes of every 528-byte chunk of a page in device byte order,
    // each stored at M + 16k + 8.
    virtual void AddPageCodes(u8* page) = 0;
    // Checks a page read back (device byte order); false posts nothing, the
    // caller reports the mismatch.
    virtual bool PageCodesMatch(int socket, int index, u8* page) = 0;
    // The header's bytes 56-59 (the last boot block in one of the schemes).
    virtual void PatchHeaderTail(u8* header, int socket, const u32* lastBoot) = 0;
    // The logical block whose physical place fills bytes 56-59, or none.
    virtual bool HasLastBootRecord() const = 0;

    u32 Chunks() const { return m_page_sz_bytes / 528; }

    const char* m_className;
    u32 m_codeBytes;

    // Reserved and user areas: checked once, used nowhere else.
    u32 m_dwRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_dwUBASize;
    int m_nLastReadCopy;  // header copy whose bitmap was read back last; -1 none
    u8* m_BadBlockInfo_p;
    u32 m_dwNumHeaderCpy;
    u32 m_dwMaxBBallowedWithinHeaderArea;
    u32 m_dwBootCodeBlocks;
    u32 m_dwBootCodeCopies;
    u32 m_dwImageFSStartBlock;
    u32 m_dwFSStart[kPartitions];
    u32 m_dwFSDataBlks[kPartitions];
    u32 m_dwFSBBMax[kPartitions];
    u32 m_dwBootSpare;
    u8* m_pHeaderBuf[MAX_SOCKET_NUM];
    u8* m_pBitmapBuf[MAX_SOCKET_NUM];
    u8* m_pCodedBuf[MAX_SOCKET_NUM];

private:
    u32 ProgBlocks() const;
    bool PartitionUsed(int i) const;
    void BuildHeaderPage(int socket, const u8* image, u32 block, const u32* bootFirst, const u32* lastBoot);
    void BuildBitmapPage(int socket);
    // Copies one socket's read-back page into its coded buffer as bytes in
    // device byte order.
    void ReadBackBytes(int socket, const u16* entries);
    bool Listed(int socket, u32 block) const;
    void FreeBuffers();
};

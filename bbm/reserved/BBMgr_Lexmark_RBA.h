// Scheme 222: the image at its own block numbers, each bad block replaced by
// a block counted down from a point near the top of the device; block 0's
// header page gets device and geometry fields and a fixed page of block 0
// the remap list, each with a CRC byte and a Hamming word in its sector's
// spare chunk. At power-up the list can be read back from the devices.
#pragma once
#include "BadBlockMgr.h"

class BBMgrLexmarkRBA : public BadBlockMgr {
public:
    explicit BBMgrLexmarkRBA(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrLexmarkRBA>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* info) override;
    int ErrorBitsAllowedPerSector(int block) override;
    int TotallyErrorBitsAllowedInBlock(int block) override;
    ~BBMgrLexmarkRBA() noexcept(false) override;

    void BlockNumTranslate(u32 logical, u32* physical, u32 start);

    // The CRC byte and the Hamming word of a 512-byte sector, both over its
    // bytes taken four at a time in reverse order.
    static void GenerateECCandCRC_512(const u8* data, u32* parity, u8* crc);

private:
    bool Protected() const;      // a page size with header, list and codes
    bool HasListPage() const;    // ... and a list page inside the block
    u32 ListPage() const;
    u32 ListOffset() const;      // in the list page's main area
    u32 ListBound() const;       // entries the work page and the list page hold
    void StoreField(u8* at, u32 value) const;
    u32 LoadField(const u8* at) const;
    s64 FindListed(int socket, u32 block) const;
    bool ChainEnd(int socket, u32 block, u32& end) const;
    void BuildHeader(int socket);
    void CodeSector(u8* page, u32 sector) const;

    u32 m_dwRsvBlks;
    u32 m_dwNextRsvBlk;
    u32 m_dwSwapMode;
    u8* m_pHeaderBuf[MAX_SOCKET_NUM];
    u32* m_pRemapList[MAX_SOCKET_NUM];
    u32 m_dwManufID;
    u32 m_dwDeviceID;
    u32 m_dwListAddr;
    u32 m_dwListAddrFull;
    u32 m_dwTableRead[MAX_SOCKET_NUM];
    u8* m_BadBlockInfo_p;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u32 m_dwMaxErrBits;
    u32 m_dwNoErrStart;
    u32 m_dwNoErrBlks;
    bool m_failed[MAX_SOCKET_NUM];
};

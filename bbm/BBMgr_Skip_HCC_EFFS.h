// Scheme 166: plain skipping; the last page of logical block 0 carries,
// per socket, an information page listing that socket's bad blocks.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_HCC_EFFS>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() noexcept(false) override;

    // One byte into the page CRC register, least significant bit first.
    static u32 CRC32Helper(u32 crc, u8 byte);
    static u32 CalculateECC_Page63_CRC32(const u8* data, u32 length);
    // The position code: for every set bit k of the data, taken as
    // little-endian 32-bit words, (k << 16) | (0xFFFF - k) is folded in.
    static void CalculateECC_SpareArea(u8* out, const u8* data, u32 length);

    // Byte positions in the information page.
    static const u32 kCrcAt = 4;
    static const u32 kCountAt = 8;
    static const u32 kListAt = 10;
    static const u32 kCoveredBytes = 2048;
    static const u32 kCodeAt = 2052;
    static const u32 kEndMarkAt = 2056;
    static const u32 kLayoutBytes = 2060;

private:
    void BuildInfoPage(int socket, u8* page);

    u32 m_dwPageBytes;
    u32 m_dwBufBytes;  // room for the whole layout, also on smaller pages
    u8* m_page_p[MAX_SOCKET_NUM];
};

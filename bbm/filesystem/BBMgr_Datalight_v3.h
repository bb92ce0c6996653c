// Scheme 76: user blocks in place, a bad one replaced by a good block of a
// reserve at the top of the device, the replacements recorded in the
// FlashFX 3 block map on page 0 of two adjacent good reserve blocks.
// The FlashFX 4.1 schemes derive from it.
#pragma once
#include "BadBlockMgr.h"
#include "FlashFxBlockMap.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
public:
    explicit BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v3>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    int HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    ~BBMgrDatalight_v3() noexcept(false) override;

    // Both copies of every socket's block-map page; 1 when the host refused
    // a socket report.
    virtual int BMPBufferGenerate();
    // One socket's block map and replacements; the upper block-map block,
    // or 0 when the reserve cannot hold the socket's blocks.
    virtual u32 BlockMapGenerate(int socket, u32* map, bool fromTop);

    void InsertParityBit(u32& value, int kind, int bit);
    void InsertParityBit(u16& value, int kind, int bit);
    // The line and column parity code of a sector (FlashFX 4.1 headers).
    static u32 DclEccGenerate(const u8* data, unsigned count);

protected:
    // The header fields of this scheme's block-map page.
    flashfx::PageFields MapPageFields();

    u32 m_dwRBAStart;
    u32 m_dwRBASize;
    u32 m_dwUBAStart;
    u32 m_dwUserBlks;
    u32 m_dwPageBytes;
    u8* m_pBMPBuf[MAX_SOCKET_NUM][2];
    u8* m_pBlankPage;
    u16* m_pSpecialBBmark;
    u32 m_dwLastBlk;
    u32 m_dwBMPPhyBlk[MAX_SOCKET_NUM];
};

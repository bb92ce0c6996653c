// Scheme 142: the device layout of scheme 76 with the block map built by
// one walk down from the top block, and the 6-byte code of each sector in
// the spare area of the block-map page.
#pragma once
#include "BadBlockMgr.h"
#include "FlashFxBlockMap.h"

class BBMgrDatalight_v3MVECC : public BadBlockMgr {
public:
    explicit BBMgrDatalight_v3MVECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrDatalight_v3MVECC>(params); }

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
    ~BBMgrDatalight_v3MVECC() noexcept(false) override;

    // The walk, the socket checks and both copies of every socket's page; 1
    // when the host refused a socket report.
    virtual int BMPBufferGenerate();

    void InsertParityBit(u32& value, int kind, int bit);
    void InsertParityBit(u16& value, int kind, int bit);

protected:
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

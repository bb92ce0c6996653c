// Scheme 174: bad data blocks replaced upward from below the reserve at the
// top of the device; a bad-block table (two bits a block, three copies) and
// a block map (a replacement index a block, two copies) on the five
// highest good blocks, each copy marked at the end of its page 0's spare
// area, every table page with a 3-byte code per sector; and the scheme's
// own bad-block mark table.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
public:
    explicit BBMgr_Motorola_NAND(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Motorola_NAND>(params); }

    static const char BBM1_MARKER[5];
    static const char BBM0_MARKER[5];
    static const char BBT1_MARKER[5];
    static const char BBT0_MARKER[5];
    static const char NFI_MARKER[5];

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    ~BBMgr_Motorola_NAND() noexcept(false) override;

    void MapTableGenerate();
    void UPDATE_BBT(u32 block, u8* table);
    void UPDATE_BBM(u32 block, u8* table, u32 replacement);
    // The spare area of a table page: the sector codes, and on page 0 the
    // copy's marker.
    void InsertTableMarker(u32 logical, u32 page, u8* data);
    // E and O of a 512-byte sector's 256 words; bus bytes 2: each word
    // high byte first.
    static void ECC_Hamming_3BYTE(const u8* data, u8* ecc, u32 busBytes);

private:
    // Signed: the table copies sit below the program range's end, which
    // lies below 5 when the image is short.
    s64 FirstTableBlock() const { return static_cast<s64>(m_img_blocks) - m_blk_bad_max - 5; }
    u32 BbmPages() const;

    u32 m_dwMarkerLen;
    u8* m_pBlankPage;
    u32 m_dwBBTPages;
    u32 m_dwLastDataBlk;  // D - M - 1
    u8* m_pBBT[MAX_SOCKET_NUM];
    u8* m_pBBM[MAX_SOCKET_NUM];
    u8* m_pPage[MAX_SOCKET_NUM];
    u16* m_pBBmark;
};

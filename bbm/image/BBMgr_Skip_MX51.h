// Scheme 177: the i.MX51 boot area on 4096 + 224-byte pages: BCH codes
// (t = 8) on the DPS copy's first two chunks, and each socket's bad blocks
// in the tagged BADT page.
#pragma once
#include "MxBootAreaScheme.h"

class BBMgr_Skip_MX51 : public MxBootAreaScheme {
public:
    explicit BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MX51>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    ~BBMgr_Skip_MX51() noexcept(false) override;

    // Four pages of 4320 bytes.
    static constexpr u32 kCopyBytes = 17280;
    static constexpr u32 kMarkEntries = 200;
    static constexpr u32 kNoBadtBlock = 0xFFFFFFFFu;

    // 14 bytes of BCH parity over 524 bytes.
    static void ECC_Skip_MX51_14BYTE(const u8* data, u8* parity);
    u32 BadtBlock() const { return m_dwBadtBlock; }

protected:
    void CheckPageForm() override;
    bool SetsEveryEnable() const override { return false; }
    void CheckSignature() override;
    void InitializeMore() override;
    void PatchCopy(u8* copy) override;
    void AddCopyCodes(u8* copy) override;

private:
    bool CompareWordOutOfWorkspace(u32 word, u32 offset);
    void BuildBadtPages(u8** data);

    u16* m_pSpecialBBmark;
    u32 m_dwBadtBlock;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
};

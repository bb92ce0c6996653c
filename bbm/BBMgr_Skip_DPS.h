// Scheme 84: plain skipping, with the last four logical blocks kept at the
// device's end and the descriptor page at the start of each of them
// rewritten per socket to that socket's bad blocks.
#pragma once
#include "PlainSkipCopy.h"

class BBMgr_Skip_DPS : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_DPS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_DPS>(params); }

    void Initialize() override;
    // The four end blocks are not read.
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~BBMgr_Skip_DPS() noexcept(false) override;
    void BlockNumTranslate(u32 logical, u32* physical, u32 start) override;
    using PlainSkipCopy::BlockNumTranslate;

    // The complemented 24-bit line-and-column code of 256 16-bit words.
    static u32 make_ecc_256word(u16* words);

    static const u32 kEndBlocks = 4;
    static const u32 kChunkBytes = 528;  // 512 data bytes and 16 spare bytes
    static const u32 kChunks = 4;

private:
    void PatchDescriptor(int socket, u8* page);

    u8* m_page_p[MAX_SOCKET_NUM];
    u16* m_pSpecialBBmark;
};

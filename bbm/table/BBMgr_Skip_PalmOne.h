// Scheme 39: the image skipped from block 0; page 15 of logical block 0
// is replaced, per socket, by a page that lists the socket's bad blocks
// between two magic words, with a CRC-32 of its main area in the spare
// area. At most two of the first four blocks may be bad.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip_PalmOne : public BadBlockMgr {
public:
    explicit BBMgr_Skip_PalmOne(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_PalmOne>(params); }
    ~BBMgr_Skip_PalmOne() noexcept(false) override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

protected:
    // The lists of socket s; answers 1 when the host kept a socket whose
    // list does not fit the page.
    int BuildLists(int s);
    bool ListFits(int s) const { return 12ull + 4ull * m_dwBadCount[s] <= m_mainarea_sz_bytes; }
    void WriteTablePage(int s);

    u8* m_pbyBadHi[MAX_SOCKET_NUM];
    u8* m_pbyBadLo[MAX_SOCKET_NUM];
    u32* m_pdwBadList[MAX_SOCKET_NUM];
    u32 m_dwHeadMagic;
    u32 m_dwTailMagic;
    u8* m_pTablePage[MAX_SOCKET_NUM];
    u32 m_dwBadCount[MAX_SOCKET_NUM];
};

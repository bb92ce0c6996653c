// Scheme 16: the image's first page is an info page, the rest is written one
// page earlier; each socket's highest good block holds the info page and
// the BFFI table that names a replacement for every bad block, taken from
// below the info block downward.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    explicit BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS);
    // Mark offset 2.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SamMS() noexcept(false) override;

    // The entry of a block: the main words of the table pages in order,
    // word 0 the count, the spare words skipped.
    u8* GetPointerToBlockInBBFI(u8* table, u32 block) const;

    struct SocketInfo {
        u32 infoBlock;
        u32 badCount;
        u32 firstCandidate;
        u8* pBFFI;
    };

private:
    u32 EntryOffset(u32 block) const;
    // The info page's spare area and the code of the first 512 bytes into
    // a full table page.
    void FinishTablePage(u8* page) const;

    SocketInfo m_socket[MAX_SOCKET_NUM];
    u8* m_pInfoPage;
    u8* m_pNextPage;
    u8* m_pSpareTemplate;
    u32 m_dwBFFISize;
    u32 m_dwSpareBytes;
};

#include "MxBootAreaScheme.h"

#include <cstring>

#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

MxBootAreaScheme::MxBootAreaScheme(BB_SCHEME_CTOR_PARAMS, const char* className, u32 copyBytes, u32 chunkSpare,
                                   u32 copyPages)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_className(className), m_dwCopyBytes(copyBytes), m_dwChunkSpare(chunkSpare),
      m_dwCopyPages(copyPages), m_dwMainBytes(m_mainarea_sz_bytes), m_dwSpareBytes(m_spare_sz_bytes),
      m_dwPageBytes(m_page_sz_bytes), m_dwBlockBytes(m_page_sz_bytes * m_pages_per_blk), m_pdwBlockMap(),
      m_dwScratch(), m_Entries(), m_pWorkSpace(nullptr) {}

MxBootAreaScheme::~MxBootAreaScheme() noexcept(false) {
    for (u32*& map : m_pdwBlockMap) {
        if (map) m_api_p->MemBufFree(map);
        map = nullptr;
    }
}

u32 MxBootAreaScheme::NumBlocksProgGet() { return m_dev_blocks; }
u32 MxBootAreaScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void MxBootAreaScheme::Initialize() {
    BadBlockMgr::Initialize();
    CheckPageForm();
    FlashProgAPI* host = m_api_p;
    const u32 n = m_dev_blocks, b = m_blk_bad_max;
    // The data area, the reserve's four mapped blocks and the boot area.
    if (u64(n) < u64(b) + 5) ThrowError(553, __LINE__, __FILE__, "Device too small for the skip reserve and boot area.");
    for (u32*& map : m_pdwBlockMap)
        if (!map)
            map = static_cast<u32*>(SchemeMemBufGet(host, 4 * n, "Allocation of block map Failed.", __LINE__, __FILE__));

    for (u32 blk = 0; blk < n; ++blk) {
        const bool reserve = blk >= n - b - 4 && blk < n - 4;
        if (SetsEveryEnable() || reserve || blk >= n - 4) host->BlockEnableSet(1, blk, reserve ? 0 : 1);
    }
    host->BlockEnableCommit();

    u8* space = nullptr;
    const u32 room = host->WorkspaceGet(&space);
    if (!space || u64(room) < 5 * u64(m_dwCopyBytes))
        ThrowError(545, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    m_pWorkSpace = space;
    const u64 at = u64(m_dwBlockBytes) * (n - 4);
    u8* into = m_pWorkSpace;
    const u32 got = at > 0xFFFFFFFFu ? 0 : host->ImageBufGet(static_cast<u32>(at), &into, m_dwCopyBytes);
    if (got < m_dwCopyBytes || into != m_pWorkSpace)
        ThrowError(552, __LINE__, __FILE__, "DPS pages missing in the image.");

    CheckSignature();
    for (int j = 0; j < kEntries; ++j) {
        const u32 e = StructOffset(96 + 48 * j);
        m_Entries[j].id = LoadLE32(Template() + e + 4);
        m_Entries[j].block = LoadLE32(Template() + e + 8);
        if (m_Entries[j].id != 0xFF && m_Entries[j].block >= n)
            ThrowError(552, __LINE__, __FILE__, "DPS entry block beyond the device.");
    }
    InitializeMore();
}

void MxBootAreaScheme::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pWorkSpace) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(Copy(s), Template(), m_dwCopyBytes);
}

int MxBootAreaScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    const u32 n = m_dev_blocks, b = m_blk_bad_max;
    for (u32* map : m_pdwBlockMap)
        for (u32 k = 0; k < n; ++k) map[k] = 0xFFFFFFFFu;
    for (u32 logical = 0; logical < n - b; ++logical) {
        BBMgr_Skip::BlockNumTranslate(logical, m_dwScratch, 0);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pdwBlockMap[s][logical] = m_dwScratch[s];
    }
    // Each boot-area block lands on the next good block below the one above.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (u32 blk = n - 1; blk >= n - 4; --blk) {
            u32 p = blk, u = n - 1, k;
            do {
                k = 0;
                for (u32 i = 0; i < m_BadBlkListed[s]; ++i)
                    if (m_BadBlkTable_p[s][i].blk >= p && m_BadBlkTable_p[s][i].blk <= u) ++k;
                u = p - 1;
                p -= k;
            } while (k > 0);
            m_pdwBlockMap[s][blk] = p;
        }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* copy = Copy(s);
        const u32* map = m_pdwBlockMap[s];
        StoreLE32(copy + 52, map[Reserve()]);
        StoreLE32(copy + 68, m_BadBlkListed[s]);
        PatchCopy(copy);
        for (int j = 0; j < kEntries; ++j)
            if (m_Entries[j].id != 0xFF) StoreLE32(copy + StructOffset(96 + 48 * j) + 8, map[m_Entries[j].block]);
        AddCopyCodes(copy);
    }
    return 0;
}

void MxBootAreaScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] : logical;
}

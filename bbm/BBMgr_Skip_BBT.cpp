#include "BBMgr_Skip_BBT.h"

#include <algorithm>
#include <cstring>

#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(247, "Skip BBT", BBMgr_Skip_BBT::Construct);

BBMgr_Skip_BBT::BBMgr_Skip_BBT(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_wEndBlk(0), m_pTable(), m_pPageBuf(), m_dwEntries(0) {}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() noexcept(false) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pTable[i]) m_api_p->MemBufFree(m_pTable[i]);
        if (m_pPageBuf[i]) m_api_p->MemBufFree(m_pPageBuf[i]);
        m_pTable[i] = m_pPageBuf[i] = nullptr;
    }
    dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    m_dwEntries = m_dev_blocks - m_blk_bad_max;

    u32 value = 0;
    m_wEndBlk = static_cast<u16>(m_api_p->SFValueGet("Special partition end block", &value) ? value : m_dev_blocks);
    for (u32 b = m_wEndBlk; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableSet(1, 0, 1);
    m_api_p->BlockEnableCommit();

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_pTable[i]) {
            m_pTable[i] = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, 2 * m_dwEntries + 2, "Allocation of BBT pages Failed.", __LINE__, __FILE__));
            if (!m_pTable[i]) return;
            std::memset(m_pTable[i], 0xFF, 2 * m_dwEntries + 1);
        }
        if (!m_pPageBuf[i]) {
            m_pPageBuf[i] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_full_page_sz_bytes + 100,
                                                             "Allocation of BBT pages Failed.", __LINE__, __FILE__));
            if (!m_pPageBuf[i]) return;
            std::memset(m_pPageBuf[i], 0xFF, m_full_page_sz_bytes + 100);
        }
    }
}

u32 BBMgr_Skip_BBT::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_BBT::BadBlocksReadNotify() {
    int result = BBMgr_Skip::BadBlocksReadNotify();
    u32 physical[MAX_SOCKET_NUM];
    for (u32 k = 0; k < m_dwEntries; ++k) {
        BlockNumTranslate(k, physical, 0);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) StoreBE16(m_pTable[i] + 2 * k, static_cast<u16>(physical[i]));
    }
    return result;
}

void BBMgr_Skip_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != 0) return;

    mode = DATA_MODE_PER_SOCKET;
    const u32 e = m_mainarea_sz_bytes / 2;  // entries per page
    const u32 g = m_dwEntries / e;
    const u32 h = m_dwEntries % e;
    if (page > g) {
        std::memset(data[0], 0xFF, m_full_page_sz_bytes);
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u8* p = m_pPageBuf[i];
        std::memset(p, 0xFF, m_full_page_sz_bytes);
        if (page < g) {
            std::memcpy(p, m_pTable[i] + 2 * page * e, m_mainarea_sz_bytes);
        } else {
            // The last table page leaves out as many entries as the socket
            // has bad blocks.
            u32 L = m_BadBlkListed[i];
            if (L < h) std::memcpy(p, m_pTable[i] + 2 * g * e, 2 * (h - L));
        }
        data[i] = p;
    }
}

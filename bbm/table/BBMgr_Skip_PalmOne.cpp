#include "BBMgr_Skip_PalmOne.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Crc.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(39, "Skip PalmOne", BBMgr_Skip_PalmOne::Construct);

namespace {

const u32 kTablePage = 15;

void StoreLE32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}

}  // namespace

BBMgr_Skip_PalmOne::BBMgr_Skip_PalmOne(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_pbyBadHi(),
      m_pbyBadLo(),
      m_pdwBadList(),
      m_dwHeadMagic(0xBAADFACE),
      m_dwTailMagic(0xCAFEDEAF),
      m_pTablePage(),
      m_dwBadCount() {
    // The engine asks for the mark offset before Initialize: set it here.
    m_bb_mark_offset = m_mainarea_sz_bytes == 2048 ? 0 : 5;
}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() noexcept(false) {
    dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        void* buffers[] = {m_pbyBadHi[s], m_pbyBadLo[s], m_pdwBadList[s], m_pTablePage[s]};
        for (void* b : buffers)
            if (b) m_api_p->MemBufFree(b);
        m_pbyBadHi[s] = m_pbyBadLo[s] = m_pTablePage[s] = nullptr;
        m_pdwBadList[s] = nullptr;
    }
}

void BBMgr_Skip_PalmOne::Initialize() {
    m_dwHeadMagic = 0xBAADFACE;
    m_dwTailMagic = 0xCAFEDEAF;
    const char* msg = "Not enough memory for the bad-block lists.";
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBadCount[s] = 0;
        if (!m_pbyBadHi[s]) m_pbyBadHi[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_dev_blocks, msg, __LINE__, __FILE__));
        if (!m_pbyBadLo[s]) m_pbyBadLo[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_dev_blocks, msg, __LINE__, __FILE__));
        if (!m_pdwBadList[s])
            m_pdwBadList[s] = static_cast<u32*>(SchemeMemBufGet(m_api_p, 4 * m_dev_blocks, msg, __LINE__, __FILE__));
        if (!m_pTablePage[s])
            m_pTablePage[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes, msg, __LINE__, __FILE__));
        std::memset(m_pTablePage[s], 0xFF, m_page_sz_bytes);
        std::memset(m_pdwBadList[s], 0xFF, 4 * m_dev_blocks);
    }
    m_bb_mark_offset = m_mainarea_sz_bytes == 2048 ? 0 : 5;
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_PalmOne::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = SkipTranslateOne(s, logical, 0);
        if (physical[s] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_Skip_PalmOne::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0);
}

int BBMgr_Skip_PalmOne::BuildLists(int s) {
    const u32 n = m_BadBlkTable_p[s] ? std::min(m_BadBlkListed[s], m_dev_blocks) : 0;
    u32 early = 0;
    for (u32 k = 0; k < n; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        if (b < 4 && ++early > 2) {
            char line[48];
            std::snprintf(line, sizeof line, "Too many early bad blocks on Skt%d", s);
            m_api_p->EvtLogPost(line);
            m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
        }
        m_pbyBadLo[s][k] = static_cast<u8>(b);
        m_pbyBadHi[s][k] = static_cast<u8>(b >> 8);
        m_pdwBadList[s][k] = static_cast<u32>(m_pbyBadHi[s][k] << 8 | m_pbyBadLo[s][k]);
    }
    m_dwBadCount[s] = n;
    if (ListFits(s)) return 0;
    char line[96];
    std::snprintf(line, sizeof line, "Bad block list of %d blocks does not fit the table page on DUT%d", static_cast<int>(n),
                  static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
    return SocketFailReport(m_api_p, s, line);
}

int BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) result |= BuildLists(s);
    return result;
}

void BBMgr_Skip_PalmOne::WriteTablePage(int s) {
    u8* page = m_pTablePage[s];
    const u32 main = m_mainarea_sz_bytes, n = m_dwBadCount[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    StoreLE32(page, m_dwHeadMagic);
    StoreLE32(page + 4, n);
    for (u32 i = 0; i < n; ++i) StoreLE32(page + 8 + 4 * i, m_pdwBadList[s][i]);
    StoreLE32(page + 8 + 4 * n, m_dwTailMagic);
    const u32 crc = Crc32MpegAugmented(page, main);
    const u32 at = main == 2048 ? main + 1 : main / 4 * 4;
    if (at + 4 <= m_page_sz_bytes) StoreLE32(page + at, crc);
}

void BBMgr_Skip_PalmOne::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block != 0 || page != kTablePage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = nullptr;
        if (!m_pTablePage[s] || !ListFits(s)) continue;
        WriteTablePage(s);
        data[s] = m_pTablePage[s];
    }
}

#include "BBMgr_SamMS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(16, "Samsung Windows CE style", BBMgr_SamMS::Construct);

namespace {

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 n, u32 b) {
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk == b) return true;
    return false;
}

}  // namespace

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p) {
    void* room = LM_Phapi::AlignedBufGet(static_cast<u32>(sizeof(BBMgr_SamMS)));
    if (!room) return nullptr;
    try {
        return ::new (room) BBMgr_SamMS(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max,
                                        p->mainarea_sz, p->spare_sz, p->flashapi_p, p->data_width, p->die_avail_beg,
                                        p->die_img_beg, p->die_avail_end, p->die_img_end, p->whole_avail_bytes, 2);
    } catch (...) {
        LM_Phapi::AlignedBufFree(room);
        throw;
    }
}

BBMgr_SamMS::BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_socket(),
      m_pInfoPage(nullptr),
      m_pNextPage(nullptr),
      m_pSpareTemplate(nullptr),
      m_dwBFFISize(0),
      m_dwSpareBytes(m_spare_sz * m_dev_word_size) {}

BBMgr_SamMS::~BBMgr_SamMS() noexcept(false) {
    dbgprintf("BBMgr_SamMS: dtor\n");
    for (auto& s : m_socket)
        if (s.pBFFI) m_api_p->MemBufFree(s.pBFFI);
    if (m_pInfoPage) m_api_p->MemBufFree(m_pInfoPage);
    if (m_pNextPage) m_api_p->MemBufFree(m_pNextPage);
    if (m_pSpareTemplate) m_api_p->MemBufFree(m_pSpareTemplate);
}

u32 BBMgr_SamMS::EntryOffset(u32 block) const {
    return 2 + 2 * (block + ((block + 1) / m_mainarea_sz) * m_spare_sz);
}

u8* BBMgr_SamMS::GetPointerToBlockInBBFI(u8* table, u32 block) const { return table + EntryOffset(block); }

void BBMgr_SamMS::Initialize() {
    // The table counts 16-bit words; on an 8-bit bus its layout is open.
    if (m_dev_word_size != 2) return ThrowError(553, __LINE__, __FILE__, "Only 16-bit devices are supported");
    auto get = [this](u32 bytes, int line) {
        return static_cast<u8*>(
            SchemeMemBufGet(m_api_p, bytes, "No Enough memory allocated\n", static_cast<u16>(line), __FILE__));
    };
    if (!m_pInfoPage && !(m_pInfoPage = get(m_page_sz_bytes, __LINE__))) return;
    if (!m_pNextPage && !(m_pNextPage = get(m_page_sz_bytes, __LINE__))) return;
    if (!m_pSpareTemplate && !(m_pSpareTemplate = get(std::max(m_dwSpareBytes, 1u), __LINE__))) return;
    // A short image leaves the rest of the info page erased.
    std::memset(m_pInfoPage, 0xFF, m_page_sz_bytes);
    m_api_p->ImageBufGet(0, &m_pInfoPage, m_page_sz_bytes);
    std::memcpy(m_pSpareTemplate, m_pInfoPage + m_mainarea_sz * m_dev_word_size, m_dwSpareBytes);
    m_dwBFFISize = (m_pages_per_blk > 0 ? m_pages_per_blk - 1 : 0) * m_page_sz_bytes;
    // Every block's entry must lie in the table.
    if (m_mainarea_sz == 0 || m_dev_blocks == 0 || static_cast<u64>(EntryOffset(m_dev_blocks - 1)) + 2 > m_dwBFFISize)
        return ThrowError(553, __LINE__, __FILE__, "Bad pBFFI");
    for (auto& s : m_socket)
        if (!s.pBFFI && !(s.pBFFI = get(m_dwBFFISize, __LINE__))) return;
    BadBlockMgr::Initialize();
}

void BBMgr_SamMS::FinishTablePage(u8* page) const {
    std::memcpy(page + m_mainarea_sz * m_dev_word_size, m_pSpareTemplate, m_dwSpareBytes);
    if (m_dwSpareBytes < 11 || m_page_sz_bytes < 512) return;
    make_ecc_512(page);
    std::memcpy(page + m_mainarea_sz * m_dev_word_size + 8, ecc_gen, 3);
}

int BBMgr_SamMS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    const u32 N = m_dev_blocks, B = m_blk_bad_max;
    char msg[64];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        SocketInfo& rec = m_socket[s];
        u8* table = rec.pBFFI;
        rec = SocketInfo{0, 0, 0, table};
        if (!table) continue;
        std::memset(table, 0xFF, m_dwBFFISize);
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        snprintf(msg, sizeof msg, "Number of bad blocks exceeds maximum on dut%d",
                 static_cast<int>(SocketNumChange(s + 1)));
        u32 info = N - 1;
        while (Listed(list, n, info) && static_cast<s64>(info) > static_cast<s64>(N) - B - 2) {
            ++rec.badCount;
            --info;
        }
        rec.infoBlock = info;
        if (rec.badCount >= B) {
            result |= SocketFailReport(m_api_p, s, msg);
            continue;
        }
        u16 k = static_cast<u16>(info - 1);
        rec.firstCandidate = k;
        for (u32 j = 0; j < N; ++j) {
            if (Listed(list, n, j)) {
                ++rec.badCount;
                // Candidates passed over are counted, and again when j
                // reaches them.
                while (Listed(list, n, k) && rec.badCount <= B) {
                    ++rec.badCount;
                    --k;
                }
                StoreLE16(GetPointerToBlockInBBFI(table, j), k);
                --k;
            }
        }
        if (rec.badCount >= B) result |= SocketFailReport(m_api_p, s, msg);
        StoreLE16(table, static_cast<u16>(rec.badCount));
        // Each full page's code covers its final words, the count of page 0
        // included.
        for (u32 j = 0; j < N; ++j)
            if ((j + 2) % m_mainarea_sz == 0) FinishTablePage(table + ((j + 1) / m_mainarea_sz) * m_page_sz_bytes);
    }
    return result;
}

void BBMgr_SamMS::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 infoLogical = m_dev_blocks - m_blk_bad_max - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical;
        if (logical == infoLogical) {
            physical[s] = m_socket[s].infoBlock;
        } else if (m_socket[s].pBFFI && logical < m_dev_blocks) {
            const u16 v = LoadLE16(GetPointerToBlockInBBFI(m_socket[s].pBFFI, logical));
            if (v != 0xFFFF) physical[s] = v;
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (physical[s] >= m_dev_blocks) return ThrowError(40, __LINE__, __FILE__, nullptr);
}

u32 BBMgr_SamMS::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks - std::min(m_blk_bad_max, m_dev_blocks));
}

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SamMS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 P = m_pages_per_blk;
    if (block == m_dev_blocks - m_blk_bad_max - 1) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (page == 0) {
                data[s] = m_pInfoPage;
                continue;
            }
            if (!m_socket[s].pBFFI || static_cast<u64>(page) * m_page_sz_bytes > m_dwBFFISize)
                return ThrowError(553, __LINE__, __FILE__, "Bad pBFFI");
            data[s] = m_socket[s].pBFFI + (page - 1) * m_page_sz_bytes;
        }
        return;
    }
    if (page + 1 < P) return BadBlockMgr::PageDataGet(block, page + 1, mode, data, info);
    if (block == info.start_sector + info.num_sectors - 1) {
        // The page after the request's window comes from the image; a short
        // image leaves it erased.
        std::memset(m_pNextPage, 0xFF, m_page_sz_bytes);
        m_api_p->ImageBufGet((block + 1) * P * m_page_sz_bytes, &m_pNextPage, m_page_sz_bytes);
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pNextPage;
        return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, info);
}

#include "BBMgr_MTK_WSP.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "HammingEcc.h"
#include "RbaTable.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(148, "WSP NAND Training", BBMgr_MTK_WSP::Construct);

namespace {

const u32 kChunk = 256;
const u32 kChunks = 8;

}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_usBitMaskSize(0),
      m_usBBTSize(0),
      m_dwPageBytes(m_full_page_sz_bytes),
      m_dwNextFree(),
      m_dwUserBlks(0),
      m_pBBTList(),
      m_pBitMask(),
      m_pPageBuf(),
      m_dwTableBlk() {
    dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() noexcept(false) {
    dbgprintf("BBMgr_MTK_WSP: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        delete[] m_pBBTList[i];
        delete[] m_pBitMask[i];
        delete[] m_pPageBuf[i];
    }
}

void BBMgr_MTK_WSP::NewImageDataNotify() {}

u32 BBMgr_MTK_WSP::ListPages() const {
    const u32 perPage = m_mainarea_sz_bytes / 2;
    return perPage ? (m_usBBTSize + perPage - 1) / perPage : 0;
}

void BBMgr_MTK_WSP::Initialize() {
    SFValueGetPrivate("Bad Block Table Size", &m_usBBTSize, __LINE__, __FILE__);
    SFValueGetPrivate("Bit Mask Table Size", &m_usBitMaskSize, __LINE__, __FILE__);
    const s64 start = static_cast<s64>(m_dev_blocks) - m_usBBTSize - 2;
    m_usRBAStart = static_cast<u32>(start);
    m_dwRBASize = m_usBBTSize + 2;
    m_dwUBAStart = 0;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    if (m_img_blocks > m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    if (m_dwUBAStart >= m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "UBA area exceeds device size.");
    // Counted signed: a reserve larger than the device does not wrap.
    if (start < 0 || start + m_dwRBASize > m_dev_blocks)
        return ThrowError(553, __LINE__, __FILE__, "RBA area exceeds device size.");
    if (start + m_dwRBASize != m_dev_blocks)
        return ThrowError(553, __LINE__, __FILE__, "RBA area is not at the end of the device");
    if (m_dwUBAStart >= m_usRBAStart && m_dwUBAStart < m_usRBAStart + m_dwRBASize)
        return ThrowError(553, __LINE__, __FILE__, "UBA start block is in RBA area.");
    // The mask lies on one page, the list on the table block's pages.
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        return ThrowError(553, __LINE__, __FILE__, "Bit Mask Table Size exceeds the main area");
    if (4 + static_cast<u64>(ListPages()) > m_pages_per_blk)
        return ThrowError(553, __LINE__, __FILE__, "Bad Block Table Size exceeds the table block");
    // The buffers once the sizes are known to fit the device.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_pBBTList[i]) m_pBBTList[i] = new u8[std::max(m_usBBTSize, 1u)];
        if (!m_pBitMask[i]) m_pBitMask[i] = new u8[std::max(m_usBitMaskSize, 1u)];
        if (!m_pPageBuf[i]) m_pPageBuf[i] = new u8[m_dwPageBytes];
        std::memset(m_pBBTList[i], 0xFF, m_usBBTSize);
        std::memset(m_pBitMask[i], 0xFF, m_usBitMaskSize);
        std::memset(m_pPageBuf[i], 0xFF, m_dwPageBytes);
    }
    m_dwUserBlks = m_img_blocks > m_dwRBASize ? m_img_blocks - m_dwRBASize : 0;
    for (u32 b = m_usRBAStart; b + 3 <= m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
    m_api_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_api_p->BlockEnableCommit();
}

int BBMgr_MTK_WSP::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return CalculateReplacementBlks();
}

int BBMgr_MTK_WSP::CalculateReplacementBlks() {
    int result = 0;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        u8* mask = m_pBitMask[s];
        u8* bbt = m_pBBTList[s];
        if (!mask || !bbt) continue;
        std::memset(mask, 0xFF, m_usBitMaskSize);
        ReserveWalk top(list, n, static_cast<s64>(m_dev_blocks) - 1, true, -1);
        u32 first = m_dev_blocks, second = m_dev_blocks;
        top.Next(first);
        top.Next(second);
        m_dwTableBlk[s][0] = first;
        m_dwTableBlk[s][1] = second;
        // Replacements stop below the second table block; the list holds
        // T / 2 entries and the mask 8S blocks.
        ReserveWalk walk(list, n, m_usRBAStart, false, std::min<s64>(second, m_dev_blocks));
        bool fits = true;
        u32 listed = 0;
        for (u32 k = 0; k < n; ++k) {
            const u32 b = list[k].blk;
            if (b >= m_usRBAStart) {
                list[k].aux = b;
                continue;
            }
            if (!walk.Next(list[k].aux) || ++listed > m_usBBTSize / 2 || b / 8 >= m_usBitMaskSize) {
                fits = false;
                continue;
            }
            mask[b / 8] &= static_cast<u8>(~(1u << (b % 8)));
        }
        m_dwNextFree[s] = static_cast<u32>(walk.Position());
        std::memset(bbt, 0xFF, m_usBBTSize);
        if (fits) {
            u8* at = bbt;
            for (u32 k = 0; k < n; ++k)
                if (list[k].blk < m_usRBAStart) {
                    StoreLE16(at, static_cast<u16>(list[k].blk));
                    at += 2;
                }
            continue;
        }
        snprintf(msg, sizeof msg, "Bad block Table overflow : %d bad blocks on DUT%d \n", static_cast<int>(n), s + 1);
        result |= SocketFailReport(m_api_p, s, msg);
    }
    return result;
}

void BBMgr_MTK_WSP::UpdateECCLargeBlk(const u8* page, u8* spare) const {
    for (u32 j = 0; j < kChunks && kChunk * (j + 1) <= m_mainarea_sz_bytes; ++j) {
        const u32 at = 16 * (j / 2) + 8 + 4 * (j % 2);
        if (at + 4 > m_spare_sz_bytes) break;
        BitAddressParities p;
        BitAddressParity(page + kChunk * j, kChunk, 0, 1, 11, &p);
        StoreLE16(spare + at, static_cast<u16>(p.ones));
        StoreLE16(spare + at + 2, static_cast<u16>(p.zeros));
    }
}

void BBMgr_MTK_WSP::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= NumBlocksProgGet()) return ThrowError(40, __LINE__, __FILE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical + 1 == m_dev_blocks || logical + 2 == m_dev_blocks) {
            physical[s] = m_dwTableBlk[s][logical + 1 == m_dev_blocks ? 0 : 1];
            continue;
        }
        physical[s] = logical;
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk == logical) {
                physical[s] = list[k].aux;
                break;
            }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (physical[s] >= m_dev_blocks)
            return ThrowError(553, __LINE__, __FILE__, "effective block number exceeds device size");
}

u32 BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumWordsProgPerPageGet(u32 block, u32) {
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 BBMgr_MTK_WSP::NumWordsReadPerPageGet(u32, u32) { return m_mainarea_sz + (m_prog_spare == 1 ? m_spare_sz : 0); }

void BBMgr_MTK_WSP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) return ThrowError(40, __LINE__, __FILE__, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block + 2 < m_dev_blocks) return;
    const u32 perPage = m_mainarea_sz_bytes / 2;
    const bool listPage = page >= 4 && page < 4 + ListPages();
    if (page != 0 && page != 3 && !listPage) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_pPageBuf[s];
        if (!out || !image) {
            data[s] = nullptr;
            continue;
        }
        std::memcpy(out, image, m_dwPageBytes);
        // The overlay and the code count the device's byte stream.
        if (m_dev_word_size == 2) SwapBytePairs(out, m_dwPageBytes);
        if (page == 0) {
            StoreLE16(out + 12, static_cast<u16>(m_dwNextFree[s]));
        } else if (page == 3) {
            std::memcpy(out, m_pBitMask[s], m_usBitMaskSize);
        } else {
            const u32 from = (page - 4) * perPage;
            std::memcpy(out, m_pBBTList[s] + from, std::min(perPage, m_usBBTSize - from));
        }
        if (m_mainarea_sz > 512) UpdateECCLargeBlk(out, out + m_mainarea_sz_bytes);
        if (m_dev_word_size == 2) SwapBytePairs(out, m_dwPageBytes);
        data[s] = out;
    }
}

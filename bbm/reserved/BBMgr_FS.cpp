#include "BBMgr_FS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "RbaTable.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(11, "File System style", BBMgrFS::Construct);

namespace {

const u32 kImageBytes = 8;  // the image's own bytes before the map
const u32 kEntryBytes = 4;

}  // namespace

BBMgrFS::BBMgrFS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_dwPageBytes(0),
      m_pMapPage(),
      m_pPage0Buf() {}

BBMgrFS::~BBMgrFS() noexcept(false) {
    dbgprintf("BBMgrFS: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pMapPage[i]) m_api_p->MemBufFree(m_pMapPage[i]);
        if (m_pPage0Buf[i]) m_api_p->MemBufFree(m_pPage0Buf[i]);
    }
}

void BBMgrFS::Initialize() {
    m_api_p->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    m_dwPageBytes = m_dev_word_size * (m_mainarea_sz + m_spare_sz);
    BadBlockMgr::Initialize();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_pMapPage[i]) {
            m_pMapPage[i] = static_cast<u8*>(m_api_p->MemBufGet(m_dwPageBytes));
            if (!m_pMapPage[i]) return ThrowError(553, __LINE__, __FILE__, "Allocation of FS map Failed.");
            std::memset(m_pMapPage[i], 0xFF, m_dwPageBytes);
        }
        if (!m_pPage0Buf[i]) {
            m_pPage0Buf[i] = static_cast<u8*>(m_api_p->MemBufGet(m_dwPageBytes));
            if (!m_pPage0Buf[i]) return ThrowError(553, __LINE__, __FILE__, "Allocation of FS map page 0 Failed.");
        }
    }
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (u32& n : m_BadBlkListed) n = 0;

    // A reserve larger than the device starts below block 0: counted signed,
    // it fails the start check instead of wrapping.
    const s64 start = static_cast<s64>(m_dev_blocks) - m_usRBABlkAmount;
    m_usRBAStartNo = static_cast<u32>(start);
    char msg[96];
    snprintf(msg, sizeof msg, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(start),
             static_cast<int>(m_usRBABlkAmount));
    m_api_p->EvtLogPost(msg);
    snprintf(msg, sizeof msg, "m_usUBAStartNo=%d", 0);
    m_api_p->EvtLogPost(msg);
    if (m_img_blocks > m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    if (m_dev_blocks == 0) return ThrowError(553, __LINE__, __FILE__, "UBA area exceeds device size.");
    if (start + m_usRBABlkAmount > m_dev_blocks)
        return ThrowError(553, __LINE__, __FILE__, "RBA area exceeds device size.");
    if (start <= 0) return ThrowError(553, __LINE__, __FILE__, "UBA start block is in RBA area.");
    // Every listed block takes one entry behind the image's eight bytes.
    if (m_dwPageBytes < kImageBytes || m_usRBABlkAmount > (m_dwPageBytes - kImageBytes) / kEntryBytes)
        return ThrowError(553, __LINE__, __FILE__, "Too many reserved blocks for the FS map page.");

    const u64 size = static_cast<u64>(m_dwPageBytes) * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
    const u32 limit = static_cast<u32>(std::min<u64>(size, 0xFFFFFFFFu));
    snprintf(msg, sizeof msg, "Max user data size = %d bytes", static_cast<int>(limit));
    m_api_p->EvtLogPost(msg);
    UserDataSizeCheck(limit);
}

int BBMgrFS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return BMPBufferGenerate();
}

int BBMgrFS::BMPBufferGenerate() {
    int result = 0;
    char msg[64];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        if (IsListed(list, n, 0)) {
            snprintf(msg, sizeof msg, "Block 0 for map table is bad on DUT%d.", s + 1);
            m_api_p->EvtLogPost(msg);
            if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 0) == 0) result = 1;
        }
        // The walk past the device only serves bad reserve blocks, whose
        // entries are never asked for.
        ReserveWalk walk(list, n, m_usRBAStartNo, false, static_cast<s64>(m_usRBAStartNo) + 2 * static_cast<s64>(n) + 1);
        for (u32 k = 0; k < n; ++k) walk.Next(list[k].aux);
        u8* map = m_pMapPage[s];
        if (!map) continue;
        std::memset(map + kImageBytes, 0xFF, m_dwPageBytes - kImageBytes);
        for (u32 k = 0; k < n && kImageBytes + kEntryBytes * (k + 1) <= m_dwPageBytes; ++k) {
            u8* at = map + kImageBytes + kEntryBytes * k;
            const bool highFirst = m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0;
            const u16 bad = static_cast<u16>(list[k].blk), repl = static_cast<u16>(list[k].aux);
            if (highFirst) {
                StoreBE16(at, bad);
                StoreBE16(at + 2, repl);
            } else {
                StoreLE16(at, bad);
                StoreLE16(at + 2, repl);
            }
        }
    }
    return result;
}

void BBMgrFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page != 0) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_pPage0Buf[s];
        if (out && image && m_pMapPage[s]) {
            std::memcpy(out, image, m_dwPageBytes);
            std::memcpy(out + kImageBytes, m_pMapPage[s] + kImageBytes, m_dwPageBytes - kImageBytes);
        }
        data[s] = out;
    }
}

void BBMgrFS::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    u8* pages[MAX_SOCKET_NUM] = {};
    DATA_MODE_E mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, pages, info);
    data = pages[0];
}

void BBMgrFS::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical;
        const BadBlkTable* list = m_BadBlkTable_p[s];
        if (!list) continue;
        for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
            if (list[k].blk == logical) {
                physical[s] = list[k].aux;
                break;
            }
    }
}

u32 BBMgrFS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_usRBABlkAmount); }

u32 BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

#include "BBMgr_TI_XL_FFX3.h"

#include <cstdio>
#include <new>
#include <utility>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(141, "TI X-Loader and FFX3.0", BBMgr_TI_XL_FFX3::Construct);

namespace {

using namespace flashfx;

// A replaced block's entry: its number from the FS image start, odd parity
// in bit 31.
u32 FromFsStart(u32 block, u32 fsStart) {
    u32 v = block - fsStart;
    InsertParity(v, 1, 31, 32);
    return v;
}

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 listed, u32 block) {
    for (u32 k = 0; k < listed; ++k)
        if (list[k].blk == block) return true;
    return false;
}

}  // namespace

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_dwUserBlks(0),
      m_pdwBlockMap(),
      m_dw1stPtnPad(0),
      m_dw2ndPtnPad(0),
      m_dw1stPtnStart(0),
      m_dw2ndPtnStart(0),
      m_dwFFXPtnStart(0),
      m_dw1stPtnBlks(0),
      m_dw2ndPtnBlks(0),
      m_sf1stPtnStart("TI Parition: 1st Image Start Block"),
      m_sf2ndPtnStart("TI Partition: 2nd Image Start Block"),
      m_sfFFXPtnStart("TI Partition: FS Image Start Block"),
      m_sf1stPtnBlks("TI Partition: 1st Image Code Size (blocks)"),
      m_sf2ndPtnBlks("TI Partition: 2nd Image Code Size (blocks)"),
      m_dwPageBytes(0),
      m_pBMPBuf(),
      m_pBlankPage(nullptr),
      m_dwLastBlk(dev_blocks - 1),
      m_dwBMPPhyBlk() {}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() noexcept(false) {
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    FreePages(m_pBMPBuf, m_pBlankPage);
    for (auto& map : m_pdwBlockMap) {
        if (map) m_api_p->MemBufFree(map);
        map = nullptr;
    }
}

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    m_dw1stPtnStart = 0;
    m_dw2ndPtnStart = 53;
    m_dwFFXPtnStart = 165;
    m_dw1stPtnBlks = 52;
    m_dw2ndPtnBlks = 56;
    const std::pair<const char*, u32*> features[] = {{m_sf1stPtnStart, &m_dw1stPtnStart},
                                                     {m_sf2ndPtnStart, &m_dw2ndPtnStart},
                                                     {m_sfFFXPtnStart, &m_dwFFXPtnStart},
                                                     {m_sf1stPtnBlks, &m_dw1stPtnBlks},
                                                     {m_sf2ndPtnBlks, &m_dw2ndPtnBlks}};
    for (const auto& f : features) {
        u32 value = 0;
        if (m_api_p->SFValueGet(f.first, &value)) *f.second = value;
    }
    const u32 s1 = m_dw1stPtnStart, s2 = m_dw2ndPtnStart, F = m_dwFFXPtnStart;
    const u32 n1 = m_dw1stPtnBlks, n2 = m_dw2ndPtnBlks;
    char line[96];
    snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(s1),
             static_cast<int>(n1));
    m_api_p->EvtLogPost(line);
    snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(s2),
             static_cast<int>(n2));
    m_api_p->EvtLogPost(line);
    snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", static_cast<int>(F));
    m_api_p->EvtLogPost(line);

    // An image longer than its range would wrap its padding.
    if (!(s1 < s2 && s2 < F) || n1 > s2 - s1 || n2 > F - s2) {
        ThrowError(553, __LINE__, __FILE__, "Image 1 followed by 2 then File System");
        return;
    }
    m_dw1stPtnPad = s2 - s1 - n1;
    m_dw2ndPtnPad = F - s2 - n2;

    // The layout is checked before the maps and the padding enables, which
    // follow F and D.
    m_dwUserBlks = SetUpReserve(m_api_p, __FILE__, m_BadBlkListed, m_dev_blocks, m_img_blocks, m_full_page_sz_bytes,
                                m_mainarea_sz_bytes, m_blk_bad_max,
                                {m_dwRBAStart, m_dwRBASize, m_dwUBAStart, m_dwPageBytes, m_pBMPBuf, m_pBlankPage});
    if (F > m_dwUserBlks) {
        snprintf(line, sizeof line, "FS Image Start Block %u is beyond the %u user blocks", static_cast<unsigned>(F),
                 static_cast<unsigned>(m_dwUserBlks));
        ThrowError(553, __LINE__, __FILE__, line);
        return;
    }

    for (auto& map : m_pdwBlockMap) {
        if (map) continue;
        void* room = static_cast<u64>(m_dev_blocks) * 4 <= 0xFFFFFFFFu ? m_api_p->MemBufGet(4 * m_dev_blocks) : nullptr;
        if (!room) {
            ThrowError(553, __LINE__, __FILE__, "Malloc is not successful.");
            return;
        }
        map = static_cast<u32*>(room);
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
    }

    for (u32 b = s1 + n1; b < s2; ++b) m_api_p->BlockEnableSet(1, b, 0);
    for (u32 b = s2 + n2; b < F; ++b) m_api_p->BlockEnableSet(1, b, 0);
    EnableMapBlocks(m_api_p, m_dwUserBlks);
}

int BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    const u32 s1 = m_dw1stPtnStart, s2 = m_dw2ndPtnStart, F = m_dwFFXPtnStart;
    char line[120];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 L = list ? m_BadBlkListed[s] : 0;
        u32 k0 = 0, k1 = 0, k2 = 0;
        for (u32 k = 0; k < L; ++k) {
            const u32 b = list[k].blk;
            if (b < s1) ++k0;
            if (b < s2) ++k1;
            if (b >= s2 && b < F) ++k2;
        }
        const int shown = static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1));
        if (k1 > m_dw1stPtnPad)
            snprintf(line, sizeof line,
                     "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                     static_cast<int>(k1), shown);
        else if (k2 > m_dw2ndPtnPad)
            snprintf(line, sizeof line,
                     "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                     static_cast<int>(k2), shown);
        else if (s1 > 0 && k0 > 0)
            // Blocks 0 .. s1 - 1 skipping a bad block would reach block s1,
            // the first image's own.
            snprintf(line, sizeof line, "There are %d bad blocks below Image 1 on the device, it would be overlapped on DUT%d \n",
                     static_cast<int>(k0), shown);
        else
            continue;
        result |= ReportSocket(m_api_p, s, line);
    }
    if (result) return result;
    MapBlocks();
    return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
    const u32 D = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 L = list ? m_BadBlkListed[s] : 0;
        for (u32 b = 0; b < m_dwFFXPtnStart && b < D; ++b) map[b] = 0;
        // The cursor stays on the device: only a reported socket gets there.
        auto range = [&](u32 first, u32 count, u32 start) {
            u32 c = start;
            for (u32 i = 0; i < count && first + i < D; ++i) {
                while (c + 1 < D && Listed(list, L, c)) ++c;
                map[first + i] = c;
                if (c + 1 < D) ++c;
            }
        };
        range(0, m_dw1stPtnStart, 0);
        range(m_dw1stPtnStart, m_dw1stPtnBlks, m_dw1stPtnStart);
        range(m_dw2ndPtnStart, m_dw2ndPtnBlks, m_dw2ndPtnStart);
    }
}

int BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    const u32 N = MapEntries(m_mainarea_sz_bytes);
    u32* map = new (std::nothrow) u32[N ? N : 1];
    if (!map) {
        ThrowError(553, __LINE__, __FILE__, "Malloc is not successful.");
        return 1;
    }
    const u32 A = m_dev_blocks - m_dwFFXPtnStart;
    const u32 Q = static_cast<u32>(static_cast<u64>(A) * 3 / 128);
    const PageFields fields = HeaderFields(A - Q, static_cast<u64>(m_mainarea_sz_bytes) * m_pages_per_blk, Q);
    const TopWalk rules{m_dwFFXPtnStart, FromFsStart};
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!MapSocketFromTop(m_api_p, s, m_BadBlkTable_p[s], m_BadBlkListed[s], m_dev_blocks, m_dwRBASize, map, N,
                              rules, result, m_dwBMPPhyBlk[s], m_pBMPBuf[s], m_dwPageBytes))
            continue;
        for (int copy = 0; copy < 2; ++copy)
            BuildPage(m_pBMPBuf[s][copy], m_dwPageBytes, m_mainarea_sz_bytes, fields, copy, map, N,
                      m_dev_word_size);
    }
    delete[] map;
    return result;
}

void BBMgr_TI_XL_FFX3::NewImageDataNotify() {}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical < m_dwFFXPtnStart) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            physical[s] = m_pdwBlockMap[s] && logical < m_dev_blocks ? m_pdwBlockMap[s][logical] : logical;
        return;
    }
    const u32 U = m_dwRBAStart > m_dwUBAStart ? m_img_blocks - m_dwUBAStart - m_dwRBASize : m_img_blocks - m_dwUBAStart;
    Translate(m_BadBlkTable_p, m_BadBlkListed, m_dwBMPPhyBlk, U, m_dwUBAStart, m_dwRBAStart, m_dwRBASize, logical,
              physical);
}

u32 BBMgr_TI_XL_FFX3::NumBlocksProgGet() { return m_dwUserBlks + 2; }

u32 BBMgr_TI_XL_FFX3::NumBlocksReadGet() { return m_dwUserBlks; }

u32 BBMgr_TI_XL_FFX3::NumWordsProgPerPageGet(u32 block, u32) {
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 BBMgr_TI_XL_FFX3::NumWordsReadPerPageGet(u32, u32) { return m_mainarea_sz + (m_prog_spare ? m_spare_sz : 0); }

void BBMgr_TI_XL_FFX3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_dwUserBlks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    SupplyMapPage(__FILE__, block - m_dwUserBlks, page, m_pBMPBuf, m_pBlankPage, mode, data);
}

void BBMgr_TI_XL_FFX3::InsertParityBit(u32& value, int kind, int bit) {
    if (!InsertParity(value, kind, bit, 32)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
}

void BBMgr_TI_XL_FFX3::InsertParityBit(u16& value, int kind, int bit) {
    u32 v = value;
    if (!InsertParity(v, kind, bit, 16)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
    value = static_cast<u16>(v);
}

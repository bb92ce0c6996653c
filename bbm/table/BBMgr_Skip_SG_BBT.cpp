#include "BBMgr_Skip_SG_BBT.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "ReverseSkip.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(227, "Skip_SG_BBT", BBMgr_SG_BBT::Construct);

namespace {
const u32 kCodeBytes = 16;  // eight 16-bit codes at the start of the spare area
}

BBMgr_SG_BBT::BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_main_bytes(m_dev_word_size * m_mainarea_sz),
      m_spare_bytes(m_dev_word_size * m_spare_sz),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_block_bytes(m_pages_per_blk * m_page_bytes),
      m_pdwBlockMap(),
      m_pBbtWorkspace(nullptr),
      m_szDtorText("BBMgr_SG_BBT: dtor\n") {
    if (m_mainarea_sz == 2048)
        m_bb_mark_offset = 48;
    else
        ThrowError(553, __LINE__, __FILE__, "Not supported NAND GEOMETRY ");
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() noexcept(false) {
    dbgprintf("%s", m_szDtorText);
    FreePartitionMaps(m_api_p, m_pdwBlockMap);
}

void BBMgr_SG_BBT::CheckTableGeometry() {
    // The status page gives each block two bits of the main area, whose
    // codes take the spare's first 16 bytes.
    if (m_dev_blocks < 2 || static_cast<u64>(m_dev_blocks) > 4ull * m_main_bytes)
        ThrowError(553, __LINE__, __FILE__, "Device blocks do not fit the bad block status page.");
    else if (m_spare_bytes < kCodeBytes)
        ThrowError(553, __LINE__, __FILE__, "Spare area too small for the bad block table codes.");
}

void BBMgr_SG_BBT::EnableTableBlocksAndTakeWorkspace() {
    m_api_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_api_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
    m_api_p->BlockEnableCommit();
    // Four pages for each of the four sockets.
    const u32 size = m_api_p->WorkspaceGet(&m_pBbtWorkspace);
    if (!m_pBbtWorkspace || static_cast<u64>(size) < 16ull * m_page_bytes)
        ThrowError(545, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
}

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    CheckTableGeometry();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of block maps failed.");
    // Logical blocks D - M .. D - 3 map to no block: the engine would
    // program them at no address.
    for (u32 k = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0; k + 2 < m_dev_blocks; ++k)
        m_api_p->BlockEnableSet(1, k, 0);
    EnableTableBlocksAndTakeWorkspace();
}

void BBMgr_SG_BBT::BlockNumTranslate(u32 logical, u32* physical) {
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
}

u32 BBMgr_SG_BBT::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_SG_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

u8* BBMgr_SG_BBT::AreaPage(int s, u32 k) const {
    return m_pBbtWorkspace + (static_cast<size_t>(s) * 4 + k) * m_page_bytes;
}

void BBMgr_SG_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const bool primary = block == m_dev_blocks - 1, mirror = block == m_dev_blocks - 2;
    if ((primary || mirror) && page <= 1 && m_pBbtWorkspace) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = AreaPage(s, (primary ? 0 : 2) + page);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

void BBMgr_SG_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pBbtWorkspace) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (u32 k = 0; k < 4; ++k) {
            u8* page = AreaPage(s, k);
            std::memset(page, 0xFF, m_page_bytes);
            if (k % 2 == 0) std::memset(page, 0, 31);
        }
}

int BBMgr_SG_BBT::MapDataBlocks() {
    // Logical blocks below D - M by the skip from block 0.
    const u32 blocks = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
    u32 physical[MAX_SOCKET_NUM];
    for (u32 k = 0; k < blocks; ++k) {
        BBMgr_Skip::BlockNumTranslate(k, physical, 0);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pdwBlockMap[s][k] = physical[s];
    }
    return 0;
}

int BBMgr_SG_BBT::PlaceTableBlocks(int s) {
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    const u32 top = m_dev_blocks - 1;
    const TopTableBlocks placed = PlaceTopTables(m_pdwBlockMap[s], m_dev_blocks, ReverseSkipBlock(list, top, top),
                                                 ReverseSkipBlock(list, top - 1, top),
                                                 [this](u32 k) { return Programmed(k); });
    return ActiveDUTMaskGet() & (1u << s) ? ReportTopTables(m_api_p, s, placed) : 0;
}

void BBMgr_SG_BBT::BuildTablePages(int s) {
    const u32 listed = m_BadBlkTable_p[s] ? m_BadBlkListed[s] : 0;
    for (u32 copy = 0; copy < 2; ++copy) {
        u8* header = AreaPage(s, 2 * copy);
        std::memcpy(header, "BBT", 4);
        StoreLE32(header + 8, copy);
        StoreLE32(header + 12, 512);
        StoreLE32(header + 16, listed);
    }
    u8* status = AreaPage(s, 1);
    u8* mirror = AreaPage(s, 3);
    for (u32 k = 0; k < listed; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        if (b / 4 >= m_main_bytes) continue;
        status[b / 4] &= static_cast<u8>(~(3u << (2 * (b % 4))));
        mirror[b / 4] = status[b / 4];
    }
    for (u32 k = 0; k < 4; ++k) {
        u8* page = AreaPage(s, k);
        for (u32 m = 0; m < 8; ++m) StoreLE16(page + m_main_bytes + 2 * m, NAND_m_Ecc1Calculate(page + m * m_main_bytes / 8));
    }
}

int BBMgr_SG_BBT::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (u32* map : m_pdwBlockMap)
        if (map) std::memset(map, 0xFF, static_cast<size_t>(m_dev_blocks) * 4);
    result |= MapDataBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pdwBlockMap[s]) continue;
        result |= PlaceTableBlocks(s);
        BuildTablePages(s);
    }
    return result;
}

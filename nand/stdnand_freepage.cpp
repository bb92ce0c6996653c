// Pages of the image that look erased and may be left unprogrammed, and the
// blocks whose devices correct themselves with on-chip ECC.
#include "bytes.h"
#include "stdnand.h"
#include "stdnand_internal.h"

namespace {

// The highest block scanned so far, for the module's life.
u32 g_LastScannedBlock = 0;

bool AllOnes(const u8* data, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i)
        if (data[i] != 0xFF) return false;
    return true;
}

}  // namespace

void stdnand_detail::FreePagesLoadTimeInit() { g_LastScannedBlock = 0; }

int StdNand::CheckBlockFreePages(ImagePageInfo& info, u32 block) {
    if (g_LastScannedBlock > block) {
        ++g_LastScannedBlock;
        return 1;
    }
    g_LastScannedBlock = block;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    // The bitmap covers the image blocks only.
    if (block >= m_ImgBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage) return 1;

    u32 wordBytes = m_DataWidth / 8;
    for (u32 page = 0; page < m_PagesPerBlk; ++page) {
        u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        u8* data[MAX_SOCKET_NUM] = {};
        m_bb_mgr_p->PageDataGet(block, page, mode, data, info);
        if (mode != BadBlockMgr::DATA_MODE_COMMON || !data[0]) continue;
        if (AllOnes(data[0], words * wordBytes)) {
            u32 bit = block * m_PagesPerBlk + page;
            m_pPageFreeStatus[bit / 8] = static_cast<u8>(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
        }
    }
    if (m_bSkipLastFreeSpace) {
        for (u32 page = m_PagesPerBlk; page-- > 0;) {
            u32 bit = block * m_PagesPerBlk + page;
            if (!(m_pPageFreeStatus[bit / 8] & (1u << (bit % 8)))) break;
            StoreBE16(m_pBlockLastFreeSpaceBgnPage + 2 * block, static_cast<u16>(page));
        }
    }
    return 1;
}

bool StdNand::SkipPageAsFree(u32 block, u32 page) {
    if (block >= m_ImgBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage) return false;
    if (m_bSkipFreePages) {
        u32 bit = block * m_PagesPerBlk + page;
        return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
    }
    if (m_bSkipLastFreeSpace) return page >= LoadBE16(m_pBlockLastFreeSpaceBgnPage + 2 * block);
    return false;
}

int StdNand::CheckPageFree(const u8* data, u32 block, u32 page, u16 words) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (block >= m_ImgBlocks || !m_pPageFreeStatus) return 1;
    if (!AllOnes(data, static_cast<u32>(words) * (m_DataWidth / 8))) return 1;
    u32 bit = block * m_PagesPerBlk + page;
    m_pPageFreeStatus[bit / 8] = static_cast<u8>(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
    return 1;
}

u8 StdNand::QueryExpOnChipECCState(int block) {
    u8 sockets = m_bb_mgr_p ? static_cast<u8>(m_bb_mgr_p->QueryExpOnChipECCState(block)) : 0;
    if (m_bHardwareECC) sockets = static_cast<u8>(sockets | 0x0F);
    return sockets;
}

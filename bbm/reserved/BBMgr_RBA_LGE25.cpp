#include "BBMgr_RBA_LGE25.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "RbaTable.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(275, "RBALGE25", BBMgrRBALGE25::Construct);

namespace {

const u32 kSignature = 0x8192A5A7;
const u8 kSignatureBytes[4] = {0x81, 0x92, 0xA5, 0xA7};
const u32 kSector = 512;
const u32 kChunk = 16;

}  // namespace

BBMgrRBALGE25::BBMgrRBALGE25(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_dwUserBlks(0),
      m_pPageBuf(),
      m_stBadBlkInfo(),
      m_pdwBlockMap(),
      m_dwBBTBlk(0),
      m_dwBBTDupBlk(0),
      m_pSparePage(nullptr),
      m_failed() {}

BBMgrRBALGE25::~BBMgrRBALGE25() noexcept(false) {
    dbgprintf("BBMgrRBALGE25: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pPageBuf[i]) m_api_p->MemBufFree(m_pPageBuf[i]);
        if (m_pdwBlockMap[i]) m_api_p->MemBufFree(m_pdwBlockMap[i]);
    }
    if (m_pSparePage) m_api_p->MemBufFree(m_pSparePage);
}

void BBMgrRBALGE25::Initialize() { InitializeWith(Constants{1976, 1984, __FILE__}); }

void BBMgrRBALGE25::InitializeWith(const Constants& c) {
    m_dwUBAStart = 0;
    m_dwBBTBlk = c.bbtBlk;
    m_usRBAStart = c.rbaStart;
    m_dwBBTDupBlk = c.bbtBlk + 1;
    m_dwUserBlks = c.bbtBlk;
    // A device below the reserve start has no reserve; the check below says so.
    m_dwRBASize = m_dev_blocks > m_usRBAStart ? m_dev_blocks - m_usRBAStart : 0;
    if (!RbaAreaCheck(m_api_p, c.file, m_dev_blocks, m_img_blocks, m_dwRBASize, m_dwUBAStart, m_usRBAStart,
                      m_dwRBASize))
        return;
    if (m_blk_bad_max > m_dwRBASize) m_blk_bad_max = m_dwRBASize;
    BadBlockMgr::Initialize();

    if (!RbaBuffers(m_api_p, __FILE__, m_pdwBlockMap, m_pPageBuf, m_dev_blocks, m_full_page_sz_bytes, 0x00)) return;
    if (!m_pSparePage) {
        m_pSparePage = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_full_page_sz_bytes, "No Enough memory allocated\n",
                                                        __LINE__, __FILE__));
        if (!m_pSparePage) return;
    }
    std::memset(m_pSparePage, 0x00, m_mainarea_sz_bytes);
    std::memset(m_pSparePage + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    SetSpareAreaValues(m_pSparePage, m_pSparePage + m_mainarea_sz_bytes);

    for (u32 b = m_dwBBTBlk; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    m_api_p->BlockEnableSet(1, m_dwBBTBlk, 1);
    m_api_p->BlockEnableSet(1, m_dwBBTDupBlk, 1);
    m_api_p->BlockEnableCommit();
}

void BBMgrRBALGE25::SetSpareAreaValues(u8* main, u8* spare) {
    // Sectors whose chunk would pass the spare area get no code.
    for (u32 i = 0; i * kSector < m_mainarea_sz_bytes && (i + 1) * kChunk <= m_spare_sz_bytes; ++i)
        BCH_4bits_m14(main + kSector * i, spare + kChunk * i, spare + kChunk * i + 9);
}

int BBMgrRBALGE25::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    result = MapBlocks();
    BMPBufferGenerate();
    return result;
}

int BBMgrRBALGE25::MapBlocks() {
    int result = 0;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int shown = static_cast<int>(SocketNumChange(s + 1));
        BadBlkInfo& info = m_stBadBlkInfo[s];
        u32* map = m_pdwBlockMap[s];
        m_failed[s] = false;
        info.signature = kSignature;
        RbaBlockZeroReport(m_api_p, list, n, s);
        u32 count = 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk < m_dwBBTBlk) ++count;
        const RbaWalk walk = ReplaceFromTop(list, n, static_cast<s64>(m_dev_blocks) - 1,
                                            static_cast<s64>(m_usRBAStart) - 1, m_usRBAStart);
        if (walk.missing >= 0) {
            // Only a list longer than the reserve gets here.
            snprintf(msg, sizeof msg, "No reserved block left for block %d on DUT%d \n", static_cast<int>(walk.missing),
                     shown);
            m_failed[s] = true;
            result |= SocketFailReport(m_api_p, s, msg);
        }
        info.dwBadBlkCnt = count + walk.passed;
        info.dwReDirectBlkIdx = static_cast<u32>(walk.next);
        if (!map) continue;
        for (u32 l = 0; l < m_dev_blocks; ++l) map[l] = m_dwUBAStart + l;
        if (!m_failed[s])
            for (u32 k = 0; k < n; ++k)
                if (list[k].blk < m_usRBAStart && list[k].blk < m_dev_blocks) map[list[k].blk] = list[k].aux;

        u32 bbt = m_dwBBTBlk;
        while (bbt < m_usRBAStart - 1 && IsListed(list, n, bbt)) ++bbt;
        s64 dup = static_cast<s64>(m_usRBAStart) - 1;
        while (dup > bbt && IsListed(list, n, dup)) --dup;
        if (bbt >= m_usRBAStart - 1 || dup <= bbt) {
            ThrowError(553, __LINE__, __FILE__, ".");
            return result;
        }
        map[m_dwBBTBlk] = bbt;
        map[m_dwBBTDupBlk] = static_cast<u32>(dup);
    }
    return result;
}

void BBMgrRBALGE25::BMPBufferGenerate() {
    static const RbaLayout layout{kSignatureBytes, 4, 4, true, true, 0x00};
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pPageBuf[s];
        if (!page) continue;
        std::memset(page, 0x00, m_mainarea_sz_bytes);
        std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        if (!m_failed[s] && !WriteRbaContent(page, m_mainarea_sz_bytes, layout, m_stBadBlkInfo[s].dwBadBlkCnt,
                                             m_stBadBlkInfo[s].dwReDirectBlkIdx, list, n, m_usRBAStart)) {
            snprintf(msg, sizeof msg, "Too many bad blocks for the RBA table: %d on DUT%d \n", static_cast<int>(n),
                     static_cast<int>(SocketNumChange(s + 1)));
            m_failed[s] = true;
            SocketFailReport(m_api_p, s, msg);
        }
        SetSpareAreaValues(page, page + m_mainarea_sz_bytes);
    }
}

void BBMgrRBALGE25::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_pdwBlockMap[s] && logical < m_dev_blocks ? m_pdwBlockMap[s][logical] : logical;
}

u32 BBMgrRBALGE25::NumBlocksProgGet() { return m_dwUserBlks + 2; }

u32 BBMgrRBALGE25::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE25::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != m_dwBBTBlk && block != m_dwBBTDupBlk) return;
    if (page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf[s];
    } else {
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pSparePage;
    }
}

#include "BBMgr_RBA_LGE14.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "RbaTable.h"
#include "ReedSolomon.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(277, "RBALGE14", BBMgrRBALGE14::Construct);

namespace {

const u32 kSignature = 0x8192A5A6;
const u8 kSignatureBytes[4] = {0xA6, 0xA5, 0x92, 0x81};
const u32 kSectorData = 512;
const u32 kSector = 528;
const u32 kProtected = 518;  // data and the six 0xFF spare bytes the code covers

}  // namespace

BBMgrRBALGE14::BBMgrRBALGE14(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_dwUserBlks(0),
      m_pPageBuf(),
      m_PBankpage(nullptr),
      m_stBadBlkInfo(),
      m_pdwBlockMap(),
      m_dwBBTBlk(0),
      m_failed() {}

BBMgrRBALGE14::~BBMgrRBALGE14() noexcept(false) {
    dbgprintf("BBMgrRBALGE14: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pPageBuf[i]) m_api_p->MemBufFree(m_pPageBuf[i]);
        if (m_pdwBlockMap[i]) m_api_p->MemBufFree(m_pdwBlockMap[i]);
    }
    if (m_PBankpage) m_api_p->MemBufFree(m_PBankpage);
}

// The message takes each byte pair second byte first; the eight 10-bit
// parity symbols r7 .. r0 run together into five little-endian words.
void BBMgrRBALGE14::Calculate_ECC(u8* sector, u8* sector_spare) {
    static const ReedSolomon rs(10, 0x409, 1, 8);
    u16 symbols[kProtected];
    for (u32 k = 0; k < kProtected; k += 2) {
        symbols[k] = sector[k + 1];
        symbols[k + 1] = sector[k];
    }
    u16 parity[8];
    rs.Encode(symbols, kProtected, parity);
    u8 bits[10] = {};
    for (int j = 0; j < 80; ++j)
        if ((parity[j / 10] >> (9 - j % 10)) & 1u) bits[j / 8] |= static_cast<u8>(0x80u >> (j % 8));
    for (int w = 0; w < 5; ++w) {
        sector_spare[2 * w] = bits[2 * w + 1];
        sector_spare[2 * w + 1] = bits[2 * w];
    }
}

u32 BBMgrRBALGE14::Sectors() const {
    u32 n = (m_mainarea_sz_bytes + kSectorData - 1) / kSectorData;
    const u32 fit = m_full_page_sz_bytes / kSector;
    return n < fit ? n : fit;
}

void BBMgrRBALGE14::Initialize() {
    m_dwUBAStart = 1;
    m_usRBAStart = 960;
    m_dwBBTBlk = 959;
    m_dwUserBlks = 959;
    m_dwRBASize = m_dev_blocks > m_usRBAStart ? m_dev_blocks - m_usRBAStart : 0;
    if (!RbaAreaCheck(m_api_p, __FILE__, m_dev_blocks, m_img_blocks, m_dwRBASize, m_dwUBAStart, m_usRBAStart,
                      m_dwRBASize))
        return;
    if (m_blk_bad_max > m_dwRBASize) m_blk_bad_max = m_dwRBASize;
    BadBlockMgr::Initialize();

    if (!RbaBuffers(m_api_p, __FILE__, m_pdwBlockMap, m_pPageBuf, m_dev_blocks, m_full_page_sz_bytes, 0x00)) return;
    if (!m_PBankpage) {
        m_PBankpage = static_cast<u8*>(m_api_p->MemBufGet(m_full_page_sz_bytes));
        if (!m_PBankpage) return ThrowError(553, __LINE__, __FILE__, "No enough space for malloc m_PBankpage.");
        std::memset(m_PBankpage, 0x00, m_full_page_sz_bytes);
        for (u32 i = 0; i < Sectors(); ++i) {
            u8* sector = m_PBankpage + kSector * i;
            std::memset(sector + kSectorData, 0xFF, kSector - kSectorData);
            Calculate_ECC(sector, sector + kProtected);
        }
    }
    m_api_p->BlockEnableSet(1, m_dwBBTBlk, 1);
    m_api_p->BlockEnableCommit();
    for (u32 b = m_usRBAStart; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
}

int BBMgrRBALGE14::BadBlocksReadNotify() {
    int result = 0;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int shown = static_cast<int>(SocketNumChange(s + 1));
        bool failed = false;
        if (n > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", shown, static_cast<int>(n + 1));
            m_BadBlkListed[s] = m_blk_bad_max;
            failed = true;
        } else {
            const u64 end = static_cast<u64>(m_needed_good_blk_start) + m_needed_good_blk_size;
            for (u32 k = 0; k < n && !failed; ++k)
                if (list[k].blk != 0 && list[k].blk >= m_needed_good_blk_start && list[k].blk < end) {
                    snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d", shown);
                    failed = true;
                }
        }
        if (failed) result |= SocketFailReport(m_api_p, s, msg);
    }
    if (result) return result;
    result = MapBlocks();
    BMPBufferGenerate();
    return result;
}

int BBMgrRBALGE14::MapBlocks() {
    int result = 0;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int shown = static_cast<int>(SocketNumChange(s + 1));
        BadBlkInfo& info = m_stBadBlkInfo[s];
        m_failed[s] = false;
        info.signature = kSignature;
        RbaBlockZeroReport(m_api_p, list, n, s);
        u32 count = 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk < m_usRBAStart) ++count;
        const RbaWalk walk = ReplaceFromTop(list, n, static_cast<s64>(m_dev_blocks) - 1,
                                            static_cast<s64>(m_usRBAStart) - 1, m_usRBAStart);
        if (walk.missing >= 0) {
            snprintf(msg, sizeof msg, "No reserved block left for block %d on DUT%d \n", static_cast<int>(walk.missing),
                     shown);
            m_failed[s] = true;
            result |= SocketFailReport(m_api_p, s, msg);
        }
        info.dwBadBlkCnt = count + walk.passed;
        info.dwReDirectBlkIdx = static_cast<u32>(walk.next);
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        for (u32 l = 0; l < m_dev_blocks; ++l) map[l] = m_dwUBAStart + l;
        // Logical l sits on l + 1, so a bad block b moves logical b - 1.
        if (!m_failed[s])
            for (u32 k = 0; k < n; ++k)
                if (list[k].blk >= m_dwUBAStart && list[k].blk < m_usRBAStart) map[list[k].blk - m_dwUBAStart] = list[k].aux;
        if (m_dwBBTBlk < m_dev_blocks) map[m_dwBBTBlk] = 0;
    }
    return result;
}

void BBMgrRBALGE14::BMPBufferGenerate() {
    static const RbaLayout layout{kSignatureBytes, 4, 4, false, true, 0x00};
    const u32 sectors = Sectors();
    std::vector<u8> content(sectors * kSectorData);
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pPageBuf[s];
        if (!page) continue;
        std::fill(content.begin(), content.end(), 0x00);
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        if (!m_failed[s] && !WriteRbaContent(content.data(), static_cast<u32>(content.size()), layout,
                                             m_stBadBlkInfo[s].dwBadBlkCnt, m_stBadBlkInfo[s].dwReDirectBlkIdx, list,
                                             n, m_usRBAStart)) {
            snprintf(msg, sizeof msg, "Too many bad blocks for the RBA table: %d on DUT%d \n", static_cast<int>(n),
                     static_cast<int>(SocketNumChange(s + 1)));
            m_failed[s] = true;
            SocketFailReport(m_api_p, s, msg);
        }
        for (u32 i = 0; i < sectors; ++i) {
            u8* sector = page + kSector * i;
            std::memcpy(sector, content.data() + kSectorData * i, kSectorData);
            std::memset(sector + kSectorData, 0xFF, kSector - kSectorData);
            Calculate_ECC(sector, sector + kProtected);
        }
    }
}

void BBMgrRBALGE14::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_pdwBlockMap[s] && logical < m_dev_blocks ? m_pdwBlockMap[s][logical] : logical;
}

u32 BBMgrRBALGE14::NumBlocksProgGet() { return m_dwUserBlks + 1; }

u32 BBMgrRBALGE14::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE14::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != m_dwBBTBlk) return;
    if (page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf[s];
    } else {
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_PBankpage;
    }
}

#include "BBMgr_HyundaiTelecom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "RbaTable.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(218, "HYUNDAI", BBMgrHYUNDAI::Construct);

namespace {

const u16 kSignature = 0x817E;
const u8 kSignatureBytes[2] = {0x81, 0x7E};
const u32 kSpareImage = 64;

}  // namespace

BBMgrHYUNDAI::BBMgrHYUNDAI(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_pPageBuf(),
      m_stBadBlkInfo(),
      m_pdwBlockMap(),
      m_dwTableBlk(0),
      m_dwTableDupBlk(0),
      m_failed() {}

BBMgrHYUNDAI::~BBMgrHYUNDAI() noexcept(false) {
    dbgprintf("BBMgrHYUNDAI: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pPageBuf[i]) m_api_p->MemBufFree(m_pPageBuf[i]);
        if (m_pdwBlockMap[i]) m_api_p->MemBufFree(m_pdwBlockMap[i]);
    }
}

void BBMgrHYUNDAI::Calculate_ECC(const u8* sector, u8* ecc) { EccGen_S(sector, ecc); }

void BBMgrHYUNDAI::Initialize() {
    const u32 D = m_dev_blocks;
    const u32 R = 20 * (D / 1024);
    // Below two blocks the start wraps past the device; the check says so.
    m_usRBAStart = D - R - 2;
    m_dwTableBlk = D - 2;
    m_dwTableDupBlk = D - 1;
    m_dwRBASize = D - m_usRBAStart - 2;
    m_dwUBAStart = 0;
    if (!RbaAreaCheck(m_api_p, __FILE__, D, m_img_blocks, R, m_dwUBAStart, m_usRBAStart, m_dwRBASize)) return;
    if (m_blk_bad_max > R) m_blk_bad_max = R;
    BadBlockMgr::Initialize();

    if (!RbaBuffers(m_api_p, __FILE__, m_pdwBlockMap, m_pPageBuf, D, m_full_page_sz_bytes, 0xFF)) return;
    m_api_p->BlockEnableSet(1, m_dwTableBlk, 1);
    m_api_p->BlockEnableSet(1, m_dwTableDupBlk, 1);
    m_api_p->BlockEnableCommit();
    for (u32 b = m_usRBAStart; b + 3 <= D; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
}

int BBMgrHYUNDAI::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    result = MapBlocks();
    BMPBufferGenerate();
    return result;
}

int BBMgrHYUNDAI::MapBlocks() {
    int result = 0;
    char msg[112];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int shown = static_cast<int>(SocketNumChange(s + 1));
        m_failed[s] = false;
        m_stBadBlkInfo[s].signature = kSignature;
        // Only blocks above the reserve start replace: with R listed bad
        // blocks and R - 1 such blocks a user block would otherwise land on
        // block 0 or on another's block.
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk > m_usRBAStart) list[k].aux = 0;
        const RbaWalk walk =
            ReplaceFromTop(list, n, static_cast<s64>(m_dev_blocks) - 3, m_usRBAStart, m_usRBAStart + 1);
        if (walk.missing >= 0) {
            snprintf(msg, sizeof msg, "No reserved block left for block %d on DUT%d \n", static_cast<int>(walk.missing),
                     shown);
            m_failed[s] = true;
            result |= SocketFailReport(m_api_p, s, msg);
        }
        m_stBadBlkInfo[s].dwBadBlkCnt = static_cast<u16>(walk.handed + walk.passed);
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        for (u32 l = 0; l < m_dev_blocks; ++l) map[l] = l;
        if (!m_failed[s])
            for (u32 k = 0; k < n; ++k)
                if (list[k].blk < m_dev_blocks) map[list[k].blk] = list[k].aux;
        map[m_dwTableBlk] = m_dwTableBlk;
        map[m_dwTableDupBlk] = m_dwTableDupBlk;
        for (u32 table : {m_dwTableBlk, m_dwTableDupBlk}) {
            if (!IsListed(list, n, table)) continue;
            snprintf(msg, sizeof msg, "Not enough blocks for bad block table area %d on DUT%d \n",
                     static_cast<int>(table), shown);
            m_api_p->EvtLogPost(msg);
            m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
        }
    }
    return result;
}

void BBMgrHYUNDAI::SetSpareAreaValues(u8* page, u8* spare) {
    u8 image[kSpareImage];
    std::memset(image, 0xFF, sizeof image);
    // A page shorter than a sector is coded as if 0xFF followed it.
    u8 sector[512];
    std::memset(sector, 0xFF, sizeof sector);
    std::memcpy(sector, page, std::min<u32>(512, m_full_page_sz_bytes));
    Calculate_ECC(sector, image + 6);
    std::memcpy(spare, image, std::min<u32>(kSpareImage, m_spare_sz_bytes));
}

void BBMgrHYUNDAI::BMPBufferGenerate() {
    static const RbaLayout layout{kSignatureBytes, 2, 2, false, false, 0xFF};
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pPageBuf[s];
        if (!page) continue;
        std::memset(page, 0xFF, m_full_page_sz_bytes);
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        if (!m_failed[s] && !WriteRbaContent(page, m_mainarea_sz_bytes, layout, m_stBadBlkInfo[s].dwBadBlkCnt, 0,
                                             list, n, m_dwTableBlk)) {
            snprintf(msg, sizeof msg, "Too many bad blocks for the RBA table: %d on DUT%d \n", static_cast<int>(n),
                     static_cast<int>(SocketNumChange(s + 1)));
            m_failed[s] = true;
            SocketFailReport(m_api_p, s, msg);
        }
        SetSpareAreaValues(page, page + m_mainarea_sz_bytes);
    }
}

void BBMgrHYUNDAI::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_pdwBlockMap[s] && logical < m_dev_blocks ? m_pdwBlockMap[s][logical] : logical;
}

u32 BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrHYUNDAI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_dwTableBlk && block != m_dwTableDupBlk)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf[s];
}

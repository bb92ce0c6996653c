#include "BBMgr_Lexmark_RBA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Crc.h"
#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(222, "Lexmark RBA style", BBMgrLexmarkRBA::Construct);

namespace {

const u32 kListStart = 176;  // the list's place in the header work page
const u32 kReadSlots = 64;
const u32 kSector = 512;
const u32 kChunk = 16;
const u32 kHeaderFields[] = {68, 72, 76, 104, 108, 132};

const char kNoMemory[] = "No Enough memory allocated\n";

}  // namespace

BBMgrLexmarkRBA::BBMgrLexmarkRBA(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRsvBlks(m_blk_bad_max),
      m_dwNextRsvBlk(m_dev_blocks),
      m_dwSwapMode(2),
      m_pHeaderBuf(),
      m_pRemapList(),
      m_dwManufID(0),
      m_dwDeviceID(0),
      m_dwListAddr(0),
      m_dwListAddrFull(0),
      m_dwTableRead(),
      m_BadBlockInfo_p(nullptr),
      m_pPageBuf(),
      m_dwMaxErrBits(0xFFFFFFFFu),
      m_dwNoErrStart(0),
      m_dwNoErrBlks(0),
      m_failed() {
    dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() noexcept(false) {
    dbgprintf("BBMgrLexmarkRBA: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pHeaderBuf[s]) m_api_p->MemBufFree(m_pHeaderBuf[s]);
        if (m_pRemapList[s]) m_api_p->MemBufFree(m_pRemapList[s]);
        if (m_pPageBuf[s]) m_api_p->MemBufFree(m_pPageBuf[s]);
    }
    if (m_BadBlockInfo_p) m_api_p->MemBufFree(m_BadBlockInfo_p);
}

// ------------------------------------------------------------ the codes

void BBMgrLexmarkRBA::GenerateECCandCRC_512(const u8* data, u32* parity, u8* crc) {
    u8 ordered[kSector];
    for (u32 k = 0; k < kSector; ++k) ordered[k] = data[k ^ 3];
    BitAddressParities p{};
    BitAddressParity(ordered, kSector, 0, 1, 12, &p);
    // O: the XOR of the addresses of the 1-bits; E: that of their
    // complements, whose bit a is set where the address's is clear.
    if (parity) *parity = (p.zeros & 0xFFFu) << 16 | (p.ones & 0xFFFu);
    if (crc) *crc = static_cast<u8>(Crc16Mcrf4xx(ordered, kSector) & 0xFF);
}

void BBMgrLexmarkRBA::CodeSector(u8* page, u32 sector) const {
    u32 parity = 0;
    u8 crc = 0;
    GenerateECCandCRC_512(page + kSector * sector, &parity, &crc);
    u8 chunk[kChunk];
    chunk[0] = 0x00;
    chunk[1] = chunk[2] = chunk[3] = crc;
    for (u32 c = 0; c < 3; ++c) StoreLE32(chunk + 4 + 4 * c, parity);
    // A spare area shorter than the chunk keeps what fits.
    const u32 at = m_mainarea_sz_bytes + kChunk * sector;
    if (at < m_full_page_sz_bytes) std::memcpy(page + at, chunk, std::min(kChunk, m_full_page_sz_bytes - at));
}

// --------------------------------------------------------------- layout

bool BBMgrLexmarkRBA::Protected() const { return m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 2048; }

bool BBMgrLexmarkRBA::HasListPage() const { return Protected() && ListPage() < m_pages_per_blk; }

u32 BBMgrLexmarkRBA::ListPage() const { return m_mainarea_sz_bytes == 2048 ? 63 : 30; }

u32 BBMgrLexmarkRBA::ListOffset() const { return m_mainarea_sz_bytes == 2048 ? 1024 : 0; }

u32 BBMgrLexmarkRBA::ListBound() const {
    u32 bound = m_full_page_sz_bytes > kListStart ? (m_full_page_sz_bytes - kListStart) / 4 : 0;
    if (Protected()) bound = std::min(bound, (m_mainarea_sz_bytes - ListOffset()) / 4);
    return bound;
}

void BBMgrLexmarkRBA::StoreField(u8* at, u32 v) const {
    if (m_dwSwapMode == 2) {
        StoreLE32(at, v);
    } else if (m_dwSwapMode == 1) {
        StoreLE16(at, static_cast<u16>(v >> 16));
        StoreLE16(at + 2, static_cast<u16>(v));
    } else {
        StoreBE32(at, v);
    }
}

u32 BBMgrLexmarkRBA::LoadField(const u8* at) const {
    if (m_dwSwapMode == 2) return LoadLE32(at);
    if (m_dwSwapMode == 1) return static_cast<u32>(LoadLE16(at)) << 16 | LoadLE16(at + 2);
    return LoadBE32(at);
}

// ----------------------------------------------------------- Initialize

void BBMgrLexmarkRBA::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* host = m_api_p;
    if (!host->SFValueGet("Lex: Manufactory ID", &m_dwManufID)) {
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Lex: Manufactory ID'");
        return;
    }
    if (!host->SFValueGet("Lex: Device ID", &m_dwDeviceID)) {
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Lex: Device ID'");
        return;
    }
    if (!host->SFValueGet("Lex: Number of Reserved blocks", &m_dwRsvBlks)) {
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Lex: Number of Reserved blocks'");
        return;
    }
    if (m_dwRsvBlks > m_dev_blocks) {
        ThrowError(553, __LINE__, __FILE__, "the value of 'Lex: Number of Reserved blocks' is over range!");
        return;
    }
    u32 v = 0;
    m_dwNextRsvBlk = host->SFValueGet("Lex: Next Block of Reserved Area", &v) ? v : m_dev_blocks;
    m_dwSwapMode = host->SFValueGet("Lex: Data Swap Mode", &v) ? v : 2;
    m_dwMaxErrBits = host->SFValueGet("Max Error Bits Per Block", &v) ? v : 0xFFFFFFFFu;
    m_dwNoErrStart = host->SFValueGet("No Error Bits Area: Start Block", &v) ? v : 0;
    m_dwNoErrBlks = host->SFValueGet("No Error Bits Area: Num Blocks", &v) ? v : 0;
    char msg[96];
    snprintf(msg, sizeof msg, "Only #%d error-bits allowed at maximum per block\n", static_cast<int>(m_dwMaxErrBits));
    MgrLogMsg(msg, sizeof msg);
    snprintf(msg, sizeof msg, "#%d Block(s) from #%d DO NOT allow error-bits\n", static_cast<int>(m_dwNoErrBlks),
             static_cast<int>(m_dwNoErrStart));
    MgrLogMsg(msg, sizeof msg);

    m_dwListAddr = 0;
    m_dwListAddrFull = 0;
    if (m_mainarea_sz_bytes == 512) {
        m_dwListAddr = 15360;
        m_dwListAddrFull = 15840;
    } else if (m_mainarea_sz_bytes == 2048) {
        m_dwListAddr = 130048;
        m_dwListAddrFull = 134080;
    }

    for (u32 b = m_dev_blocks - m_dwRsvBlks; b < m_dev_blocks; ++b) host->BlockEnableSet(1, b, 0);
    host->BlockEnableCommit();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pRemapList[s])
            m_pRemapList[s] = static_cast<u32*>(
                SchemeMemBufGet(host, 4 * std::max<u32>(m_dwRsvBlks, 1), kNoMemory, __LINE__, __FILE__));
        if (!m_pHeaderBuf[s])
            m_pHeaderBuf[s] = static_cast<u8*>(SchemeMemBufGet(host, m_full_page_sz_bytes, kNoMemory, __LINE__, __FILE__));
        if (!m_pRemapList[s] || !m_pHeaderBuf[s]) return;
        std::memset(m_pHeaderBuf[s], 0xFF, m_full_page_sz_bytes);
        // The output page may still be had when a protected page is asked for.
        if (!m_pPageBuf[s]) m_pPageBuf[s] = static_cast<u8*>(host->MemBufGet(m_full_page_sz_bytes));
        m_dwTableRead[s] = 0xFFFFFFFFu;
        m_failed[s] = false;
    }
    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<u8*>(host->MemBufGet(std::max<u32>(m_dev_blocks, 1)));
    if (!m_BadBlockInfo_p) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
        return;
    }
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
}

// ---------------------------------------------------------- the remap list

s64 BBMgrLexmarkRBA::FindListed(int s, u32 block) const {
    const BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 n = list ? m_BadBlkListed[s] : 0;
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk == block) return k;
    return -1;
}

// Follows the replacements from a block for at most as many links as the
// list has entries; false on a cycle or a block past the device.
bool BBMgrLexmarkRBA::ChainEnd(int s, u32 block, u32& end) const {
    const u32 n = m_BadBlkTable_p[s] ? m_BadBlkListed[s] : 0;
    u32 b = block;
    for (u32 links = 0;; ++links) {
        if (b >= m_dev_blocks) return false;
        const s64 k = FindListed(s, b);
        if (k < 0) break;
        if (links == n || !m_pRemapList[s]) return false;
        b = m_pRemapList[s][k];
    }
    end = b;
    return true;
}

void BBMgrLexmarkRBA::BuildHeader(int s) {
    u8* page = m_pHeaderBuf[s];
    if (!page) return;
    std::memset(page, 0xFF, m_full_page_sz_bytes);
    if (m_full_page_sz_bytes < kListStart) return;
    const u64 blockWords = static_cast<u64>(m_mainarea_sz) * m_pages_per_blk;
    StoreField(page + 68, (m_dwManufID & 0xFF) | (m_dwDeviceID & 0xFF) << 8);
    StoreField(page + 72, static_cast<u32>(blockWords));
    StoreField(page + 76, static_cast<u32>(blockWords * m_dev_blocks));
    StoreField(page + 104, m_blk_bad_max);
    StoreField(page + 108, m_dwListAddr & 0x00FFFFFFu);
    StoreField(page + 132, m_mainarea_sz_bytes);
    if (m_failed[s] || !m_pRemapList[s]) return;
    const BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 n = list ? m_BadBlkListed[s] : 0;
    for (u32 k = 0; k < n; ++k)
        StoreField(page + kListStart + 4 * k, (list[k].blk & 0xFFFF) << 16 | (m_pRemapList[s][k] & 0xFFFF));
}

int BBMgrLexmarkRBA::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    const u32 bound = std::min(m_dwRsvBlks, ListBound());
    const u32 prog = NumBlocksProgGet();
    char msg[128];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int dut = s + 1;
        m_failed[s] = false;
        if (n > bound) {
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(n), dut, static_cast<int>(bound));
            m_failed[s] = true;
            result |= SocketFailReport(m_api_p, s, msg);
        } else if (m_pRemapList[s]) {
            for (u32 k = 0; k < n; ++k) {
                u32 rank = 0;
                for (u32 j = 0; j < n; ++j)
                    if (list[j].blk <= list[k].blk) ++rank;
                // Below N's rank the count wraps; the chain check fails it.
                m_pRemapList[s][k] = m_dwNextRsvBlk - rank;
            }
            // Only replacements that end on an unlisted block past the
            // program range keep the user blocks apart.
            for (u32 k = 0; k < n && !m_failed[s]; ++k) {
                if (list[k].blk >= prog) continue;
                u32 end = 0;
                if (ChainEnd(s, list[k].blk, end) && end >= prog) continue;
                snprintf(msg, sizeof msg, "No replacement block for block %d in the reserved area on DUT%d \n",
                         static_cast<int>(list[k].blk), dut);
                m_failed[s] = true;
                result |= SocketFailReport(m_api_p, s, msg);
            }
        }
        BuildHeader(s);
    }
    return result;
}

// ---------------------------------------------------------- translation

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32* physical, u32) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32 b = logical;
        if (!m_failed[s] && !ChainEnd(s, logical, b)) b = m_dev_blocks;
        if (b >= m_dev_blocks) {
            ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        }
        physical[s] = b;
    }
}

u32 BBMgrLexmarkRBA::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_dwRsvBlks); }

u32 BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ------------------------------------------------------------ page data

void BBMgrLexmarkRBA::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || !Protected() || (page != 0 && page != ListPage())) return;
    mode = DATA_MODE_PER_SOCKET;
    const u32 listBytes = ListOffset();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pPageBuf[s]) m_pPageBuf[s] = static_cast<u8*>(m_api_p->MemBufGet(m_full_page_sz_bytes));
        if (!m_pPageBuf[s]) {
            ThrowError(553, __LINE__, __FILE__, kNoMemory);
            return;
        }
        u8* out = m_pPageBuf[s];
        const u8* work = m_pHeaderBuf[s];
        std::memcpy(out, data[s], m_full_page_sz_bytes);
        if (work && page == 0) {
            for (u32 at : kHeaderFields) std::memcpy(out + at, work + at, 4);
            CodeSector(out, 0);
        } else if (work) {
            const u32 n = m_failed[s] || !m_BadBlkTable_p[s] ? 0 : m_BadBlkListed[s];
            std::memcpy(out + listBytes, work + kListStart, 4 * static_cast<size_t>(n));
            CodeSector(out, listBytes / kSector);
        }
        data[s] = out;
    }
}

// ------------------------------------------------------------ read-back

int BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
    for (u32& state : m_dwTableRead) state = 0xFFFFFFFFu;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = 0;
    // Without a list page in the block nothing is read from past its end.
    page = HasListPage() ? static_cast<int>(ListPage()) : 0;
    return HasListPage() ? 1 : 0;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, u16** data) {
    if (index != 0 || !data || !m_BadBlockInfo_p || !HasListPage()) return 0;
    const u16 active = ActiveDUTMaskGet();
    const u32 listAt = ListOffset();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pHeaderBuf[s];
        if (!(active & (1u << s)) || !data[s] || !page) continue;
        // The page's bytes as they were written: a 16-bit word holds the
        // buffer's byte pair high byte first.
        std::memset(page, 0xFF, m_full_page_sz_bytes);
        if (m_dev_word_size == 2) {
            for (u32 w = 0; 2 * w + 1 < m_full_page_sz_bytes; ++w) StoreBE16(page + 2 * w, data[s][w]);
        } else {
            for (u32 w = 0; w < m_full_page_sz_bytes; ++w) page[w] = static_cast<u8>(data[s][w]);
        }
        // A block number past the device rejects the whole page.
        bool sound = true;
        for (u32 i = 0; i < kReadSlots && sound; ++i) {
            const u32 bad = LoadField(page + listAt + 4 * i) >> 16;
            if (bad != 0xFFFF && bad >= m_dev_blocks) sound = false;
        }
        if (!sound) continue;
        for (u32 i = 0; i < kReadSlots; ++i) {
            const u32 bad = LoadField(page + listAt + 4 * i) >> 16;
            if (bad != 0xFFFF) m_BadBlockInfo_p[bad] = static_cast<u8>(m_BadBlockInfo_p[bad] | (1u << s));
        }
        m_dwTableRead[s] = 0;
    }
    return 1;
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p) return 0;
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_dwTableRead[s] != 0) return 0;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

// ------------------------------------------------------------ error bits

int BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int block) {
    const s64 b = block;
    return b >= m_dwNoErrStart && b < static_cast<s64>(m_dwNoErrStart) + m_dwNoErrBlks ? 0 : -1;
}

int BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int) { return static_cast<int>(m_dwMaxErrBits); }

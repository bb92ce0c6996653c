#include "BBMgr_BBM_ZIMG.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Crc.h"
#include "HammingEcc.h"
#include "ReverseSkip.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "table/Bbt0PartitionScheme.h"

BB_SCHEME_REGISTRATION(75, "BBM ZIMG", BBMgr_BBM_ZIMG::Construct);

namespace {
const u32 kTableBytes = 2048;
const u32 kTableCrcAt = 2044;
const u32 kBlockHeadBytes = 131072;
const u32 kBlockHeadWords = kBlockHeadBytes / 4;
const u32 kBlockHeadBlocks = 3;  // BLOCKHEADTOTAL
const u32 kMaxTotalBlocks = kBlockHeadWords - 2;  // the version word and the CRC word
const u32 kGroupBytes = 7;       // Hamming code, "AFM", parity bits
const u8 kMainSignature[5] = {'B', 'b', 't', '0', 1};
const u8 kMirrorSignature[5] = {'1', 't', 'b', 'B', 1};
const u32 kSignatureAt = 8;  // in the spare area

u32 ByteParity(const u8* data, u32 n) {
    u32 x = 0;
    for (u32 k = 0; k < n; ++k) x ^= data[k];
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return x & 1u;
}
}  // namespace

BBMgr_BBM_ZIMG::BBMgr_BBM_ZIMG(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_pBBTable(),
      m_pPageBuf(),
      m_pBlockHead(),
      m_dwSwVersion(0),
      m_dwTotalBlocks(0),
      m_BlockHeadStartPartition(2),
      m_dwBlockHeadStart{PART_UNUSED, PART_UNUSED},
      m_szPartLengthName(),
      m_szPartStartName(),
      m_szPartEndName(),
      m_pReadPage(),
      m_iFoundIndex(-1),
      m_BadBlockInfo_p(nullptr),
      m_dwFoundBlk(),
      m_szMsg() {}

BBMgr_BBM_ZIMG::~BBMgr_BBM_ZIMG() noexcept(false) {
    dbgprintf("BBMgr_BBM_ZIMG: dtor\n");
    for (u8** set : {m_pBBTable, m_pPageBuf, m_pBlockHead, m_pReadPage})
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (set[s]) m_api_p->MemBufFree(set[s]);
            set[s] = nullptr;
        }
    if (m_BadBlockInfo_p) m_api_p->MemBufFree(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}

void BBMgr_BBM_ZIMG::Post(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_szMsg, sizeof m_szMsg, format, args);
    va_end(args);
    m_api_p->EvtLogPost(m_szMsg);
}

void BBMgr_BBM_ZIMG::EnableBlockHeadBlocks(u32 start) {
    if (start >= 0xFFFFFFFD) return;
    for (u32 k = 0; k < kBlockHeadBlocks && start + k < m_dev_blocks; ++k) m_api_p->BlockEnableSet(1, start + k, 1);
}

void BBMgr_BBM_ZIMG::Initialize() {
    dbgprintf("Build ALGO data and time : %s  %s\n", BuildDateText(), BuildTimeText());
    BadBlockMgr::Initialize();
    // The table fills a 2048-byte main area (its CRC in bytes 2044-2047),
    // the block head takes its pages from 128 KB, each chunk's group 7
    // bytes of the spare area.
    const u32 chunks = MainBytes() / 512;
    if (MainBytes() != kTableBytes || m_spare_sz_bytes / chunks < kGroupBytes ||
        static_cast<u64>(m_pages_per_blk) * MainBytes() > kBlockHeadBytes) {
        ThrowError(553, __LINE__, __FILE__, "Page geometry not supported by the ZIMG tables.");
        return;
    }
    if (m_dev_blocks < 2 || m_dev_blocks > 4 * kTableCrcAt) {
        ThrowError(553, __LINE__, __FILE__, "Device blocks do not fit the ZIMG bad block table.");
        return;
    }
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), 0);
    model.DisableGaps(m_dwPartTail, GapOptions());
    AllocMaps();
    m_api_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_api_p->BlockEnableSet(1, m_dev_blocks - 2, 1);

    if (m_api_p->SFValueGet("ZIMG: SwVersion", &m_dwSwVersion)) dbgprintf("ZIMG: SwVersion = 0x%X\n", m_dwSwVersion);
    if (m_api_p->SFValueGet("ZIMG: TotalBlocks", &m_dwTotalBlocks))
        dbgprintf("ZIMG: TotalBlocks = 0x%X\n", m_dwTotalBlocks);
    if (m_api_p->SFValueGet("ZIMG: BlockHeadStartPartition", &m_BlockHeadStartPartition))
        dbgprintf("ZIMG: BlockHeadStartPartition = 0x%X\n", m_BlockHeadStartPartition);
    // Partition N (1-based) and the one after it hold the block head.
    if (m_BlockHeadStartPartition < 1 || m_BlockHeadStartPartition > 15) {
        ThrowError(553, __LINE__, __FILE__, "ZIMG: BlockHeadStartPartition is out of range.");
        return;
    }
    const u32 j = m_BlockHeadStartPartition - 1;
    const u32 h = m_dwPartStart[j];
    dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n", h);
    dbgprintf("BLOCKHEADTOTAL = 0x%X\n", kBlockHeadBlocks);
    if (m_dwTotalBlocks != 0 && (m_dwTotalBlocks > kMaxTotalBlocks || !IsPartitionUsed(j) ||
                                 static_cast<u64>(h) + kBlockHeadBlocks + m_dwTotalBlocks > m_dev_blocks)) {
        ThrowError(553, __LINE__, __FILE__, "ZIMG: TotalBlocks does not fit the device.");
        return;
    }
    m_dwBlockHeadStart[0] = h;
    m_dwBlockHeadStart[1] = m_dwPartStart[j + 1];
    EnableBlockHeadBlocks(m_dwBlockHeadStart[0]);
    EnableBlockHeadBlocks(m_dwBlockHeadStart[1]);
    m_api_p->BlockEnableCommit();

    const char* msg = "No memory for the ZIMG tables.";
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBBTable[s]) {
            m_pBBTable[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, kTableBytes, msg, __LINE__, __FILE__));
            std::memset(m_pBBTable[s], 0xFF, kTableBytes);
        }
        if (!m_pPageBuf[s]) {
            m_pPageBuf[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes + 100, msg, __LINE__, __FILE__));
            std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes + 100);
        }
        if (!m_pBlockHead[s]) {
            m_pBlockHead[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, kBlockHeadBytes, msg, __LINE__, __FILE__));
            std::memset(m_pBlockHead[s], 0, kBlockHeadBytes);
        }
        if (!m_pReadPage[s])
            m_pReadPage[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes, msg, __LINE__, __FILE__));
    }
    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_dev_blocks, msg, __LINE__, __FILE__));
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
}

void BBMgr_BBM_ZIMG::BlockNumTranslate(u32 logical, u32* physical) {
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
    if (logical + 2 < m_dev_blocks) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        dbgprintf("blk %d, translated_block_nums[%d] %d\n", static_cast<int>(logical), s, static_cast<int>(physical[s]));
}

u32 BBMgr_BBM_ZIMG::GETBBTBLOCK(int s, u32 logical) {
    if (logical != m_dev_blocks - 1 && logical != m_dev_blocks - 2) {
        ThrowError(553, __LINE__, __FILE__, "Paremeter Out of range only could be 2 choices");
        return PART_NO_BLOCK;
    }
    return ReverseSkipBlock(BadBlockList(m_BadBlkTable_p[s], m_BadBlkListed[s]), logical, m_dev_blocks - 1);
}

int BBMgr_BBM_ZIMG::MapBlocks() {
    int refused = MapAll(OneRule("Not enough blocks in partition %d on SKT %d \n"));
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pdwBlockMap[s]) continue;
        const TopTableBlocks placed = PlaceTopTables(
            m_pdwBlockMap[s], m_dev_blocks, GETBBTBLOCK(s, m_dev_blocks - 1), GETBBTBLOCK(s, m_dev_blocks - 2),
            [this](u32 k) { return m_api_p->BlockEnableGet(1, k) != 0; });
        if (Active(s)) refused |= ReportTopTables(m_api_p, s, placed);
    }
    return refused;
}

void BBMgr_BBM_ZIMG::mapBBT() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* table = m_pBBTable[s];
        if (!table) continue;
        std::memset(table, 0xFF, kTableBytes);
        const u32 n = m_BadBlkTable_p[s] ? m_BadBlkListed[s] : 0;
        for (u32 k = 0; k < n; ++k) {
            const u32 b = m_BadBlkTable_p[s][k].blk;
            if (b / 4 < kTableCrcAt) table[b / 4] = static_cast<u8>(table[b / 4] & ~(3u << (2 * (b % 4))));
        }
        const u32 crc = crc32word(table, kTableCrcAt);
        // Each 32-bit group stored as the little-endian form of its
        // big-endian value; the CRC is of the groups before the exchange.
        for (u32 g = 0; g < kTableCrcAt; g += 4) StoreLE32(table + g, LoadBE32(table + g));
        StoreLE32(table + kTableCrcAt, crc);
    }
}

void BBMgr_BBM_ZIMG::GenerateBlockHead() {
    u8* tmp = static_cast<u8*>(m_api_p->MemBufGet(kBlockHeadBytes));
    if (!tmp) {
        ThrowError(553, __LINE__, __FILE__, "Error while malloc for tmp_buff: no memory\n");
        return;
    }
    const u32 h = m_dwBlockHeadStart[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* head = m_pBlockHead[s];
        const u32* map = m_pdwBlockMap[s];
        if (!head || !map) continue;
        std::memset(head, 0, kBlockHeadBytes);
        StoreLE32(head, m_dwSwVersion);
        for (u32 k = 0; k < m_dwTotalBlocks; ++k) StoreLE32(head + 4 * (1 + k), map[h + kBlockHeadBlocks + k] - map[h]);
        // The CRC runs over the words' values.
        for (u32 w = 0; w + 1 < kBlockHeadWords; ++w) StoreBE32(tmp + 4 * w, LoadLE32(head + 4 * w));
        const u32 crc = crc32word(tmp, kBlockHeadBytes - 4);
        dbgprintf("tmp_CRC = 0x%X\n", crc);
        StoreLE32(head + kBlockHeadBytes - 4, crc);
    }
    m_api_p->MemBufFree(tmp);
}

int BBMgr_BBM_ZIMG::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    // Both tables follow the scan even when its checks failed.
    mapBBT();
    GenerateBlockHead();
    return result;
}

bool BBMgr_BBM_ZIMG::IsBlockHeadBlock(u32 logical) const {
    for (u32 start : m_dwBlockHeadStart)
        if (start < 0xFFFFFFFD && logical >= start && logical - start < kBlockHeadBlocks) return true;
    return false;
}

void BBMgr_BBM_ZIMG::SetSpareECC(u8* page) {
    u8* work = static_cast<u8*>(m_api_p->MemBufGet(512));
    if (!work) {
        ThrowError(553, __LINE__, __FILE__, "No memory while Malloc");
        return;
    }
    const u32 chunks = m_mainarea_sz_bytes / 512;
    const u32 group = m_spare_sz_bytes / chunks;
    for (u32 k = 0; k < chunks; ++k) {
        std::memcpy(work, page + 512 * k, 512);
        EccGen3(work, false);
        u8* g = page + m_mainarea_sz_bytes + group * k;
        std::memcpy(g, ecc_gen, 3);
        std::memcpy(g + 3, "AFM", 3);
        g[6] = static_cast<u8>(ByteParity(work, 256) | ByteParity(work + 256, 256) << 1);
    }
    m_api_p->MemBufFree(work);
}

void BBMgr_BBM_ZIMG::SetSpareBBTSignature(u8* page, u32 logical) {
    const u8* signature = logical == m_dev_blocks - 1 ? kMainSignature : logical == m_dev_blocks - 2 ? kMirrorSignature : nullptr;
    if (!signature) {
        ThrowError(553, __LINE__, __FILE__, "Paremeter Out of range int SetSpareBBTSignature :only could be 2 choices");
        return;
    }
    std::memcpy(page + m_mainarea_sz_bytes + kSignatureAt, signature, 5);
}

void BBMgr_BBM_ZIMG::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const bool table = page == 0 && (block == m_dev_blocks - 1 || block == m_dev_blocks - 2);
    if (!table && !(IsBlockHeadBlock(block) && page < m_pages_per_blk)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* buf = m_pPageBuf[s];
        data[s] = buf;
        if (!buf) continue;
        std::memset(buf, 0xFF, m_page_sz_bytes);
        if (table)
            std::memcpy(buf, m_pBBTable[s], kTableBytes);
        else
            std::memcpy(buf, m_pBlockHead[s] + page * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
        SetSpareECC(buf);
        if (table) SetSpareBBTSignature(buf, block);
    }
}

void BBMgr_BBM_ZIMG::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (u32& found : m_dwFoundBlk) found = 0;
}

int BBMgr_BBM_ZIMG::BB_InitialHandleBBMark() {
    // Every scan starts afresh: the power-down re-check scans too, and a
    // block found there would stop this scan before a mirror's marks.
    m_iFoundIndex = -1;
    for (u32& found : m_dwFoundBlk) found = 0;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_BBM_ZIMG::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 1) return 0;
    block = static_cast<int>(m_dev_blocks - 1 - static_cast<u32>(index));
    page = 0;
    return 1;
}

void BBMgr_BBM_ZIMG::Flexmemcpy(u8* dst, const u16* src, u32 words, u32 bits) {
    if (bits == 16) {
        for (u32 k = 0; k < words; ++k) StoreBE16(dst + 2 * k, src[k]);
    } else if (bits == 8) {
        for (u32 k = 0; k < words; ++k) dst[k] = static_cast<u8>(src[k]);
    } else {
        ThrowError(553, __LINE__, __FILE__, "Flexmemcpy Error\n");
    }
}

int BBMgr_BBM_ZIMG::BB_TableAnalyzeResult(int index, u16** data) {
    u32 level = 0;
    m_api_p->SFValueGet("Debug Messages in Eventlog", &level);
    if (index < 0 || index > 1) return 0;
    const u32 own = m_dev_blocks - 1 - static_cast<u32>(index);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pReadPage[s];
        if (!Active(s) || !data || !data[s] || !page || !m_BadBlockInfo_p) continue;
        Flexmemcpy(page, data[s], m_mainarea_sz + m_spare_sz, m_data_width);
        const u8* signature = page + m_mainarea_sz_bytes + kSignatureAt;
        if (std::memcmp(signature, kMainSignature, 5) != 0 &&
            (m_dwFoundBlk[s] != 0 || std::memcmp(signature, kMirrorSignature, 5) != 0))
            continue;
        if (level > 1)
            Post("BB-Signature found in device: %d  block: %d  index: %d", 4 - s,
                 static_cast<int>(static_cast<u32>(index) + m_dev_blocks - 2), index);
        // Table byte t is stored at t ^ 3 (its 32-bit group exchanged).
        for (u32 t = 0; 4 * t < m_dev_blocks && t < kTableCrcAt; ++t) {
            const u8 v = page[t ^ 3];
            if (v == 0xFF) continue;
            for (u32 k = 0; k < 4; ++k) {
                const u32 b = 4 * t + k;
                if (((v >> (2 * k)) & 3u) != 0 || b >= m_dev_blocks) continue;
                if (b != own) {
                    m_BadBlockInfo_p[b] = static_cast<u8>(m_BadBlockInfo_p[b] | (1u << s));
                } else if (level > 0) {
                    Post(level == 1 ? "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block."
                                    : "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.",
                         4 - s, static_cast<int>(b), index);
                    const u32 on = level == 1 ? 0 : 1;
                    m_api_p->BlockEnableSet(0, b, on);
                    m_api_p->BlockEnableSet(1, b, on);
                    m_api_p->BlockEnableCommit();
                }
            }
        }
        m_dwFoundBlk[s] = own;
        m_iFoundIndex = index;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Active(s) && m_dwFoundBlk[s] == 0) return 1;
    return 0;
}

int BBMgr_BBM_ZIMG::BB_GetBadBlockInfo(u8* info) {
    if (!info || m_iFoundIndex == -1 || !m_BadBlockInfo_p) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!Active(s) || m_dwFoundBlk[s] != 0) continue;
        Post("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_iFoundIndex));
        m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0x4242, 1);
    }
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

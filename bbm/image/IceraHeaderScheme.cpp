#include "IceraHeaderScheme.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "LM_Phapi.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[IceraHeaderScheme::kPartitions] = {
    "ICERA: Filesystem Start Block",
    "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block",
    "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block",
};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[IceraHeaderScheme::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks",
    "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks",
    "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks",
};

// Header page fields.
const u32 kChecksumAt = 0;
const u32 kCoveredFrom = 4;
const u32 kCoveredBytes = 56;
const u32 kDevBlocksAt = 16;
const u32 kCopyBlockAt = 20;
const u32 kBootRecordsAt = 24;
const u32 kHeaderBytes = 60;

}  // namespace

IceraHeaderScheme::IceraHeaderScheme(BB_SCHEME_CTOR_PARAMS, const char* className, u32 codeBytes)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_className(className), m_codeBytes(codeBytes), m_dwRBAStart(0),
      m_dwRBASize(0), m_dwUBAStart(0), m_dwUBASize(0), m_nLastReadCopy(-1), m_BadBlockInfo_p(nullptr),
      m_dwNumHeaderCpy(4), m_dwMaxBBallowedWithinHeaderArea(0), m_dwBootCodeBlocks(1), m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16), m_dwFSStart(), m_dwFSDataBlks(), m_dwFSBBMax(), m_dwBootSpare(0), m_pHeaderBuf(),
      m_pBitmapBuf(), m_pCodedBuf() {}

IceraHeaderScheme::~IceraHeaderScheme() noexcept(false) { FreeBuffers(); }

void IceraHeaderScheme::FreeBuffers() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (u8** buffer : {&m_pHeaderBuf[s], &m_pBitmapBuf[s], &m_pCodedBuf[s]}) {
            if (*buffer) m_api_p->MemBufFree(*buffer);
            *buffer = nullptr;
        }
    if (m_BadBlockInfo_p) m_api_p->MemBufFree(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}

u32 IceraHeaderScheme::CalculateChecksumI4(const u8* data, u32 bytes) {
    u32 sum = 0;
    for (u32 k = 0; k + 3 < bytes; k += 4) sum += data[k + 1] * 65536u + data[k] * 256u + data[k + 2];
    while (sum >> 16) sum = (sum & 0xFFFFu) | (sum >> 16);
    return ~sum;
}

bool IceraHeaderScheme::PartitionUsed(int i) const {
    return m_dwFSStart[i] < ProgBlocks() && m_dwFSDataBlks[i] != 0;
}

int IceraHeaderScheme::FindFSPartition(u32 block) const {
    for (int i = 0; i < kPartitions; ++i)
        if (PartitionUsed(i) && block >= m_dwFSStart[i] && static_cast<u64>(block) < u64(m_dwFSStart[i]) + m_dwFSDataBlks[i])
            return i;
    return -1;
}

u32 IceraHeaderScheme::ProgBlocks() const {
    return m_img_blocks < m_dev_blocks - m_blk_bad_max ? m_img_blocks : m_dev_blocks - m_blk_bad_max;
}

u32 IceraHeaderScheme::NumBlocksProgGet() { return ProgBlocks(); }

u32 IceraHeaderScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void IceraHeaderScheme::Initialize() {
    dbgprintf("%s::Initialize ()\n", m_className);
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
              static_cast<int>(m_page_sz_bytes));
    BadBlockMgr::Initialize();

    // The header fields, the bitmap and every chunk's code must lie inside
    // the page; a page form where they do not is not served.
    const u32 chunks = Chunks();
    if (m_mainarea_sz_bytes < kHeaderBytes ||
        (chunks && u64(m_mainarea_sz_bytes) + 16 * (chunks - 1) + 8 + m_codeBytes > m_page_sz_bytes))
        ThrowError(552, __LINE__, __FILE__, "Page form not supported: header fields or page codes outside the page");
    if (u64(m_dev_blocks) > 8 * u64(m_mainarea_sz_bytes))
        ThrowError(553, __LINE__, __FILE__, "Device blocks exceed the bad block bitmap page");

    FlashProgAPI* host = m_api_p;
    u32 v = 0;
    m_dwNumHeaderCpy = host->SFValueGet("ICERA: Header Copies", &v) ? v : 4;
    m_dwMaxBBallowedWithinHeaderArea = host->SFValueGet("ICERA: Max BB in Header Area", &v) ? v : 0;
    m_dwBootCodeBlocks = host->SFValueGet("ICERA: Boot Code Blocks", &v) ? v : 1;
    m_dwBootCodeCopies = host->SFValueGet("ICERA: Boot Code Copies", &v) ? v : 4;
    m_dwImageFSStartBlock = host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], &v) ? v : 16;
    // Signed: no header copy at all is refused too.
    if (static_cast<s64>(m_dwMaxBBallowedWithinHeaderArea) >= static_cast<s64>(m_dwNumHeaderCpy) - 1)
        ThrowError(553, __LINE__, __FILE__, "Too many BB allowed in header area!");

    // Partitions: each start above the one before, and below N.
    const u32 n = NumBlocksProgGet();
    for (int i = 0; i < kPartitions; ++i) {
        if (i == 0)
            m_dwFSStart[0] = m_dwImageFSStartBlock;
        else
            m_dwFSStart[i] = host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], &v) && v > m_dwFSStart[i - 1] && v < n
                                 ? v
                                 : n;
        u32 rest = m_dwFSStart[i] < n ? n - m_dwFSStart[i] : 0;
        m_dwFSDataBlks[i] = host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], &v) && v != 0 && v < rest ? v : rest;
    }
    for (int i = 0; i < kPartitions; ++i) {
        m_dwFSBBMax[i] = 0;
        if (!PartitionUsed(i)) continue;
        int next = -1;
        for (int j = 0; j < kPartitions && next < 0; ++j)
            if (j != i && PartitionUsed(j) && m_dwFSStart[j] > m_dwFSStart[i]) next = j;
        if (next < 0) {
            m_dwFSBBMax[i] = m_blk_bad_max;
            continue;
        }
        s64 gap = static_cast<s64>(m_dwFSStart[next]) - (static_cast<s64>(m_dwFSStart[i]) + m_dwFSDataBlks[i]);
        if (gap < 0) {
            dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
                      static_cast<int>(m_dwFSStart[i]), static_cast<int>(m_dwFSDataBlks[i]), static_cast<int>(gap));
            dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", next, static_cast<int>(m_dwFSStart[next]));
            ThrowError(553, __LINE__, __FILE__, "FS partition settings overlapped!");
        }
        m_dwFSBBMax[i] = static_cast<u32>(gap);
    }

    // The boot copies and every block the header names must come before
    // the file system and inside the layout.
    const u64 bootEnd = u64(m_dwNumHeaderCpy) + u64(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
    u64 lastRecord = u64(m_dwNumHeaderCpy) + 3 * u64(m_dwBootCodeBlocks);
    if (HasLastBootRecord() && m_dwBootCodeBlocks) {
        u64 last = u64(m_dwNumHeaderCpy) + 4 * u64(m_dwBootCodeBlocks) - 1;
        if (last > lastRecord) lastRecord = last;
    }
    if (m_dwImageFSStartBlock < bootEnd || m_dwImageFSStartBlock > m_dev_blocks || lastRecord >= n)
        ThrowError(553, __LINE__, __FILE__, "Filesystem start block error");
    m_dwBootSpare = static_cast<u32>(m_dwImageFSStartBlock - bootEnd);

    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (u8** buffer : {&m_pHeaderBuf[s], &m_pBitmapBuf[s], &m_pCodedBuf[s]})
            if (!*buffer)
                *buffer = static_cast<u8*>(SchemeMemBufGet(host, m_page_sz_bytes, "Allocation of ICERA page buffer Failed.",
                                                           __LINE__, __FILE__));

    for (u32 b = static_cast<u32>(bootEnd); b < m_dwImageFSStartBlock; ++b) host->BlockEnableSet(1, b, 0);
    for (u32 b = m_dwImageFSStartBlock; b < n; ++b)
        if (FindFSPartition(b) < 0) host->BlockEnableSet(1, b, 0);

    for (u32& listed : m_BadBlkListed) listed = 0;
    m_dwRBAStart = m_dev_blocks - m_blk_bad_max;
    m_dwRBASize = m_blk_bad_max;
    m_dwUBAStart = 0;
    m_dwUBASize = m_img_blocks - m_dwRBASize;
    if (m_img_blocks > m_dev_blocks) ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    if (m_dev_blocks == 0) ThrowError(553, __LINE__, __FILE__, "UBA area exceeds device size.");
    if (u64(m_dwRBAStart) + m_dwRBASize > m_dev_blocks) ThrowError(553, __LINE__, __FILE__, "RBA area exceeds device size.");
    if (m_dwUBAStart >= m_dwRBAStart) ThrowError(553, __LINE__, __FILE__, "UBA start block is in RBA area.");

    host->BlockEnableCommit();
    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<u8*>(host->MemBufGet(m_dev_blocks));
    if (!m_BadBlockInfo_p) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");

    dbgprintf("%s:\n", m_className);
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(m_dwNumHeaderCpy),
              static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (int i = 0; i < kPartitions; ++i)
        if (PartitionUsed(i))
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
                      static_cast<int>(m_dwFSStart[i]), static_cast<int>(m_dwFSDataBlks[i]),
                      static_cast<int>(m_dwFSBBMax[i]));
}

void IceraHeaderScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical < m_dwNumHeaderCpy) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
        return;
    }
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, physical, m_dwNumHeaderCpy);
        return;
    }
    int i = FindFSPartition(logical);
    BlockNumTranslate_Skip(logical, physical, i < 0 ? m_dwImageFSStartBlock : m_dwFSStart[i]);
}

bool IceraHeaderScheme::Listed(int socket, u32 block) const {
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k)
        if (m_BadBlkTable_p[socket][k].blk == block) return true;
    return false;
}

void IceraHeaderScheme::BuildHeaderPage(int socket, const u8* image, u32 block, const u32* bootFirst,
                                        const u32* lastBoot) {
    u8* h = m_pHeaderBuf[socket];
    std::memcpy(h, image, m_page_sz_bytes);
    BBMgr_SwapEndian(h, 0, nullptr, 0);
    StoreLE32(h + kDevBlocksAt, m_dev_blocks);
    h[kCopyBlockAt] = static_cast<u8>(block);
    h[kCopyBlockAt + 1] = h[kCopyBlockAt + 2] = h[kCopyBlockAt + 3] = 0;
    for (int k = 0; k < 4; ++k) StoreLE32(h + kBootRecordsAt + 4 * k, bootFirst[4 * k + socket]);
    PatchHeaderTail(h, socket, lastBoot);
    StoreLE32(h + kChecksumAt, CalculateChecksumI4(h + kCoveredFrom, kCoveredBytes));
}

void IceraHeaderScheme::BuildBitmapPage(int socket) {
    u8* p = m_pBitmapBuf[socket];
    std::memset(p, 0, m_mainarea_sz_bytes);
    std::memset(p + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k) {
        u32 b = m_BadBlkTable_p[socket][k].blk;
        if (b / 8 < m_mainarea_sz_bytes) p[b / 8] = static_cast<u8>(p[b / 8] | (1u << (b % 8)));
    }
}

void IceraHeaderScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block >= m_dwNumHeaderCpy) return;
    if (page <= 1) {
        u32 bootFirst[16] = {}, lastBoot[4] = {};
        if (page == 0) {
            for (u32 k = 0; k < 4; ++k)
                BlockNumTranslate_Skip(m_dwNumHeaderCpy + k * m_dwBootCodeBlocks, bootFirst + 4 * k, m_dwNumHeaderCpy);
            if (HasLastBootRecord())
                BlockNumTranslate_Skip(m_dwNumHeaderCpy + 4 * m_dwBootCodeBlocks - 1, lastBoot, m_dwNumHeaderCpy);
        }
        const u8* image = data[0];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const u8* source;
            if (page == 0) {
                BuildHeaderPage(s, image, block, bootFirst, lastBoot);
                source = m_pHeaderBuf[s];
            } else {
                BuildBitmapPage(s);
                source = m_pBitmapBuf[s];
            }
            u8* coded = m_pCodedBuf[s];
            std::memcpy(coded, source, m_page_sz_bytes);
            AddPageCodes(coded);
            BBMgr_SwapEndian(coded, 0, nullptr, 0);
            data[s] = coded;
        }
        mode = DATA_MODE_PER_SOCKET;
    }
    if (m_dwMaxBBallowedWithinHeaderArea)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (Listed(s, block)) {
                mode = DATA_MODE_PER_SOCKET;
                data[s] = nullptr;
            }
}

int IceraHeaderScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[160];
    auto fail = [&](int s) {
        if (SocketFailReport(m_api_p, s, msg)) result = 1;
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int dut = static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1));
        const u32 n = m_BadBlkListed[s];
        if (n > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(n), dut, static_cast<int>(m_blk_bad_max));
            fail(s);
            continue;
        }
        if (result) continue;
        u32 header = 0, boot = 0, part[kPartitions] = {};
        for (u32 k = 0; k < n; ++k) {
            u32 b = m_BadBlkTable_p[s][k].blk;
            if (b < m_dwNumHeaderCpy)
                ++header;
            else if (b < m_dwImageFSStartBlock)
                ++boot;
            for (int i = 0; i < kPartitions; ++i)
                if (PartitionUsed(i) && b >= m_dwFSStart[i] &&
                    b < u64(m_dwFSStart[i]) + m_dwFSDataBlks[i] + m_dwFSBBMax[i])
                    ++part[i];
        }
        if (header > m_dwMaxBBallowedWithinHeaderArea) {
            snprintf(msg, sizeof msg,
                     "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                     static_cast<int>(header), dut, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
            fail(s);
            continue;
        }
        if (boot > m_dwBootSpare) {
            snprintf(msg, sizeof msg,
                     "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                     static_cast<int>(boot), dut, static_cast<int>(m_dwBootSpare));
            fail(s);
            continue;
        }
        for (int i = 0; i < kPartitions && !result; ++i) {
            if (!PartitionUsed(i) || part[i] <= m_dwFSBBMax[i]) continue;
            snprintf(msg, sizeof msg,
                     "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                     static_cast<int>(part[i]), i, dut, static_cast<int>(m_dwFSBBMax[i]));
            fail(s);
        }
    }
    return result;
}

int IceraHeaderScheme::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea ? 1 : 0; }

int IceraHeaderScheme::BB_QueryStyle() { return BBMARK_TABLE; }

int IceraHeaderScheme::BB_InitialHandleBBMark() {
    m_nLastReadCopy = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int IceraHeaderScheme::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || static_cast<u32>(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

int IceraHeaderScheme::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

void IceraHeaderScheme::ReadBackBytes(int socket, const u16* entries) {
    u8* p = m_pCodedBuf[socket];
    std::memset(p, 0xFF, m_page_sz_bytes);
    if (m_dev_word_size == 2) {
        for (u32 k = 0; k < m_page_sz; ++k) StoreLE16(p + 2 * k, entries[k]);
    } else {
        for (u32 k = 0; k < m_page_sz; ++k) p[k] = static_cast<u8>(entries[k]);
    }
}

int IceraHeaderScheme::BB_TableAnalyzeResult(int index, u16** data) {
    if (index < 0 || static_cast<u32>(index) >= m_dwNumHeaderCpy || !m_BadBlockInfo_p) return 0;
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data[s] || !m_pCodedBuf[s]) continue;
        ReadBackBytes(s, data[s]);
        u8* p = m_pCodedBuf[s];
        if (!PageCodesMatch(s, index, p)) {
            m_api_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            return 0;
        }
        for (u32 j = 0; j < m_mainarea_sz_bytes && 8 * u64(j) < m_dev_blocks; ++j)
            for (u32 b = 0; b < 8; ++b)
                if ((p[j] >> b) & 1u && 8 * j + b < m_dev_blocks)
                    m_BadBlockInfo_p[8 * j + b] = static_cast<u8>(m_BadBlockInfo_p[8 * j + b] | (1u << s));
    }
    m_nLastReadCopy = index;
    return 1;
}

int IceraHeaderScheme::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p || static_cast<s64>(m_nLastReadCopy) != static_cast<s64>(m_dwNumHeaderCpy) - 1)
        return 0;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

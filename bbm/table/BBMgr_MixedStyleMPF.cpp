#include "BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Bbt0Table.h"
#include "ReedSolomon.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(156, "Mixed style Multiple Partition", BBMgr_MixedStyleMPF::Construct);

namespace {

const u32 kNone = 0xFFFFFFFF;
const char kMainSignature[4] = {'B', 'b', 't', '0'};
const char kOtherSignature[4] = {'1', 't', 'b', 'B'};

const ReedSolomon& SectorCode() {
    static const ReedSolomon rs(10, 0x409, 1, 8);
    return rs;
}

}  // namespace

void MixedStyleSectorParity(const u8* data, u8* parity) {
    u16 symbols[BBMgr_MixedStyleMPF::kSectorData];
    for (u32 i = 0; i < BBMgr_MixedStyleMPF::kSectorData; ++i) symbols[i] = data[i];
    u16 p[8];
    SectorCode().Encode(symbols, BBMgr_MixedStyleMPF::kSectorData, p);
    // The encoder gives the highest power first; the sector stores P0 first.
    std::memset(parity, 0, 10);
    for (u32 k = 0; k < 8; ++k) {
        const u32 v = p[7 - k];
        for (u32 bit = 0; bit < 10; ++bit)
            if ((v >> bit) & 1u) parity[(10 * k + bit) / 8] |= static_cast<u8>(1u << ((10 * k + bit) % 8));
    }
}

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwPartDataStart(),
      m_dwPartStart(),
      m_dwPartEnd(),
      m_dwPartLength(),
      m_dwPartStyle(),
      m_dwPartMaxBB(),
      m_pBBMapPage(),
      m_BBTablepages(0),
      m_BBTablepagesPerBlock(0),
      m_dwBBMapPageSeen(),
      m_BadBlockInfo_p(nullptr),
      m_rs_n(520),
      m_rs_k(512),
      m_rs_t(4),
      m_rs_g(),
      m_bbmarkloc(0),
      m_bbmarkmask(0),
      m_dwBBMapBlock(kNone),
      m_pSwapPage(nullptr),
      m_bNoPadding(),
      m_iDisturbBlankCheck(-1) {
    const std::vector<u16>& g = SectorCode().Generator();
    for (u32 k = 0; k < 8 && k < g.size(); ++k) m_rs_g[k] = g[k];
    m_rs_g[8] = 1;
    for (u32 j = 0; j < kParts; ++j) m_dwPartStart[j] = m_dwPartEnd[j] = kNone;
    for (s32& seen : m_dwBBMapPageSeen) seen = -1;
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() noexcept(false) {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    for (u8*& page : m_pBBMapPage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    if (m_BadBlockInfo_p) m_api_p->MemBufFree(m_BadBlockInfo_p);
    if (m_pSwapPage) m_api_p->MemBufFree(m_pSwapPage);
    m_BadBlockInfo_p = m_pSwapPage = nullptr;
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(u32 j) const {
    return j < kParts && m_dwPartStart[j] != kNone && m_dwPartLength[j] != 0 && m_dwPartLength[j] != kNone;
}

u32 BBMgr_MixedStyleMPF::FindPartition(u32 a) const {
    // The image range alone: a partition whose data moved down behind a
    // "no padding" one is still found.
    for (u32 j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (m_dwPartStyle[j] == 2) {
            const s64 e = static_cast<s64>(a) + m_dwPartStart[j] - m_dwPartDataStart[j];
            if (static_cast<s64>(m_dwPartEnd[j]) - m_dwPartLength[j] < e && e <= m_dwPartEnd[j]) return j;
        } else if (a >= m_dwPartDataStart[j] && static_cast<u64>(a) < static_cast<u64>(m_dwPartDataStart[j]) + m_dwPartLength[j]) {
            return j;
        }
    }
    return kNoPartition;
}

bool BBMgr_MixedStyleMPF::Listed(int s, u32 block) const {
    const BadBlkTable* list = m_BadBlkTable_p[s];
    if (!list) return false;
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
        if (list[k].blk == block) return true;
    return false;
}

void BBMgr_MixedStyleMPF::ReadFeatures(u32 j) {
    char name[48];
    const int n = static_cast<int>(j + 1);
    u32 v = 0;
    snprintf(name, sizeof name, "QMP Partition %d Start", n);
    m_dwPartStart[j] = m_api_p->SFValueGet(name, &v) ? v : kNone;
    m_dwPartDataStart[j] = m_dwPartStart[j];
    snprintf(name, sizeof name, "QMP Partition %d End", n);
    m_dwPartEnd[j] = m_api_p->SFValueGet(name, &v) ? v : kNone;
    snprintf(name, sizeof name, "QMP Partition %d Length", n);
    m_dwPartLength[j] = m_api_p->SFValueGet(name, &v) ? v : 0;
    u32 attr = 0;
    snprintf(name, sizeof name, "QMP Partition %d Attribute", n);
    const bool hasAttr = m_api_p->SFValueGet(name, &attr);

    m_bNoPadding[j] = 0;
    snprintf(name, sizeof name, "QMP Partition %d Style", n);
    if (m_api_p->SFValueGet(name, &v) && v != kNone) {
        m_dwPartStyle[j] = v;
    } else if (!hasAttr || (attr & 0xFF) == 0xFF) {
        m_dwPartStyle[j] = 1;
    } else {
        m_dwPartStyle[j] = attr & 0x7F;
        m_bNoPadding[j] = (attr & 0x80) ? 1 : 0;
    }

    const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j], length = m_dwPartLength[j];
    snprintf(name, sizeof name, "QMP Partition %d maxBB", n);
    if (m_api_p->SFValueGet(name, &v) && v != kNone)
        m_dwPartMaxBB[j] = v;
    else if (hasAttr && (attr >> 16) != 0xFFFF)
        m_dwPartMaxBB[j] = attr >> 16;
    else if (m_dwPartStyle[j] == 0)
        m_dwPartMaxBB[j] = end - start;
    else if (m_dwPartStyle[j] == 3)
        m_dwPartMaxBB[j] = end == start ? 0 : end - start - 1;
    else
        m_dwPartMaxBB[j] = end - start - length + 1;
}

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    m_dwBBMapBlock = kNone;
    m_iDisturbBlankCheck = -1;

    for (u8*& page : m_pBBMapPage) {
        if (page) continue;
        page = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_full_page_sz_bytes, "Not enough memory for the BB map pages.",
                                                __LINE__, __FILE__));
        if (!page) return;
    }
    if (!m_pSwapPage) {
        m_pSwapPage = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, m_full_page_sz_bytes, "Not enough memory for the swap page.", __LINE__, __FILE__));
        if (!m_pSwapPage) return;
    }

    for (u32 j = 0; j < kParts; ++j) ReadFeatures(j);

    // The image holds only Length blocks of a partition without padding.
    for (u32 j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
        const u32 spare = m_dwPartEnd[j] - m_dwPartStart[j] - m_dwPartLength[j] + 1;
        for (u32 k = 0; k < kParts; ++k)
            if (IsPartitionUsed(k) && m_dwPartStart[k] > m_dwPartStart[j]) m_dwPartDataStart[k] -= spare;
    }

    for (u32 j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (m_dwPartEnd[j] >= m_dev_blocks && m_dwPartEnd[j] != kNone) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
        char line[256];
        int at = snprintf(line, sizeof line, "Partition#%d: ", static_cast<int>(j));
        at += snprintf(line + at, sizeof line - at, "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ",
                       m_dwPartStart[j], m_dwPartEnd[j], m_dwPartLength[j], static_cast<int>(m_dwPartDataStart[j]));
        if (m_bNoPadding[j]) at += snprintf(line + at, sizeof line - at, "NO PADDING ");
        snprintf(line + at, sizeof line - at, "style = 0x%X, maxBB = #%d [IN BLOCK]\n", m_dwPartStyle[j],
                 static_cast<int>(m_dwPartMaxBB[j]));
        m_api_p->EvtLogPost(line);
    }
    m_api_p->EvtLogPost("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");

    const u32 blocks = NumBlocksProgGet();
    for (u32 b = 0; b < blocks; ++b) {
        const u32 p = FindPartition(b);
        if (p == kNoPartition) {
            m_api_p->BlockEnableSet(1, b, 0);
            m_api_p->BlockEnableCommit();
        } else if (HasMapPages(p)) {
            m_dwBBMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
            m_api_p->BlockEnableSet(1, b, 1);
            m_api_p->BlockEnableCommit();
        }
    }

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<u8*>(m_api_p->MemBufGet(m_dev_blocks));
        if (!m_BadBlockInfo_p) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
            return;
        }
    }

    m_bbmarkmask = 0xFF00;
    m_bbmarkloc = (m_full_page_sz_bytes / kSectorBytes) * kSectorBytes - 15;
    if (m_dev_word_size == 2)
        m_api_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
            "16bit mode.\n");

    const u64 perPage = static_cast<u64>(m_mainarea_sz_bytes) * 4;
    u64 perBlock = perPage ? (m_dev_blocks + perPage - 1) / perPage : 0;
    // Map pages past the block would name pages the device does not have.
    if (perBlock > m_pages_per_blk) perBlock = m_pages_per_blk;
    m_BBTablepagesPerBlock = static_cast<u32>(perBlock);
    m_BBTablepages = 0;
    for (u32 j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j) || !HasMapPages(j)) continue;
        const u64 length = m_dwPartLength[j] < m_dev_blocks ? m_dwPartLength[j] : m_dev_blocks;
        m_BBTablepages = static_cast<u32>(perBlock * length);
        break;
    }
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", static_cast<int>(m_BBTablepagesPerBlock),
              static_cast<int>(m_BBTablepages));
    EvtLogPostf(m_api_p, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
         (static_cast<int>(m_bbmarkloc) - static_cast<int>(m_mainarea_sz)) / static_cast<int>(m_dev_word_size ? m_dev_word_size : 1),
         static_cast<unsigned>(m_bbmarkmask));
}

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

u32 BBMgr_MixedStyleMPF::Exchange(u32 block) {
    if (m_dwBBMapBlock == kNone || (block != 0 && block != m_dwBBMapBlock)) return block;
    // Without block 0 in a partition its place is switched off and the map
    // block, exchanged onto it, would never be written.
    if (FindPartition(0) == kNoPartition) return block;
    const u32* step = m_api_p->JobStepGet();
    if (!step || (step[0] != 3 && step[0] != 10)) return block;
    return block == 0 ? m_dwBBMapBlock : 0;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 a = Exchange(logical);
    const u32 p = FindPartition(a);
    if (p == kNoPartition) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    const u32 e = Position(p, a);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = e;
    switch (m_dwPartStyle[p]) {
        case 0:
        case 3:
            // In place past the device has no block to write.
            if (e >= m_dev_blocks && ActiveDUTMaskGet()) ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        case 1:
            BlockNumTranslate_Skip(e, physical, m_dwPartStart[p]);
            return;
        case 2:
            Skip_Rev(e, physical, m_dwPartEnd[p]);
            return;
        default:
            ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(u32 e, u32* physical, u32 end) {
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 listed = list ? m_BadBlkListed[s] : 0;
        u32 p = e, u = end;
        // Each round counts a range below the last: it ends within listed + 1 rounds.
        for (;;) {
            u32 n = 0;
            for (u32 k = 0; k < listed; ++k)
                if (list[k].blk >= p && list[k].blk <= u) ++n;
            if (n == 0) break;
            u = p - 1;
            p -= n;
        }
        physical[s] = p;
        if (p >= m_dev_blocks && (active & (1u << s))) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

void BBMgr_MixedStyleMPF::BuildMapPage(int s, u32 e, u32 page, const u8* src) {
    u8* out = m_pBBMapPage[s];
    std::memcpy(out, src, m_page_sz_bytes);
    const bool wide = m_dev_word_size == 2;
    if (wide) BBMgr_SwapEndian(out, m_full_page_sz_bytes, nullptr, 16);
    const u32 sectors = m_full_page_sz_bytes / kSectorBytes;
    const u64 first = static_cast<u64>(page) * m_mainarea_sz_bytes * 4;
    const BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 listed = list ? m_BadBlkListed[s] : 0;
    for (u32 i = 0; i < sectors; ++i) {
        u8* sector = out + kSectorBytes * i;
        const u64 g = static_cast<u64>(i) * kBlocksPerSector + first;
        std::memset(sector, 0xFF, kSectorData);
        for (u32 k = 0; k < listed; ++k) {
            const u32 b = list[k].blk;
            if (b < g || b >= g + kBlocksPerSector) continue;
            const u32 x = static_cast<u32>(b - g);
            sector[x / 4] &= kBbt0EntryMask[b % 4];
        }
        if (i == 0) std::memcpy(sector + 514, e == m_dev_blocks - 1 ? kMainSignature : kOtherSignature, 4);
        if (i == 1) sector[512] = 1;
        MixedStyleSectorParity(sector, sector + 518);
    }
    if (wide) BBMgr_SwapEndian(out, m_full_page_sz_bytes, nullptr, 16);
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    u32 a = Exchange(block);
    if (a != block) {
        if (page >= m_pages_per_blk || !m_pSwapPage) {
            ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        }
        const u64 offset = (static_cast<u64>(a) * m_pages_per_blk + page) * m_page_sz_bytes;
        u8* into = m_pSwapPage;
        if (offset + m_page_sz_bytes > 0xFFFFFFFFull ||
            m_api_p->ImageBufGet(static_cast<u32>(offset), &into, m_page_sz_bytes) != m_page_sz_bytes) {
            ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        }
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = into;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        a = block;
    }

    const u32 p = FindPartition(a);
    if (p == kNoPartition) return;
    const u32 e = Position(p, a);
    const u32 style = m_dwPartStyle[p];
    if (style == 0 || style == 3) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!Listed(s, e)) continue;
            data[s] = nullptr;
            mode = DATA_MODE_PER_SOCKET;
        }
    }
    // Only the pages that hold the map: the others stay the image's.
    if (HasMapPages(p) && page < m_BBTablepagesPerBlock) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!data[s] || !m_pBBMapPage[s]) continue;
            BuildMapPage(s, e, page, data[s]);
            data[s] = m_pBBMapPage[s];
        }
    }
}

int BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 count[kParts] = {};
        const BadBlkTable* list = m_BadBlkTable_p[i];
        const u32 listed = list ? m_BadBlkListed[i] : 0;
        for (u32 k = 0; k < listed; ++k) {
            const u32 b = list[k].blk;
            for (u32 j = 0; j < kParts; ++j) {
                if (!IsPartitionUsed(j) || b < m_dwPartStart[j] || b > m_dwPartEnd[j]) continue;
                ++count[j];
                break;
            }
        }
        for (u32 j = 0; j < kParts; ++j) {
            if (!IsPartitionUsed(j) || count[j] <= m_dwPartMaxBB[j]) continue;
            EvtLogPostf(m_api_p, "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                 static_cast<int>(count[j]), static_cast<int>(j), i, static_cast<int>(m_dwPartMaxBB[j]));
            if (m_api_p->MisCompareReport(7, static_cast<u8>(1u << i), 0, 1) == 0) return 1;
        }
    }
    return 0;
}

int BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
    if (m_iDisturbBlankCheck < 0) {
        m_iDisturbBlankCheck = 0;
        for (u32 j = 0; j < kParts; ++j)
            if (IsPartitionUsed(j) && (m_dwPartStyle[j] == 0 || m_dwPartStyle[j] == 3)) m_iDisturbBlankCheck = 1;
    }
    return m_iDisturbBlankCheck;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() {
    for (u32 j = 0; j < kParts; ++j)
        if (IsPartitionUsed(j) && HasMapPages(j)) return BBMARK_TABLE;
    return BBMARK_DEFAULT;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (s32& seen : m_dwBBMapPageSeen) seen = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || static_cast<u32>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
    const u32 q = static_cast<u32>(index);
    const u32 k = q / m_BBTablepagesPerBlock;
    for (u32 j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j) || !HasMapPages(j)) continue;
        const u32 length = m_BBTablepages / m_BBTablepagesPerBlock;
        block = static_cast<int>(m_dwPartStyle[j] == 3 ? m_dwPartStart[j] + k : m_dwPartEnd[j] - length + 1 + k);
        page = static_cast<int>(q % m_BBTablepagesPerBlock);
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
        return 1;
    }
    return 0;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, u16** data) {
    if (index < 0 || static_cast<u32>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0 || !m_BadBlockInfo_p)
        return 0;
    const u16 active = ActiveDUTMaskGet();
    const u32 page = static_cast<u32>(index) % m_BBTablepagesPerBlock;
    const u64 first = static_cast<u64>(page) * m_mainarea_sz_bytes * 4;
    const u32 sectors = m_full_page_sz_bytes / kSectorBytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* buf = m_pBBMapPage[s];
        if (!(active & (1u << s)) || !data || !data[s] || !buf) continue;
        std::memset(buf, 0xFF, m_full_page_sz_bytes);
        TablePageFromWords(buf, data[s], m_page_sz, m_dev_word_size);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_full_page_sz_bytes, nullptr, 16);
        // Sectors inside the page that map blocks of the device.
        for (u32 i = 0; i < sectors; ++i) {
            const u64 g = static_cast<u64>(i) * kBlocksPerSector + first;
            if (g >= m_dev_blocks) break;
            const u8* sector = buf + kSectorBytes * i;
            // Only sector 0 is signed by the writer.
            if (i == 0 && std::memcmp(sector + 514, kMainSignature, 4) != 0 &&
                std::memcmp(sector + 514, kOtherSignature, 4) != 0) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
                break;
            }
            u8 parity[10];
            MixedStyleSectorParity(sector, parity);
            if (std::memcmp(parity, sector + 518, 10) != 0) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
                break;
            }
            for (u32 x = 0; x < kSectorData; ++x) {
                if (sector[x] == 0xFF) continue;
                for (u32 k = 0; k < 4; ++k) {
                    if (((sector[x] >> (2 * k)) & 3u) == 3u) continue;
                    const u64 b = g + 4 * x + k;
                    if (b < m_dev_blocks) m_BadBlockInfo_p[b] = static_cast<u8>(m_BadBlockInfo_p[b] | (1u << s));
                }
            }
            if (m_dwBBMapPageSeen[s] < static_cast<s32>(page)) m_dwBBMapPageSeen[s] = static_cast<s32>(page);
        }
    }
    return 1;
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p || m_BBTablepagesPerBlock == 0) return 0;
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_dwBBMapPageSeen[s] < static_cast<s32>(m_BBTablepagesPerBlock) - 1) return 0;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

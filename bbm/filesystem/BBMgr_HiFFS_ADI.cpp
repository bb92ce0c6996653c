#include "BBMgr_HiFFS_ADI.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "HammingEcc.h"
#include "HiffsMapSector.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "reserved/RbaTable.h"

BB_SCHEME_REGISTRATION(163, "ADI With HiFFS System", BBMgr_ADI_HiFFS::Construct);

namespace {

u32 OneBits(u8 v) {
    u32 count = 0;
    for (; v; v = static_cast<u8>(v & (v - 1))) ++count;
    return count;
}

}  // namespace

BBMgr_ADI_HiFFS::BBMgr_ADI_HiFFS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRsvStart(0),
      m_dwRsvSize(0),
      m_dwDataBlocks(0),
      m_dwPageBytes(0),
      m_dwEntries(0),
      m_dwMapPages(0),
      m_pEntries(),
      m_dwBootMap(),
      m_pPage(),
      m_pMapBlocks(),
      m_pBlankPage(nullptr),
      m_dwBootBlocks(0),
      m_dwBootCodeBlocks(0),
      m_dwMapTableBlocks(0) {
    dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() noexcept(false) {
    dbgprintf("BBMgr_ADI_HiFFS: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_pEntries[s];
        delete[] m_pPage[s];
        delete[] m_pMapBlocks[s];
    }
    delete[] m_pBlankPage;
}

void BBMgr_ADI_HiFFS::Initialize() {
    dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
    BadBlockMgr::Initialize();
    u32 version = 0;
    SFValueGetPrivate("HiFFS Version", &version, __LINE__, __FILE__);
    m_dwMapTableBlocks = version == 0 ? 2 : version;
    SFValueGetPrivate("BootCode SizeBlock", &m_dwBootCodeBlocks, __LINE__, __FILE__);
    m_dwBootBlocks = kBootBlocks;

    // Every size is checked before anything is allocated from it: a huge V
    // would wrap the reserve start.
    const u64 reserve = static_cast<u64>(m_blk_bad_max) + m_dwMapTableBlocks;
    if (m_img_blocks > m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    if (reserve + kBootBlocks > m_dev_blocks)
        return ThrowError(553, __LINE__, __FILE__, "RBA area exceeds device size.");
    if (m_dwBootCodeBlocks > kBootBlocks)
        return ThrowError(553, __LINE__, __FILE__, "BootCode SizeBlock exceeds the boot area.");
    if (reserve + kBootBlocks > m_img_blocks)
        return ThrowError(553, __LINE__, __FILE__, "Image blks too few for the boot area and the map tables.");
    m_dwRsvSize = static_cast<u32>(reserve);
    m_dwEntries = m_dwRsvSize;
    m_dwMapPages = (m_dwEntries + kHiffsEntries - 1) / kHiffsEntries;
    if (m_dwMapPages > m_pages_per_blk)
        return ThrowError(553, __LINE__, __FILE__, "Map table pages exceed a block.");
    if (m_mainarea_sz_bytes < kHiffsSectorBytes || m_spare_sz_bytes < 16)
        return ThrowError(552, __LINE__, __FILE__, "Page too small for the HiFFS map page.");
    m_dwPageBytes = m_page_sz_bytes;
    m_dwRsvStart = m_dev_blocks - m_dwRsvSize;
    m_dwDataBlocks = m_img_blocks - m_dwRsvSize;

    if (!m_pBlankPage) m_pBlankPage = new (std::nothrow) u8[m_dwPageBytes];
    if (!m_pBlankPage) return ThrowError(553, __LINE__, __FILE__, "Allocation of the HiFFS map buffers failed.");
    std::memset(m_pBlankPage, 0xFF, m_dwPageBytes);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_pEntries[s];
        delete[] m_pMapBlocks[s];
        delete[] m_pPage[s];
        m_pEntries[s] = new (std::nothrow) u32[m_dwEntries];
        m_pMapBlocks[s] = new (std::nothrow) u32[m_dwMapTableBlocks];
        m_pPage[s] = new (std::nothrow) u8[m_dwPageBytes];
        if (!m_pEntries[s] || !m_pMapBlocks[s] || !m_pPage[s])
            return ThrowError(553, __LINE__, __FILE__, "Allocation of the HiFFS map buffers failed.");
        std::memset(m_pEntries[s], 0xFF, sizeof(u32) * m_dwEntries);
        std::memset(m_pMapBlocks[s], 0xFF, sizeof(u32) * m_dwMapTableBlocks);
        std::memset(m_pPage[s], 0xFF, m_dwPageBytes);
        std::memset(m_dwBootMap[s], 0xFF, sizeof m_dwBootMap[s]);
    }

    for (u32 b = m_dwBootCodeBlocks; b < kBootBlocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    // The copies are served at the data-block count, so that is where they
    // are enabled and translated too.
    for (u32 j = m_dwDataBlocks; j < m_dwDataBlocks + m_dwMapTableBlocks; ++j) {
        m_api_p->BlockEnableSet(1, j, 1);
        m_api_p->BlockEnableSet(0, j, 1);
        dbgprintf("%d block of Map Blocks sets enabled for program\n", static_cast<int>(j));
    }
    m_api_p->BlockEnableCommit();
}

int BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[160];
    const u32 padding = kBootBlocks - m_dwBootCodeBlocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        u32 count = 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk > 0 && list[k].blk < kBootBlocks) ++count;
        if (count <= padding) continue;
        snprintf(msg, sizeof msg,
                 "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n",
                 static_cast<int>(padding), static_cast<int>(SocketNumChange(s + 1)));
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0) return 1;
    }
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (u32 i = 0; i < kBootBlocks; ++i) m_dwBootMap[s][i] = SkipTranslateOne(s, i, 0);
}

int BBMgr_ADI_HiFFS::BMPBufferGenerate() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (GenerateSocket(s)) continue;
        char msg[96];
        snprintf(msg, sizeof msg, "No reserve block left for the HiFFS map tables on DUT%d \n",
                 static_cast<int>(SocketNumChange(s + 1)));
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0) result = 1;
    }
    return result;
}

bool BBMgr_ADI_HiFFS::GenerateSocket(int s) {
    BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 n = list ? m_BadBlkListed[s] : 0;
    u32* entries = m_pEntries[s];
    u32* maps = m_pMapBlocks[s];
    for (u32 k = 0; k < m_dwEntries; ++k) entries[k] = kHiffsFree;
    for (u32 k = 0; k < n; ++k) list[k].aux = list[k].blk;

    u32 b = m_dwRsvStart;
    for (u32 t = 0; t < m_dwMapTableBlocks; ++t, ++b) {
        while (b < m_dev_blocks && IsListed(list, n, b)) entries[b++ - m_dwRsvStart] = kHiffsBad;
        if (b >= m_dev_blocks) return false;
        maps[t] = b;
        entries[b - m_dwRsvStart] = kHiffsMapBlock;
    }
    const u32 lastMap = maps[m_dwMapTableBlocks - 1];
    const u32 floor = m_dev_blocks - m_blk_bad_max;
    u32 candidate = m_dev_blocks;
    for (u32 k = 0; k < n; ++k) {
        const u32 bad = list[k].blk;
        if (bad < kBootBlocks || bad > floor) continue;
        --candidate;
        // Past the listed blocks and the map-table blocks, never below the
        // replacement area.
        while (candidate >= floor && (IsListed(list, n, candidate) || candidate <= lastMap)) {
            if (candidate > lastMap) entries[candidate - m_dwRsvStart] = kHiffsBad;
            --candidate;
        }
        if (candidate < floor || candidate <= lastMap) return false;
        list[k].aux = candidate;
        if (bad < floor) entries[candidate - m_dwRsvStart] = bad;
    }
    return true;
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical < kBootBlocks) {
            physical[s] = m_dwBootMap[s][logical];
            continue;
        }
        if (logical >= m_dwDataBlocks && logical - m_dwDataBlocks < m_dwMapTableBlocks && m_pMapBlocks[s]) {
            physical[s] = m_pMapBlocks[s][logical - m_dwDataBlocks];
            continue;
        }
        physical[s] = HiffsReplacementOf(m_BadBlkTable_p[s], m_BadBlkListed[s], logical);
    }
}

u32 BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(u32 block, u32 page) {
    return m_mainarea_sz + (m_prog_spare || block >= m_dwDataBlocks ? m_spare_sz : 0);
}

void BBMgr_ADI_HiFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_dwDataBlocks) return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 copy = block - m_dwDataBlocks;
    if (copy >= m_dwMapTableBlocks)
        return ThrowError(32, __LINE__, __FILE__, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    if (page >= m_dwMapPages) {
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BuildMapPage(s, copy, page);
        data[s] = m_pPage[s];
    }
}

void BBMgr_ADI_HiFFS::BuildMapPage(int s, u32 copy, u32 page) {
    u8* buffer = m_pPage[s];
    const u32 sequence = page + copy * m_dwMapPages;
    dbgprintf("map blk = %d, dwSequence = %d\n", static_cast<int>(copy), static_cast<int>(sequence));
    std::memset(buffer, 0xFF, m_dwPageBytes);
    const u32 first = page * kHiffsEntries;
    const u32 count = m_dwEntries - first < kHiffsEntries ? m_dwEntries - first : kHiffsEntries;
    HiffsSectorWrite(buffer, sequence, page, m_pEntries[s] + first, count);
    SetSpareAreaValues(buffer, buffer + m_mainarea_sz_bytes);
    if (m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0) SwapEndianBuff(buffer, m_dwPageBytes, 2);
}

void BBMgr_ADI_HiFFS::SetSpareAreaValues(const u8* page, u8* spare) {
    MakeECC(page, spare + 8, m_data_width);
    u8 code[3];
    ECC_SpareGen(spare + 2, code);
    spare[11] = code[0];
    spare[12] = code[1];
    spare[13] = 0xFF;
    spare[14] = code[2];
}

void BBMgr_ADI_HiFFS::MakeECC(const u8* data, u8* ecc, u32 dataWidth) {
    BitAddressParities p;
    BitAddressParity(data, kHiffsSectorBytes, 0, 1, 12, &p);
    // Each byte holds four O/E pairs, highest first; on a 16-bit bus every
    // parity index is one higher.
    static const u32 kOrder[3][4] = {{8, 7, 6, 5}, {0, 11, 10, 9}, {4, 3, 2, 1}};
    const u32 shift = dataWidth == 16 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        u32 v = 0;
        for (u32 k : kOrder[i]) {
            const u32 bit = (k + shift) % 12;
            v = (v << 2) | (((p.ones >> bit) & 1u) << 1) | ((p.zeros >> bit) & 1u);
        }
        ecc[i] = static_cast<u8>(~v);
    }
}

void BBMgr_ADI_HiFFS::ECC_SpareGen(const u8* spare, u8* code) {
    const u32 parities = tools_calculate_ecc(spare, 6);
    code[0] = static_cast<u8>(~parities);
    code[1] = static_cast<u8>(~(((parities >> 16) & 0x3Fu) << 2));
    u32 zeros = 0;
    for (int i = 0; i < 6; ++i) zeros += 8 - OneBits(spare[i]);
    code[2] = static_cast<u8>(zeros);
}

void BBMgr_ADI_HiFFS::SwapEndianBuff(u8* buffer, u32 bytes, u32 width) {
    if (width != 2 && width != 4) return;
    for (u32 i = 0; i + width <= bytes; i += width)
        for (u32 a = i, b = i + width - 1; a < b; ++a, --b) {
            const u8 t = buffer[a];
            buffer[a] = buffer[b];
            buffer[b] = t;
        }
}

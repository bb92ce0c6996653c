#include "BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"
#include "partition/PartitionModel.h"

BB_SCHEME_REGISTRATION(183, "Skip in Partitions with Table", BBMgr_Skip_Partition_Table::Construct);

namespace {

// The fixed places of the patched numbers need this page and block shape.
const u32 kMainBytes = 4096, kSpareBytes = 128, kPages = 128;
const u32 kChunk = 512, kChunkSpare = 16;
const u32 kFreeListAt = 2260;

// A number's slot: its low byte, its second byte, 0, 0.
void PutSlot(u8* at, u32 value) {
    at[0] = static_cast<u8>(value);
    at[1] = static_cast<u8>(value >> 8);
    at[2] = 0;
    at[3] = 0;
}

void EncodeChunk(u8* page, u32 k) {
    u8* spare = page + kMainBytes + kChunkSpare * k;
    Ecc_13B_BCH(page + kChunk * k, spare, spare + 3);
}

}  // namespace

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_pdwBlockMap(),
      m_bBusWidth(data_width),
      m_pPageBuf(),
      m_dwDevPartitionSt(),
      m_dwDevPartitionLen(),
      m_dwDataStart(112),
      m_dwFreeBlocks(208),
      m_dwGoodPairBlocks(),
      m_dwBadPairBlocks(),
      m_dwFreePairs() {
    m_bb_mark_offset = 0;
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() noexcept(false) {
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    FreePartitionMaps(m_api_p, m_pdwBlockMap);
    for (u8*& buf : m_pPageBuf) {
        if (buf) m_api_p->MemBufFree(buf);
        buf = nullptr;
    }
}

void BBMgr_Skip_Partition_Table::Initialize() {
    // Patches and codes sit at fixed byte places: any other page or block
    // shape would put them past the page or the free list past the block.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes || m_pages_per_blk != kPages) {
        ThrowError(552, __LINE__, __FILE__,
                   "Skip in Partitions with Table needs pages of 4096+128 bytes and 128 pages per block.");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!m_pPageBuf[s])
            m_pPageBuf[s] = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, m_full_page_sz_bytes, "No Enough memory allocated\n", __LINE__, __FILE__));
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "No Enough memory allocated\n");

    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = 64;
    m_dwDevPartitionLen[1] = 3776;
    m_dwDataStart = 112;
    m_dwFreeBlocks = 208;
    m_api_p->SFValueGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[1]);
    m_api_p->SFValueGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[1]);
    m_api_p->SFValueGet("SPWT:Data Partition Start Block", &m_dwDataStart);
    m_api_p->SFValueGet("SPWT:Free Block Numer", &m_dwFreeBlocks);
    for (int i = 0; i < 2; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n",
                      i, m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_dwFreeBlocks, m_dwDataStart);
        m_api_p->EvtLogPost(line);
    }
    if (static_cast<u64>(m_dwDevPartitionSt[1]) + m_dwFreeBlocks > m_dev_blocks) {
        ThrowError(553, __LINE__, __FILE__, "Free blocks and table partition start exceed the device.");
        return;
    }
    // One four-byte entry per free pair after the count must stay in the
    // main area.
    if ((m_dwFreeBlocks / 2 + m_dwFreeBlocks % 2) * 4ull + kFreeListAt > kMainBytes) {
        ThrowError(553, __LINE__, __FILE__, "Free block list exceeds the table page.");
        return;
    }
    for (u32 b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < m_dwDevPartitionSt[1]; ++b)
        m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logical, u32* physical) {
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const u32 room = m_dwFreeBlocks < m_dev_blocks ? m_dev_blocks - m_dwFreeBlocks : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

bool BBMgr_Skip_Partition_Table::PairBad(int s, u32 j) const {
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    return list.Holds(j) || list.Holds(j + 1);
}

bool BBMgr_Skip_Partition_Table::WalkPairs(int s, u32& k, u32& j, u32 limit) {
    u32* map = m_pdwBlockMap[s];
    for (; k < limit; k += 2, j += 2) {
        while (j < m_dev_blocks && PairBad(s, j)) j += 2;
        if (j >= m_dev_blocks) return false;
        map[k] = j;
        if (k + 1 < m_dev_blocks) map[k + 1] = j + 1;
    }
    return true;
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    const u32 limits[2] = {m_dwDevPartitionSt[1], m_dev_blocks - m_dwFreeBlocks};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        std::memset(map, 0xFF, 4 * m_dev_blocks);
        m_dwFreePairs[s] = 0;
        u32 k = 0, j = 0;
        bool room = true;
        for (int i = 0; i < 2; ++i) {
            k = j = m_dwDevPartitionSt[i];
            room = WalkPairs(s, k, j, limits[i]);
            if (m_dwDevPartitionLen[i] == 0) continue;
            const u64 end = static_cast<u64>(m_dwDevPartitionSt[i]) + m_dwDevPartitionLen[i];
            const u32 bound = i == 0 ? m_dwDevPartitionSt[1] : m_dev_blocks;
            const u32 last = end <= m_dev_blocks ? map[end - 1] : PART_NO_BLOCK;
            if (last >= bound) {
                dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(end - 1),
                          static_cast<int>(m_dev_blocks), static_cast<int>(last));
                dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", static_cast<int>(end));
                char line[96];
                std::snprintf(line, sizeof line, "Not enough blocks in partition %d on DUT%d \n", i,
                              static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
                m_api_p->EvtLogPost(line);
                m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
            }
        }
        // The free area goes on from where the table partition stopped;
        // the entry that reaches the device's end stays written.
        while (room && k < m_dev_blocks) {
            while (j < m_dev_blocks && PairBad(s, j)) j += 2;
            map[k] = j;
            if (k + 1 < m_dev_blocks) map[k + 1] = j + 1;
            if (j >= m_dev_blocks) break;
            ++m_dwFreePairs[s];
            k += 2;
            j += 2;
        }
    }
}

int BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    MapBlocks();
    const u32 t = m_dwDevPartitionSt[1];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
        u32 bad = 0;
        for (u32 n = 0; n < list.Count(); ++n) {
            const u32 b = list.At(n);
            if (b < t) continue;
            bad += 2;
            // An even block and its odd partner are one pair.
            if (b % 2 == 0 && n + 1 < list.Count() && list.At(n + 1) == b + 1) ++n;
        }
        m_dwBadPairBlocks[s] = bad;
        m_dwGoodPairBlocks[s] = m_dev_blocks - t - bad;
    }
    return 0;
}

u32 BBMgr_Skip_Partition_Table::MapAt(int s, u64 x) const {
    return x < m_dev_blocks ? m_pdwBlockMap[s][x] : PART_NO_BLOCK;
}

void BBMgr_Skip_Partition_Table::PatchPage(int s, u32 block, u32 page, u8* buf) const {
    const u32 t = m_dwDevPartitionSt[1];
    const u32 g = page / 2;
    const u64 q = (block - t) / 2;
    const u64 x = m_dwDataStart + 16 * (g + q * m_pages_per_blk / 2);
    if (page % 2) {
        for (u32 n = 0; n < 8; ++n) PutSlot(buf + 16 + 4 * n, MapAt(s, x + 2 * n));
        EncodeChunk(buf, 0);
        return;
    }
    for (u32 n = 0; n < 24; ++n) PutSlot(buf + 12 + 4 * n, MapAt(s, 64 + 2 * n));
    for (u32 n = 0; n < 8; ++n) PutSlot(buf + 1208 + 4 * n, MapAt(s, x + 2 * n));
    PutSlot(buf + 1804, MapAt(s, 2 * (block / 2)));
    PutSlot(buf + 3284, m_dwGoodPairBlocks[s]);
    PutSlot(buf + 3288, m_dwBadPairBlocks[s]);
    const bool special = block >= t + 6 && g + 3 * (m_pages_per_blk / 2) == 235;
    if (special) {
        const u32 f = m_dwFreePairs[s];
        PutSlot(buf + 2256, f);
        for (u32 n = 0; n < f; ++n)
            PutSlot(buf + kFreeListAt + 4 * n, MapAt(s, static_cast<u64>(m_dev_blocks) - m_dwFreeBlocks + 2 * n));
        for (u32 k = 0; k < kMainBytes / kChunk; ++k) EncodeChunk(buf, k);
        return;
    }
    for (u32 k : {0u, 2u, 3u, 6u}) EncodeChunk(buf, k);
}

void BBMgr_Skip_Partition_Table::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 t = m_dwDevPartitionSt[1];
    const u32 half = m_pages_per_blk / 2;
    const bool patched =
        block >= t && block - t < 8 && (block - t < 6 || static_cast<u64>(page / 2) + 3 * half < 236);
    if (!patched) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    u8* image[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, image, info);
    if (!image[0]) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = m_pPageBuf[s];
        if (!data[s]) continue;
        std::memcpy(data[s], image[0], m_full_page_sz_bytes);
        if (m_pdwBlockMap[s]) PatchPage(s, block, page, data[s]);
    }
}

#include "BBMgr_Skip_iMX51_2Kpage.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "Bbt0Table.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"
#include "partition/PartitionModel.h"

BB_SCHEME_REGISTRATION(197, "Skip_iMX51_2Kpage", BBMgr_Skip_iMX51_2Kpage::Construct);

namespace {

const u8 kTable1[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};  // main
const u8 kTable0[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};  // mirror
const u32 kEntryBytes = 512;

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_pdwBlockMap(),
      m_pBbtWorkspace(nullptr),
      m_bTablePlaced(),
      m_dwPartStart(),
      m_dwPartEnd(),
      m_dwPartLength(),
      m_dwPartSize(),
      m_dwPartNum(0) {
    m_bb_mark_offset = 0;
    if (m_api_p) m_api_p->SFValueGet("Bad Block Marker Offset", &m_bb_mark_offset);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() noexcept(false) {
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    FreePartitionMaps(m_api_p, m_pdwBlockMap);
    if (m_pBbtWorkspace) m_api_p->MemBufFree(m_pBbtWorkspace);
    m_pBbtWorkspace = nullptr;
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    SFValueGetPrivate("SMP Partition Number", &m_dwPartNum, __LINE__, __FILE__);
    if (m_dwPartNum > 16) {
        ThrowError(553, __LINE__, __FILE__, "SMP Partition Number exceeds 16.");
        return;
    }
    const u64 k = static_cast<u64>(m_pages_per_blk) * m_mainarea_sz_bytes;
    for (u32 j = 0; j < m_dwPartNum; ++j) {
        char name[48];
        u32 start = 0, end = 0, length = 0;
        std::snprintf(name, sizeof name, "SMP Partition %u Start", j + 1);
        SFValueGetPrivate(name, &start, __LINE__, __FILE__);
        std::snprintf(name, sizeof name, "SMP Partition %u End", j + 1);
        SFValueGetPrivate(name, &end, __LINE__, __FILE__);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", j + 1);
        SFValueGetPrivate(name, &length, __LINE__, __FILE__);
        // Byte addresses to blocks; an End below one block's bytes, or of
        // all ones, lies past the device.
        const u64 endBlocks = k ? (static_cast<u64>(end) + 1) / k : 0;
        if (!k || endBlocks == 0 || endBlocks - 1 > m_dev_blocks - 1) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
        m_dwPartStart[j] = static_cast<u32>(start / k);
        m_dwPartEnd[j] = static_cast<u32>(endBlocks - 1);
        m_dwPartLength[j] = static_cast<u32>((static_cast<u64>(length) + k - 1) / k);
        m_dwPartSize[j] = m_dwPartEnd[j] - m_dwPartStart[j] + 1;
        if (m_dwPartStart[j] > m_dwPartEnd[j] || static_cast<u64>(m_dwPartStart[j]) + m_dwPartLength[j] > m_dwPartEnd[j] + 1ull) {
            ThrowError(553, __LINE__, __FILE__, "Partition Start or Length exceeds its End.");
            return;
        }
    }
    if (m_mainarea_sz_bytes != 2048) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "No Enough memory allocated\n");

    u32 from = 0;
    for (u32 j = 0; j < m_dwPartNum; ++j) {
        for (u32 b = m_dwPartStart[j]; b <= m_dwPartEnd[j]; ++b)
            m_api_p->BlockEnableSet(1, b, b - m_dwPartStart[j] < m_dwPartLength[j] ? 1 : 0);
        from = m_dwPartEnd[j] + 1;
    }
    // The two top blocks carry the tables whatever the last End.
    for (u32 b = from; b + 2 < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    if (m_dev_blocks >= 2) {
        m_api_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
        m_api_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    }
    m_api_p->BlockEnableCommit();

    if (!m_pBbtWorkspace)
        m_pBbtWorkspace = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, 8 * m_page_sz_bytes, "No Enough memory allocated\n", __LINE__, __FILE__));
    std::memset(m_pBbtWorkspace, 0xFF, 8 * m_page_sz_bytes);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (int copy = 0; copy < 2; ++copy) {
            u8* page = TablePage(s, copy);
            std::memcpy(page + kEntryBytes, copy ? kTable1 : kTable0, 8);
            ECC_Skip_iMX51_8BYTE(page, page + kEntryBytes + 8);
        }
}

void BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(u32 block, u32* byte, u8* mask) const {
    *byte = block / 4;
    *mask = kBbt0EntryMask[block % 4];
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(u32 logical, u32* physical) {
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
}

void BBMgr_Skip_iMX51_2Kpage::BuildTablePages(int s) {
    u8* pages[2] = {TablePage(s, 0), TablePage(s, 1)};
    for (u8* page : pages) std::memset(page, 0xFF, kEntryBytes);
    // Only blocks 0-2047 have entries; the marks add up.
    for (u32 k = 0; m_BadBlkTable_p[s] && k < m_BadBlkListed[s]; ++k) {
        u32 byte = 0;
        u8 mask = 0xFF;
        ParseBlockNum(m_BadBlkTable_p[s][k].blk, &byte, &mask);
        if (byte >= kEntryBytes) continue;
        for (u8* page : pages) page[byte] &= mask;
    }
    for (u8* page : pages) ECC_Skip_iMX51_8BYTE(page, page + kEntryBytes + 8);
}

int BBMgr_Skip_iMX51_2Kpage::PlaceTableBlocks(int s) {
    u32* map = m_pdwBlockMap[s];
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    u32 found[2] = {PART_NO_BLOCK, PART_NO_BLOCK};
    u32 n = 0;
    for (u32 b = m_dev_blocks; b-- > 0 && n < 2;)
        if (!list.Holds(b)) found[n++] = b;
    bool clash = n < 2;
    for (u32 k = 0; !clash && k + 2 < m_dev_blocks; ++k) clash = map[k] == found[0] || map[k] == found[1];
    m_bTablePlaced[s] = !clash;
    if (clash) {
        char line[96];
        std::snprintf(line, sizeof line, "No free blocks for the BB-tables on DUT%d",
                      static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
        m_api_p->EvtLogPost(line);
        return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 0x4444) == 0 ? 1 : 0;
    }
    map[m_dev_blocks - 1] = found[0];
    map[m_dev_blocks - 2] = found[1];
    return 0;
}

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_pdwBlockMap[s]) std::memset(m_pdwBlockMap[s], 0xFF, 4 * m_dev_blocks);
    u32 physical[MAX_SOCKET_NUM];
    for (u32 k = 0; k + m_blk_bad_max < m_dev_blocks; ++k) {
        BBMgr_Skip::BlockNumTranslate(k, physical);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (m_pdwBlockMap[s]) m_pdwBlockMap[s][k] = physical[s];
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BuildTablePages(s);
        if (m_pdwBlockMap[s]) result |= PlaceTableBlocks(s);
    }
    return result;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const bool tableBlock = block + 2 >= m_dev_blocks;
    if (tableBlock && page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            data[s] = m_bTablePlaced[s] ? TablePage(s, block == m_dev_blocks - 1 ? 1 : 0) : nullptr;
        return;
    }
    // The table blocks' other pages: the image's where it reaches, else
    // nothing.
    if (tableBlock && block >= m_img_blocks) {
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

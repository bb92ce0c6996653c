/*
 * Places a multi-partition image around each socket's bad blocks and keeps two copies of a
 * bad-block table in a reserved area. At power-up BB_InitialHandleBBMark resets the state,
 * BB_TableQueryPage names the pages to read, BB_TableAnalyzeResult looks for a signature in them,
 * and BB_GetBadBlockInfo decodes the tables. BadBlocksReadNotify then flags the bad blocks, builds
 * the maps and prepares the table pages, which PageDataGet signs, codes and hands out. The bits of
 * m_BBTExist, one per socket, link the search to CreateBBT: a table that was found is kept,
 * otherwise a new one is made from the flags.
 */
#include "BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "Bbt0Table.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(249, "Multi bad block scheme multi partition style", BBMgr_MBBS_MPF_BCH4::Construct);

namespace {

// Each mask clears the two-bit entry of one of the four blocks in a byte. Block 6 is entry 2 of
// byte 1, so 0xFF & 0xCF leaves 0xCF.
const u8 m_saBBMark[4] = {0xFC, 0xF3, 0xCF, 0x3F};
// Four characters with no terminating zero, so these are copied and compared by length. Row 0
// marks the copy in the last logical block, row 1 the copy in the block before it.
const char m_sTableMagic[2][4] = {{'B', 'b', 't', '0'}, {'1', 't', 'b', 'B'}};
const char* const kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
// Good-block features read at most; the host answers a finite list.
const u32 kGoodBlockNames = 0x10000;

}  // namespace

// The null pointers matter: Initialize allocates only what is still null, and the destructor frees
// only what is not. The table settings here are set again by Initialize.
BBMgr_MBBS_MPF_BCH4::BBMgr_MBBS_MPF_BCH4(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_dwBBSPart(0),
      m_pbyBadFlag(),
      m_pMustBeGood(nullptr),
      m_dwBBTLocation(dev_blocks - 1),
      m_dwBBTReserved(4),
      m_dwUBootGroup(3),
      m_dwBBTInitVersion(0),
      m_bResetVersion(0),
      m_pBBTLogical(),
      m_pBBTPhysical(),
      m_BBTExist(0) {}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() noexcept(false) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Frees the three buffers of a socket that Initialize allocated; some can be null if it
        // stopped early.
        for (u8** buffer : {&m_pbyBadFlag[s], &m_pBBTLogical[s], &m_pBBTPhysical[s]}) {
            if (*buffer) m_api_p->MemBufFree(*buffer);
            *buffer = nullptr;
        }
    }
    if (m_pMustBeGood) m_api_p->MemBufFree(m_pMustBeGood);
    m_pMustBeGood = nullptr;
}

// A partition counts as used only if its start, length and size are all present. Length is the
// data to place and size the room for it, so the difference is what is left to replace bad blocks.
void BBMgr_MBBS_MPF_BCH4::ReadPartitions() {
    for (u32 p = 0; p < 16; ++p) {
        char name[48];
        u32 start = 0, length = 0, size = 0;
        snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", static_cast<int>(p));
        bool used = m_api_p->SFValueGet(name, &start);
        if (used) {
            snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", static_cast<int>(p));
            used = m_api_p->SFValueGet(name, &length);
        }
        if (used) {
            snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", static_cast<int>(p));
            used = m_api_p->SFValueGet(name, &size);
        }
        // The four values are set together, so no half-read partition is left behind.
        if (!used) {
            m_dwPartStart[p] = m_dwPartEnd[p] = m_dwPartLength[p] = m_dwPartSize[p] = PART_UNUSED;
            continue;
        }
        m_dwPartStart[p] = start;
        m_dwPartLength[p] = length;
        m_dwPartSize[p] = size;
        if (size < length) return ThrowError(553, __LINE__, __FILE__, "Partition size too small for data.");
        // An unused partition before this one is all ones and fails too.
        if (p >= 2 && m_dwPartStart[p - 1] + m_dwPartSize[p - 1] > start)
            return ThrowError(553, __LINE__, __FILE__, "Partition overlap.");
        // The walks and the group steps index the device by every block of
        // the partition.
        if (static_cast<u64>(start) + size > m_dev_blocks)
            return ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
        // The end is inclusive: start 8 and size 10 give 17. Size 0 gives start - 1, which wraps
        // to 0xFFFFFFFF at start 0, so a walk up to the end has to rule out size 0 first.
        m_dwPartEnd[p] = start + size - 1;
        dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(p), start, length, size);
    }
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    // The version byte is kept in the spare area, so the spare must reach beyond kVersionAt.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes <= kVersionAt)
        return ThrowError(553, __LINE__, __FILE__, "This BBM only support large page device.");
    // A table byte holds four blocks, so 2048 main bytes cover at most 8192 blocks.
    if (4 * m_mainarea_sz_bytes < m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "BBTable format is wrong.");

    ReadPartitions();

    m_dwBBSPart = 0;
    m_api_p->SFValueGet("ALG_MBBS: BBS 0 partition", &m_dwBBSPart);
    m_api_p->BlockEnableCommit();
    // The index is used on the 16-element partition arrays right below.
    if (m_dwBBSPart > 15) return ThrowError(553, __LINE__, __FILE__, "BBS Partition index error.");
    dbgprintf("BBS %d End block 0x%X\n", 0, m_dwPartEnd[m_dwBBSPart]);

    m_dwUBootGroup = 3;
    m_api_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_dwUBootGroup);
    // A group of 0 is refused before it is used as a divisor; it would also keep the walk in
    // MapBlocks_Branch1 from advancing. With groups of 3, a length of 12 passes and 10 does not.
    if (IsPartitionUsed(m_dwBBSPart) &&
        (m_dwUBootGroup == 0 || m_dwPartLength[m_dwBBSPart] % m_dwUBootGroup != 0))
        return ThrowError(553, __LINE__, __FILE__, "U-Boot Size must be multiple of Blocks Group.");
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", static_cast<int>(m_dwUBootGroup));
    m_dwBBTInitVersion = 0;
    m_api_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_dwBBTInitVersion);
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", static_cast<int>(m_dwBBTInitVersion));
    // An initial version of 0 means no reset, so a reset to version 0 cannot be asked for.
    m_bResetVersion = m_dwBBTInitVersion != 0;
    if (m_bResetVersion) dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", static_cast<int>(m_dwBBTInitVersion));

    Model().DisableGaps(m_dwPartTail, GapOptions());

    m_dwBBTLocation = m_dev_blocks - 1;
    m_api_p->SFValueGet("BB-Table location", &m_dwBBTLocation);
    dbgprintf("BB-Table location %d\n", static_cast<int>(m_dwBBTLocation));
    m_dwBBTReserved = 4;
    m_api_p->SFValueGet("BB-Table reserved block number", &m_dwBBTReserved);
    dbgprintf("BB-Table reserved block number %d\n", static_cast<int>(m_dwBBTReserved));
    // The reserved blocks run downward from the location: location 1023 with 4 reserved covers
    // 1023 to 1020. Two copies need at least two blocks, and the area must not run below block 0:
    // location 2 with 4 reserved fails, as 3 < 4. The 64-bit sum keeps location + 1 from wrapping.
    if (m_dwBBTLocation >= m_dev_blocks || m_dwBBTReserved < 2 ||
        static_cast<u64>(m_dwBBTLocation) + 1 < m_dwBBTReserved)
        return ThrowError(553, __LINE__, __FILE__, "BB-Table location or reserved block number error.");

    // The last two logical blocks stand for the two table copies, whatever physical blocks they
    // are mapped to. They are enabled after the gap step so that this setting is the one that
    // lasts. A block found enabled already may belong to a partition, hence the warning.
    for (u32 b : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (m_api_p->BlockEnableGet(1, b))
            EvtLogPostf(m_api_p, "Warning: BBT reserved block %d may be replaced with BBT information!\n", static_cast<int>(b));
        m_api_p->BlockEnableSet(1, b, 1);
    }
    m_api_p->BlockEnableCommit();

    AllocMaps();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pbyBadFlag[s])
            m_pbyBadFlag[s] = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, m_dev_blocks, "No memory for the bad block flags.", __LINE__, __FILE__));
        // The pages are filled with 0xFF, the state in which no block is marked, because entries
        // are made by clearing bits.
        for (u8** page : {&m_pBBTLogical[s], &m_pBBTPhysical[s]}) {
            if (*page) continue;
            *page = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, m_page_sz_bytes, "No memory for the BB-Table pages.", __LINE__, __FILE__));
            if (*page) std::memset(*page, 0xFF, m_page_sz_bytes);
        }
        if (!m_pbyBadFlag[s] || !m_pBBTLogical[s] || !m_pBBTPhysical[s]) return;
    }
    if (!m_pMustBeGood)
        m_pMustBeGood = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, m_dev_blocks, "No memory for the good block list.", __LINE__, __FILE__));
    if (!m_pMustBeGood) return;
    // Cleared on each call, even when the buffer is reused, so the list holds only the blocks
    // named below.
    std::memset(m_pMustBeGood, 0, m_dev_blocks);

    m_api_p->EvtLogPost("Good block information start");
    // The names are numbered from 0 and the first missing number ends the list, so entries after a
    // gap are not read. A block past the device end is logged but not recorded. Only numbers 0 to
    // 19 are logged; the rest still count.
    for (u32 n = 0; n < kGoodBlockNames; ++n) {
        char name[40];
        u32 block = 0;
        snprintf(name, sizeof name, "Good Block %d number", static_cast<int>(n));
        if (!m_api_p->SFValueGet(name, &block)) break;
        if (block < m_dev_blocks) m_pMustBeGood[block] = 1;
        if (n <= 19)
            EvtLogPostf(m_api_p, "%d. block %d must be good", static_cast<int>(n), static_cast<int>(block));
        else if (n == 20)
            m_api_p->EvtLogPost("Only 20 items listed");
    }
    m_api_p->EvtLogPost("Good block information end");
}

// Turns each socket's bad-block list into one flag byte per block, which the maps and the table
// are built from. It has to finish before MapBlocks and CreateBBT.
int BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    u8 marked = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* flag = m_pbyBadFlag[s];
        if (!flag) continue;
        std::memset(flag, 0, m_dev_blocks);
        bool found = false;
        for (u32 k = 0; k < m_BadBlkListed[s] && m_BadBlkTable_p[s]; ++k) {
            const u32 b = m_BadBlkTable_p[s][k].blk;
            if (b >= m_dev_blocks) continue;
            flag[b] = 1;
            // Only the first hit on a socket is logged, while the loop goes on to flag the rest of
            // its bad blocks.
            if (!found && m_pMustBeGood && m_pMustBeGood[b]) {
                EvtLogPostf(m_api_p, "Dut %d found bad block at %d", s, static_cast<int>(b));
                marked = static_cast<u8>(marked | (1u << s));
                found = true;
            }
        }
    }
    // Bit s of marked stands for socket s, so sockets 0 and 2 give 5. If the report answers 0, the
    // call ends with 1 and nothing is mapped.
    if (marked && m_api_p->MisCompareReport(6, marked, 0, 255) == 0) return 1;
    MapBlocks();
    CreateBBT();
    return 0;
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pdwBlockMap[s] || !m_pbyBadFlag[s]) continue;
        // Clears the map to all ones, so a block that none of the three steps places does not keep
        // a value from an earlier run.
        std::memset(m_pdwBlockMap[s], 0xFF, static_cast<size_t>(m_dev_blocks) * 4);
        MapBlocks_Branch1(s);
        MapBlocks_Branch2(s);
        // Comes last, so the table's entries for the last two logical blocks replace anything a
        // partition put there.
        MapBlocks_BBT(s);
    }
}

// Handles the partitions up to and including m_dwBBSPart. Blocks here are not shifted: a good
// block maps to itself and a bad one to no block. What counts is that each group of m_dwUBootGroup
// blocks keeps at least one good block.
void BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch1(int s) {
    u32* map = m_pdwBlockMap[s];
    const u8* flag = m_pbyBadFlag[s];
    for (u32 j = 0; j <= m_dwBBSPart && j < 16; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 end = m_dwPartEnd[j];
        // Size 0 holds no block; Initialize kept every partition inside the device.
        if (m_dwPartSize[j] == 0) continue;
        // With groups of 3 from block 0 and block 1 bad, 0 and 2 map to themselves and the group
        // passes; only if 0, 1 and 2 are all bad does the socket fail. The last group can be
        // shorter, as the walk stops at the partition's end.
        for (u64 first = m_dwPartStart[j]; first <= end; first += m_dwUBootGroup) {
            bool any = false;
            for (u64 b = first; b < first + m_dwUBootGroup && b <= end; ++b) {
                map[b] = flag[b] ? PART_NO_BLOCK : static_cast<u32>(b);
                any |= !flag[b];
            }
            if (any) continue;
            char msg[64];
            snprintf(msg, sizeof msg, kShortMessage, static_cast<int>(j),
                     static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
            SocketFailReport(m_api_p, s, msg);
            return;
        }
    }
}

// Handles the partitions after m_dwBBSPart, where the partition model does the placing from the
// bad-block list. The first partition that cannot be mapped ends the walk, leaving later ones
// unmapped.
void BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch2(int s) {
    PartitionModel model = Model();
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    PartitionRule rule;
    rule.message = kShortMessage;
    int refused = 0;
    for (u32 j = m_dwBBSPart + 1; j < 16; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (!model.MapPartition(s, list, m_pdwBlockMap[s], &m_dwPartBadCnt[s][j], j, rule, refused)) break;
    }
}

// Gives the table copies the first two good blocks, going down from the location. With 1024
// blocks, location 1023 and block 1022 bad, logical 1023 maps to 1023 and logical 1022 to 1021.
void BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(int s) {
    u32* map = m_pdwBlockMap[s];
    const u8* flag = m_pbyBadFlag[s];
    u32 found = 0;
    for (u32 i = 0; i < m_dwBBTReserved && found < 2; ++i) {
        // Cannot go below 0, since Initialize checked the reserved count against the location.
        const u32 b = m_dwBBTLocation - i;
        if (flag[b]) continue;
        map[m_dev_blocks - 1 - found] = b;
        ++found;
    }
    // One good block is enough to go on; the socket fails only when the reserved area has none.
    if (found) return;
    char msg[64];
    snprintf(msg, sizeof msg, "Not enough blocks to store BBTable on SKT %d \n",
             static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
    SocketFailReport(m_api_p, s, msg);
}

// Prepares the logical table page of each socket. A table found at power-up keeps its entries and
// moves to the next version; the byte wraps from 255 to 0.
void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
    const u32 version = m_mainarea_sz_bytes + kVersionAt;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pBBTLogical[s];
        if (!page || !m_pbyBadFlag[s]) continue;
        ++page[version];
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", s, page[version]);
        if (!(m_BBTExist & (1u << s))) {
            dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", s);
            // The buffer may still hold the last page read in a search that found no signature, so
            // it is wiped before the flags are entered.
            std::memset(page, 0xFF, m_page_sz_bytes);
            for (u32 b = 0; b < m_dev_blocks; ++b)
                if (m_pbyBadFlag[s][b]) page[b / 4] &= m_saBBMark[b % 4];
        }
        // Done last, so that the chosen version replaces both the count above and the 0xFF of a
        // new page. Only the low byte is kept: 258 is stored as 2.
        if (m_bResetVersion) page[version] = static_cast<u8>(m_dwBBTInitVersion);
    }
}

// The logical page has its main bytes in one run with the codes gathered at the start of the spare
// area; the physical page has each code right behind its chunk. The buffers must not overlap.
void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const u8* logic, u8* physical) {
    if (!logic || !physical)
        return ThrowError(553, __LINE__, __FILE__, "ConvertLogicPageToPhysicalPage() Parameter error");
    const u32 chunks = m_mainarea_sz_bytes / kChunk;
    const u8* spare = logic + m_mainarea_sz_bytes;
    for (u32 k = 0; k < chunks; ++k) {
        std::memcpy(physical + (kChunk + kCode) * k, logic + kChunk * k, kChunk);
        std::memcpy(physical + (kChunk + kCode) * k + kChunk, spare + kCode * k, kCode);
    }
    // The spare bytes after the codes keep their place at the end of the page. The spare area must
    // be at least as long as the codes, as this length is unsigned.
    std::memcpy(physical + (kChunk + kCode) * chunks, spare + kCode * chunks, m_spare_sz_bytes - kCode * chunks);
}

// The exact inverse of ConvertLogicPageToPhysicalPage; a change to one layout has to be made in
// both.
void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const u8* physical, u8* logic) {
    if (!logic || !physical)
        return ThrowError(553, __LINE__, __FILE__, "ConvertPhysicalPageToLogicPage() Parameter error");
    const u32 chunks = m_mainarea_sz_bytes / kChunk;
    u8* spare = logic + m_mainarea_sz_bytes;
    for (u32 k = 0; k < chunks; ++k) {
        std::memcpy(logic + kChunk * k, physical + (kChunk + kCode) * k, kChunk);
        std::memcpy(spare + kCode * k, physical + (kChunk + kCode) * k + kChunk, kCode);
    }
    std::memcpy(spare + kCode * chunks, physical + (kChunk + kCode) * chunks, m_spare_sz_bytes - kCode * chunks);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const bool table = block == m_dev_blocks - 1 || block == m_dev_blocks - 2;
    // The table pages take nothing from the image, which may end before them.
    if (table) {
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        // Only page 0 of a table block carries data; its other pages are answered with null for
        // each socket.
        if (page != 0) return;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    }
    const u32 t = block == m_dev_blocks - 1 ? 0 : 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32* map = m_pdwBlockMap[s];
        // A socket without a block for it gets nothing, table or not.
        if (!map || block >= m_dev_blocks || map[block] == PART_NO_BLOCK) {
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
            continue;
        }
        if (!table || !m_pBBTLogical[s] || !m_pBBTPhysical[s]) continue;
        u8* logic = m_pBBTLogical[s];
        u8* spare = logic + m_mainarea_sz_bytes;
        // Both copies are made from the same logical page, so the signature is written on each
        // call to suit the block asked for. The codes are taken over the main area alone.
        std::memcpy(spare + kSignatureAt, m_sTableMagic[t], 4);
        for (u32 k = 0; k < m_mainarea_sz_bytes / kChunk; ++k) BCH_4bits_m13(logic + kChunk * k, spare + kCode * k);
        ConvertLogicPageToPhysicalPage(logic, m_pBBTPhysical[s]);
        // Only the physical copy is exchanged. The logical page keeps its order for the next call,
        // which builds the other copy from it.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(m_pBBTPhysical[s], m_page_sz_bytes, nullptr, 16);
        mode = DATA_MODE_PER_SOCKET;
        data[s] = m_pBBTPhysical[s];
    }
}

// Starts a new search. The upper four bits of m_BBTExist are set and unused, and sockets that take
// no part count as found, so the search does not wait for them. With only sockets 0 and 1 taking
// part the value is 0xFC.
int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_BBTExist = 0xF0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!SocketTakesPart(s)) m_BBTExist = static_cast<u8>(m_BBTExist | (1u << s));
        // Wiped so that a table from an earlier device cannot be taken for this one's.
        for (u8* page : {m_pBBTLogical[s], m_pBBTPhysical[s]})
            if (page) std::memset(page, 0xFF, m_page_sz_bytes);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", m_BBTExist);
    return 1;
}

// Walks the same reserved blocks as MapBlocks_BBT, in the same order, so the first good copy is
// met first. With location 1023 and 4 reserved, indexes 0 to 3 give 1023 to 1020 and index 4
// answers 0.
int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    if (index < 0 || static_cast<u32>(index) >= m_dwBBTReserved || static_cast<u32>(index) > m_dwBBTLocation) return 0;
    block = static_cast<int>(m_dwBBTLocation - static_cast<u32>(index));
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, u16** data) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A socket whose table was found is passed over; reading on would overwrite the logical
        // page that holds it.
        if (m_BBTExist & (1u << s)) continue;
        u8* physical = m_pBBTPhysical[s];
        u8* logic = m_pBBTLogical[s];
        if (!data || !data[s] || !physical || !logic) continue;
        TablePageFromWords(physical, data[s], m_page_sz, m_dev_word_size);
        ConvertPhysicalPageToLogicPage(physical, logic);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(logic, m_page_sz_bytes, nullptr, 16);
        const u8* signature = logic + m_mainarea_sz_bytes + kSignatureAt;
        // Either signature will do, so one readable copy is enough.
        if (std::memcmp(signature, m_sTableMagic[0], 4) == 0 || std::memcmp(signature, m_sTableMagic[1], 4) == 0) {
            dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
            m_BBTExist = static_cast<u8>(m_BBTExist | (1u << s));
        }
    }
    // Answers 1 while some socket still lacks a table and 0 once the four lower bits are set.
    return (m_BBTExist & 0xF) != 0xF ? 1 : 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* info) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    // A table missing on a single socket gives up the whole result; info is then left untouched.
    if (!info || (m_BBTExist & 0xF) != 0xF) return 0;
    std::memset(info, 0, m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u8* logic = m_pBBTLogical[s];
        if (!logic || !SocketTakesPart(s)) continue;
        // Each info byte holds one bit per socket: block 5 bad on sockets 0 and 2 gives 1 + 4 = 5.
        // Its entry is pair 1 of table byte 1.
        for (u32 b = 0; b < m_dev_blocks && b / 4 < m_mainarea_sz_bytes; ++b)
            if (Bbt0PairBad(logic[b / 4], b % 4)) info[b] = static_cast<u8>(info[b] | (1u << s));
    }
    return 1;
}

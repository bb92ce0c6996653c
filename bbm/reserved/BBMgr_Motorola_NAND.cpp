#include "BBMgr_Motorola_NAND.h"

#include <cstring>
#include <new>

#include "HammingEcc.h"
#include "RbaTable.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(174, "Motorola NAND", BBMgr_Motorola_NAND::Construct);

const char BBMgr_Motorola_NAND::BBM1_MARKER[5] = "m1Bb";
const char BBMgr_Motorola_NAND::BBM0_MARKER[5] = "bB0m";
const char BBMgr_Motorola_NAND::BBT1_MARKER[5] = "t1Bb";
const char BBMgr_Motorola_NAND::BBT0_MARKER[5] = "bB0t";
const char BBMgr_Motorola_NAND::NFI_MARKER[5] = "fN0i";

namespace {

const u32 kSector = 512;
const u32 kMarkEntries = 64;

}  // namespace

BBMgr_Motorola_NAND::BBMgr_Motorola_NAND(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwMarkerLen(4),
      m_pBlankPage(nullptr),
      m_dwBBTPages(0),
      m_dwLastDataBlk(0),
      m_pBBT(),
      m_pBBM(),
      m_pPage(),
      m_pBBmark(nullptr) {}

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() noexcept(false) {
    dbgprintf("BBMgr_Motorola_NAND: dtor\n");
    delete[] m_pBlankPage;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        delete[] m_pBBT[i];
        delete[] m_pBBM[i];
        delete[] m_pPage[i];
    }
    if (m_pBBmark) m_api_p->MemBufFree(m_pBBmark);
}

void BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(const u8* data, u8* ecc, u32 busBytes) {
    // Bit k of word w has address 16w + k: on an 8-bit bus the word's low
    // byte comes first, on a 16-bit bus its high byte.
    BitAddressParities p;
    BitAddressParity(data, kSector, busBytes == 2 ? 1u : 0u, 1, 12, &p);
    const u32 O = p.ones, E = p.zeros;
    ecc[0] = static_cast<u8>(E);
    ecc[1] = static_cast<u8>(O);
    ecc[2] = static_cast<u8>(((O >> 4) & 0xF0u) | ((E >> 8) & 0x0Fu));
}

u32 BBMgr_Motorola_NAND::BbmPages() const {
    u32 pages = 2 * m_dev_blocks / m_mainarea_sz_bytes;
    if (m_mainarea_sz > 512 && pages < 1024) ++pages;
    // Every entry needs its place, whatever the count above gives.
    const u32 needed = (2 * m_dev_blocks + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes;
    return pages < needed ? needed : pages;
}

void BBMgr_Motorola_NAND::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes == 0) return ThrowError(553, __LINE__, __FILE__, "Unable to allocate BBT table memory");
    m_dwBBTPages = (m_dev_blocks + 4 * m_mainarea_sz_bytes - 1) / (4 * m_mainarea_sz_bytes);
    if (!m_pBlankPage) {
        m_pBlankPage = new (std::nothrow) u8[m_full_page_sz_bytes];
        if (!m_pBlankPage) return ThrowError(553, __LINE__, __FILE__, "Unable to allocate Blank Page memory");
        std::memset(m_pBlankPage, 0xFF, m_full_page_sz_bytes);
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_pBBM[i]) {
            m_pBBM[i] = new (std::nothrow) u8[static_cast<size_t>(BbmPages()) * m_full_page_sz_bytes];
            if (!m_pBBM[i]) return ThrowError(553, __LINE__, __FILE__, "Unable to allocate BBM table memory");
        }
        if (!m_pBBT[i]) {
            m_pBBT[i] = new (std::nothrow) u8[static_cast<size_t>(m_dwBBTPages) * m_full_page_sz_bytes];
            if (!m_pBBT[i]) return ThrowError(553, __LINE__, __FILE__, "Unable to allocate BBT table memory");
        }
        if (!m_pPage[i]) {
            m_pPage[i] = new (std::nothrow) u8[m_full_page_sz_bytes];
            if (!m_pPage[i]) return ThrowError(553, __LINE__, __FILE__, "Unable to allocate BBT table memory");
        }
    }
    if (m_img_blocks > m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    // Fewer image blocks than the reserve would wrap the program range.
    if (m_img_blocks < m_blk_bad_max)
        return ThrowError(553, __LINE__, __FILE__, "Image blks are fewer than the reserved blocks");
    m_dwLastDataBlk = m_dev_blocks - m_blk_bad_max - 1;

    if (m_pBBmark) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        return ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
    u32 valid = 0, offset = 0, masks = 0;
    m_api_p->SFValueGet("Special BB Mark Valid", &valid);
    m_api_p->SFValueGet("Bad Block Marker Offset", &offset);
    m_api_p->SFValueGet("Bad Block Mark Masks", &masks);
    // Entry 63 ends the table.
    if (valid && offset >= kMarkEntries - 1)
        return ThrowError(553, __LINE__, __FILE__, "Bad Block Marker Offset is beyond the mark table");
    m_pBBmark = static_cast<u16*>(m_api_p->MemBufGet(kMarkEntries * sizeof(u16)));
    if (!m_pBBmark) return ThrowError(553, __LINE__, __FILE__, "No Enough memory allocated\n");
    for (u32 k = 0; k < kMarkEntries; ++k) m_pBBmark[k] = 0;
    m_pBBmark[kMarkEntries - 1] = 15;
    if (m_dev_word_size == 1) {
        m_pBBmark[0] = 3;
        if (m_mainarea_sz == 512) m_pBBmark[5] = 3;
        if (valid) m_pBBmark[offset] = 3;
    } else {
        const bool small = m_mainarea_sz == 256;
        m_pBBmark[0] = 1;
        if (small) m_pBBmark[5] = 1;
        if (valid) {
            m_pBBmark[offset] = 1;
            if (masks == 1 || masks == 2) {
                const u16 kind = masks == 1 ? 3 : 5;
                m_pBBmark[offset] = kind;
                m_pBBmark[0] = kind;
                if (small) m_pBBmark[5] = kind;
            }
        }
    }
}

int BBMgr_Motorola_NAND::HasSpecialBBmark() { return 1; }

u16* BBMgr_Motorola_NAND::GetSpecialBBmark() { return m_pBBmark; }

int BBMgr_Motorola_NAND::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) {
        const s64 first = FirstTableBlock();
        if (first + 5 > 4)
            for (s64 b = first; b < first + 5; ++b)
                if (b >= 0) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
        for (u32 b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
            m_api_p->BlockEnableSet(0, b, 1);
            m_api_p->BlockEnableSet(1, b, 0);
        }
        MapTableGenerate();
    }
    m_api_p->BlockEnableCommit();
    return result;
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
    if (m_dev_blocks > 8192) return ThrowError(553, __LINE__, __FILE__, "BBM table is larger than one block");
    const u32 bbmBytes = BbmPages() * m_full_page_sz_bytes;
    const u32 bbtBytes = m_dwBBTPages * m_full_page_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBBT[s] || !m_pBBM[s]) continue;
        std::memset(m_pBBT[s], 0xFF, bbtBytes);
        std::memset(m_pBBM[s], 0xFF, bbmBytes);
        BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        // Entry j of the ascending list takes the (j + 1)-th good block up
        // from D - M - 5.
        ReserveWalk walk(list, n, static_cast<s64>(m_dwLastDataBlk) - 4, false, m_dev_blocks);
        for (u32 j = 0; j < n; ++j) {
            const u32 e = list[j].blk;
            UPDATE_BBT(e, m_pBBT[s]);
            if (e + 5 <= m_dwLastDataBlk) {
                u32 r = m_dev_blocks;
                walk.Next(r);
                list[j].aux = r;
                UPDATE_BBM(e, m_pBBM[s], r - (m_dwLastDataBlk - 4));
            }
        }
    }
}

void BBMgr_Motorola_NAND::UPDATE_BBT(u32 block, u8* table) {
    u32 byte, bit;
    if (m_dev_word_size == 2) {
        // Bus word b / 8 high byte first: its bits 0 - 7 in the odd byte.
        const u32 word = block / 8, k = 2 * (block % 8);
        byte = 2 * word + (k < 8 ? 1 : 0);
        bit = k % 8;
    } else {
        byte = block / 4;
        bit = 2 * (block % 4);
    }
    const u32 page = byte / m_mainarea_sz_bytes;
    if (page >= m_dwBBTPages) return ThrowError(553, __LINE__, __FILE__, "Bad BBT table");
    table[page * m_full_page_sz_bytes + byte % m_mainarea_sz_bytes] &= static_cast<u8>(~(3u << bit));
}

void BBMgr_Motorola_NAND::UPDATE_BBM(u32 block, u8* table, u32 replacement) {
    const u32 byte = 2 * block;
    u8* at = table + (byte / m_mainarea_sz_bytes) * m_full_page_sz_bytes + byte % m_mainarea_sz_bytes;
    if (m_dev_word_size == 2)
        StoreBE16(at, static_cast<u16>(replacement));
    else
        StoreLE16(at, static_cast<u16>(replacement));
}

void BBMgr_Motorola_NAND::InsertTableMarker(u32 logical, u32 page, u8* data) {
    u8* spare = data + m_mainarea_sz_bytes;
    const u32 sectors = m_mainarea_sz_bytes / kSector;
    u8 ecc[2][3];
    if (m_dev_word_size == 2) {
        for (u32 p = 0; 2 * p < sectors; ++p) {
            if (40 + 6 * p + 6 > m_spare_sz_bytes) break;
            ECC_Hamming_3BYTE(data + kSector * 2 * p, ecc[0], 2);
            if (2 * p + 1 < sectors)
                ECC_Hamming_3BYTE(data + kSector * (2 * p + 1), ecc[1], 2);
            else
                std::memset(ecc[1], 0xFF, 3);
            const u8 order[6] = {ecc[0][1], ecc[0][0], ecc[1][0], ecc[0][2], ecc[1][2], ecc[1][1]};
            std::memcpy(spare + 40 + 6 * p, order, 6);
        }
    } else {
        for (u32 s = 0; s < sectors && 40 + 3 * s + 3 <= m_spare_sz_bytes; ++s) {
            ECC_Hamming_3BYTE(data + kSector * s, ecc[0], 1);
            std::memcpy(spare + 40 + 3 * s, ecc[0], 3);
        }
    }
    if (page != 0 || m_spare_sz_bytes < m_dwMarkerLen) return;
    static const char* const markers[5] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER, BBM1_MARKER};
    const s64 copy = static_cast<s64>(logical) - FirstTableBlock();
    if (m_spare_sz_bytes > 1) spare[1] = 0x00;
    std::memcpy(spare + m_spare_sz_bytes - m_dwMarkerLen, markers[copy], m_dwMarkerLen);
}

void BBMgr_Motorola_NAND::BlockNumTranslate(u32 logical, u32* physical) {
    const s64 first = FirstTableBlock();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        physical[s] = logical;
        if (static_cast<s64>(logical) < first) {
            for (u32 k = 0; k < n; ++k)
                if (list[k].blk == logical) {
                    physical[s] = list[k].aux;
                    break;
                }
            continue;
        }
        // The n-th good block down from the top.
        ReserveWalk walk(list, n, static_cast<s64>(m_dev_blocks) - 1, true, -1);
        for (s64 k = first; k <= logical; ++k)
            if (!walk.Next(physical[s])) physical[s] = m_dev_blocks;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (physical[s] >= m_dev_blocks) return ThrowError(40, __LINE__, __FILE__, nullptr);
}

u32 BBMgr_Motorola_NAND::NumBlocksProgGet() { return m_img_blocks - m_blk_bad_max; }

u32 BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Motorola_NAND::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const s64 first = FirstTableBlock();
    if (static_cast<s64>(block) < first || block >= NumBlocksProgGet())
        return BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page >= m_pages_per_blk) return ThrowError(40, __LINE__, __FILE__, nullptr);
    // The two highest logical blocks hold the block map, the others the
    // bad-block table.
    const bool bbm = static_cast<s64>(block) >= first + 3;
    const u32 pages = bbm ? BbmPages() : m_dwBBTPages;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* table = bbm ? m_pBBM[s] : m_pBBT[s];
        if (page >= pages || !table || !m_pPage[s]) {
            data[s] = m_pBlankPage;
            continue;
        }
        u8* out = m_pPage[s];
        std::memcpy(out, table + static_cast<size_t>(page) * m_full_page_sz_bytes, m_mainarea_sz_bytes);
        std::memset(out + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
        if (m_mainarea_sz_bytes >= kSector || page == 0) InsertTableMarker(block, page, out);
        data[s] = out;
    }
}

#include "NrRemapTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

const u16 kSignature = 0x524E;  // 'N' at the even offset, 'R' at the odd one
const u32 kFillPages = 23;      // the pages before the table page that the fill leaves out
const u32 kBootRomBytes = 2080;
const u32 kSectorBytes = 512;

// Entries at or below block b.
u32 EntriesUpTo(const BadBlockMgr::BadBlkTable* list, u32 n, u32 b) {
    u32 c = 0;
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk <= b) ++c;
    return c;
}

// Entries in lo .. hi, both included.
u32 EntriesIn(const BadBlockMgr::BadBlkTable* list, u32 n, s64 lo, s64 hi) {
    u32 c = 0;
    for (u32 k = 0; k < n; ++k)
        if (static_cast<s64>(list[k].blk) >= lo && static_cast<s64>(list[k].blk) <= hi) ++c;
    return c;
}

}  // namespace

// Each round recounts the listed blocks the walk has passed over; the count
// only grows, so the walk ends within n + 1 rounds.
s64 ReplacementDown(const BadBlockMgr::BadBlkTable* list, u32 n, u32 j, u32 top) {
    const s64 t = top;
    const s64 c2 = EntriesUpTo(list, n, list[j].blk);
    s64 r = t - c2;
    for (u32 round = 0; round <= n; ++round) {
        s64 next = t - c2 - EntriesIn(list, n, r, t - 1);
        if (next == r) break;
        r = next;
    }
    return r;
}

s64 ReplacementUp(const BadBlockMgr::BadBlkTable* list, u32 n, u32 j, u32 start) {
    const s64 s = start;
    const s64 c2 = EntriesUpTo(list, n, list[j].blk);
    s64 r = s + c2 - 1;
    for (u32 round = 0; round <= n; ++round) {
        s64 next = s + c2 - 1 + EntriesIn(list, n, s, r);
        if (next == r) break;
        r = next;
    }
    return r;
}

NrRemapTable::NrRemapTable(const Geometry& g)
    : m_pdwReplaceBlk(), m_pPageBuf(), m_geo(g), m_reserved(0), m_entries(), m_failed() {}

u32 NrRemapTable::ProgBlocks(u32 imageBlocks, u32 devBlocks, u32 reserved) {
    return std::min(imageBlocks, devBlocks - std::min(reserved, devBlocks));
}

void NrRemapTable::Raise(u32 code, u16 line, const char* msg) {
    m_geo.api->ExceptionThrow(code, line, m_geo.file, msg);
}

void NrRemapTable::Put16(u8* at, u16 value) const {
    if (m_geo.wordSize == 2)
        StoreBE16(at, value);
    else
        StoreLE16(at, value);
}

bool NrRemapTable::ReadMonahansFeatures(u32& reserved, u8& eccUpdate, TableCode code) {
    FlashProgAPI* api = m_geo.api;
    const u32 spareBytes = m_geo.pageBytes - m_geo.mainBytes;
    if (spareBytes != 64) {
        Raise(553, __LINE__, "Only Large page devices supportted by this BBM now");
        return false;
    }
    reserved = 16;
    if (!api->SFValueGet("MON: Number of Reserved blocks", &reserved)) {
        Raise(553, __LINE__, "Missed Special Feature 'MON: Number of Reserved blocks'");
        return false;
    }
    if (reserved > m_geo.devBlocks) {
        Raise(553, __LINE__, "the value of 'MON: Number of Reserved blocks' is over range!");
        return false;
    }
    if (4 * static_cast<u64>(reserved) + 4 >= m_geo.mainBytes) {
        Raise(553, __LINE__, "No Enough space for the BB table\n");
        return false;
    }
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(reserved));

    eccUpdate = 0;
    u32 value = 0;
    if (api->SFValueGet(BadBlockMgr::m_spec_func_spare_area_type, &value) && value != 0) {
        eccUpdate = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    if (!eccUpdate) return true;
    // The codes of the last sectors would land past a 64-byte spare area,
    // and the boot-ROM parity needs 2080 bytes of page.
    const u32 sectors = m_geo.mainBytes / kSectorBytes;
    if (code == kBootRomParity) {
        if (m_geo.pageBytes >= kBootRomBytes) return true;
        Raise(553, __LINE__, "Only Large page devices supportted by this BBM now");
        return false;
    }
    const u32 fieldEnd = code == kSixByteCode ? 40 + 6 * sectors : 16 * sectors;
    if (sectors == 0 || fieldEnd <= spareBytes) return true;
    Raise(553, __LINE__, "ECC field does not fit the spare area");
    return false;
}

bool NrRemapTable::ReadMonahansLayout(u32 reserved, u32& top, u8& fillFF) {
    FlashProgAPI* api = m_geo.api;
    u32 value = 0;
    if (api->SFValueGet("MON: Force filling FF to reserved bad block tables", &value) && value == 1) fillFF = 1;
    value = 0;
    if (api->SFValueGet("MON: Next Block of Reserved Area", &value)) top = value;
    DisableProgramming(reserved);
    return Allocate(reserved);
}

void NrRemapTable::DisableProgramming(u32 reserved) {
    FlashProgAPI* api = m_geo.api;
    for (u32 b = m_geo.devBlocks - std::min(reserved, m_geo.devBlocks); b < m_geo.devBlocks; ++b)
        api->BlockEnableSet(1, b, 0);
    api->BlockEnableCommit();
}

bool NrRemapTable::Allocate(u32 reserved) {
    Free();
    m_reserved = reserved;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_failed[i] = true;  // no table until Build
        m_entries[i] = 0;
    }
    // At least one word, so that R = 0 asks the host for memory like any R.
    const u32 replaceBytes = 4 * std::max(reserved, 1u);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_pdwReplaceBlk[i] = static_cast<u32*>(m_geo.api->MemBufGet(replaceBytes));
        m_pPageBuf[i] = static_cast<u8*>(m_geo.api->MemBufGet(m_geo.pageBytes));
        if (!m_pdwReplaceBlk[i] || !m_pPageBuf[i]) {
            Raise(553, __LINE__, "No Enough memory allocated\n");
            return false;
        }
        std::memset(m_pPageBuf[i], 0xFF, m_geo.pageBytes);
    }
    return true;
}

void NrRemapTable::Free() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_pdwReplaceBlk[i]) m_geo.api->MemBufFree(m_pdwReplaceBlk[i]);
        if (m_pPageBuf[i]) m_geo.api->MemBufFree(m_pPageBuf[i]);
        m_pdwReplaceBlk[i] = nullptr;
        m_pPageBuf[i] = nullptr;
        m_failed[i] = true;
        m_entries[i] = 0;
    }
}

int NrRemapTable::FailSocket(int socket, const char* msg) {
    m_failed[socket] = true;
    m_geo.api->EvtLogPost(msg);
    return m_geo.api->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 1) == 0 ? 1 : 0;
}

int NrRemapTable::Build(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, const Reserve& reserve) {
    int result = 0;
    const u32 R = m_reserved;
    const u32 tableBytes = std::min(4 + 4 * R, m_geo.pageBytes);
    const s64 reserveLow = static_cast<s64>(reserve.top) - R;
    char msg[120];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_failed[i] = true;
        m_entries[i] = 0;
        u32* repl = m_pdwReplaceBlk[i];
        u8* page = m_pPageBuf[i];
        const BadBlockMgr::BadBlkTable* list = lists[i];
        if (!repl || !page) continue;
        std::memset(page, 0xFF, m_geo.pageBytes);
        const u32 n = list ? listed[i] : 0;
        const int shown = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
        if (n > R) {
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(n), shown, static_cast<int>(R));
            result |= FailSocket(i, msg);
            continue;
        }
        bool ok = true;
        for (u32 j = 0; j < n && ok; ++j) {
            s64 r = reserve.down ? ReplacementDown(list, n, j, reserve.top) : ReplacementUp(list, n, j, reserve.start);
            const u32 b = list[j].blk;
            // A bad image block replaced by a block the job programs as
            // itself, or by none of the device's blocks, would lose data.
            if (b < reserve.progBlocks && (r < static_cast<s64>(reserve.progBlocks) || r >= m_geo.devBlocks)) {
                snprintf(msg, sizeof msg, "Replacement block %d for block %d is out of the reserved area on DUT%d \n",
                         static_cast<int>(r), static_cast<int>(b), shown);
                result |= FailSocket(i, msg);
                ok = false;
                break;
            }
            repl[j] = static_cast<u32>(r);
        }
        if (!ok) continue;
        m_failed[i] = false;
        m_entries[i] = n;

        if (m_geo.wordSize != 1 && m_geo.wordSize != 2) {
            if (reserve.strictWordSize) {
                Raise(553, __LINE__, "Not Supportted A\n");
                return result;
            }
            dbgprintf("Not Supportted A\n");
            continue;
        }
        if (tableBytes < 4 + 4 * n) continue;  // only when Initialize did not finish
        Put16(page, kSignature);
        Put16(page + 2, static_cast<u16>(n));
        for (u32 j = 0; j < n; ++j) {
            const u32 b = list[j].blk;
            Put16(page + 4 + 4 * j, static_cast<u16>(b));
            Put16(page + 6 + 4 * j, static_cast<s64>(b) >= reserveLow ? 0xFFFF : static_cast<u16>(repl[j]));
        }
    }
    return result;
}

void NrRemapTable::Translate(BadBlockMgr::BadBlkTable* const* lists, u32 logical, u32* physical) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = logical;
        if (m_failed[i] || !lists[i] || !m_pdwReplaceBlk[i]) continue;
        for (u32 j = 0; j < m_entries[i]; ++j)
            if (lists[i][j].blk == logical) {
                physical[i] = m_pdwReplaceBlk[i][j];
                break;
            }
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (physical[i] >= m_geo.devBlocks) {
            Raise(40, __LINE__, nullptr);
            return;
        }
}

bool NrRemapTable::SupplyPage(BadBlockMgr& scheme, u32 block, u32 page, bool fillFF, BadBlockMgr::DATA_MODE_E& mode,
                              u8** data, ImagePageInfo& info) {
    const u32 P = m_geo.pagesPerBlock;
    if (block >= scheme.NumBlocksProgGet() || page >= P) {
        Raise(40, __LINE__, nullptr);
        return false;
    }
    mode = BadBlockMgr::DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    scheme.BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u8* image = data[0];
    // Counted without wrap: a block of fewer than 24 pages has its fill from
    // page 0.
    if (block != 0 || page + kFillPages + 1 < P || !image) return false;
    if (page + 1 < P) {
        if (fillFF) {
            mode = BadBlockMgr::DATA_MODE_COMMON;
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
        }
        return false;
    }
    const u32 from = std::min(4 + 4 * m_reserved, m_geo.pageBytes);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_pPageBuf[i]) {
            Raise(553, __LINE__, "No Enough memory allocated\n");
            return false;
        }
        std::memcpy(m_pPageBuf[i] + from, image + from, m_geo.pageBytes - from);
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_pPageBuf[i];
    return true;
}

void NrRemapTable::StoreSixBytes(u8* at, const u8* ecc, bool pairSwap) {
    for (int n = 0; n < 6; ++n) at[n] = ecc[pairSwap ? n ^ 1 : n];
}

void NrRemapTable::StoreSixByteCodes(u8* page, u32 mainBytes, u32 wordSize) {
    u8 ecc[6];
    for (u32 k = 0; k < mainBytes / kSectorBytes; ++k) {
        ECC_Monahans_6BYTE(page + kSectorBytes * k, ecc, wordSize);
        StoreSixBytes(page + mainBytes + 40 + 6 * k, ecc, wordSize == 2);
    }
}

void NrRemapTable::FillOnChipEccFields(u8* page, u32 mainBytes) {
    for (u32 k = 0; k < mainBytes / kSectorBytes; ++k) std::memset(page + mainBytes + 16 * k + 8, 0xFF, 8);
}

void NrRemapTable::StoreBootRomParity(u8* page, u32 mainBytes, u32 wordSize, const u8* parity) {
    u8* spare = page + mainBytes;
    if (wordSize == 1) {
        for (int m = 0; m < 30; ++m) spare[32 + m] = parity[29 - m];
    } else if (wordSize == 2) {
        for (int j = 0; j < 15; ++j) {
            spare[32 + 2 * j] = parity[28 - 2 * j];
            spare[33 + 2 * j] = parity[29 - 2 * j];
        }
    }
}

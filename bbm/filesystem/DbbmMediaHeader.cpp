#include "DbbmMediaHeader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Crc.h"
#include "HammingEcc.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

const u32 kHeaderMark = 0x10000000u;
const u32 kBlockBits = 0x0FFFFFFFu;

bool Listed(const BadBlockMgr::BadBlkTable* list, u32 n, s64 block) {
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk == block) return true;
    return false;
}

// Lowers the candidate past every listed block it meets, pass after pass;
// failed once a pass leaves it below lowest.
u32 HeaderSearch(const BadBlockMgr::BadBlkTable* list, u32 n, s64 candidate, s64 lowest, bool& failed) {
    failed = false;
    for (;;) {
        bool lowered = false;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk == candidate) {
                --candidate;
                lowered = true;
            }
        if (!lowered) break;
        if (candidate < lowest) {
            failed = true;
            break;
        }
    }
    return candidate < 0 ? 0 : static_cast<u32>(candidate);
}

}  // namespace

void DbbmSectorCodes(const u8* main, u32 sectors, u8* out) {
    for (u32 k = 0; k < sectors; ++k, out += 3) {
        const u32 r = NANDCalcSwEcc(main + 512 * k, 512);
        out[0] = static_cast<u8>(~r);
        out[1] = static_cast<u8>(~(r >> 8));
        out[2] = static_cast<u8>(~(r >> 16));
    }
}

DbbmMediaHeader::DbbmMediaHeader(const Geometry& g)
    : m_dwBMPSize(0),
      m_pBMPBuf(),
      m_pPageBuf(),
      m_ReservedAreaBlocks(0),
      m_dwSerialNumber(0),
      m_HeaderPhyBlock(),
      m_HeaderPhyBlockNext(),
      m_geo(g),
      m_reserve(0),
      m_header(0) {
    const u32 top = g.devBlocks ? g.devBlocks - 1 : 0;
    const u32 below = top ? top - 1 : 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_HeaderPhyBlock[s] = g.programHighest ? top : below;
        m_HeaderPhyBlockNext[s] = g.programHighest ? below : top;
    }
}

DbbmMediaHeader::~DbbmMediaHeader() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_pBMPBuf[s];
        delete[] m_pPageBuf[s];
    }
}

bool DbbmMediaHeader::Error(u32 code, u16 line, const char* msg) {
    m_geo.api->ExceptionThrow(code, line, m_geo.file, msg);
    return false;
}

int DbbmMediaHeader::FailSocket(int socket, const char* msg) {
    m_geo.api->EvtLogPost(msg);
    return m_geo.api->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 1) == 0 ? 1 : 0;
}

bool DbbmMediaHeader::ReadReserve(u32& blkBadMax) {
    const u32 D = m_geo.devBlocks;
    u32 R = static_cast<u32>(static_cast<u64>(D) * m_geo.reservePerKilo / 1024);
    u32 value = 0;
    char msg[128];
    if (m_geo.api->SFValueGet("BB: max allowed", &value)) {
        // Fewer than two reserve blocks put a header block on a programmed
        // image block; above D - 2 the record's D - E would wrap.
        if (value < 2) {
            snprintf(msg, sizeof msg, "BB: max allowed of %u leaves no room for the two header blocks",
                     static_cast<unsigned>(value));
            return Error(545, __LINE__, msg);
        }
        if (value < D && value <= D - 2) R = value;
    }
    if (R < 2) {
        snprintf(msg, sizeof msg, "A device of %u blocks has no room for the dBBM reserve",
                 static_cast<unsigned>(D));
        return Error(553, __LINE__, msg);
    }
    m_reserve = R;
    m_ReservedAreaBlocks = R + 2;
    blkBadMax = R;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(R),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    return true;
}

void DbbmMediaHeader::ReadSerialNumber() {
    u32 value = 0;
    m_dwSerialNumber = m_geo.api->SFValueGet("Serial Number", &value) ? value : 0;
}

bool DbbmMediaHeader::Prepare() {
    const u32 D = m_geo.devBlocks, I = m_geo.imageBlocks, R = m_reserve, M = m_geo.mainBytes;
    char msg[256];
    if (I > D || I < m_geo.headerBelowImage) {
        snprintf(msg, sizeof msg, "An image of %u blocks has no dBBM header block on a device of %u blocks",
                 static_cast<unsigned>(I), static_cast<unsigned>(D));
        return Error(553, __LINE__, msg);
    }
    if (M == 0) return Error(552, __LINE__, "No main area for the dBBM media header");
    m_header = I - m_geo.headerBelowImage;
    m_dwBMPSize = 48 + 4 * m_ReservedAreaBlocks;
    if (m_dwBMPSize / M >= m_geo.pagesPerBlock) {
        snprintf(msg, sizeof msg, "The dBBM media header of %u bytes does not fit in a block",
                 static_cast<unsigned>(m_dwBMPSize));
        return Error(553, __LINE__, msg);
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBMPBuf[s]) m_pBMPBuf[s] = new (std::nothrow) u8[m_dwBMPSize + m_geo.pageBytes];
        if (!m_pPageBuf[s]) m_pPageBuf[s] = new (std::nothrow) u8[m_geo.pageBytes];
        if (!m_pBMPBuf[s] || !m_pPageBuf[s]) return Error(553, __LINE__, "NO enough memory gotten\n");
        std::memset(m_pBMPBuf[s], 0xFF, m_dwBMPSize + m_geo.pageBytes);
        std::memset(m_pPageBuf[s], 0xFF, m_geo.pageBytes);
    }
    if (I < D) {
        snprintf(msg, sizeof msg,
                 "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                 "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT "
                 "work properly!\n",
                 static_cast<int>(I), static_cast<int>(D), static_cast<int>(m_header));
        m_geo.api->EvtLogPost(msg);
    }
    snprintf(msg, sizeof msg,
             "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
             "area!\n",
             static_cast<int>(D - R), static_cast<int>(D - 1));
    m_geo.api->EvtLogPost(msg);
    for (u32 i = 0; i < R; ++i) {
        const u32 f = D - 1 - i;
        if (f < I && f != m_header) m_geo.api->BlockEnableSet(1, f, 0);
    }
    m_geo.api->BlockEnableSet(1, m_header, 1);
    m_geo.api->BlockEnableCommit();
    m_geo.api->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
    return true;
}

int DbbmMediaHeader::Place(BadBlockMgr::BadBlkTable* const* lists, const u32* listed) {
    const s64 D = m_geo.devBlocks, low = D - m_reserve;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlockMgr::BadBlkTable* list = lists[s];
        const u32 n = list ? listed[s] : 0;
        bool failed = false, searchFailed = false;
        const u32 highest = HeaderSearch(list, n, D - 1, low + 1, searchFailed);
        if (searchFailed) {
            failed = true;
            snprintf(msg, sizeof msg, "FAILED to found m_HeaderPhyBlockNext at dut%d", s);
            if (FailSocket(s, msg)) return 1;
        }
        const u32 next = HeaderSearch(list, n, static_cast<s64>(highest) - 1, low, searchFailed);
        if (searchFailed) {
            failed = true;
            snprintf(msg, sizeof msg, "FAILED to found m_HeaderPhyBlock at dut%d", s);
            if (FailSocket(s, msg)) return 1;
        }
        m_HeaderPhyBlock[s] = m_geo.programHighest ? highest : next;
        m_HeaderPhyBlockNext[s] = m_geo.programHighest ? next : highest;

        // Replacements go down from the top and never below D - R, where
        // the image's own blocks are programmed.
        s64 previous = D;
        for (u32 k = 0; k < n; ++k) {
            const u32 bad = list[k].blk;
            list[k].aux = bad;
            if (bad > low) continue;
            s64 r = previous - 1;
            while (r >= low && (r == highest || r == next || Listed(list, n, r))) --r;
            if (r < low) {
                if (failed) continue;
                failed = true;
                snprintf(msg, sizeof msg, "No reserve block left for bad block %u at dut%d",
                         static_cast<unsigned>(bad), s);
                if (FailSocket(s, msg)) return 1;
                continue;
            }
            list[k].aux = static_cast<u32>(r);
            previous = r;
        }
    }
    return 0;
}

bool DbbmMediaHeader::Generate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed) {
    const u32 D = m_geo.devBlocks, E = m_ReservedAreaBlocks, M = m_geo.mainBytes;
    u8 pageCode = 1;
    while (pageCode < 31 && (1u << pageCode) < M) ++pageCode;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* rec = m_pBMPBuf[s];
        if (!rec) return Error(553, __LINE__, "NO enough memory gotten\n");
        std::memset(rec, 0xFF, m_dwBMPSize);
        std::memcpy(rec, "dBBM5.00", 8);
        StoreLE32(rec + 8, m_dwSerialNumber);
        StoreLE32(rec + 12, 12);
        StoreLE16(rec + 16, static_cast<u16>(m_geo.pagesPerBlock));
        rec[18] = pageCode;
        rec[19] = 0;
        StoreLE16(rec + 20, static_cast<u16>(E));
        StoreLE16(rec + 22, 0);
        StoreLE32(rec + 24, D - E);
        StoreLE32(rec + 28, E);
        StoreLE32(rec + 32, 1);
        StoreLE32(rec + 36, m_HeaderPhyBlockNext[s] & 0x00FFFFFFu);
        StoreLE32(rec + 40, 0);
        StoreLE32(rec + 44, 0);
        // Entry k stands for block D - k; anything outside the top E blocks
        // has no entry.
        auto entry = [&](u32 block, u32 value) {
            if (block < D && D - block <= E) StoreLE32(rec + 44 + 4 * (D - block), value);
        };
        const BadBlockMgr::BadBlkTable* list = lists[s];
        const u32 n = list ? listed[s] : 0;
        for (u32 k = 0; k < n; ++k) entry(list[k].aux, list[k].blk & kBlockBits);
        entry(m_HeaderPhyBlock[s], m_HeaderPhyBlock[s] | kHeaderMark);
        entry(m_HeaderPhyBlockNext[s], m_HeaderPhyBlockNext[s] | kHeaderMark);
        StoreLE32(rec + 44, Crc32Reflected(rec, m_dwBMPSize));
        if (m_geo.wordSize == 2)
            for (u32 i = 0; i + 1 < m_dwBMPSize; i += 2) {
                const u8 t = rec[i];
                rec[i] = rec[i + 1];
                rec[i + 1] = t;
            }
    }
    return true;
}

void DbbmMediaHeader::Translate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 logical,
                                u32* physical) const {
    if (logical == m_header) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_HeaderPhyBlock[s];
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
                  static_cast<int>(physical[0]), static_cast<int>(physical[1]), static_cast<int>(physical[2]),
                  static_cast<int>(physical[3]));
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical;
        const BadBlockMgr::BadBlkTable* list = lists[s];
        const u32 n = list ? listed[s] : 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk == logical) {
                physical[s] = list[k].aux;
                break;
            }
    }
}

bool DbbmMediaHeader::IsHeaderPage(u32 block, u32 page) const {
    return block == m_header && m_geo.mainBytes && page <= m_dwBMPSize / m_geo.mainBytes;
}

u8* DbbmMediaHeader::Assemble(int socket, const u8* imagePage, u32 page) {
    u8* out = m_pPageBuf[socket];
    const u8* rec = m_pBMPBuf[socket];
    if (!out || !rec) {
        Error(553, __LINE__, "NO enough memory gotten\n");
        return nullptr;
    }
    std::memcpy(out, imagePage, m_geo.pageBytes);
    std::memcpy(out, rec + page * m_geo.mainBytes, m_geo.mainBytes);
    return out;
}

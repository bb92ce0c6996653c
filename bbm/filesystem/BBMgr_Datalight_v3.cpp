#include "BBMgr_Datalight_v3.h"

#include <array>
#include <cstdio>

#include "LM_Phapi.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(76, "Datalight FlashFX Pro 3.0", BBMgrDatalight_v3::Construct);

namespace {

using namespace flashfx;

// Bits 0 - 5: the parities of v & 0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0;
// bit 6: the parity of v.
constexpr std::array<u8, 256> MakeCpTable() {
    std::array<u8, 256> table{};
    const u8 groups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (int v = 0; v < 256; ++v) {
        auto parity = [](int x) {
            int p = 0;
            for (; x; x >>= 1) p ^= x & 1;
            return p;
        };
        int t = parity(v) << 6;
        for (int g = 0; g < 6; ++g) t |= parity(v & groups[g]) << g;
        table[static_cast<size_t>(v)] = static_cast<u8>(t);
    }
    return table;
}
constexpr std::array<u8, 256> ECC_CP_TABLE = MakeCpTable();
// The bits of a nibble spread to the even positions of a byte.
const u8 merge[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                      0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_dwUserBlks(0),
      m_dwPageBytes(0),
      m_pBMPBuf(),
      m_pBlankPage(nullptr),
      m_pSpecialBBmark(nullptr),
      m_dwLastBlk(dev_blocks - 1),
      m_dwBMPPhyBlk() {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() noexcept(false) {
    dbgprintf("BBMgrDatalight_v3: dtor\n");
    FreePages(m_pBMPBuf, m_pBlankPage);
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void BBMgrDatalight_v3::Initialize() {
    const u32 R = static_cast<u32>(static_cast<u64>(m_dev_blocks) * 24 / 1024);
    m_blk_bad_max = R;
    BadBlockMgr::Initialize();
    m_dwUserBlks = SetUpReserve(m_api_p, __FILE__, m_BadBlkListed, m_dev_blocks, m_img_blocks, m_full_page_sz_bytes,
                                m_mainarea_sz_bytes, R,
                                {m_dwRBAStart, m_dwRBASize, m_dwUBAStart, m_dwPageBytes, m_pBMPBuf, m_pBlankPage});
    EnableMapBlocks(m_api_p, m_dwUserBlks);

    if (m_dev_word_size == 2 && !m_pSpecialBBmark) m_pSpecialBBmark = SpecialMarkTable(m_api_p);
    PostMaxUserData(m_api_p, m_mainarea_sz + (m_prog_spare == 1 ? m_spare_sz : 0), m_dev_word_size, m_dwUserBlks,
                    m_pages_per_blk);
}

int BBMgrDatalight_v3::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return BMPBufferGenerate();
}

void BBMgrDatalight_v3::NewImageDataNotify() {}

int BBMgrDatalight_v3::HasSpecialBBmark() { return m_dev_word_size == 2 ? 1 : 0; }

u16* BBMgrDatalight_v3::GetSpecialBBmark() { return m_pSpecialBBmark; }

flashfx::PageFields BBMgrDatalight_v3::MapPageFields() {
    return HeaderFields(m_dwRBAStart, static_cast<u64>(m_mainarea_sz_bytes) * m_pages_per_blk, m_dwRBASize);
}

int BBMgrDatalight_v3::BMPBufferGenerate() {
    const u32 N = MapEntries(m_mainarea_sz_bytes);
    u32* map = static_cast<u32*>(m_api_p->MemBufGet(4 * N));
    if (!map) {
        ThrowError(553, __LINE__, __FILE__, "Malloc is not successful.");
        return 1;
    }
    const PageFields fields = MapPageFields();
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 L = m_BadBlkListed[s];
        ResetReplacements(m_BadBlkTable_p[s], L);
        for (u32 i = 0; i < N; ++i) map[i] = kEntryFree;
        // A socket the checks report, or whose reserve runs out, gets no
        // map and keeps its blocks: the others are still served.
        u32 upper = 0;
        if (!CountChecks(m_api_p, s, L, m_dwRBASize, N, false, result)) {
            upper = BlockMapGenerate(s, map, true);
            if (upper == 0) result |= ReportSocket(m_api_p, s, "BlockMapGenerate found too many blocks!\n");
        }
        if (upper == 0) {
            DropSocketMap(m_BadBlkTable_p[s], L, m_dev_blocks, m_dwBMPPhyBlk[s], m_pBMPBuf[s], m_dwPageBytes);
            continue;
        }
        m_dwBMPPhyBlk[s] = upper - 1;
        for (int copy = 0; copy < 2; ++copy)
            BuildPage(m_pBMPBuf[s][copy], m_dwPageBytes, m_mainarea_sz_bytes, fields, copy, map, N,
                      m_dev_word_size);
    }
    m_api_p->MemBufFree(map);
    return result;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(int socket, u32* map, bool fromTop) {
    const u32 D = m_dev_blocks;
    const u32 N = MapEntries(m_mainarea_sz_bytes);
    const s64 rbaStart = static_cast<s64>(D) - m_dwRBASize;
    BadBlkTable* list = m_BadBlkTable_p[socket];
    const u32 L = list ? m_BadBlkListed[socket] : 0;
    char line[64];
    for (u32 i = 0; i < N; ++i) map[i] = kEntryFree;

    for (s64 k = static_cast<s64>(L) - 1; k >= 0 && static_cast<s64>(list[k].blk) >= rbaStart; --k) {
        const u32 b = list[k].blk;
        if (b >= D) continue;
        const u32 index = D - 1 - b;
        map[index] = kEntryBadReserve;
        snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(socket),
                 static_cast<unsigned>(index));
        m_api_p->EvtLogPost(line);
    }

    // Signed: a reserve under three blocks has no pair to search.
    s64 upper = -1;
    for (s64 i = 0; i <= static_cast<s64>(m_dwRBASize) - 3; ++i)
        if (map[i] == kEntryFree && map[i + 1] == kEntryFree) {
            map[i] = map[i + 1] = kEntryMapBlock;
            upper = static_cast<s64>(D) - 1 - i;
            break;
        }
    // Without a pair the copies would land on bad or replacement blocks.
    if (upper < 0) return 0;

    s64 h = fromTop ? static_cast<s64>(D) - 1 : upper - 2;
    for (u32 k = 0; k < L; ++k) {
        const u32 b = list[k].blk;
        if (static_cast<s64>(b) >= rbaStart) continue;
        while (h >= rbaStart && map[D - 1 - h] != kEntryFree) --h;
        if (h < rbaStart) return 0;
        const u32 index = static_cast<u32>(static_cast<s64>(D) - 1 - h);
        list[k].aux = static_cast<u32>(h);
        map[index] = b | kEntryReplaces;
        snprintf(line, sizeof line, "Main Area bad blocks - Skt:%x Index:%X", static_cast<unsigned>(socket),
                 static_cast<unsigned>(index));
        m_api_p->EvtLogPost(line);
        --h;
    }
    return static_cast<u32>(upper);
}

void BBMgrDatalight_v3::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 U = m_dwRBAStart > m_dwUBAStart ? m_img_blocks - m_dwUBAStart - m_dwRBASize : m_img_blocks - m_dwUBAStart;
    Translate(m_BadBlkTable_p, m_BadBlkListed, m_dwBMPPhyBlk, U, m_dwUBAStart, m_dwRBAStart, m_dwRBASize, logical,
              physical);
}

u32 BBMgrDatalight_v3::NumBlocksProgGet() { return m_dwUserBlks + 2; }

u32 BBMgrDatalight_v3::NumBlocksReadGet() { return m_dwUserBlks; }

u32 BBMgrDatalight_v3::NumWordsProgPerPageGet(u32 block, u32) {
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 BBMgrDatalight_v3::NumWordsReadPerPageGet(u32, u32) { return m_mainarea_sz + (m_prog_spare ? m_spare_sz : 0); }

void BBMgrDatalight_v3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_dwUserBlks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    SupplyMapPage(__FILE__, block - m_dwUserBlks, page, m_pBMPBuf, m_pBlankPage, mode, data);
}

void BBMgrDatalight_v3::InsertParityBit(u32& value, int kind, int bit) {
    if (!InsertParity(value, kind, bit, 32)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
}

void BBMgrDatalight_v3::InsertParityBit(u16& value, int kind, int bit) {
    u32 v = value;
    if (!InsertParity(v, kind, bit, 16)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
    value = static_cast<u16>(v);
}

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, unsigned count) {
    u8 cp = 0xFF;
    u32 x = 0xFFFFFFFFu, y = 0xFFFFFFFFu;
    for (unsigned i = 0; i < count; ++i) {
        const u8 t = ECC_CP_TABLE[data[i]];
        cp = static_cast<u8>(cp ^ t);
        if (t & 0x40) {
            x ^= i;
            y ^= ~static_cast<u32>(i);
        }
    }
    u32 z = 0;
    for (int n = 0; n < 4; ++n) {
        const u32 odd = merge[(x >> (4 * n)) & 0xF];
        const u32 even = merge[(y >> (4 * n)) & 0xF];
        z |= ((odd << 1) | even) << (8 * n);
    }
    return (z << 6) | (cp & 0x3Fu);
}

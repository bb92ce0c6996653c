#include "BBMgr_Skip_DPS.h"

#include <cstring>

#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(84, "Skip with DPS", BBMgr_Skip_DPS::Construct);

namespace {

const u32 kMarkEntries = 56;
const u32 kBlockNumberAt = 52;
const u32 kBadCountAt = 68;
const int kListValues = 16;

// Where value j of the descriptor's block list sits.
u32 ListValueAt(int j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

}  // namespace

BBMgr_Skip_DPS::BBMgr_Skip_DPS(BB_SCHEME_CTOR_PARAMS)
    : PlainSkipCopy(BB_SCHEME_CTOR_ARGS), m_page_p(), m_pSpecialBBmark(nullptr) {}

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() noexcept(false) {
    for (auto& page : m_page_p) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    dbgprintf("BBMgr_Skip_DPS: dtor\n");
}

void BBMgr_Skip_DPS::Initialize() {
    BadBlockMgr::Initialize();
    if (!m_pSpecialBBmark) {
        m_pSpecialBBmark = MarkTableGet(kMarkEntries);
        if (!m_pSpecialBBmark) ThrowError(553, __LINE__, __FILE__, "Allocation of DPS Failed.");
        // Good when spare byte 0 or spare byte 53 reads 0xFF.
        if (m_dev_word_size == 1) {
            m_pSpecialBBmark[0] = 3;
            m_pSpecialBBmark[53] = 3;
            m_pSpecialBBmark[54] = 15;
        } else {
            BusWidthError(__LINE__, __FILE__);
        }
    }
    // The descriptor's fields and codes reach byte 2104 of the page.
    if (m_page_sz_bytes < kChunks * kChunkBytes)
        ThrowError(553, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    for (auto& page : m_page_p)
        if (!page)
            page = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, m_page_sz_bytes, "Allocation of DPS Failed.", __LINE__, __FILE__));
}

u32 BBMgr_Skip_DPS::NumBlocksReadGet() {
    u32 P = NumBlocksProgGet();
    return P > kEndBlocks ? P - kEndBlocks : 0;
}

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    u32 P = NumBlocksProgGet();
    if (logical + kEndBlocks < P) {
        PlainSkipCopy::BlockNumTranslate(logical, physical, start);
        return;
    }
    // Counted down from the device's last block, past the bad blocks there;
    // the lists arrive in ascending order.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 e = m_dev_blocks + logical - P;
        for (u32 k = m_BadBlkListed[i]; k-- > 0;) {
            if (m_BadBlkTable_p[i][k].blk < e) break;
            --e;
        }
        physical[i] = e;
        if (e >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

void BBMgr_Skip_DPS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block + kEndBlocks < NumBlocksProgGet() || page != 0) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memcpy(m_page_p[i], image, m_page_sz_bytes);
        PatchDescriptor(i, m_page_p[i]);
        data[i] = m_page_p[i];
    }
}

void BBMgr_Skip_DPS::PatchDescriptor(int socket, u8* page) {
    const BadBlkTable* list = m_BadBlkTable_p[socket];
    const u32 n = m_BadBlkListed[socket];

    u32 e = LoadLE32(page + kBlockNumberAt);
    for (u32 k = 0; k < n && list[k].blk <= e; ++k) ++e;
    StoreLE32(page + kBlockNumberAt, e);
    StoreLE32(page + kBadCountAt, n);

    u32 value[kListValues];
    for (int j = 0; j < kListValues; ++j) value[j] = LoadLE32(page + ListValueAt(j));
    // The rising run of values moves past the bad blocks; the adjustment
    // never reaches value 14, even when the whole run rises.
    int rising = 14;
    for (int j = 1; j <= 14; ++j)
        if (value[j] <= value[j - 1]) {
            rising = j;
            break;
        }
    for (u32 k = 0; k < n; ++k)
        for (int j = 0; j < rising; ++j)
            if (list[k].blk <= value[j]) ++value[j];
    // Value 15 ends the list: it moves down past the bad blocks at its end.
    for (u32 k = n; k-- > 0;)
        if (list[k].blk >= value[15]) --value[15];
    for (int j = 0; j < rising; ++j) StoreLE32(page + ListValueAt(j), value[j]);
    StoreLE32(page + ListValueAt(15), value[15]);

    for (u32 q = 0; q < kChunks; ++q) {
        u8* chunk = page + q * kChunkBytes;
        u16 words[256];
        for (int m = 0; m < 256; ++m) words[m] = LoadLE16(chunk + 2 * m);
        u32 code = make_ecc_256word(words);
        chunk[518] = static_cast<u8>(code);
        chunk[519] = static_cast<u8>(code >> 8);
        chunk[520] = static_cast<u8>(code >> 16);
    }
}

u32 BBMgr_Skip_DPS::make_ecc_256word(u16* words) {
    u32 code = 0;
    u16 columns = 0;
    for (u32 m = 0; m < 256; ++m) {
        u16 w = words[m];
        columns ^= w;
        u16 x = w;
        x ^= x >> 8;
        x ^= x >> 4;
        x ^= x >> 2;
        x ^= x >> 1;
        if (!(x & 1)) continue;
        for (int k = 0; k < 8; ++k) code ^= 1u << (2 * k + ((m >> k) & 1));
    }
    for (int p = 0; p < 16; ++p) {
        if (!((columns >> p) & 1)) continue;
        for (int k = 0; k < 4; ++k) code ^= 1u << (16 + 2 * k + ((p >> k) & 1));
    }
    return ~code & 0xFFFFFFu;
}

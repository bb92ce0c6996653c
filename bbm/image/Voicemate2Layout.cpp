#include "Voicemate2Layout.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

const char kTag[10] = {'V', 'o', 'i', 'c', 'e', 'm', 'a', 't', 'e', '2'};
const u32 kListAt = 256;

}  // namespace

Voicemate2Layout::Voicemate2Layout(BB_SCHEME_CTOR_PARAMS, const char* className)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_className(className), m_pMgmtPage(), m_dwRuns(), m_dwGroupA(), m_dwGroupB(),
      m_dwGroups(0), m_pWorkSpace(nullptr), m_dwMainBytes(m_mainarea_sz * m_dev_word_size),
      m_dwSpareBytes(m_spare_sz * m_dev_word_size), m_dwPageBytes(m_dwMainBytes + m_dwSpareBytes),
      m_dwBlockBytes(m_dwPageBytes * m_pages_per_blk), m_bRunFailed(), m_dwFailFrom(), m_dwFailLast() {}

Voicemate2Layout::~Voicemate2Layout() noexcept(false) {
    for (u8*& page : m_pMgmtPage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
}

u32 Voicemate2Layout::NumBlocksProgGet() { return m_dev_blocks; }
u32 Voicemate2Layout::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 Voicemate2Layout::GroupStart(u32 g) const { return static_cast<u32>(FirstGroupStart()) + kGroupBlocks * g; }

void Voicemate2Layout::Initialize() {
    FlashProgAPI* host = m_api_p;
    for (u8*& page : m_pMgmtPage)
        if (!page)
            page = static_cast<u8*>(
                SchemeMemBufGet(host, m_dwPageBytes, "Allocation of Voicemate2 page Failed.", __LINE__, __FILE__));
    ReadGroupCount();
    // The management page's two halves; block addresses in 32 bits; the
    // language groups above the fixed regions.
    if (m_dwPageBytes < kListAt)
        ThrowError(552, __LINE__, __FILE__, "Page form not supported: the management page needs 256 bytes");
    if (FirstGroupStart() < static_cast<s64>(LowestFirstGroup()))
        ThrowError(553, __LINE__, __FILE__, "Device too small for the Voicemate2 regions.");
    if (u64(m_dev_blocks) * m_dwMainBytes * m_pages_per_blk > 0xFFFFFFFFu)
        ThrowError(553, __LINE__, __FILE__, "Block addresses exceed 32 bits.");

    u32 slots = 0;
    m_Kept.clear();
    m_Tables.clear();
    Layout(m_Kept, m_Tables, slots);
    u8* space = nullptr;
    const u32 room = host->WorkspaceGet(&space);
    if (!space || u64(room) < u64(slots) * m_dwBlockBytes)
        ThrowError(545, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    m_pWorkSpace = space;
    // Bytes the host does not deliver read as erased.
    for (const KeptBlock& k : m_Kept) {
        u8* slot = m_pWorkSpace + u64(k.slot) * m_dwBlockBytes;
        std::memset(slot, 0xFF, m_dwBlockBytes);
        const u64 at = u64(k.block) * m_dwBlockBytes;
        u8* into = slot;
        if (at <= 0xFFFFFFFFu) {
            u32 got = host->ImageBufGet(static_cast<u32>(at), &into, m_dwBlockBytes);
            if (into != slot && into && got) std::memcpy(slot, into, got < m_dwBlockBytes ? got : m_dwBlockBytes);
        }
    }
    host->BlockEnableSet(1, 65, 1);
    host->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

u8* Voicemate2Layout::CopyOf(int socket, u32 block) const {
    for (const KeptBlock& k : m_Kept)
        if (k.block == block) return m_pWorkSpace + u64(k.copyBase + k.copyStride * static_cast<u32>(socket)) * m_dwBlockBytes;
    return nullptr;
}

void Voicemate2Layout::Store_Address_Into_Managment_Block(int socket, u32 slot, u32 block) {
    const u32 at = slot < 100 ? 10 + 4 * slot : slot < 200 ? 128 + 4 * (slot - 100) : kListAt + 4 * (slot - 200);
    if (at + 4 > m_dwPageBytes) return;
    StoreBE32(m_pMgmtPage[socket] + at, block * m_dwMainBytes * m_pages_per_blk);
}

void Voicemate2Layout::Store_ECC_Into_Managment_Block(int socket, u32 half, u32 code) {
    StoreBE32(m_pMgmtPage[socket] + (half ? 252 : 124), code);
}

void Voicemate2Layout::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pWorkSpace) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_pMgmtPage[s], 0xFF, m_dwPageBytes);
        std::memcpy(m_pMgmtPage[s], kTag, sizeof kTag);
        FixedSlots(s);
        for (const KeptBlock& k : m_Kept)
            std::memcpy(m_pWorkSpace + u64(k.copyBase + k.copyStride * static_cast<u32>(s)) * m_dwBlockBytes,
                        m_pWorkSpace + u64(k.slot) * m_dwBlockBytes, m_dwBlockBytes);
    }
}

bool Voicemate2Layout::Listed(int socket, u32 block) const {
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k)
        if (m_BadBlkTable_p[socket][k].blk == block) return true;
    return false;
}

u32 Voicemate2Layout::FindRun(int socket, u32 from, u32 length, u32 last) {
    u64 x = from;
    for (;;) {
        if (x + length - 1 > last) break;
        u64 highest = 0;
        bool bad = false;
        for (u32 k = 0; k < m_BadBlkListed[socket]; ++k) {
            u32 b = m_BadBlkTable_p[socket][k].blk;
            if (b >= x && b < x + length) {
                bad = true;
                if (b >= highest) highest = b;
            }
        }
        if (!bad) return static_cast<u32>(x);
        x = highest + 1;
    }
    if (!m_bRunFailed[socket]) {
        m_bRunFailed[socket] = true;
        m_dwFailFrom[socket] = from;
        m_dwFailLast[socket] = last;
    }
    return last + 1 >= length ? last + 1 - length : 0;
}

u32 Voicemate2Layout::SkipAtMost(int socket, u32 logical, u32 start, u32 most) {
    u32 p = SkipTranslateOne(socket, logical, start);
    return p > most ? most : p;
}

u32 Voicemate2Layout::SkipChecked(int socket, u32 logical, u32 start) {
    u32 p = SkipTranslateOne(socket, logical, start);
    if (p >= m_dev_blocks && (ActiveDUTMaskGet() & (1u << socket))) ThrowError(40, __LINE__, __FILE__, nullptr);
    return p;
}

u32 Voicemate2Layout::TranslateOne(int socket, u32 logical) {
    if (logical >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    for (u32 g = 0; g < m_dwGroups; ++g) {
        const u32 e = GroupStart(g);
        if (logical < e || logical >= e + kGroupBlocks) continue;
        const u32 i = logical - e, a = m_dwGroupA[socket][g], b = m_dwGroupB[socket][g];
        if (i < 2) return a + i;
        if (i < 4) return b + i - 2;
        if (i < 68) return SkipAtMost(socket, b + i - 2, b + 2, e + 67);
        return SkipAtMost(socket, logical, e + 68, e + 397);
    }
    return TranslateLow(socket, logical);
}

void Voicemate2Layout::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = TranslateOne(s, logical);
}

int Voicemate2Layout::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bRunFailed[s] = false;
        RunSlots(s);
        Store_ECC_Into_Managment_Block(s, 0, tools_calculate_ecc(m_pMgmtPage[s], 128));
        for (u32 g = 0; g < m_dwGroups; ++g) {
            const u32 e = GroupStart(g);
            u32& a = m_dwGroupA[s][g];
            u32& b = m_dwGroupB[s][g];
            a = FindRun(s, e, 2, e + 67);
            b = FindRun(s, a + 2, 2, e + 67);
            const u32 first = FirstGood(s, e + 68, e + 397);
            const u32 second = FirstGood(s, first + 1, e + 397);
            const u32 slot = 100 + 6 * g;
            Store_Address_Into_Managment_Block(s, slot, a);
            Store_Address_Into_Managment_Block(s, slot + 1, b);
            Store_Address_Into_Managment_Block(s, slot + 2, e + 68);
            Store_Address_Into_Managment_Block(s, slot + 3, first);
            Store_Address_Into_Managment_Block(s, slot + 4, second);
            Store_Address_Into_Managment_Block(s, slot + 5, e + kGroupBlocks);
        }
        Store_ECC_Into_Managment_Block(s, 1, tools_calculate_ecc(m_pMgmtPage[s] + 128, 128));

        // The list stops at its 200 slots and at the page's end; a socket
        // with more bad blocks than that is not served.
        const u32 n = m_BadBlkListed[s];
        const u32 fits = (m_dwPageBytes - kListAt) / 4;
        for (u32 m = 0; m < n && m < kListSlots && m < fits; ++m)
            Store_Address_Into_Managment_Block(s, 200 + m, m_BadBlkTable_p[s][m].blk);
        char msg[120];
        msg[0] = 0;
        if (n > kListSlots)
            snprintf(msg, sizeof msg, "Voicemate2: %d bad blocks on DUT%d, the management page lists %d",
                     static_cast<int>(n), s + 1, static_cast<int>(kListSlots));
        else if (n > fits)
            snprintf(msg, sizeof msg, "Voicemate2: the list of %d bad blocks on DUT%d runs past the page",
                     static_cast<int>(n), s + 1);
        else if (m_bRunFailed[s])
            snprintf(msg, sizeof msg, "Voicemate2: not enough good blocks in blocks %d..%d on DUT%d",
                     static_cast<int>(m_dwFailFrom[s]), static_cast<int>(m_dwFailLast[s]), s + 1);
        if (msg[0]) result |= SocketFailReport(m_api_p, s, msg);
    }
    RewriteTables();
    return result;
}

// Every word of a table block that names a block moved on this socket is
// rebased to the new block, and its code in the companion block renewed.
void Voicemate2Layout::RewriteTables() {
    const u32 blockAddress = m_dwMainBytes * m_pages_per_blk;
    for (const Table& t : m_Tables) {
        const u8* image = nullptr;
        for (const KeptBlock& k : m_Kept)
            if (k.block == t.block) image = m_pWorkSpace + u64(k.slot) * m_dwBlockBytes;
        if (!image) continue;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            u8* table = CopyOf(s, t.block);
            u8* codes = CopyOf(s, t.codeBlock);
            if (!table || !codes) continue;
            const u32 fixed = t.fixedRun >= 0 ? m_dwRuns[s][t.fixedRun] + t.fixedOffset : 0;
            for (u32 at = 0; at + 4 <= m_dwBlockBytes; at += 4) {
                const u32 word = LoadBE32(image + at);
                if (word == 0xFFFFFFFFu) continue;
                const u32 block = word / blockAddress;
                const u32 target = t.fixedRun >= 0 ? fixed : TranslateOne(s, block);
                if (target == block) continue;
                StoreBE32(table + at, word + (target - block) * blockAddress);
                StoreBE32(codes + at, tools_calculate_ecc(table + at, 4));
            }
        }
    }
}

void Voicemate2Layout::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (page == 0 && (block == 0 || block == 65) && m_pMgmtPage[0]) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pMgmtPage[s];
        return;
    }
    if (m_pWorkSpace && CopyOf(0, block)) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = CopyOf(s, block) + page * m_page_sz_bytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

// Scheme 111 (Samsung PocketMory): seven areas per bank from the job's
// features; the gaps stay unprogrammed, the TOC block and area 3 go onto
// good blocks, bad blocks of areas 4 and 7 onto the reserved blocks of area
// 6, and each bank gets, per socket, a VFL context page and a status page
// whose spare areas carry the PocketMory BCH code.
#include <cstdio>
#include <cstring>
#include <new>

#include "BCH.h"
#include "BadBlockMgr.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "reserved/RbaTable.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    explicit BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(params);
    }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_img_blocks; }
    u32 NumBlocksReadGet() override { return m_img_blocks; }
    ~BBMgr_SAMSUNG_Pocketmory() noexcept(false) override;

private:
    static const int kAreas = 7;
    static const int kMaxBanks = 4;
    static const u32 kCxtBytes = 2012;
    static const u32 kTableEntries = 800;
    static const u32 kTableAt = 152;
    static const u32 kBitmapAt = 1752;
    static const u32 kStatusAt = 2008;
    static const u32 kStatusPage = 126;

    int CheckInitialBad(u32 block, int socket) const;
    // Bank-relative block b of a bank on a socket.
    bool Bad(int socket, u32 bank, u32 b) const { return CheckInitialBad(m_dwBankPhyStart[bank] + b, socket) == 0; }
    u32 CountBad(int socket, u32 bank, u64 first, u64 last) const;
    // False when the socket's table overflows.
    bool MakeVFLCxtLs(int socket, u32 bank);
    int MapBlocks();
    // False when the socket's bad blocks do not fit the layout.
    bool MapBank(int socket, u32 bank);
    bool MapReplaced(int socket, u32 bank, u32 first, u32 length);
    void MakeSpareData(const u8* main, u8* spare, int flag);
    void enc_reg(u32 length, const u8* data, u8* parity) { PocketMoryBch(data, length, parity); }
    bool FailSocket(int socket, u32 bank);

    u32 m_dwPad[kAreas];
    u32* m_pBlockMap[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u8* m_pBlankPage;
    u32 m_dwStart[kAreas];
    u32 m_dwEnd[kAreas];
    u32 m_dwLength[kAreas];
    u32 m_dwOption[kAreas];
    u8* m_pVFLCxt[MAX_SOCKET_NUM][kMaxBanks];
    u32 m_dwBankPhyStart[kMaxBanks];
    u32 m_dwBankStart[kMaxBanks];  // logical, dwStart
    u32 m_dwTotBankNum;
    u32 m_dwBankBlocks;
    u32 m_dwPairDiv;
    u32 m_dwTableUsed[MAX_SOCKET_NUM][kMaxBanks];
    bool m_bFailed[MAX_SOCKET_NUM];
};

BB_SCHEME_REGISTRATION(111, "Samsung PocketMory Filesystem", BBMgr_SAMSUNG_Pocketmory::Construct);

namespace {

const char* const kStartNames[] = {"PocketMory 1 Start", "PocketMory 2 Start", "PocketMory 3 Start",
                                   "PocketMory 4 Start", "PocketMory 5 Start", "PocketMory 6 Start",
                                   "PocketMory 7 Start"};
const char* const kEndNames[] = {"PocketMory 1 End", "PocketMory 2 End", "PocketMory 3 End", "PocketMory 4 End",
                                 "PocketMory 5 End", "PocketMory 6 End", "PocketMory 7 End"};
const char* const kLengthNames[] = {"PocketMory 1 Length", "PocketMory 2 Length", "PocketMory 3 Length",
                                    "PocketMory 4 Length", "PocketMory 5 Length", "PocketMory 6 Length",
                                    "PocketMory 7 Length"};
const char* const kOptionNames[] = {"PocketMory 1 Option", "PocketMory 2 Option", "PocketMory 3 Option",
                                    "PocketMory 4 Option", "PocketMory 5 Option", "PocketMory 6 Option",
                                    "PocketMory 7 Option"};

}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwPad(),
      m_pBlockMap(),
      m_pPageBuf(),
      m_pBlankPage(nullptr),
      m_dwStart(),
      m_dwEnd(),
      m_dwLength(),
      m_dwOption(),
      m_pVFLCxt(),
      m_dwBankPhyStart(),
      m_dwBankStart(),
      m_dwTotBankNum(1),
      m_dwBankBlocks(0),
      m_dwPairDiv(1),
      m_dwTableUsed(),
      m_bFailed() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() noexcept(false) {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pBlockMap[s]) m_api_p->MemBufFree(m_pBlockMap[s]);
        for (u8* cxt : m_pVFLCxt[s])
            if (cxt) m_api_p->MemBufFree(cxt);
        delete[] m_pPageBuf[s];
    }
    delete[] m_pBlankPage;
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    for (int i = 0; i < kAreas; ++i) {
        SFValueGetPrivate(kStartNames[i], &m_dwStart[i], __LINE__, __FILE__);
        SFValueGetPrivate(kEndNames[i], &m_dwEnd[i], __LINE__, __FILE__);
        SFValueGetPrivate(kLengthNames[i], &m_dwLength[i], __LINE__, __FILE__);
        SFValueGetPrivate(kOptionNames[i], &m_dwOption[i], __LINE__, __FILE__);
    }
    m_dwTotBankNum = 1;
    if (m_dwOption[0] & 0x0F000000) m_dwTotBankNum *= 2;
    if (m_dwOption[0] & 0xF0000000) m_dwTotBankNum *= 2;
    m_dwPairDiv = (m_dwOption[0] & 0x000F0000) ? 2 : 1;
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
    m_dwBankBlocks = m_dev_blocks / m_dwTotBankNum;

    // Every End inside a bank (E_6 always: it sets the bank's logical
    // start and the end pad); the areas in order, without overlap; the
    // context's table, status bytes and bitmap big enough for the layout.
    for (int i = 0; i < kAreas; ++i)
        if ((m_dwEnd[i] != 0xFFFFFFFF || i == kAreas - 1) && m_dwEnd[i] >= m_dwBankBlocks)
            return ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
    for (int i = 1; i < kAreas; ++i)
        if (static_cast<u64>(m_dwStart[i - 1]) + m_dwLength[i - 1] > m_dwStart[i])
            return ThrowError(553, __LINE__, __FILE__, "PocketMory areas overlap.");
    if (static_cast<u64>(m_dwStart[6]) + m_dwLength[6] > static_cast<u64>(m_dwEnd[6]) + 1)
        return ThrowError(553, __LINE__, __FILE__, "PocketMory areas overlap.");
    if (m_dwStart[6] - m_dwStart[5] > kTableEntries)
        return ThrowError(553, __LINE__, __FILE__, "PocketMory reserved area exceeds the VFL table.");
    if (m_dwStart[5] - m_dwStart[4] > 8)
        return ThrowError(553, __LINE__, __FILE__, "PocketMory context area exceeds its status bytes.");
    if (m_dwBankBlocks > 16384) return ThrowError(553, __LINE__, __FILE__, "PocketMory bank exceeds the VFL bitmap.");
    if (m_img_blocks > m_dev_blocks) return ThrowError(553, __LINE__, __FILE__, "Image blks exceed device blks");
    if (m_mainarea_sz_bytes < kCxtBytes || m_spare_sz_bytes < 4 ||
        (m_mainarea_sz_bytes == 2048 && m_spare_sz_bytes < 64) ||
        (m_mainarea_sz_bytes == 4096 && m_spare_sz_bytes < 104))
        return ThrowError(552, __LINE__, __FILE__, "Page too small for the VFL context page.");

    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
        m_dwBankPhyStart[b] = b * m_dwBankBlocks;
        m_dwBankStart[b] = b * (m_dwEnd[6] + 1);
    }

    m_dwPad[0] = m_dwStart[0];
    for (int i = 1; i < 6; ++i) m_dwPad[i] = m_dwStart[i] - (m_dwStart[i - 1] + m_dwLength[i - 1]);
    m_dwPad[6] = m_dwEnd[6] - (m_dwStart[6] + m_dwLength[6]) + 1;
    for (int i = kAreas - 1; i >= 0; --i) {
        // The end pad runs up to E_6 itself.
        const u32 top = i == 6 ? m_dwEnd[6] + 1 : m_dwStart[i];
        for (u32 bank = 0; bank < m_dwTotBankNum; ++bank) {
            const u32 start = m_dwBankStart[bank];
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(bank),
                      static_cast<int>(start), i, static_cast<int>(m_dwPad[i]));
            for (u32 j = 1; j <= m_dwPad[i]; ++j) m_api_p->BlockEnableSet(1, start + top - j, 0);
            m_api_p->BlockEnableSet(1, start + m_dwStart[4], 1);
        }
        m_api_p->BlockEnableSet(1, 0, 1);
    }
    // The reserved area holds the replacements: image data there would land
    // on them.
    for (u32 bank = 0; bank < m_dwTotBankNum; ++bank)
        for (u32 b = m_dwStart[5]; b < m_dwStart[6]; ++b)
            if (b != m_dwStart[4] && m_dwBankStart[bank] + b != 0)
                m_api_p->BlockEnableSet(1, m_dwBankStart[bank] + b, 0);
    // Logical blocks past the last bank's own have no block of their own.
    const u64 mapped = static_cast<u64>(m_dwBankStart[m_dwTotBankNum - 1]) + m_dwBankBlocks;
    for (u64 l = mapped; l < m_img_blocks; ++l) m_api_p->BlockEnableSet(1, static_cast<u32>(l), 0);
    m_api_p->BlockEnableCommit();

    if (!m_pBlankPage) m_pBlankPage = new (std::nothrow) u8[m_page_sz_bytes];
    if (!m_pBlankPage) return ThrowError(553, __LINE__, __FILE__, "Allocation of the PocketMory buffers failed.");
    std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBlockMap[s]) m_pBlockMap[s] = static_cast<u32*>(m_api_p->MemBufGet(m_dev_blocks * sizeof(u32)));
        if (!m_pPageBuf[s]) m_pPageBuf[s] = new (std::nothrow) u8[m_page_sz_bytes];
        if (!m_pBlockMap[s] || !m_pPageBuf[s])
            return ThrowError(553, __LINE__, __FILE__, "Allocation of the PocketMory buffers failed.");
        for (u32 k = 0; k < m_dev_blocks; ++k) m_pBlockMap[s][k] = 0xFFFFFFFF;
        std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
        for (u32 bank = 0; bank < m_dwTotBankNum; ++bank) {
            u8*& cxt = m_pVFLCxt[s][bank];
            if (!cxt) cxt = static_cast<u8*>(m_api_p->MemBufGet(kCxtBytes));
            if (!cxt) return ThrowError(553, __LINE__, __FILE__, "Allocation of the PocketMory buffers failed.");
            std::memset(cxt, 0xFF, kCxtBytes);
        }
    }
}

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 block, int socket) const {
    const BadBlkTable* list = m_BadBlkTable_p[socket];
    return IsListed(list, list ? m_BadBlkListed[socket] : 0, block) ? 0 : 1;
}

u32 BBMgr_SAMSUNG_Pocketmory::CountBad(int socket, u32 bank, u64 first, u64 last) const {
    const BadBlkTable* list = m_BadBlkTable_p[socket];
    const u32 n = list ? m_BadBlkListed[socket] : 0;
    const u64 base = m_dwBankPhyStart[bank];
    if (last >= m_dwBankBlocks) last = m_dwBankBlocks - 1;
    u32 count = 0;
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk >= base + first && list[k].blk <= base + last) ++count;
    return count;
}

int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bFailed[s] = false;
        for (u32 bank = 0; bank < m_dwTotBankNum; ++bank) {
            if (CheckInitialBad(m_dwBankPhyStart[bank], s)) continue;
            snprintf(msg, sizeof msg, "System block is bad, %d bad block in socket %d \n",
                     static_cast<int>(m_dwBankPhyStart[bank]), static_cast<int>(SocketNumChange(s + 1)));
            m_api_p->EvtLogPost(msg);
            if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0) result = 1;
        }
    }
    if (result == 0) result = MapBlocks();
    return result;
}

bool BBMgr_SAMSUNG_Pocketmory::FailSocket(int s, u32 bank) {
    char msg[112];
    snprintf(msg, sizeof msg, "Not enough good blocks for the PocketMory layout in bank %d on DUT%d \n",
             static_cast<int>(bank), s + 1);
    m_api_p->EvtLogPost(msg);
    m_bFailed[s] = true;
    return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) != 0;
}

bool BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs(int s, u32 bank) {
    u8* cxt = m_pVFLCxt[s][bank];
    std::memset(cxt, 0xFF, kCxtBytes);
    StoreLE32(cxt, bank);
    for (u32 k = 0; k < 65; ++k)
        StoreLE16(cxt + 4 + 2 * k, static_cast<u16>(k < 10 ? m_dwStart[6] / m_dwPairDiv + k : 0xFFFF));
    StoreLE16(cxt + 134, 0);
    StoreLE32(cxt + 136, 0xFFFFFFFF);
    StoreLE32(cxt + 140, 3);
    StoreLE16(cxt + 146, 0);
    StoreLE16(cxt + 148, 0);
    for (u32 k = 0; k < kTableEntries; ++k) StoreLE16(cxt + kTableAt + 2 * k, 0);
    std::memset(cxt + kBitmapAt, 0xFF, 256);

    u32 count = 0, used = 0;
    bool fits = true;
    auto append = [&](u32 b) {
        if (used >= kTableEntries) {
            fits = false;
            return;
        }
        StoreLE16(cxt + kTableAt + 2 * used++, static_cast<u16>(b));
        cxt[kBitmapAt + b / 64] = static_cast<u8>(cxt[kBitmapAt + b / 64] & ~(1u << (7 - (b / 8) % 8)));
    };
    for (u32 b = m_dwStart[5]; b < m_dwStart[6]; ++b) {
        const bool bad = Bad(s, bank, b);
        count += bad;
        StoreLE16(cxt + kTableAt + 2 * (b - m_dwStart[5]), bad ? 0xFFFF : 0);
    }
    for (u32 b = m_dwStart[3]; b < m_dwStart[4]; ++b)
        if (Bad(s, bank, b)) {
            ++count;
            append(b);
        }
    for (u32 b = m_dwStart[4]; b < m_dwStart[5]; b += m_dwPairDiv) {
        const bool bad = Bad(s, bank, b);
        count += bad;
        cxt[kStatusAt + (b - m_dwStart[4]) / 2] = bad ? 1 : 0;
    }
    for (u32 b = m_dwStart[6]; b < m_dwBankBlocks; ++b)
        if (Bad(s, bank, b)) {
            ++count;
            append(b);
        }
    StoreLE16(cxt + 144, static_cast<u16>(count));
    StoreLE16(cxt + 150, static_cast<u16>(m_dwPairDiv == 2 ? (count + 1) / 2 : count));
    m_dwTableUsed[s][bank] = used;
    return fits;
}

int BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (u32 bank = 0; bank < m_dwTotBankNum && !m_bFailed[s]; ++bank) {
            if (MakeVFLCxtLs(s, bank) && MapBank(s, bank)) continue;
            if (!FailSocket(s, bank)) result = 1;
        }
    }
    return result;
}

bool BBMgr_SAMSUNG_Pocketmory::MapBank(int s, u32 bank) {
    u32* map = m_pBlockMap[s];
    const u32 phy = m_dwBankPhyStart[bank], start = m_dwBankStart[bank];
    auto place = [&](u32 logical, u32 block) {
        if (static_cast<u64>(start) + logical < m_dev_blocks) map[start + logical] = phy + block;
    };
    for (u32 k = 0; k < m_dwBankBlocks; ++k) place(k, k);

    const u32* S = m_dwStart;
    const u32* E = m_dwEnd;
    const u32* L = m_dwLength;
    char msg[80];
    const s64 tocSpare = static_cast<s64>(E[1]) - S[1] - L[1] + 1;
    if (static_cast<s64>(CountBad(s, bank, S[1], E[1])) > tocSpare) {
        snprintf(msg, sizeof msg, "Not enough blocks in TOC on DUT%d \n", s + 1);
        m_api_p->EvtLogPost(msg);
        m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
    }
    const s64 vfsSpare = static_cast<s64>(E[5]) - S[5];
    if (static_cast<s64>(CountBad(s, bank, S[3], E[3])) + CountBad(s, bank, S[6], E[6]) > vfsSpare) {
        snprintf(msg, sizeof msg, "Not enough blocks in VFS reserved area on DUT%d \n", s + 1);
        m_api_p->EvtLogPost(msg);
        m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
    }

    // The TOC: the first good block from S_1 below E_1, else E_1.
    u32 toc = S[1];
    const u32 tocEnd = E[1] < m_dwBankBlocks ? E[1] : m_dwBankBlocks - 1;
    while (toc < tocEnd && Bad(s, bank, toc)) ++toc;
    place(S[1], toc < tocEnd ? toc : tocEnd);

    // Area 3 on good pairs below area 4 and up to E_2.
    u32 placed = 0;
    for (u64 b = S[2]; placed < L[2]; b += 2) {
        if (b + 1 >= S[3] || b + 1 > E[2]) return false;
        if (Bad(s, bank, static_cast<u32>(b)) || Bad(s, bank, static_cast<u32>(b + 1))) continue;
        place(S[2] + placed++, static_cast<u32>(b));
        if (placed < L[2]) place(S[2] + placed++, static_cast<u32>(b + 1));
    }

    if (!MapReplaced(s, bank, S[3], L[3])) return false;

    u8* cxt = m_pVFLCxt[s][bank];
    u32 context = S[4];
    for (u32 j = 0; j < 4; ++j)
        if (cxt[kStatusAt + j] == 0) {
            context = S[4] + j;
            StoreLE32(cxt + 140, (j + 3) % 4);
            break;
        }
    if (context >= m_dwBankBlocks || Bad(s, bank, context)) return false;
    place(S[4], context);

    return MapReplaced(s, bank, S[6], L[6]);
}

bool BBMgr_SAMSUNG_Pocketmory::MapReplaced(int s, u32 bank, u32 first, u32 length) {
    const u8* cxt = m_pVFLCxt[s][bank];
    const u32 used = m_dwTableUsed[s][bank];
    const u32 phy = m_dwBankPhyStart[bank];
    for (u64 b = first; b < static_cast<u64>(first) + length && b < m_dwBankBlocks; ++b) {
        u32 block = static_cast<u32>(b);
        if (Bad(s, bank, block)) {
            // The table records the bank-relative number; its entry k names
            // reserved block S_5 + k, which must be good and inside area 6.
            u32 k = 0;
            while (k < used && LoadLE16(cxt + kTableAt + 2 * k) != block) ++k;
            if (k == used || m_dwStart[5] + k >= m_dwStart[6] || Bad(s, bank, m_dwStart[5] + k)) return false;
            block = m_dwStart[5] + k;
        }
        const u64 logical = static_cast<u64>(m_dwBankStart[bank]) + b;
        if (logical < m_dev_blocks) m_pBlockMap[s][logical] = phy + block;
    }
    return true;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 mapped = m_pBlockMap[s] && logical < m_dev_blocks ? m_pBlockMap[s][logical] : 0xFFFFFFFF;
        // A logical block outside every bank is disabled; a read finds it
        // on its own number.
        physical[s] = mapped != 0xFFFFFFFF ? mapped : logical;
    }
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const u8* main, u8* spare, int flag) {
    spare[0] = 0xFF, spare[1] = 0x00, spare[2] = 0xFF, spare[3] = 0xFF;
    u32 sectors;
    if (m_mainarea_sz_bytes == 2048)
        sectors = 4;
    else if (m_mainarea_sz_bytes == 4096)
        sectors = 8;
    else
        return;
    const u32 codes = 8 + 2 * sectors;  // 16 or 24
    std::memset(spare + 4, 0xFF, codes - 4);
    if (flag) spare[8] = 0x00;
    for (u32 k = 0; k < sectors; ++k) {
        enc_reg(512, main + 512 * k, spare + codes + 8 * k);
        spare[codes + 8 * k + 7] = 0x00;
    }
    const u32 own = codes + 8 * sectors;  // 48 or 88
    u8 block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare + 4, own - 4);
    enc_reg(512, block, spare + own);
    spare[own + 7] = 0x00;
    std::memcpy(spare + own + 8, spare + own, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    for (u32 bank = 0; bank < m_dwTotBankNum; ++bank) {
        const u32 start = m_dwBankStart[bank];
        const bool status = block == start && page == kStatusPage;
        const bool context = block == start + m_dwStart[4] && page == 0;
        if (!status && !context) continue;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            u8* buffer = m_pPageBuf[s];
            const u8* cxt = m_pVFLCxt[s][bank];
            std::memset(buffer, 0xFF, m_page_sz_bytes);
            if (context) {
                std::memset(buffer, 0x00, m_mainarea_sz_bytes);
                std::memcpy(buffer, cxt, kCxtBytes);
            } else {
                std::memcpy(buffer, cxt + kStatusAt, 4);
            }
            MakeSpareData(buffer, buffer + m_mainarea_sz_bytes, context ? 1 : 0);
            data[s] = buffer;
        }
        return;
    }
    if (mode == DATA_MODE_COMMON && data[0] && std::memcmp(data[0], m_pBlankPage, m_page_sz_bytes) == 0)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
}

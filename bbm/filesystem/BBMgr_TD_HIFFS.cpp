// Scheme 214 (TD HiFFS): bad blocks below the reserve move onto the reserve's
// top blocks; the reserve's state goes as a HiFFS map sector into page 0 of
// the two lowest good reserve blocks, once with copy flag 1 and once with 0.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "BadBlockMgr.h"
#include "HiffsMapSector.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "reserved/RbaTable.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
public:
    explicit BBMgr_TD_HIFFS(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
          m_dwMapBlk1(0),
          m_dwMapBlk2(0),
          m_dwRsvStart(0),
          m_Map_PhyBlk_1(),
          m_Map_PhyBlk_2(),
          m_pSector1(),
          m_pSector0() {
        dbgprintf("BBMgr_TD_HIFFS: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_TD_HIFFS>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_TD_HIFFS() noexcept(false) override;

private:
    // Builds one socket's sectors; false when its bad blocks leave no room.
    bool BuildSectors(int socket);

    // The map sector's entries cover at most 118 + 2 reserve blocks.
    static const u32 kMaxBad = kHiffsEntries - 2;

    u32 m_dwMapBlk1;  // logical; copy flag 0
    u32 m_dwMapBlk2;  // logical; copy flag 1
    u32 m_dwRsvStart;
    u32 m_Map_PhyBlk_1[MAX_SOCKET_NUM];
    u32 m_Map_PhyBlk_2[MAX_SOCKET_NUM];
    u8* m_pSector1[MAX_SOCKET_NUM];
    u8* m_pSector0[MAX_SOCKET_NUM];
};

BB_SCHEME_REGISTRATION(214, "MTK_MTD_MP", BBMgr_TD_HIFFS::Construct);

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() noexcept(false) {
    dbgprintf("BBMgr_TD_HIFFS: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_pSector1[s];
        delete[] m_pSector0[s];
    }
}

void BBMgr_TD_HIFFS::Initialize() {
    BadBlockMgr::Initialize();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (u8** buffer : {&m_pSector1[s], &m_pSector0[s]}) {
            if (!*buffer) *buffer = new (std::nothrow) u8[m_page_sz_bytes];
            if (!*buffer) return ThrowError(553, __LINE__, __FILE__, "Allocation of BBM map sector failed.");
            std::memset(*buffer, 0xFF, m_page_sz_bytes);
        }
    }
    char msg[200];
    const u32 maxBad = m_blk_bad_max;
    if (maxBad > kHiffsEntries) {
        snprintf(msg, sizeof msg,
                 "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                 static_cast<int>(maxBad));
        m_api_p->EvtLogPost(msg);
        return ThrowError(553, __LINE__, __FILE__, "Too many bad block allowed");
    }
    if (maxBad > kMaxBad) {
        snprintf(msg, sizeof msg,
                 "ERROR: ONLY %d bad blocks at maximum fit the BBM map sector, but currently m_blk_bad_max = #%d\n",
                 static_cast<int>(kMaxBad), static_cast<int>(maxBad));
        m_api_p->EvtLogPost(msg);
        return ThrowError(553, __LINE__, __FILE__, "Too many bad block allowed");
    }
    if (m_mainarea_sz_bytes < kHiffsSectorBytes)
        return ThrowError(552, __LINE__, __FILE__, "Page too small for the BBM map sector.");
    const u32 n = NumBlocksProgGet();
    if (n < maxBad + 3) return ThrowError(553, __LINE__, __FILE__, "Too few blocks for the BBM map blocks.");

    m_dwMapBlk1 = n - maxBad - 1;
    m_dwMapBlk2 = n - maxBad - 2;
    snprintf(msg, sizeof msg,
             "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
             "empty in your data file\n",
             static_cast<int>(m_dwMapBlk1), static_cast<int>(m_dwMapBlk2));
    m_api_p->EvtLogPost(msg);
    m_dwRsvStart = m_dev_blocks - maxBad - 2;

    // Logical blocks inside the reserve would land on the replacements.
    for (u32 b = m_dwRsvStart; b < n; ++b)
        if (b != m_dwMapBlk1 && b != m_dwMapBlk2) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableSet(1, m_dwMapBlk1, 1);
    m_api_p->BlockEnableSet(1, m_dwMapBlk2, 1);
    m_api_p->BlockEnableCommit();
}

int BBMgr_TD_HIFFS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (BuildSectors(s)) continue;
        char msg[96];
        snprintf(msg, sizeof msg, "No reserve block left for the BBM map on DUT%d\n", s + 1);
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0) result = 1;
    }
    return result;
}

bool BBMgr_TD_HIFFS::BuildSectors(int s) {
    BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 n = list ? m_BadBlkListed[s] : 0;
    for (u32 k = 0; k < n; ++k) list[k].aux = list[k].blk;
    const u32 reserve = m_blk_bad_max + 2;
    m_Map_PhyBlk_1[s] = SkipTranslateOne(s, m_dwRsvStart + 1, m_dwRsvStart);
    m_Map_PhyBlk_2[s] = SkipTranslateOne(s, m_dwRsvStart, m_dwRsvStart);
    dbgprintf("m_Map_PhyBlk_1[%d] = %d, m_Map_PhyBlk_2[%d] = %d\n", s, static_cast<int>(m_Map_PhyBlk_1[s]), s,
              static_cast<int>(m_Map_PhyBlk_2[s]));
    if (m_Map_PhyBlk_1[s] >= m_dev_blocks) return false;

    u32 entries[kHiffsEntries];
    for (u32 k = 0; k < reserve; ++k) entries[k] = kHiffsFree;
    entries[m_Map_PhyBlk_1[s] - m_dwRsvStart] = kHiffsMapBlock;
    entries[m_Map_PhyBlk_2[s] - m_dwRsvStart] = kHiffsMapBlock;
    bool first = true;
    u32 replacement = m_dev_blocks - 1;
    for (u32 k = 0; k < n; ++k) {
        const u32 b = list[k].blk;
        if (b >= m_dwRsvStart) {
            if (b < m_dev_blocks) entries[b - m_dwRsvStart] = kHiffsBad;
            continue;
        }
        if (!first) --replacement;
        first = false;
        while (IsListed(list, n, replacement) && replacement > m_Map_PhyBlk_1[s]) --replacement;
        // Never onto a map block or below the reserve.
        if (replacement <= m_Map_PhyBlk_1[s]) return false;
        list[k].aux = replacement;
        entries[replacement - m_dwRsvStart] = b & 0x00FFFFFF;
    }
    HiffsSectorWrite(m_pSector1[s], 1, 0, entries, reserve);
    std::memcpy(m_pSector0[s], m_pSector1[s], kHiffsSectorBytes);
    m_pSector0[s][4] = 0;
    StoreLE32(m_pSector0[s] + 508, LoadLE32(m_pSector1[s] + 508) - 1);
    return true;
}

void BBMgr_TD_HIFFS::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical == m_dwMapBlk1)
            physical[s] = m_Map_PhyBlk_1[s];
        else if (logical == m_dwMapBlk2)
            physical[s] = m_Map_PhyBlk_2[s];
        else
            physical[s] = HiffsReplacementOf(m_BadBlkTable_p[s], m_BadBlkListed[s], logical);
    }
}

void BBMgr_TD_HIFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_dwMapBlk1 && block != m_dwMapBlk2)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = block == m_dwMapBlk1 ? m_pSector0[s] : m_pSector1[s];
}

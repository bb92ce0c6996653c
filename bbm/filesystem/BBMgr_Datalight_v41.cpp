#include "BBMgr_Datalight_v41.h"

#include <cstdio>
#include <initializer_list>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(210, "Datalight FlashFX Pro 4.1", BBMgrDatalight_v41::Construct);

namespace {
const u32 kSectorBytes = 512;
const u32 kCodeBytes = 3;
const u8 kBlockStatus = 0x0F;
}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS),
      m_wEcc1Pos(12),
      m_wEcc2Pos(8),
      m_wStatusPos(7),
      m_bHwEcc(0),
      m_bHeaderEcc(1) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() noexcept(false) { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    const u32 S = m_spare_sz_bytes;
    u32 value = 0;
    m_wEcc1Pos = 12;
    m_wEcc2Pos = 8;
    // A position is taken when its three code bytes fit the spare area.
    if (m_api_p->SFValueGet("ECC1 store from", &value) && static_cast<u64>(value) + kCodeBytes <= S)
        m_wEcc1Pos = static_cast<u16>(value);
    if (m_api_p->SFValueGet("ECC2 store from", &value) && static_cast<u64>(value) + kCodeBytes <= S)
        m_wEcc2Pos = static_cast<u16>(value);
    m_wStatusPos = static_cast<u16>(m_wEcc2Pos - 1);
    if (m_api_p->SFValueGet("Hardware ECC", &value) && value == 1) {
        m_bHwEcc = 1;
        m_wStatusPos = 3;
    }
    if (m_api_p->SFValueGet("Block Status Position", &value)) m_wStatusPos = static_cast<u16>(value);

    char line[120];
    if (m_bHwEcc) {
        m_api_p->EvtLogPost("HW ECC will be used for the header.");
    } else {
        std::snprintf(line, sizeof line, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      m_wEcc1Pos, m_wEcc2Pos);
        m_api_p->EvtLogPost(line);
    }
    if (m_wStatusPos < S) {
        std::snprintf(line, sizeof line,
                      "Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_wStatusPos);
        m_api_p->EvtLogPost(line);
    }
    if (m_api_p->SFValueGet("FlashFX: Header ECC", &value) && value == 0) m_bHeaderEcc = 0;
}

void BBMgrDatalight_v41::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < m_dwUserBlks || page != 0) return;
    const u32 copy = block - m_dwUserBlks;
    if (copy >= 2) return;  // the base raised its assertion
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = m_pBMPBuf[s][copy];
        if (m_bHeaderEcc && data[s]) StoreHeaderEcc(data[s]);
    }
}

// The status byte at its place in the buffer as written; the codes over
// the 8-bit layout, at their places in it.
void BBMgrDatalight_v41::StoreHeaderEcc(u8* page) {
    const u32 M = m_mainarea_sz_bytes, S = m_spare_sz_bytes;
    if (m_wStatusPos < S) page[M + m_wStatusPos] = kBlockStatus;
    if (m_bHwEcc) return;
    const bool wide = m_dev_word_size == 2;
    if (wide) BBMgr_SwapEndian(page, m_dwPageBytes, nullptr, 16);
    const u32 distance = m_wEcc1Pos > m_wEcc2Pos ? m_wEcc1Pos - m_wEcc2Pos : m_wEcc2Pos - m_wEcc1Pos;
    // Whole sectors of the main area only: a code never reads past it.
    for (u32 j = 0; kSectorBytes * (j + 1) <= M; ++j) {
        if (kCodeBytes * j + kCodeBytes > distance) break;
        const u32 e = DclEccGenerate(page + kSectorBytes * j, kSectorBytes);
        const u8 code[kCodeBytes] = {static_cast<u8>(e >> 14), static_cast<u8>(e >> 6),
                                     static_cast<u8>((e << 2) | 3)};
        for (u32 at : {static_cast<u32>(m_wEcc1Pos), static_cast<u32>(m_wEcc2Pos)}) {
            const u32 first = at + kCodeBytes * j;
            if (first + kCodeBytes > S) continue;
            for (u32 k = 0; k < kCodeBytes; ++k) page[M + first + k] = code[k];
        }
    }
    if (wide) BBMgr_SwapEndian(page, m_dwPageBytes, nullptr, 16);
}

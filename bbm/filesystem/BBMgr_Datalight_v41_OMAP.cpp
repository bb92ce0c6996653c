#include "BBMgr_Datalight_v41_OMAP.h"

#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(212, "FlashFX Pro 4.1 with OMAP", BBMgrDatalight_v41_OMAP::Construct);

namespace {
const u32 kClearedSpareByte = 3;  // of the 8-bit layout
const int kEveryOnChipEcc = 15;
}  // namespace

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS), m_wEccPos(2), m_dwOmapEccBlkCnt(4) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() noexcept(false) {
    dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n");
}

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    u32 value = 0;
    m_dwOmapEccBlkCnt = 4;
    if (m_api_p->SFValueGet("OMAP ECC Block Cnt", &value)) m_dwOmapEccBlkCnt = value;
    m_wEccPos = 2;
    char line[120];
    if (m_api_p->SFValueGet("ECC store from", &value)) {
        const s64 limit = static_cast<s64>(m_spare_sz_bytes) - static_cast<s64>(m_mainarea_sz_bytes / 512) * 3;
        if (static_cast<s64>(value) < limit) {
            m_wEccPos = static_cast<u16>(value);
        } else {
            std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          static_cast<int>(value), static_cast<int>(limit - 1));
            m_api_p->EvtLogPost(line);
        }
    }
    std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_wEccPos);
    m_api_p->EvtLogPost(line);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < m_dwUserBlks || page != 0) return;
    const u32 copy = block - m_dwUserBlks;
    if (copy >= 2) return;  // the base raised its assertion
    mode = DATA_MODE_PER_SOCKET;
    // On a 16-bit device the buffer holds each pair exchanged.
    const u32 at = m_mainarea_sz_bytes + (m_dev_word_size == 2 ? kClearedSpareByte ^ 1u : kClearedSpareByte);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = m_pBMPBuf[s][copy];
        if (data[s] && m_spare_sz_bytes > kClearedSpareByte) data[s][at] = 0x00;
    }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block < static_cast<int>(m_dwOmapEccBlkCnt) ? 0 : kEveryOnChipEcc;
}

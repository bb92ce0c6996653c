#include "BBMgr_Datalight_v33_BCM5892.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(208, "FlashFX Pro 3.3 with BCM5892", BBMgrDatalight_v33_BCM5892::Construct);

namespace {

const u8 kSpareTag[4] = {0x42, 0x64, 0xD9, 0x12};
const u8 kStatus = 0x0F;

}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v33(BB_SCHEME_CTOR_ARGS), m_wEccPos(0) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() noexcept(false) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    const u32 M = m_mainarea_sz_bytes, S = m_spare_sz_bytes, n = M / 512;
    m_wEccPos = M == 512 ? 8 : 32;
    char msg[128];
    u32 value = 0;
    if (m_api_p->SFValueGet("ECC store from", &value)) {
        if (static_cast<u64>(value) + 3 * n + 2 <= S) {
            m_wEccPos = static_cast<u16>(value);
        } else {
            snprintf(msg, sizeof msg, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                     static_cast<int>(value), static_cast<int>(S) - static_cast<int>(3 * n + 2));
            m_api_p->EvtLogPost(msg);
        }
    }
    snprintf(msg, sizeof msg, "ECC result store from #%d byte of spare area, 0 based.\n", m_wEccPos);
    m_api_p->EvtLogPost(msg);
    // The default place, or the tag, may not fit a small spare area.
    const u32 tagEnd = M == 512 ? 5 : 6;
    if ((M == 512 || M == 2048) && (m_wEccPos + 3 * n + 2 > S || tagEnd > S)) {
        snprintf(msg, sizeof msg, "A spare area of %u bytes cannot hold the BCM5892 header codes",
                 static_cast<unsigned>(S));
        ThrowError(552, __LINE__, __FILE__, msg);
    }
}

int BBMgrDatalight_v33_BCM5892::BadBlocksReadNotify() { return BBMgrDatalight_v33::BadBlocksReadNotify(); }

// Tag, status, the sector codes and the tag's code, on the page in its
// 8-bit layout.
void BBMgrDatalight_v33_BCM5892::SpareCodes(u8* page) {
    const u32 M = m_mainarea_sz_bytes, S = m_spare_sz_bytes, n = M / 512;
    u8* spare = page + M;
    u32 tagLength;
    if (M == 512) {
        std::memcpy(spare, kSpareTag, 4);
        spare[4] = kStatus;
        tagLength = 8;
    } else if (M == 2048) {
        spare[1] = kStatus;
        std::memcpy(spare + 2, kSpareTag, 4);
        tagLength = 32;
    } else {
        ThrowError(553, __LINE__, __FILE__, "Page size note supported yet!\n");
        return;
    }
    DbbmSectorCodes(page, n, spare + m_wEccPos);
    u8 block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare, tagLength < S ? tagLength : S);
    const u32 t = NANDCalcSwEcc(block, sizeof block);
    spare[m_wEccPos + 3 * n] = static_cast<u8>(~t);
    spare[m_wEccPos + 3 * n + 1] = static_cast<u8>(~(t >> 12));
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                             ImagePageInfo& info) {
    BBMgrDatalight_v33::PageDataGet(block, page, mode, data, info);
    if (!m_dbbm.IsHeaderPage(block, page)) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BBMgr_SwapEndian(data[s], 0, nullptr, 0);
        SpareCodes(data[s]);
        BBMgr_SwapEndian(data[s], 0, nullptr, 0);
    }
}

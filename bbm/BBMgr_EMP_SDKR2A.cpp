#include "BBMgr_EMP_SDKR2A.h"

#include <algorithm>
#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(146, "EMP File System for SDKR2A", BBMgr_EMP_SDKR2A::Construct);

BBMgr_EMP_SDKR2A::BBMgr_EMP_SDKR2A(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark() {}

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() noexcept(false) {
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
    dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n");
}

void BBMgr_EMP_SDKR2A::Initialize() {
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark) return;
    u16* table = static_cast<u16*>(m_api_p->MemBufGet(18));
    if (!table) return;
    m_pSpecialBBmark = table;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        ThrowError(553, __LINE__, __FILE__, "device\tdata width specified niether 16\tnor\t8!?");
        return;
    }
    // The low bytes of spare words 0, 1 and 5 each carry a full mark.
    static const u16 kKinds[9] = {3, 3, 0, 0, 0, 3, 15, 0, 0};
    std::copy(kKinds, kKinds + 9, table);
}

void BBMgr_EMP_SDKR2A::BlockNumTranslate(u32 logical, u32* physical) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, logical, 0);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_EMP_SDKR2A::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_EMP_SDKR2A::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[64];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (u32 k = 0; k < m_BadBlkListed[i]; ++k) {
            u32 b = m_BadBlkTable_p[i][k].blk;
            if (b == 0)
                snprintf(msg, sizeof msg, "\tMBBS block of DUT%d\tis bad\n", i + 1);
            else if (b == 1)
                snprintf(msg, sizeof msg, "\tIFBS block of DUT%d\tis bad\n", i + 1);
            else
                continue;
            m_api_p->EvtLogPost(msg);
            if ((m_api_p->MisCompareReport(6, static_cast<u8>(1u << i), 0, 0) & 0xFF) == 0) result = 1;
        }
    }
    return result;
}

int BBMgr_EMP_SDKR2A::HasSpecialBBmark() { return 1; }

u16* BBMgr_EMP_SDKR2A::GetSpecialBBmark() { return m_pSpecialBBmark; }

#include "BBMgr_2_1000_LogBlock_Skip.h"

#include <algorithm>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(54, "1000 Logical Block Skip 2.0", BBMgr_2_1000_LogBlock_Skip::Construct);

BBMgr_2_1000_LogBlock_Skip::BBMgr_2_1000_LogBlock_Skip(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_wZones(0) {}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() noexcept(false) {
    dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_wZones = static_cast<u16>(m_dev_blocks / 1024);
    if (m_wZones == 0) {
        ThrowError(553, __LINE__, __FILE__, "Device does not contain the correct number of blocks for this method");
        return;
    }
    BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(u32 logical, u32* physical) {
    u32 zone = logical / 1000;
    u32 candidate = logical + 24 * zone;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, candidate, 1024 * zone);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - 24u * m_wZones); }

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

// A whole zone has room for 24 bad blocks; one more would push the zone's
// last logical blocks onto the next zone's first ones.
int BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return ZoneBadBlockCheck(m_api_p, m_BadBlkTable_p, m_BadBlkListed, m_wZones, 24);
}

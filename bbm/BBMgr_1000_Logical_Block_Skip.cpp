#include "BBMgr_1000_Logical_Block_Skip.h"

#include <algorithm>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(21, "1000 Logical Block Skip", BBMgr_1000_Logical_Block_Skip::Construct);

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_wZones(static_cast<u16>(dev_blocks / 1024)) {
    u32 value = 0;
    if (m_api_p->SFValueGet("Bad Block Marker Offset", &value) && value == 1) {
        if (m_mainarea_sz == 2048)
            m_bb_mark_offset = 53;
        else
            ThrowError(553, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    }
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() noexcept(false) {
    dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
    if (m_wZones == 0) {
        ThrowError(553, __LINE__, __FILE__, "Device does not contain the correct number of blocks for this method");
        return;
    }
    BadBlockMgr::Initialize();
}

// Zone 0 holds block 0 and logical blocks 1 to 1000; zone z >= 1 holds
// logical blocks 1000z + 1 to 1000z + 1000 from physical block 1024z.
void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(u32 logical, u32* physical) {
    u32 zone = logical == 0 ? 0 : (logical - 1) / 1000;
    u32 candidate = zone == 0 ? logical : logical + 24 * zone - 1;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, candidate, 1024 * zone);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks - (24u * m_wZones - 1));
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return ZoneBadBlockCheck(m_api_p, m_BadBlkTable_p, m_BadBlkListed, m_wZones, 22);
}

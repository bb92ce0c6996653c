#include "BBMgr_PAN_No_Map_Config.h"

#include <algorithm>
#include <cstdio>

#include "PanBootArea.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(169, "PAN No Map Config style", BBMgrPAN_No_Map_Config::Construct);

BBMgrPAN_No_Map_Config::BBMgrPAN_No_Map_Config(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwAreaBlks(0),
      m_dwReservedBlks(0),
      m_dwAllowedBadBlks(0),
      m_pdwBlockMap() {
    if (!findNumBootBlocks(m_mainarea_sz, m_pages_per_blk, m_dwAreaBlks, m_dwReservedBlks)) {
        ThrowError(40, __LINE__, __FILE__, "Device with these parameters is not found in table");
        return;
    }
    m_dwAllowedBadBlks = m_dwReservedBlks;
    for (auto& map : m_pdwBlockMap) map = new u32[m_dwAreaBlks]();
}

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() noexcept(false) {
    dbgprintf("BBMgrPAN_No_Map_Config: dtor\n");
    for (auto& map : m_pdwBlockMap) {
        delete[] map;
        map = nullptr;
    }
}

void BBMgrPAN_No_Map_Config::Initialize() {
    BadBlockMgr::Initialize();
    u32 value = 0;
    if (m_api_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &value)) m_dwAllowedBadBlks = value;
    // No commit follows, as the host applies the settings on its own.
    for (u32 b = m_dwAreaBlks - m_dwReservedBlks; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
}

int BBMgrPAN_No_Map_Config::BadBlocksReadNotify() {
    // Unlike most schemes this one goes on after the base checks, and
    // builds the maps of dropped sockets too.
    int result = BadBlockMgr::BadBlocksReadNotify();
    char msg[96];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_BadBlkTable_p[s];
        const u32 n = list ? m_BadBlkListed[s] : 0;
        const int shown = static_cast<int>(SocketNumChange(s + 1));
        u32 inArea = 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk < m_dwAreaBlks) ++inArea;
        if (inArea > m_dwAllowedBadBlks) {
            snprintf(msg, sizeof msg, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)", shown,
                     static_cast<int>(inArea));
            result |= SocketFailReport(m_api_p, s, msg);
        }
        if (!m_pdwBlockMap[s]) continue;
        if (!BuildBootAreaMap(list, n, m_dwAreaBlks, m_dwReservedBlks, m_pdwBlockMap[s])) {
            ThrowError(40, __LINE__, __FILE__, "Too many bad blocks in Device");
            return 1;
        }
    }
    return result;
}

void BBMgrPAN_No_Map_Config::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_dwAreaBlks) return ThrowError(40, __LINE__, __FILE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] : logical;
}

u32 BBMgrPAN_No_Map_Config::NumBlocksProgGet() { return std::min(m_img_blocks, m_dwAreaBlks - m_dwReservedBlks); }

u32 BBMgrPAN_No_Map_Config::NumBlocksReadGet() { return NumBlocksProgGet(); }

#include "BBMgr_Skip_with_Check_image_ECC.h"

#include <cstdio>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(254, "Skip with Check image ECC", BBMgr_Skip_with_Check_image_ECC::Construct);

BBMgr_Skip_with_Check_image_ECC::BBMgr_Skip_with_Check_image_ECC(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() noexcept(false) {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    if (logical == 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
}

// The base checks without the block-0 rule: a bad block 0 is neither
// reported nor counted against the required-good area.
int BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
    int result = 0;
    char msg[96];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 n = m_BadBlkListed[i];
        int shown = static_cast<int>(SocketNumChange(i + 1));
        bool failed = false;
        if (n > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", shown, static_cast<int>(n + 1));
            m_BadBlkListed[i] = m_blk_bad_max;
            failed = true;
        } else {
            u64 areaEnd = static_cast<u64>(m_needed_good_blk_start) + m_needed_good_blk_size;
            for (u32 k = 0; k < n && !failed; ++k) {
                u32 b = m_BadBlkTable_p[i][k].blk;
                if (b != 0 && b >= m_needed_good_blk_start && b < areaEnd) {
                    snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d", shown);
                    failed = true;
                }
            }
        }
        if (!failed) continue;
        result |= SocketFailReport(m_api_p, i, msg);
    }
    return result;
}

int BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return 1; }

#include "BBMgr_QualcommEFS.h"

#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(9, "Qualcomm MSM6100 EFS style", BBMgr_QualcommEFS::Construct);

BBMgr_QualcommEFS::BBMgr_QualcommEFS(BB_SCHEME_CTOR_PARAMS) : EfsPartitionScheme(BB_SCHEME_CTOR_ARGS) {}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() noexcept(false) { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

bool BBMgr_QualcommEFS::SocketCheckFails(int socket, char* msg, size_t size) {
    int shown = static_cast<int>(SocketNumChange(socket + 1));
    u32 n = m_BadBlkListed[socket];
    u32 below = ListedBeforeFS(socket, false);
    if (n > m_blk_bad_max)
        snprintf(msg, size, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(n), shown,
                 static_cast<int>(m_blk_bad_max));
    else if (ListedBeforeFS(socket, true) != below)
        snprintf(msg, size, "Device FS Start block is bad on DUT %d.", shown);
    else if (below > m_dwPadBlks)
        PaddingMessage(msg, size, shown);
    else
        return false;
    return true;
}

#include "BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(56, "Qualcomm MSM6280 EFS style", BBMgr_Qualcomm6280EFS::Construct);

BBMgr_Qualcomm6280EFS::BBMgr_Qualcomm6280EFS(BB_SCHEME_CTOR_PARAMS) : BBMgr_QualcommEFS(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() noexcept(false) { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

// A bad file-system start block is not fatal here: it counts against the
// padding and the file system begins at the next good block.
bool BBMgr_Qualcomm6280EFS::SocketCheckFails(int socket, char* msg, size_t size) {
    int shown = static_cast<int>(SocketNumChange(socket + 1));
    u32 n = m_BadBlkListed[socket];
    if (n > m_blk_bad_max || n > m_dwPadBlks)
        snprintf(msg, size, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(n), shown);
    else if (ListedBeforeFS(socket, true) > m_dwPadBlks)
        PaddingMessage(msg, size, shown);
    else
        return false;
    return true;
}

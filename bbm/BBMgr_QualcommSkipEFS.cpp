#include "BBMgr_QualcommSkipEFS.h"

#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(43, "Qualcomm MSM EFS Skip", BBMgr_QualcommSkipEFS::Construct);

BBMgr_QualcommSkipEFS::BBMgr_QualcommSkipEFS(BB_SCHEME_CTOR_PARAMS) : EfsPartitionScheme(BB_SCHEME_CTOR_ARGS) {}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() noexcept(false) { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

// No separate check of the file-system start block: a bad one counts
// against the padding.
bool BBMgr_QualcommSkipEFS::SocketCheckFails(int socket, char* msg, size_t size) {
    int shown = static_cast<int>(SocketNumChange(socket + 1));
    u32 n = m_BadBlkListed[socket];
    if (n > m_blk_bad_max)
        snprintf(msg, size, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(n), shown,
                 static_cast<int>(m_blk_bad_max));
    else if (ListedBeforeFS(socket, true) > m_dwPadBlks)
        PaddingMessage(msg, size, shown);
    else
        return false;
    return true;
}

void BBMgr_QualcommSkipEFS::MapBlocks() {
    bool eraseChanged = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        EfsMapBuilder map(m_pdwBlockMap[i], m_dev_blocks, m_BadBlkTable_p[i], m_BadBlkListed[i]);
        u32 j = map.CodePart(m_dwCodePartSize);
        // The gap goes on from the code part inside the padding; what no
        // longer fits below the file-system start is neither mapped nor
        // erased.
        u32 k = m_dwCodePartSize;
        for (; k < m_dwImageFSStart && k < m_dev_blocks; ++k, ++j) {
            while (j < m_dwDeviceFSStart && map.IsBad(j)) ++j;
            if (j >= m_dwDeviceFSStart) {
                map.Set(k, EFS_NO_BLOCK);
                m_api_p->BlockEnableSet(0, k, 0);
                eraseChanged = true;
            } else {
                map.Set(k, j);
            }
        }
        map.FsPart(k, NumBlocksProgGet(), m_dwDeviceFSStart);
    }
    if (eraseChanged) m_api_p->BlockEnableCommit();
}

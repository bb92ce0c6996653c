#include "EfsPartitionScheme.h"

#include <algorithm>
#include <cstdio>

#include "SkipVariantHelpers.h"

EfsPartitionScheme::EfsPartitionScheme(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwImageFSStart(1023),
      m_dwDeviceFSStart(1023),
      m_dwPadBlks(0),
      m_dwCodePartSize(900),
      m_szDeviceFSStartName("EFS: Device Start block"),
      m_szImageFSStartName("EFS: Image Start block"),
      m_szCodePartSizeName("EFS: Boot/Code Partition Size"),
      m_pdwBlockMap() {}

EfsPartitionScheme::~EfsPartitionScheme() noexcept(false) {
    for (auto& map : m_pdwBlockMap) {
        if (map) m_api_p->MemBufFree(map);
        map = nullptr;
    }
}

void EfsPartitionScheme::Initialize() {
    BadBlockMgr::Initialize();
    u32 value = 0;
    if (m_api_p->SFValueGet(m_szDeviceFSStartName, &value)) m_dwDeviceFSStart = value;
    if (m_api_p->SFValueGet(m_szImageFSStartName, &value)) m_dwImageFSStart = value;
    if (m_api_p->SFValueGet(m_szCodePartSizeName, &value)) m_dwCodePartSize = value;
    if (m_dwDeviceFSStart < m_dwImageFSStart) {
        ThrowError(553, __LINE__, __FILE__, "Device FS start is less than the Image FS start.");
        return;
    }
    // A code partition reaching into the file-system part would share its
    // blocks with the file system.
    if (m_dwDeviceFSStart < m_dwCodePartSize) {
        ThrowError(553, __LINE__, __FILE__, "Device FS start is less than the Boot/Code Partition Size.");
        return;
    }
    m_dwPadBlks = m_dwDeviceFSStart - m_dwCodePartSize;
    for (auto& map : m_pdwBlockMap) {
        if (map) continue;
        map = static_cast<u32*>(
            SchemeMemBufGet(m_api_p, 4 * m_dev_blocks, "Allocation of EFS block maps Failed.", __LINE__, __FILE__));
        if (!map) return;
        std::fill(map, map + m_dev_blocks, EFS_NO_BLOCK);
    }
    // Blocks past the device have nothing to program: the sizes are the
    // job's, not bounded by the device.
    const u32 gapEnd = std::min(m_dwImageFSStart, m_dev_blocks);
    for (u32 b = m_dwCodePartSize; b < gapEnd; ++b) m_api_p->BlockEnableSet(1, b, 0);
    // Without the commit the host would still program the unmapped gap.
    if (m_dwCodePartSize < m_dwImageFSStart) m_api_p->BlockEnableCommit();
}

void EfsPartitionScheme::BlockNumTranslate(u32 logical, u32* physical) {
    // The maps end with the device; so does what the engine may address.
    if (logical >= m_dev_blocks) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    const u32 gapEnd = m_dwImageFSStart - 1;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 p = m_pdwBlockMap[i][logical];
        if (p == EFS_NO_BLOCK && m_dwImageFSStart >= 1 && gapEnd < m_dev_blocks) p = m_pdwBlockMap[i][gapEnd];
        physical[i] = p;
        if (p != EFS_NO_BLOCK && p >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

int EfsPartitionScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[128];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (SocketCheckFails(i, msg, sizeof msg)) result |= SocketFailReport(m_api_p, i, msg);
    if (result == 0) MapBlocks();
    return result;
}

void EfsPartitionScheme::MapBlocks() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        EfsMapBuilder map(m_pdwBlockMap[i], m_dev_blocks, m_BadBlkTable_p[i], m_BadBlkListed[i]);
        map.CodePart(m_dwCodePartSize);
        // The gap stays unmapped; the file system follows the code or the
        // gap, whichever ends later.
        u32 from = m_dwCodePartSize > m_dwImageFSStart ? m_dwCodePartSize : m_dwImageFSStart;
        map.FsPart(from, NumBlocksProgGet(), m_dwDeviceFSStart);
    }
}

u32 EfsPartitionScheme::ListedBeforeFS(int socket, bool withFSStart) const {
    u32 count = 0;
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k) {
        u32 b = m_BadBlkTable_p[socket][k].blk;
        if (b < m_dwDeviceFSStart || (withFSStart && b == m_dwDeviceFSStart)) ++count;
    }
    return count;
}

void EfsPartitionScheme::PaddingMessage(char* msg, size_t size, int shown) const {
    snprintf(msg, size,
             "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
             static_cast<int>(m_dwPadBlks), shown);
}

EfsMapBuilder::EfsMapBuilder(u32* map, u32 devBlocks, const BadBlockMgr::BadBlkTable* list, u32 listed)
    : m_map(map), m_devBlocks(devBlocks), m_bad(devBlocks, false) {
    std::fill(map, map + devBlocks, EFS_NO_BLOCK);
    for (u32 k = 0; k < listed; ++k)
        if (list[k].blk < devBlocks) m_bad[list[k].blk] = true;
}

u32 EfsMapBuilder::CodePart(u32 size) {
    u32 j = 0;
    // The map ends with the device, however large the part.
    for (u32 k = 0; k < size && k < m_devBlocks; ++k) {
        while (IsBad(j)) ++j;
        Set(k, j++);
    }
    return j;
}

void EfsMapBuilder::FsPart(u32 from, u32 end, u32 deviceFSStart) {
    u32 j = deviceFSStart;
    for (u32 k = from; k < end; ++k) {
        while (IsBad(j)) ++j;
        Set(k, j++);
    }
}

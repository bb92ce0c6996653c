// What the EFS schemes share: a boot/code partition skipped from block 0
// and an embedded file-system partition skipped from a fixed physical block,
// with the image blocks between them left out of programming.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"

const u32 EFS_NO_BLOCK = 0xFFFFFFFF;

class EfsPartitionScheme : public BBMgr_Qualcomm {
public:
    explicit EfsPartitionScheme(BB_SCHEME_CTOR_PARAMS);

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    // The socket's map entry; an unmapped block takes the entry of the
    // image's last block before its file-system start.
    void BlockNumTranslate(u32 logical, u32* physical) override;
    // The base checks, then each socket's first failing check of the
    // scheme; the maps are built when no failure was refused.
    int BadBlocksReadNotify() override;
    ~EfsPartitionScheme() noexcept(false) override;

protected:
    // Formats the message of the socket's first failing check; false when
    // the socket passes.
    virtual bool SocketCheckFails(int socket, char* msg, size_t size) = 0;
    // Code part, unmapped gap, file-system part.
    virtual void MapBlocks();

    // The socket's listed bad blocks below the device's file-system start,
    // with or without that block itself.
    u32 ListedBeforeFS(int socket, bool withFSStart) const;
    // "There are too many bad blocks before the FS start ..." for a socket.
    void PaddingMessage(char* msg, size_t size, int shown) const;

    u32 m_dwImageFSStart;
    u32 m_dwDeviceFSStart;
    u32 m_dwPadBlks;
    u32 m_dwCodePartSize;
    const char* m_szDeviceFSStartName;
    const char* m_szImageFSStartName;
    const char* m_szCodePartSizeName;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
};

// Builds one socket's map of devBlocks entries; entries that no step writes
// stay EFS_NO_BLOCK.
class EfsMapBuilder {
public:
    EfsMapBuilder(u32* map, u32 devBlocks, const BadBlockMgr::BadBlkTable* list, u32 listed);
    bool IsBad(u32 block) const { return block < m_bad.size() && m_bad[block]; }
    void Set(u32 logical, u32 physical) {
        if (logical < m_devBlocks) m_map[logical] = physical;
    }
    // Logical 0 to size - 1 on the good blocks from physical 0; answers the
    // next physical block.
    u32 CodePart(u32 size);
    // Logical from to end - 1 on the good blocks from physical deviceFSStart.
    void FsPart(u32 from, u32 end, u32 deviceFSStart);

private:
    u32* m_map;
    u32 m_devBlocks;
    std::vector<bool> m_bad;
};

// What the two MTK WCT schemes share: code partitions placed by the skip
// rule or drawn from the image's map table, the boot header, FOTA and
// partition block-map pages, an ex-header, and a file-system area in the
// FMD4 or FMD5 layout. The V306 revision's differences are switched on by
// its flag.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "MtkSpareArea.h"

class MtkWctScheme : public BBMgr_Qualcomm {
public:
    MtkWctScheme(BB_SCHEME_CTOR_PARAMS, bool v306);

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~MtkWctScheme() noexcept(false) override;

protected:
    static constexpr u32 kPartitions = 16;
    static constexpr u32 kExHeaderBytes = 128;

    // A file-system region of the FMD5 layout, as its header gives it.
    struct Fmd5Region {
        u32 first;  // logical block of the header
        u32 leading, groupNum, physicalBlkNum, dataBlkNum, rvdBlkStartAddr, tableSize;
        bool firstPartition;  // the region belongs to the first file-system partition
        std::vector<u32> list;
    };
    // One FMD5 remap record (host memory).
    struct Fmd5Remap {
        u8 region;
        u16 dataIndex;
        u8 group;
        u16 nextOrdinal;
        u16 ordinal;
    };
    enum PageKind { kImage, kBootHeader, kFotaHeader, kFotaSpace, kFotaList, kExHeader, kBlockMap, kPattern, kMapTable };

    u32 Mode() const { return m_Feature & 3; }
    bool Fmd5() const { return m_dwFMDVersion == 0x500; }
    bool Present(u32 k) const { return m_dwPartitionStartBlock[k] != 0xFFFFFFFF; }
    u32 Attr(u32 k) const { return k < kPartitions ? m_dwPartitionAttribute[k] : 0; }
    // The block a page names for a logical block: the physical block, or
    // with FMD5 its map-table index.
    u32 Named(int socket, u64 logical) const;
    u32 PhysicalOf(int socket, u64 logical) const;
    int Fail(int socket, const char* msg);
    u32 SocketShown(int socket) const { return SocketNumChange(static_cast<u32>(socket) + 1); }

    void ReadFeatures();
    void ReadPartitions();
    void ReadFmd4Table();
    void ReadFmd5Table();
    void WalkFmd5Regions();
    void AllocateBuffers();
    void SetBlockEnables();
    void CheckImageRules();
    int FotaCount(bool space) const;

    int MapFmd4();
    int MapFmd5();
    // The FMD5 code area of one socket: answers false when the socket failed.
    bool PlaceFmd5Code(int socket, class MtkSocketMap& map);
    bool PlaceFmd5Area(int socket, class MtkSocketMap& map, int& result);
    // The socket's ex-header: the image's 128 bytes with the blocks of
    // partition 1.
    void BuildExHeader(int socket, u8* header);
    void PatchExHeader(int socket, u8* header) const;
    void ReadExHeader(u32 block, u8* header);

    PageKind Classify(u32 block, u32 page, u32* which) const;
    void BuildPage(PageKind kind, u32 which, u32 block, u32 page, int socket, u8* buf);
    void SpaceEntries(int socket, u32 e, u32 n, struct MtkSpaceEntry* entries) const;
    void BuildSpacePage(int socket, u8* buf);
    void BuildListPage(int socket, u8* buf);
    void BuildExHeaderPage(int socket, u32 block, u32 page, u8* buf);
    void BuildMapTablePage(int socket, u32 region, u32 page, u8* buf);
    void SetSpare(u8* page, bool fsPage, const u32* value);

    // Features and partitions.
    u32 m_dwPartitionStartBlock[kPartitions];
    u32 m_dwPartitionSize[kPartitions];
    u32 m_dwPartitionAttribute[kPartitions];
    u32 m_dwPartitionMaxblocks[kPartitions];
    u32 m_dwECCVersion;
    u32 m_dwFMDVersion;
    u32 m_Feature;
    u32 m_num_code_partitions;
    u32 m_num_fs_partitions;
    u32 m_dwMapTableOffset;
    u32 m_dwMaxPartitions;
    // Per-socket maps and pages.
    u32* m_dwBlockMap[MAX_SOCKET_NUM];
    u32* m_dwMapTableIndex[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u8* m_pattern_data;
    u8* m_pExHeader[MAX_SOCKET_NUM];
    // The file-system area.
    u32 m_FS_Start_L;
    u32 m_FS_Start_P;
    u32 m_dwFSBlocks;
    u16 m_region_num;
    u32 m_logical_blk_num;
    u32 m_dwHeaderBlock;
    u32* m_BadBlksInRegion[MAX_SOCKET_NUM];
    bool m_bFileSystem;
    u16 m_ex_header0;
    u16 m_ex_header1;
    u32 m_ex_addr;
    Fmd5Remap* m_pRemap[MAX_SOCKET_NUM];
    u32* m_logical_remap_blk;  // per region: log_blk_num, mapping_table_size
    // The revision.
    bool m_v306;
    u32 m_dwUImageIndex;
    u8* m_pExHeaderWork;  // V306: one buffer for all sockets
    // What the image gives, read once per job.
    std::vector<u32> m_tableEntries;  // FMD4 file-system entries or the FMD5 code table
    std::vector<Fmd5Region> m_regions;
    u32 m_remapCount[MAX_SOCKET_NUM];
    bool m_failed[MAX_SOCKET_NUM];  // failed by the checks before the maps: not placed
    MtkSpareFamily m_family;
};

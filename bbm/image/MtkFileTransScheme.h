// What the two older MTK image schemes share: sixteen required partitions,
// code partitions skip-mapped from physical 0, a boot header page, a FOTA
// list page, partition block-map pages and an FMD4 file-system area. The
// FDM 4.5 form adds partition slots, the full FOTA pages and the version-2
// spare layout, switched on by its flag. Neither exchanges the byte pairs
// of x16 pages.
#pragma once
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "MtkSpareArea.h"

class MtkFileTransScheme : public BBMgr_Qualcomm {
public:
    MtkFileTransScheme(BB_SCHEME_CTOR_PARAMS, bool fdm45);

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~MtkFileTransScheme() noexcept(false) override;

protected:
    static constexpr u32 kPartitions = 16;
    enum PageKind { kImage, kBootHeader, kFotaHeader, kFotaSpace, kFotaList, kBlockMap, kPattern };

    bool Present(u32 k) const { return m_dwStart[k] != 0xFFFFFFFF; }
    bool FullForm() const { return m_fdm45 && !(m_dwFeatureSet & 1); }
    u32 PhysicalOf(int socket, u64 logical) const;
    // The full form's first partition placed from slots (h) and the first
    // partition from 2 up that is no plain code partition (e).
    void FullFormRange(u32* h, u32* e) const;
    PageKind Classify(u32 block, u32 page, u32* which) const;
    void BuildListPage(int socket, u8* buf) const;
    void BuildSpacePage(int socket, u8* buf) const;
    void SetSpare(u8* page, bool fsPage, u32 value) const;

    u32 m_dwStart[kPartitions];
    u32 m_dwSize[kPartitions];
    u32 m_dwCodeFlag[kPartitions];
    u32 m_dwFlag[kPartitions];  // the M flag, or the MR flag of the FDM 4.5 form
    u32 m_dwMaxBlocks[kPartitions];
    u32* m_dwBlockMap[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u32 m_Codepart_num;
    u32 m_FS_Start;
    u32 m_region_num;
    u32 m_logical_blk_num;
    u32* m_BadBlksInRegion[MAX_SOCKET_NUM];
    bool m_bFileSystem;
    u32 m_dwVersion;
    u32 m_dwFeatureSet;
    bool m_fdm45;
    std::vector<u32> m_tableEntries;  // the region table that follows the pattern blocks
    MtkSpareFamily m_family;
};

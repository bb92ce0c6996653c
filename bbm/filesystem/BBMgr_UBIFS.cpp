// Scheme 282: the UBI partition image with template pages. Page 0 of each
// padding block of a UBI partition gets the template page the image carries
// for it (page p + 1 of image block 0); image blocks go as the image has
// them. Padding blocks past the image are cut there, and logical block 0
// then stands for one more padding block on the device's last block.
#include <cstring>

#include "UbiPartitionImage.h"
#include "dbgprintf.h"

class BBMgr_UBIFSMPF : public UbiPartitionImage {
public:
    explicit BBMgr_UBIFSMPF(BB_SCHEME_CTOR_PARAMS)
        : UbiPartitionImage(BB_SCHEME_CTOR_ARGS, "BBMgr_UBIFSMPF"), m_bPadClipped(0) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_UBIFSMPF>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_UBIFSMPF() noexcept(false) override { dbgprintf("BBMgr_UBIFSMPF: dtor\n"); }

private:
    void ReadTemplate(u32 p);
    void TemplatePage(u32 p, u32 block, u32 page, DATA_MODE_E& mode, u8** data) const;

    u8 m_bPadClipped;
};

BB_SCHEME_REGISTRATION(282, "UBIFS Multiple Partition Style", BBMgr_UBIFSMPF::Construct);

void BBMgr_UBIFSMPF::Initialize() {
    dbgprintf("BBMgr_UBIFSMPF::Initialize\n");
    BadBlockMgr::Initialize();
    std::memset(m_Blank_info, 0, sizeof m_Blank_info);
    m_bPadClipped = 0;
    ReadHeader(true);
    CountImageBlocks();
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
    const u32 I = m_img_blocks;
    m_api_p->BlockEnableSet(1, 0, 0);
    m_api_p->BlockEnableCommit();
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const Partition& r = m_part[p];
        if (!IsUbi(p) || r.LSize == 0) continue;
        EnableImageBlocks(p);
        const u64 start = m_tot_img_blks;
        // PSize >= LSize and both below the device: no wrap.
        u64 end = start + r.PSize - r.LSize;
        if (end > I) {
            m_bPadClipped = 1;
            m_api_p->BlockEnableSet(1, 0, 1);
            m_api_p->BlockEnableCommit();
            end = I;
        }
        if (start >= I) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: dwSt < m_img_blocks");
            return;
        }
        if (end > I) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: dwEnd <= m_img_blocks");
            return;
        }
        m_Blank_info[p][0] = static_cast<u32>(start);
        m_Blank_info[p][1] = static_cast<u32>(end);
        dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", static_cast<int>(p),
                  static_cast<int>(start), static_cast<int>(r.PSize), static_cast<int>(r.LSize), static_cast<int>(end));
        for (u64 b = start; b < end; ++b) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
        m_api_p->BlockEnableCommit();
        // The full count even when the range was cut; start < I keeps it in 32 bits.
        m_tot_img_blks = static_cast<u32>(start + r.PSize - r.LSize);
    }
    for (u32 p = 0; p < m_num_partitions; ++p)
        dbgprintf("ubi: [%d], dwinfo -> start = %d, end = %d\n", static_cast<int>(p),
                  static_cast<int>(m_Blank_info[p][0]), static_cast<int>(m_Blank_info[p][1]));
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
    for (u32 b = m_tot_img_blks; b < I; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    AllocMaps();
    for (u32 p = 0; p < m_num_partitions; ++p)
        if (IsUbi(p)) ReadTemplate(p);
    dbgprintf("UBI Loading complete\n");
    AllocBlankPage();
}

void BBMgr_UBIFSMPF::ReadTemplate(u32 p) {
    const u32 F = m_page_sz_bytes;
    // Page 0 of block 0 is the header; the templates follow in the same block.
    if (m_pages_per_blk <= p + 1)
        return ImageError(__LINE__, "Image Error: Template page of partition %d lies past image block 0.", p);
    if (!m_pEcPage[p]) m_pEcPage[p] = HostBytes(F, "Allocation of UBI template page Failed.");
    if (!m_pEcPage[p]) return;
    u8* at = m_pEcPage[p];
    const u64 offset = static_cast<u64>(p + 1) * F;
    if (offset > 0xFFFFFFFFu || m_api_p->ImageBufGet(static_cast<u32>(offset), &at, F) < F)
        return ImageError(__LINE__, "Image Error: Template page of partition %d lies past the image.", p);
}

int BBMgr_UBIFSMPF::BadBlocksReadNotify() {
    dbgprintf("BBMgr_UBIFSMPF::BadBlocksReadNotify\n");
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    MapBlocks();
    if (!m_bPadClipped) return result;
    const u32 last = m_dev_blocks - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map || m_img_blocks == 0) continue;
        // The last block only on a socket without bad blocks, and only when
        // no other logical block of the socket is there already.
        bool taken = false;
        for (u32 k = 1; k < m_img_blocks && !taken; ++k) taken = map[k] == last;
        map[0] = m_BadBlkListed[s] == 0 && !taken ? last : kNoBlock;
    }
    return result;
}

void BBMgr_UBIFSMPF::TemplatePage(u32 p, u32 block, u32 page, DATA_MODE_E& mode, u8** data) const {
    if (page != 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return;
    }
    PaddingPageZero(p, block, mode, data, false);
}

void BBMgr_UBIFSMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block == 0) {
        for (u32 p = 0; p < m_num_partitions; ++p)
            if (m_img_blocks > 0 && InPadding(p, m_img_blocks - 1)) TemplatePage(p, block, page, mode, data);
    } else if (block >= m_tot_real_img_blks && block <= m_tot_img_blks) {
        for (u32 p = 0; p < m_num_partitions; ++p)
            if (InPadding(p, block)) TemplatePage(p, block, page, mode, data);
    }
    NullUnmappedSockets(block, mode, data);
}

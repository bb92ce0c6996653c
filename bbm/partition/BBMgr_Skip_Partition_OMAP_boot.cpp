// Scheme 120: the page-addressed partitions of scheme 149 with partition 1
// as a boot area: every programmed block of it receives image block 0, and
// it keeps exactly one spare block.
#include "BBMgr_Skip_Partition.h"

class BBMgr_SkipMPF_OMAP : public SkipPartitions<16> {
public:
    explicit BBMgr_SkipMPF_OMAP(BB_SCHEME_CTOR_PARAMS)
        : SkipPartitions(BB_SCHEME_CTOR_ARGS, "BBMgr_SkipMPF_OMAP: dtor\n"),
          m_pBootImage(nullptr),
          m_dwPageBytes(m_dev_word_size * (m_mainarea_sz + m_spare_sz)) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_OMAP>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;

private:
    u8* m_pBootImage;
    u32 m_dwPageBytes;
};

BB_SCHEME_REGISTRATION(120, "Skip with Partition style", BBMgr_SkipMPF_OMAP::Construct);

void BBMgr_SkipMPF_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    // The boot partition's Length is set here, whatever the feature says.
    ReadLayout(PART_CHECK_END_BELOW_START | PART_CHECK_LENGTH_ABOVE_SIZE, false);
    if (m_dwPartNum == 0) {
        ThrowError(553, __LINE__, __FILE__, "SMP Partition Number must name the boot partition.");
        return;
    }
    const u32 bootEnd = m_dwPartEnd[0];
    for (u32 b = m_dwPartStart[0]; b < bootEnd && b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 1);
    if (bootEnd < m_dev_blocks) m_api_p->BlockEnableSet(1, bootEnd, 0);
    m_dwPartLength[0] = m_dwPartSize[0] - 1;
    DisableTails(1);
    m_api_p->BlockEnableCommit();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of partition block maps Failed.");

    const u64 blockBytes = static_cast<u64>(m_dwPageBytes) * m_pages_per_blk;
    const u32 room = m_api_p->WorkspaceGet(&m_pBootImage);
    if (!m_pBootImage || room < blockBytes) {
        m_pBootImage = nullptr;
        ThrowError(545, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
        return;
    }
    m_api_p->ImageBufGet(0, &m_pBootImage, static_cast<u32>(blockBytes));
}

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (m_dwPartNum == 0 || block > m_dwPartEnd[0] || !m_pBootImage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    if (page >= m_pages_per_blk) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBootImage + page * m_page_sz_bytes;
}

// Scheme 213: a packed image of up to 32 partitions, each partition's data
// placed at its own start position on the device; positions count good
// blocks from block 0, so bad blocks anywhere below move a partition up.
#include <cstdio>

#include "BadBlockMgr.h"
#include "dbgprintf.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    explicit BBMgr_MTK_MTD_MP(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_dwPhyStartBlock(), m_dwDataStartBlock(), m_dwDataBlocks() {
        dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
        for (u32& s : m_dwPhyStartBlock) s = 0xFFFFFFFF;
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_MTD_MP>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    ~BBMgr_MTK_MTD_MP() noexcept(false) override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

    int IsPartitionUsed(u32 partition) const { return m_dwPhyStartBlock[partition] != 0xFFFFFFFF ? 1 : 0; }

private:
    // The lowest used partition whose data holds the logical block; 32: none.
    u32 PartitionOf(u32 logical) const;

    u32 m_dwPhyStartBlock[32];
    u32 m_dwDataStartBlock[32];
    u32 m_dwDataBlocks[32];
};

BB_SCHEME_REGISTRATION(213, "MTK_MTD_MP", BBMgr_MTK_MTD_MP::Construct);

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const u32 blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
    if (blockBytes == 0) {
        ThrowError(553, __LINE__, __FILE__, "Device block size is 0.");
        return;
    }
    char name[48];
    for (u32 p = 0; p < 32; ++p) {
        m_dwDataStartBlock[p] = 0;
        m_dwPhyStartBlock[p] = 0xFFFFFFFF;
        m_dwDataBlocks[p] = 0;
        u32 value = 0;
        snprintf(name, sizeof name, "Partition %d Physical Start", static_cast<int>(p));
        if (m_api_p->SFValueGet(name, &value)) m_dwPhyStartBlock[p] = value / blockBytes;
        snprintf(name, sizeof name, "Partition %d Data Size", static_cast<int>(p));
        if (m_api_p->SFValueGet(name, &value)) m_dwDataBlocks[p] = value / blockBytes;
        if (p > 0) m_dwDataStartBlock[p] = m_dwDataStartBlock[p - 1] + m_dwDataBlocks[p - 1];
        if (!IsPartitionUsed(p)) continue;
        char line[120];
        snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                 static_cast<int>(p), static_cast<int>(m_dwPhyStartBlock[p]), static_cast<int>(m_dwDataStartBlock[p]),
                 static_cast<int>(m_dwDataBlocks[p]));
        m_api_p->EvtLogPost(line);
    }
    const u32 blocks = NumBlocksProgGet();
    for (u32 b = 0; b < blocks; ++b)
        if (m_api_p->BlockEnableGet(1, b) && PartitionOf(b) == 32) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    m_api_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_api_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

u32 BBMgr_MTK_MTD_MP::PartitionOf(u32 logical) const {
    for (u32 p = 0; p < 32; ++p) {
        if (!IsPartitionUsed(p)) continue;
        // Without wrap: data starts and sizes sum freely.
        const u64 first = m_dwDataStartBlock[p];
        if (logical >= first && logical < first + m_dwDataBlocks[p]) return p;
    }
    return 32;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 p = PartitionOf(logical);
    if (p == 32) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    const u64 position = static_cast<u64>(m_dwPhyStartBlock[p]) + (logical - m_dwDataStartBlock[p]);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = position < m_dev_blocks ? SkipTranslateOne(s, static_cast<u32>(position), 0) : 0xFFFFFFFF;
        if (position < m_dev_blocks && physical[s] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                  static_cast<int>(logical), s, static_cast<int>(physical[s]), static_cast<int>(m_dev_blocks));
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
}

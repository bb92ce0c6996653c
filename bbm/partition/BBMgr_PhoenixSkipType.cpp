// Scheme 203: two fixed partitions, blocks 0-7 holding image blocks 0-3 and
// the file-system partition from block 8 to the device end holding image
// blocks from 4 on; each socket's bad blocks skipped inside each.
#include <cstdio>

#include "BBMgr_Skip.h"
#include "PartitionModel.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
public:
    explicit BBMgr_PhoenixSkipType(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
          m_dwPartStart(),
          m_dwPartEnd(),
          m_dwPartLength(),
          m_dwPartMaxBB(),
          m_dwPartBadCnt(),
          m_pdwBlockMap() {
        dbgprintf("BBMgr_PhoenixSkipType: construct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_PhoenixSkipType>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override {
        TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
    }
    u32 NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BadBlocksReadNotify() override;
    ~BBMgr_PhoenixSkipType() noexcept(false) override {
        dbgprintf("BBMgr_PhoenixSkipType: dtor\n");
        FreePartitionMaps(m_api_p, m_pdwBlockMap);
    }

private:
    u32 m_dwPartStart[2];
    u32 m_dwPartEnd[2];
    u32 m_dwPartLength[2];
    u32 m_dwPartMaxBB[2];
    u32 m_dwPartBadCnt[MAX_SOCKET_NUM][2];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
};

BB_SCHEME_REGISTRATION(203, "Mixed style Multiple Partition", BBMgr_PhoenixSkipType::Construct);

void BBMgr_PhoenixSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    m_dwPartStart[0] = 0;
    m_dwPartEnd[0] = 7;
    m_dwPartLength[0] = 4;
    m_dwPartMaxBB[0] = 4;
    m_dwPartStart[1] = 8;
    m_dwPartEnd[1] = m_dev_blocks - 1;
    m_dwPartLength[1] = m_dev_blocks - m_blk_bad_max - 8;
    m_dwPartMaxBB[1] = m_blk_bad_max;
    m_api_p->SFValueGet("Phoenix FileSystem Partition Length", &m_dwPartLength[1]);
    // A longer file system has no spare count and maps past the device.
    if (m_dev_blocks < 8 || m_dwPartLength[1] > m_dev_blocks - 8) {
        ThrowError(553, __LINE__, __FILE__, "Phoenix FileSystem Partition Length exceeds the device.");
        return;
    }
    const u32 spare = m_dwPartEnd[1] - m_dwPartStart[1] - m_dwPartLength[1] + 1;
    if (spare < 20) m_dwPartMaxBB[1] = spare;
    const u32 programmed = 8 + m_dwPartLength[1] - 4;
    for (u32 b = 0; b < programmed; ++b) m_api_p->BlockEnableSet(1, b, 1);
    for (u32 b = programmed; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of partition block maps Failed.");
    if (m_dev_word_size == 2)
        m_api_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function "
            "under 16bit mode.\n");
}

int BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    // Logical blocks of each partition's walk: the boot one 0-7, the file
    // system's from 4 on, over the boot one's 4-7.
    const u32 firstLogical[2] = {0, 4};
    const u32 lastLogical[2] = {7, m_dev_blocks - 1};
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32* map = m_pdwBlockMap[i];
        if (!map) continue;
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = PART_NO_BLOCK;
        const BadBlockList list{m_BadBlkTable_p[i], m_BadBlkListed[i]};
        for (u32 p = 0; p < 2; ++p) {
            m_dwPartBadCnt[i][p] = list.CountIn(m_dwPartStart[p], m_dwPartEnd[p]);
            if (m_dwPartBadCnt[i][p] > m_dwPartMaxBB[p]) {
                char msg[80];
                snprintf(msg, sizeof msg, "Not enough blocks in partition %d on skt %d \n", static_cast<int>(p),
                         static_cast<int>(SocketNumChange(static_cast<u32>(i) + 1)));
                SocketFailReport(m_api_p, i, msg);
            }
            WalkPartition(map, m_dev_blocks, list,
                          WalkSpan{firstLogical[p], lastLogical[p], m_dwPartStart[p], m_dwPartStart[p], m_dwPartEnd[p]},
                          WalkPolicy(), i, p);
        }
    }
    return result;
}

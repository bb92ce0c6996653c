// Scheme 243: up to sixteen partitions in three groups set by two boundary
// partitions: the first group keeps good blocks in place, the second keeps
// aligned pairs of good blocks in place, the third skips bad blocks. An
// image block left without a physical block gets no data on that socket.
#include <cstdio>
#include <cstring>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

class BBMgr_MBBS_MPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_MBBS_MPF(BB_SCHEME_CTOR_PARAMS) : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_dwBBSPart(), m_pbyBadFlag() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MBBS_MPF>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    int BBMDisturbBlankCheck() override { return 1; }
    ~BBMgr_MBBS_MPF() noexcept(false) override;

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    // Answers 1 when the host refused a socket's report.
    int MapSocket(int s);
    // Posts and reports the socket for partition j.
    int Fail(int s, u32 j);

    u32 m_dwBBSPart[2];
    u8* m_pbyBadFlag[MAX_SOCKET_NUM];
};

BB_SCHEME_REGISTRATION(243, "Multi bad block scheme multi partition style", BBMgr_MBBS_MPF::Construct);

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() noexcept(false) {
    dbgprintf("BBMgr_MBBS_MPF: dtor\n");
    for (u8*& flags : m_pbyBadFlag) {
        if (flags) m_api_p->MemBufFree(flags);
        flags = nullptr;
    }
}

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    for (u32 p = 0; p < 16; ++p) {
        char name[48];
        u32 start = 0, length = 0, size = 0;
        snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", static_cast<int>(p));
        bool used = m_api_p->SFValueGet(name, &start) != 0;
        if (used) {
            snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", static_cast<int>(p));
            used = m_api_p->SFValueGet(name, &length) != 0;
        }
        if (used) {
            snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", static_cast<int>(p));
            used = m_api_p->SFValueGet(name, &size) != 0;
        }
        if (!used) {
            m_dwPartStart[p] = m_dwPartEnd[p] = m_dwPartLength[p] = m_dwPartSize[p] = PART_UNUSED;
            continue;
        }
        m_dwPartStart[p] = start;
        m_dwPartLength[p] = length;
        m_dwPartSize[p] = size;
        if (size < length) {
            ThrowError(553, __LINE__, __FILE__, "Partition size too small for data.");
            return;
        }
        // An unused partition before this one is all ones and fails too.
        if (p >= 2 && m_dwPartStart[p - 1] + m_dwPartSize[p - 1] > start) {
            ThrowError(553, __LINE__, __FILE__, "Partition overlap.");
            return;
        }
        m_dwPartEnd[p] = start + size - 1;
    }
    for (u32 i = 0; i < 2; ++i) {
        char name[40];
        snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", static_cast<int>(i));
        m_dwBBSPart[i] = i;
        m_api_p->SFValueGet(name, &m_dwBBSPart[i]);
        m_api_p->BlockEnableCommit();
    }
    // The groups index sixteen partitions in order.
    if (m_dwBBSPart[0] > 15 || m_dwBBSPart[1] > 15 || m_dwBBSPart[1] < m_dwBBSPart[0]) {
        ThrowError(553, __LINE__, __FILE__, "BBS Partition index error.");
        return;
    }
    // The in-place groups walk every block of their partitions unchecked.
    for (u32 p = 0; p <= m_dwBBSPart[1]; ++p) {
        if (IsPartitionUsed(p) && static_cast<u64>(m_dwPartStart[p]) + m_dwPartSize[p] > m_dev_blocks) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
    }
    Model().DisableGaps(m_dwPartTail, GapOptions());
    AllocMaps();
    for (u8*& flags : m_pbyBadFlag) {
        if (flags) continue;
        flags = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, m_dev_blocks, "Allocation of bad block flags Failed.", __LINE__, __FILE__));
        if (!flags) return;
    }
    const u32 entries = SpareMarkEntries(MainBytes(), m_spare_sz * m_dev_word_size);
    if (!entries) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    BuildFamilyMarkTable(entries);
}

int BBMgr_MBBS_MPF::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) result |= MapSocket(s);
    return result;
}

int BBMgr_MBBS_MPF::Fail(int s, u32 j) {
    char msg[64];
    snprintf(msg, sizeof msg, kShortMessage, static_cast<int>(j),
             static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
    return SocketFailReport(m_api_p, s, msg);
}

int BBMgr_MBBS_MPF::MapSocket(int s) {
    u32* map = m_pdwBlockMap[s];
    u8* flag = m_pbyBadFlag[s];
    if (!map || !flag) return 0;
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = PART_NO_BLOCK;
    std::memset(flag, 0, m_dev_blocks);
    for (u32 k = 0; k < m_BadBlkListed[s] && m_BadBlkTable_p[s]; ++k)
        if (m_BadBlkTable_p[s][k].blk < m_dev_blocks) flag[m_BadBlkTable_p[s][k].blk] = 1;

    int refused = 0;
    const u32 last1 = m_dwBBSPart[0], last2 = m_dwBBSPart[1];
    // Group 1 in place; Initialize kept every partition of groups 1 and 2
    // inside the device, and a Size of 0 holds no block.
    for (u32 j = 0; j <= last1; ++j) {
        if (!IsPartitionUsed(j)) continue;
        bool any = false;
        for (u32 b = m_dwPartStart[j]; b - m_dwPartStart[j] < m_dwPartSize[j]; ++b) {
            if (flag[b]) continue;
            map[b] = b;
            any = true;
        }
        if (!any) {
            refused |= Fail(s, j);
            break;
        }
    }
    // Group 2 in aligned pairs; a pair without its second block in the
    // device has no place.
    for (u32 j = last1 + 1; j <= last2; ++j) {
        if (!IsPartitionUsed(j)) continue;
        bool any = false;
        for (u32 b = m_dwPartStart[j]; b - m_dwPartStart[j] < m_dwPartSize[j]; b += 2) {
            const bool good = b + 1 < m_dev_blocks && !flag[b] && !flag[b + 1];
            map[b] = good ? b : PART_NO_BLOCK;
            if (b + 1 < m_dev_blocks) map[b + 1] = good ? b + 1 : PART_NO_BLOCK;
            any |= good;
        }
        if (!any) {
            refused |= Fail(s, j);
            break;
        }
    }
    // Group 3 skips, with the count check of the reference scheme.
    PartitionModel model = Model();
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    PartitionRule rule;
    rule.message = kShortMessage;
    for (u32 j = last2 + 1; j < 16; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (!model.MapPartition(s, list, map, &m_dwPartBadCnt[s][j], j, rule, refused)) break;
    }
    return refused;
}

void BBMgr_MBBS_MPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    u32 physical[MAX_SOCKET_NUM];
    BlockNumTranslate(block, physical);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (physical[s] != PART_NO_BLOCK) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
    }
}

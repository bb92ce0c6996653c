// Scheme 215: scheme 66 with a special range of blocks in which a partition
// that holds the whole range places its image blocks in pairs on pairs of
// good blocks, so that a bad block costs its partner as well.
#include <algorithm>
#include <cstdio>

#include "BBMgr_Skip_Partition.h"
#include "SkipVariantHelpers.h"

class BBMgr_SkipMPF_V21 : public BBMgr_SkipMPF {
public:
    explicit BBMgr_SkipMPF_V21(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_SkipMPF(BB_SCHEME_CTOR_ARGS, "BBMgr_SkipMPF_V21: dtor\n"), m_dwSWPStart(509), m_dwSWPEnd(3708) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_V21>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override;

protected:
    PartitionRule RuleFor(u32 j) const override;

private:
    bool PairMode(u32 j) const { return m_dwPartStart[j] <= m_dwSWPStart && m_dwSWPEnd <= m_dwPartEnd[j]; }
    // A data block whose entry passed End, on a partition the count check
    // let through; answers 1 when the host refused the report.
    int CheckDataInside(int s);

    u32 m_dwSWPStart;
    u32 m_dwSWPEnd;
};

BB_SCHEME_REGISTRATION(215, "Skip with Partition V21 style", BBMgr_SkipMPF_V21::Construct);

void BBMgr_SkipMPF_V21::Initialize() {
    BadBlockMgr::Initialize();
    m_dwSWPStart = 509;
    m_dwSWPEnd = 3708;
    m_api_p->SFValueGet("SWP: Special Range Start Block", &m_dwSWPStart);
    m_api_p->SFValueGet("SWP: Special Range End Block", &m_dwSWPEnd);
    if ((m_dwSWPEnd - m_dwSWPStart + 1) % 2 != 0) {
        ThrowError(553, __LINE__, __FILE__, "The special Range must have even number of blocks!");
        return;
    }
    InitializeLayout();
}

PartitionRule BBMgr_SkipMPF_V21::RuleFor(u32 j) const {
    PartitionRule rule = SkipPartitions::RuleFor(j);
    if (PairMode(j)) {
        rule.walk.pairs = true;
        rule.walk.pairFirst = m_dwSWPStart;
        rule.walk.pairLast = m_dwSWPEnd;
    }
    return rule;
}

int BBMgr_SkipMPF_V21::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    result = MapBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) result |= CheckDataInside(s);
    return result;
}

int BBMgr_SkipMPF_V21::CheckDataInside(int s) {
    const u32* map = m_pdwBlockMap[s];
    if (!map) return 0;
    int refused = 0;
    for (u32 j = 0; j < m_dwPartNum; ++j) {
        if (CountFails(CountCheck::Unsigned, m_dwPartBadCnt[s][j], m_dwPartSize[j], m_dwPartLength[j])) continue;
        const u64 stop = std::min<u64>({static_cast<u64>(m_dwPartStart[j]) + m_dwPartLength[j],
                                        static_cast<u64>(m_dwPartEnd[j]) + 1, m_dev_blocks});
        for (u64 k = m_dwPartStart[j]; k < stop; ++k) {
            if (map[k] == PART_NO_BLOCK || map[k] <= m_dwPartEnd[j]) continue;
            char msg[80];
            snprintf(msg, sizeof msg, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(j),
                     static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
            refused |= SocketFailReport(m_api_p, s, msg);
            break;
        }
    }
    return refused;
}

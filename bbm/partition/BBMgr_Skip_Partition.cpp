#include "BBMgr_Skip_Partition.h"

#include <algorithm>
#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(66, "Skip with Partition style", BBMgr_SkipMPF::Construct);

template <u32 P>
SkipPartitions<P>::SkipPartitions(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_dwPartStart(),
      m_dwPartEnd(),
      m_dwPartLength(),
      m_dwPartSize(),
      m_dwPartBadCnt(),
      m_dwPartNum(0),
      m_dwPartTail(),
      m_pdwBlockMap(),
      m_dtorTrace(dtorTrace) {}

template <u32 P>
SkipPartitions<P>::~SkipPartitions() noexcept(false) {
    dbgprintf("%s", m_dtorTrace);
    FreePartitionMaps(m_api_p, m_pdwBlockMap);
}

template <u32 P>
void SkipPartitions<P>::ReadLayout(u32 checks, bool checkFirstLength) {
    char name[48];
    m_dwPartNum = 0;
    u32 number = 0;
    SFValueGetPrivate("SMP Partition Number", &number, __LINE__, __FILE__);
    // The tables and the feature names end at P partitions.
    if (number > P) {
        ThrowError(553, __LINE__, __FILE__, "SMP Partition Number exceeds the partition table.");
        return;
    }
    m_dwPartNum = number;
    const u32 b = m_pages_per_blk ? m_pages_per_blk : 1;
    PartitionModel model = Model();
    for (u32 j = 0; j < m_dwPartNum; ++j) {
        u32 start = 0, end = 0, length = 0;
        snprintf(name, sizeof name, "SMP Partition %u Start", j + 1);
        SFValueGetPrivate(name, &start, __LINE__, __FILE__);
        snprintf(name, sizeof name, "SMP Partition %u End", j + 1);
        SFValueGetPrivate(name, &end, __LINE__, __FILE__);
        snprintf(name, sizeof name, "SMP Partition %u Length", j + 1);
        SFValueGetPrivate(name, &length, __LINE__, __FILE__);
        m_dwPartStart[j] = start / b;
        m_dwPartEnd[j] = end / b;
        m_dwPartLength[j] = length / b + (length % b ? 1 : 0);
        m_dwPartSize[j] = m_dwPartEnd[j] - m_dwPartStart[j] + 1;
        if (m_dwPartEnd[j] != 0xFFFFFFFF && m_dwPartEnd[j] >= m_dev_blocks) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
        const u32 own = j == 0 && !checkFirstLength ? checks & ~PART_CHECK_LENGTH_ABOVE_SIZE : checks;
        if (!model.Check(j, own)) return;
    }
}

template <u32 P>
void SkipPartitions<P>::DisableTails(u32 lowest) {
    for (u32 j = m_dwPartNum; j-- > lowest;) {
        const u32 end = m_dwPartEnd[j];
        const u64 dataEnd = static_cast<u64>(m_dwPartStart[j]) + m_dwPartLength[j];
        m_dwPartTail[j] = end - static_cast<u32>(dataEnd) + 1;
        // From End down to the data's end, only blocks inside the device.
        const u64 top = std::min<u64>(end, m_dev_blocks - 1ull);
        for (u64 b = top + 1; m_dev_blocks > 0 && b-- > dataEnd;) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
    }
}

template <u32 P>
PartitionRule SkipPartitions<P>::RuleFor(u32) const {
    PartitionRule rule;
    rule.message = "Not enough blocks in partition %d on DUT%d \n";
    return rule;
}

template <u32 P>
int SkipPartitions<P>::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    return result;
}

template <u32 P>
int SkipPartitions<P>::MapBlocks() {
    struct Rules : PartitionRules {
        const SkipPartitions<P>* scheme;
        PartitionRule For(u32 j) const override { return scheme->RuleFor(j); }
    } rules;
    rules.scheme = this;
    PartitionModel model = Model();
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        refused |= model.MapSocket(s, BadBlockList{m_BadBlkTable_p[s], m_BadBlkListed[s]}, m_pdwBlockMap[s],
                                   m_dwPartBadCnt[s], rules);
    return refused;
}

template class SkipPartitions<28>;
template class SkipPartitions<16>;

BBMgr_SkipMPF::BBMgr_SkipMPF(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace)
    : SkipPartitions(BB_SCHEME_CTOR_ARGS, dtorTrace), m_pSpecialBBmark(nullptr) {}

BBMgr_SkipMPF::~BBMgr_SkipMPF() noexcept(false) {
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    InitializeLayout();
}

void BBMgr_SkipMPF::InitializeLayout() {
    // The gap walk below takes the partitions in ascending order.
    ReadLayout(PART_CHECK_END_BELOW_START | PART_CHECK_LENGTH_ABOVE_SIZE | PART_CHECK_ASCENDING);
    DisableTails(0);
    u32 j = 0;
    for (u64 k = 0; k < m_dev_blocks; ++k) {
        if (j == m_dwPartNum || k < m_dwPartStart[j]) {
            m_api_p->BlockEnableSet(1, static_cast<u32>(k), 0);
        } else {
            k = std::max<u64>(k, m_dwPartEnd[j]);
            ++j;
        }
    }
    m_api_p->BlockEnableCommit();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of partition block maps Failed.");
    MarkTableSpec spec;
    spec.entries = 64;
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

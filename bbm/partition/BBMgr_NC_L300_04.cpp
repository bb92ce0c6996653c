// Scheme 182: the data-offset partitions of scheme 115 with partition 0 on
// its own blocks, bad ones left without a block, block 7 required good on
// every socket, and a list search that does not rely on the list's order.
#include <algorithm>
#include <cstdio>

#include "BBMgr_QualcommMPF_21.h"
#include "SkipVariantHelpers.h"

class BBMgr_NC_L300_04 : public DataOffsetPartitions {
public:
    explicit BBMgr_NC_L300_04(BB_SCHEME_CTOR_PARAMS)
        : DataOffsetPartitions(BB_SCHEME_CTOR_ARGS, "BBMgr_NC_L300_04: dtor\n", false) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_NC_L300_04>(params); }
    int MapBlocks() override;

private:
    int MapSocket(int s);
};

BB_SCHEME_REGISTRATION(182, "NComputing L300 0.4", BBMgr_NC_L300_04::Construct);

int BBMgr_NC_L300_04::MapBlocks() {
    if (!m_dwPartStart) return 0;
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) refused |= MapSocket(s);
    return refused;
}

int BBMgr_NC_L300_04::MapSocket(int s) {
    u32* map = m_pdwBlockMap[s];
    if (!map) return 0;
    std::fill(map, map + m_dev_blocks, PART_NO_BLOCK);
    std::fill(m_dwPartBadCnt[s], m_dwPartBadCnt[s] + m_dwPartMax, 0);
    const BadBlockList list = ListOf(s);
    const u64 d = m_dwDataOffsetBlocks;
    const int shown = static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1));
    int refused = 0;

    // Partition 0 one to one over its image blocks but the last.
    const u32 start0 = m_dwPartStart[0], end0 = m_dwPartEnd[0];
    if (start0 != PART_UNUSED && static_cast<s32>(start0) <= static_cast<s32>(end0) && end0 > 0) {
        const u64 first = start0 + d, last = std::min<u64>(end0 + d - 1, m_dev_blocks - 1ull);
        if (first <= last) {
            WalkPolicy inPlace;
            inPlace.walk = PartitionWalk::InPlaceGood;
            WalkPartition(map, m_dev_blocks, list,
                          WalkSpan{static_cast<u32>(first), static_cast<u32>(last), start0, start0, end0}, inPlace, s,
                          0);
        }
    }

    for (u32 j = 1; j < m_dwPartMax; ++j) {
        const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
        if (start == PART_UNUSED) continue;
        const u32 count = list.CountIn(start, end);
        m_dwPartBadCnt[s][j] = count;
        char msg[80];
        if (CountFails(CountCheck::Unsigned, count, m_dwPartSize[j], m_dwPartLength[j])) {
            snprintf(msg, sizeof msg, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(j), shown);
            refused |= SocketFailReport(m_api_p, s, msg);
        }
        if (list.Holds(7)) {
            snprintf(msg, sizeof msg, "Block#7 is bad on DUT%d \n", shown);
            refused |= SocketFailReport(m_api_p, s, msg);
        }
        if (end >= m_dev_blocks) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
            return refused;
        }
        if (static_cast<s32>(start) < 0) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: logBlock>=0");
            return refused;
        }
        if (static_cast<s32>(start) > static_cast<s32>(end)) continue;
        const u64 first = start + d;
        if (first >= m_dev_blocks) continue;
        const u64 last = std::min<u64>(end + d, m_dev_blocks - 1ull);
        WalkPolicy skip;
        skip.search = BadSearch::Anywhere;
        WalkPartition(map, m_dev_blocks, list,
                      WalkSpan{static_cast<u32>(first), static_cast<u32>(last), start, start, end}, skip, s, j);
    }
    return refused;
}

#include "BBMgr_QualcommMPF_21.h"

#include <algorithm>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(115, "Qualcomm Multiple Partition v2.1", BBMgr_QualcommMPF_21::Construct);

DataOffsetPartitions::DataOffsetPartitions(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace, bool halveWordMark)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwPartStart(nullptr),
      m_dwPartEnd(nullptr),
      m_dwPartLength(nullptr),
      m_dwPartSize(nullptr),
      m_dwPartBadCnt(),
      m_pSpecialBBmark(nullptr),
      m_pdwBlockMap(),
      m_dwPartMax(0),
      m_dwDataOffset(0),
      m_dwDataOffsetBlocks(0),
      m_dtorTrace(dtorTrace),
      m_halveWordMark(halveWordMark) {}

DataOffsetPartitions::~DataOffsetPartitions() noexcept(false) {
    dbgprintf("%s", m_dtorTrace);
    FreeArrays();
    FreePartitionMaps(m_api_p, m_pdwBlockMap);
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void DataOffsetPartitions::FreeArrays() {
    delete[] m_dwPartStart;
    delete[] m_dwPartEnd;
    delete[] m_dwPartLength;
    delete[] m_dwPartSize;
    m_dwPartStart = m_dwPartEnd = m_dwPartLength = m_dwPartSize = nullptr;
    for (auto& counts : m_dwPartBadCnt) {
        delete[] counts;
        counts = nullptr;
    }
}

void DataOffsetPartitions::Initialize() {
    BadBlockMgr::Initialize();
    u32 parts = 0;
    SFValueGetPrivate("QMP Max Partitions", &parts, __LINE__, __FILE__);
    if (parts == 0) {
        ThrowError(553, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
        return;
    }
    // Each partition holds at least one block: more cannot be laid out, and
    // the arrays stay bounded by the device.
    if (parts > m_dev_blocks) {
        ThrowError(553, __LINE__, __FILE__, "QMP Max Partitions exceeds the device's blocks.");
        return;
    }
    m_dwDataOffset = 0;
    SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, __FILE__);
    FreeArrays();
    m_dwPartMax = parts;
    m_dwPartStart = new u32[parts]();
    m_dwPartEnd = new u32[parts]();
    m_dwPartLength = new u32[parts]();
    m_dwPartSize = new u32[parts]();
    for (auto& counts : m_dwPartBadCnt) counts = new u32[parts]();

    const u64 blockUnits = static_cast<u64>(m_pages_per_blk) * (m_mainarea_sz + m_spare_sz);
    if (blockUnits == 0 || m_dwDataOffset % blockUnits != 0) {
        ThrowError(553, __LINE__, __FILE__, "This algorithm only supports data beginning at a block offset.");
        return;
    }
    m_dwDataOffsetBlocks = static_cast<u32>(m_dwDataOffset / blockUnits);
    const u32 lead = std::min(m_dwDataOffsetBlocks, m_dev_blocks);
    for (u32 b = 0; b < lead; ++b) m_api_p->BlockEnableSet(1, b, 0);

    PartitionModel model(this, m_api_p, m_dev_blocks, Layout());
    model.Read(PartitionNames::Patterns("QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", 0),
               PART_CHECK_END_BELOW_START | PART_CHECK_LENGTH_ABOVE_SIZE);
    DisableOutsideData();
    m_api_p->BlockEnableCommit();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of partition block maps Failed.");
    BuildMarkTable();
}

void DataOffsetPartitions::DisableOutsideData() {
    // Coverage counts by a difference array: one pass over the partitions,
    // one over the blocks, however many partitions there are.
    s32* cover = new s32[m_dev_blocks + 1ull]();
    const u64 d = m_dwDataOffsetBlocks;
    for (u32 i = 0; i < m_dwPartMax; ++i) {
        if (m_dwPartStart[i] == PART_UNUSED || m_dwPartLength[i] == 0) continue;
        const u64 first = m_dwPartStart[i] + d;
        if (first >= m_dev_blocks) continue;
        const u64 stop = std::min<u64>(first + m_dwPartLength[i], m_dev_blocks);
        ++cover[first];
        --cover[stop];
    }
    s32 inside = 0;
    for (u32 b = 0; b < m_dev_blocks; ++b) {
        inside += cover[b];
        if (b < d || inside == 0) m_api_p->BlockEnableSet(1, b, 0);
    }
    delete[] cover;
}

void DataOffsetPartitions::BuildMarkTable() {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(128));
    if (!m_pSpecialBBmark) return;
    const u32 p0 = m_dev_word_size == 1 && m_mainarea_sz == 512 ? 5 : 0;
    u32 position = p0;
    m_api_p->SFValueGet("BB Mark position", &position);
    std::fill(m_pSpecialBBmark, m_pSpecialBBmark + 63, 0);
    m_pSpecialBBmark[63] = 15;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
        return;
    }
    const u32 entry = m_dev_word_size == 2 && m_halveWordMark ? position / 2 : position;
    if (entry >= 63) {
        ThrowError(553, __LINE__, __FILE__, "BB Mark position exceeds the mark table.");
        return;
    }
    const u16 kind = m_dev_word_size == 1 ? 3 : 1;
    m_pSpecialBBmark[p0] = kind;
    m_pSpecialBBmark[entry] = kind;
}

void DataOffsetPartitions::BlockNumTranslate(u32 logical, u32* physical) {
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
}

void DataOffsetPartitions::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pdwBlockMap[s] && block < m_dev_blocks && m_pdwBlockMap[s][block] < m_dev_blocks) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
    }
}

int DataOffsetPartitions::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    return result;
}

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(BB_SCHEME_CTOR_PARAMS)
    : DataOffsetPartitions(BB_SCHEME_CTOR_ARGS, "BBMgr_QualcommMPF_21: dtor\n", true) {}

int BBMgr_QualcommMPF_21::MapBlocks() {
    if (!m_dwPartStart) return 0;
    PartitionModel model(this, m_api_p, m_dev_blocks, Layout());
    PartitionRule rule;
    rule.check = CountCheck::Signed;
    rule.message = "Not enough blocks in partition %d on DUT%d \n";
    // Device blocks Start .. End hold image blocks Start + D .. End + D.
    rule.logicalOffset = m_dwDataOffsetBlocks;
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        refused |= model.MapSocket(s, ListOf(s), m_pdwBlockMap[s], m_dwPartBadCnt[s], OneRule(rule));
    return refused;
}

#include "BBMgr_MPF_DaVinci.h"

#include <cstdarg>
#include <cstdio>

BB_SCHEME_REGISTRATION(284, "MPF - Davinci", BBMgr_MPF_DaVinci::Construct);

StrictPartitions::StrictPartitions(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_szPartLengthName(),
      m_szPartStartName(),
      m_szPartEndName(),
      m_dwPartUsed(0),
      m_dwDebugLevel(1),
      m_szMsg() {}

void StrictPartitions::Post(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(m_szMsg, sizeof m_szMsg, format, args);
    va_end(args);
    m_api_p->EvtLogPost(m_szMsg);
}

void StrictPartitions::InitializeLayout() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    const PartitionNames names = PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName);
    for (u32 j = 0; j < 16; ++j) {
        model.ReadOne(j, names);
        if (m_dwPartEnd[j] == 0xFFFFFFFF) continue;
        const char* error = nullptr;
        if (m_dwPartEnd[j] >= m_dev_blocks)
            error = "Partition End Address exceeds device size.";
        else if (m_dwPartEnd[j] < m_dwPartStart[j])
            error = "Partition Start address exceeds end address.";
        else if (m_dwPartSize[j] < m_dwPartLength[j])
            error = "Partition length exceeds partition size.";
        else if (j > 0 && m_dwPartStart[j] <= m_dwPartEnd[j - 1])
            error = "Partition overlap.";
        if (error) {
            ThrowError(553, __LINE__, __FILE__, error);
            return;
        }
    }
    m_dwPartUsed = 0;
    for (u32 j = 0; j < 16; ++j)
        if (IsPartitionUsed(j)) m_dwPartUsed = j + 1;
    EnableOptions enables;
    enables.startLengthChecks = false;
    enables.checks = 0;
    model.EnableDataBlocks(enables);
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Malloc is not successful.");
    MarkTableSpec spec;
    spec.entries = 64;
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    spec.rule8 = Mark8Rule::FifthOrFirst;
    spec.widthError = "device data width specified nither 16 nor 8!?";
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

void StrictPartitions::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical > m_dev_blocks - 1) {
        ThrowError(552, __LINE__, __FILE__, "Wrong Block # Passed In");
        return;
    }
    PartitionScheme::BlockNumTranslate(logical, physical);
}

PartitionRule StrictPartitions::RuleFor(u32) {
    PartitionRule rule;
    rule.message = "Not enough blocks in partition %d on DUT%d \n";
    return rule;
}

int StrictPartitions::MapBlocks() {
    struct Rules : PartitionRules {
        StrictPartitions* scheme;
        PartitionRule For(u32 j) const override { return scheme->RuleFor(j); }
    } rules;
    rules.scheme = this;
    return MapAll(rules, true);
}

int StrictPartitions::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    result = MapBlocks();
    const u16 active = ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
        if (active & (1u << s))
            for (u32 j = 0; j < m_dwPartUsed; ++j) PrintPartitionTable(s, j);
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
    return result;
}

void StrictPartitions::PrintPartitionTable(int s, u32 j) {
    if (j == 0) Post("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(j)) return;
    Post("%3X %1X %4d %4d %4d %4d", 4 - s, static_cast<int>(j), static_cast<int>(m_dwPartStart[j]),
         static_cast<int>(m_dwPartEnd[j]), static_cast<int>(m_dwPartLength[j]), static_cast<int>(m_dwPartBadCnt[s][j]));
}

void StrictPartitions::PrintMappedBlocks(int s) {
    const u32* map = m_pdwBlockMap[s];
    if (!map) return;
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        if (b >= m_dev_blocks) continue;
        if (map[b] != b || PostsEveryEntry())
            Post("SKT:%d, Blocks mapped %d --> %d", 4 - s, static_cast<int>(b), static_cast<int>(map[b]));
        else if (m_dwDebugLevel > 1)
            Post("SKT:%d, Blocks mapped %d --> Not used", 4 - s, static_cast<int>(b));
    }
}

// ------------------------------------------------------------------ 284

void BBMgr_MPF_DaVinci::Initialize() {
    m_dwKernelBlock = 50;
    m_dwDebugLevel = 1;
    m_api_p->SFValueGet("Kernel Block #", &m_dwKernelBlock);
    m_api_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
    Post("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
         static_cast<int>(m_dwKernelBlock), static_cast<int>(m_dwDebugLevel));
    InitializeLayout();
}

void BBMgr_MPF_DaVinci::KeptLines::KeptInPlace(int socket, u32 partition, u32 listPos, u32 logical, u32 block) {
    m_scheme->Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", 4 - socket,
                   static_cast<int>(partition), static_cast<int>(listPos), static_cast<int>(logical),
                   static_cast<int>(block), static_cast<int>(m_scheme->m_dwPartEnd[partition]));
}

PartitionRule BBMgr_MPF_DaVinci::RuleFor(u32 j) {
    PartitionRule rule = StrictPartitions::RuleFor(j);
    if (j >= 2) return rule;
    rule.walk.walk = PartitionWalk::InPlace;
    rule.check = CountCheck::AllBad;
    rule.message = "Not enough good blocks in partition %d on DUT%d \n";
    if (m_dwDebugLevel > 1) rule.walk.observer = &m_keptLines;
    return rule;
}

void BBMgr_MPF_DaVinci::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block >= m_dwKernelBlock) return;
    // The line shows bytes 1 to 4: a page of fewer bytes is not checked.
    if (block == 1 && page == 0 && data[0] && m_page_sz_bytes >= 5) {
        const u8* p = data[0];
        if (p[1] && p[2] && p[3] && !(p[1] == 0xED && p[2] == 0xAC && p[3] == 0xA1)) {
            Post("Image does not have proper Signature- %2X %2X %2X %2X!", p[1], p[2], p[3], p[4]);
            ThrowError(552, __LINE__, __FILE__, "Signature missing in image.");
            return;
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The device block the socket's page goes to.
        const u32 target = m_pdwBlockMap[s] && block < m_dev_blocks ? m_pdwBlockMap[s][block] : block;
        const BadBlockList list{m_BadBlkTable_p[s], m_BadBlkListed[s]};
        if (!list.Holds(target)) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
        if (m_dwDebugLevel && page == 0)
            Post("Device bad block igored DUT %x block#: %x", 4 - s, static_cast<unsigned>(block));
    }
}

#include "BBMgr_Skip_SG_BBT_MPF.h"

#include <cstdio>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(244, "Skip_SG_BBT_MPF", BBMgr_SG_BBT_MPF::Construct);

BBMgr_SG_BBT_MPF::BBMgr_SG_BBT_MPF(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_SG_BBT(BB_SCHEME_CTOR_ARGS),
      m_szMsg(),
      m_dwPartStart(),
      m_dwPartEnd(),
      m_dwPartLength(),
      m_dwPartSize(),
      m_dwPartAttribute(),
      m_dwPartBadCnt() {
    m_szDtorText = "BBMgr_SG_BBT_MPF: dtor\n";
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF() noexcept(false) {}

PartitionModel BBMgr_SG_BBT_MPF::Model() {
    return PartitionModel(this, m_api_p, m_dev_blocks, {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, 16});
}

void BBMgr_SG_BBT_MPF::Initialize() {
    BadBlockMgr::Initialize();
    PartitionModel model = Model();
    const PartitionNames names = PartitionNames::Tables(kQmpStartNames, kQmpEndNames, kQmpLengthNames);
    for (u32 j = 0; j < 16; ++j) {
        model.ReadOne(j, names);
        std::snprintf(m_szMsg, sizeof m_szMsg, "QMP Partition %d Attribute", static_cast<int>(j + 1));
        m_dwPartAttribute[j] = 0;
        SFValueGetPrivate(m_szMsg, &m_dwPartAttribute[j], __LINE__, __FILE__);
        if (!model.EndCheck(j)) return;
    }
    CheckTableGeometry();
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of block maps failed.");
    EnableOptions options;
    options.checks = 0;
    options.commit = false;  // one commit after the table blocks
    model.EnableDataBlocks(options);
    EnableTableBlocksAndTakeWorkspace();
}

int BBMgr_SG_BBT_MPF::MapDataBlocks() {
    PartitionModel model = Model();
    const OneRule rule("Not enough blocks in partition %d on DUT%d \n");
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        refused |= model.MapSocket(s, BadBlockList{m_BadBlkTable_p[s], m_BadBlkListed[s]}, m_pdwBlockMap[s],
                                   m_dwPartBadCnt[s], rule);
    return refused;
}

bool BBMgr_SG_BBT_MPF::Programmed(u32 logical) const {
    for (u32 j = 0; j < 16; ++j)
        if (m_dwPartStart[j] != PART_UNUSED && logical >= m_dwPartStart[j] &&
            logical - m_dwPartStart[j] < m_dwPartLength[j])
            return true;
    return false;
}

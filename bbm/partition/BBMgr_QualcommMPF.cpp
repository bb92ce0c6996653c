#include "BBMgr_QualcommMPF.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(26, "Qualcomm Multiple Partition style", BBMgr_QualcommMPF::Construct);

BBMgr_QualcommMPF::BBMgr_QualcommMPF(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() noexcept(false) { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

void BBMgr_QualcommMPF::Initialize() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), PART_CHECKS_GAP_FORM);
    model.DisableGaps(m_dwPartTail, GapOptions());
    AllocMaps();
    if (!PartitionPageSizeSupported(m_mainarea_sz * m_dev_word_size)) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    MarkTableSpec spec;
    spec.entries = m_spare_sz * m_dev_word_size;
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

int BBMgr_QualcommMPF::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    return result;
}

int BBMgr_QualcommMPF::MapBlocks() {
    PartitionRule rule;
    rule.message = "Not enough blocks in partition %d on SKT %d \n";
    return MapAll(OneRule(rule));
}

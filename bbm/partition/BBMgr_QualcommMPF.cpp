#include "BBMgr_QualcommMPF.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(26, "Qualcomm Multiple Partition style", BBMgr_QualcommMPF::Construct);

BBMgr_QualcommMPF::BBMgr_QualcommMPF(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() noexcept(false) { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

void BBMgr_QualcommMPF::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    if (!PartitionPageSizeSupported(MainBytes())) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    BuildFamilyMarkTable(m_spare_sz * m_dev_word_size);
}

int BBMgr_QualcommMPF::BadBlocksReadNotify() { return ChecksThenMaps(OneRule(kShortMessage)); }

int BBMgr_QualcommMPF::MapBlocks() { return MapAll(OneRule(kShortMessage)); }

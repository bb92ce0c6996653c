#include "BBMgr_GenericMPF.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(116, "Generic Multiple Partition", BBMgr_GenericMPF::Construct);

BBMgr_GenericMPF::BBMgr_GenericMPF(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() noexcept(false) { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), 0);
    // The host applies enables at a commit only: without one every block
    // would be programmed, those outside all partitions at no block.
    model.EnableDataBlocks(EnableOptions());
    AllocMaps();
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(18));
    if (!m_pSpecialBBmark) return;
    const FixedMarks marks{{0, 5, 0}, 2, 6};
    if (!FillFixedMarkTable(m_pSpecialBBmark, 9, m_dev_word_size, marks, marks))
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
}

int BBMgr_GenericMPF::BadBlocksReadNotify() { return ChecksThenMaps(OneRule(kShortMessage)); }

int BBMgr_GenericMPF::MapBlocks() { return MapAll(OneRule(kShortMessage)); }

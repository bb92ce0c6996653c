// Scheme 136: the multiple-partition scheme 26 with "IMP Partition" feature
// names, a fixed 55-entry mark table handed out for large pages only, and
// no page-size check.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_InfinionMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_InfinionMPF(BB_SCHEME_CTOR_PARAMS) : PartitionScheme(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_InfinionMPF>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return m_mainarea_sz > 512 ? 1 : 0; }
    ~BBMgr_InfinionMPF() noexcept(false) override { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
};

BB_SCHEME_REGISTRATION(136, "Infinion Multiple Partitions style", BBMgr_InfinionMPF::Construct);

void BBMgr_InfinionMPF::Initialize() {
    // The names are formatted as they are read.
    GapFormLayout(
        PartitionNames::Patterns("IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length", 1));
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(110));
    if (!m_pSpecialBBmark) return;
    if (!FillFixedMarkTable(m_pSpecialBBmark, 55, m_dev_word_size, FixedMarks{{0, 52, 53}, 3, 54},
                            FixedMarks{{0, 26, 27}, 3, 28}))
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
}

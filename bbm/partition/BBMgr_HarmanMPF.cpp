// Scheme 190: the multiple-partition scheme 26 with a 64-entry mark table
// and no page-size check.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_HarmanMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_HarmanMPF(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_HarmanMPF>(params); }

    void Initialize() override {
        FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
        GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
        BuildFamilyMarkTable(64);
    }
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_HarmanMPF() noexcept(false) override { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(190, "Harman Multiple Partition style", BBMgr_HarmanMPF::Construct);

// Scheme 154: the multiple-partition scheme 26 with a spare-sized mark
// table for main areas of 512, 2048 and 4096 bytes.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_HumaxHDRMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_HumaxHDRMPF(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_HumaxHDRMPF>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_HumaxHDRMPF() noexcept(false) override { dbgprintf("BBMgr_HumaxHDRMPF: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(154, "Humax Multiple Partition style", BBMgr_HumaxHDRMPF::Construct);

void BBMgr_HumaxHDRMPF::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    const u32 entries = SpareMarkEntries(MainBytes(), m_spare_sz * m_dev_word_size);
    // Other pages have no table length.
    if (!entries) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    BuildFamilyMarkTable(entries);
}

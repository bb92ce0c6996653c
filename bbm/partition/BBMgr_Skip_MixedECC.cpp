// Scheme 259: the gap-form partitions of scheme 26, with the device's
// on-die ECC used from the first block of partition 2 on; its mark table
// stays with the scheme.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

namespace {
const char* const kShort = "Not enough blocks in partition %d on SKT %d \n";
}

class BBMgr_Skip_MixedECC : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_Skip_MixedECC(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MixedECC>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShort)); }
    u16* GetSpecialBBmark() override { return nullptr; }
    int QueryExpOnChipECCState(int block) override {
        // An unused partition 2 has a Start of all ones.
        return IsPartitionUsed(1) && static_cast<u32>(block) >= m_dwPartStart[1] ? 15 : 0;
    }
    ~BBMgr_Skip_MixedECC() noexcept(false) override { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

    int MapBlocks() { return MapAll(OneRule(kShort)); }

private:
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(259, "Skip with mixed ECC", BBMgr_Skip_MixedECC::Construct);

void BBMgr_Skip_MixedECC::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    if (!PartitionPageSizeSupported(MainBytes())) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    // Main areas the table has no size for go without one.
    BuildFamilyMarkTable(SpareMarkEntries(MainBytes(), m_spare_sz * m_dev_word_size));
}

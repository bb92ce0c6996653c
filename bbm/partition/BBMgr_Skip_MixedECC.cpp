// Scheme 259: the gap-form partitions of scheme 26, with the device's
// on-die ECC used from the first block of partition 2 on; its mark table
// stays with the scheme.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_Skip_MixedECC : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_Skip_MixedECC(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MixedECC>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override {
        int result = BadBlockMgr::BadBlocksReadNotify();
        if (result == 0) result = MapBlocks();
        return result;
    }
    u16* GetSpecialBBmark() override { return nullptr; }
    int QueryExpOnChipECCState(int block) override {
        // An unused partition 2 has a Start of all ones.
        return IsPartitionUsed(1) && static_cast<u32>(block) >= m_dwPartStart[1] ? 15 : 0;
    }
    ~BBMgr_Skip_MixedECC() noexcept(false) override { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

    int MapBlocks() {
        PartitionRule rule;
        rule.message = "Not enough blocks in partition %d on SKT %d \n";
        return MapAll(OneRule(rule));
    }

private:
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(259, "Skip with mixed ECC", BBMgr_Skip_MixedECC::Construct);

void BBMgr_Skip_MixedECC::Initialize() {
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
    // Main areas the table has no size for go without one.
    MarkTableSpec spec;
    spec.entries = SpareMarkEntries(m_mainarea_sz * m_dev_word_size, m_spare_sz * m_dev_word_size);
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

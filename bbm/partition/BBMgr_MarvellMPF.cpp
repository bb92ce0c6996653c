// Scheme 283: the multiple-partition scheme 26 with "MMP Partition" feature
// names, a fixed mark table and no page-size check.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

namespace {

#define MMP_NAMES(what)                                                                                        \
    {                                                                                                          \
        "MMP Partition 1 " what, "MMP Partition 2 " what, "MMP Partition 3 " what, "MMP Partition 4 " what,    \
            "MMP Partition 5 " what, "MMP Partition 6 " what, "MMP Partition 7 " what, "MMP Partition 8 " what, \
            "MMP Partition 9 " what, "MMP Partition 10 " what, "MMP Partition 11 " what,                       \
            "MMP Partition 12 " what, "MMP Partition 13 " what, "MMP Partition 14 " what,                      \
            "MMP Partition 15 " what, "MMP Partition 16 " what                                                 \
    }
const char* const kMmpStartNames[16] = MMP_NAMES("Start");
const char* const kMmpEndNames[16] = MMP_NAMES("End");
const char* const kMmpLengthNames[16] = MMP_NAMES("Length");
#undef MMP_NAMES

}  // namespace

class MarvellMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit MarvellMPF(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<MarvellMPF>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~MarvellMPF() noexcept(false) override { dbgprintf("MarvellMPF: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(283, "Marvell Multiple Partition style", MarvellMPF::Construct);

MarvellMPF::MarvellMPF(BB_SCHEME_CTOR_PARAMS) : PartitionScheme(BB_SCHEME_CTOR_ARGS) {
    for (int j = 0; j < 16; ++j) {
        m_szPartLengthName[j] = kMmpLengthNames[j];
        m_szPartStartName[j] = kMmpStartNames[j];
        m_szPartEndName[j] = kMmpEndNames[j];
    }
}

void MarvellMPF::Initialize() {
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    if (m_pSpecialBBmark) return;
    // Room for 225 entries on either bus; spare byte 90 is spare word 45.
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(450));
    if (!m_pSpecialBBmark) return;
    if (!FillFixedMarkTable(m_pSpecialBBmark, 225, m_dev_word_size, FixedMarks{{0, 90, 0}, 2, 224},
                            FixedMarks{{0, 45, 0}, 2, 112}))
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
}

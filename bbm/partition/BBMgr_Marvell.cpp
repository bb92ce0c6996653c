// Scheme 105: the multiple-partition scheme 26 without the tail behind a
// used partition 16, with a fixed nine-entry mark table and no page-size
// check.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_Marvell : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_Marvell(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Marvell>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_Marvell() noexcept(false) override { dbgprintf("BBMgr_Marvell: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(105, "Marvell File System", BBMgr_Marvell::Construct);

void BBMgr_Marvell::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapOptions gaps;
    gaps.tailBehindLast = false;
    gaps.commitEach = false;
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), gaps);
    // The host applies enables at a commit only.
    m_api_p->BlockEnableCommit();
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(18));
    if (!m_pSpecialBBmark) return;
    const FixedMarks marks{{0, 5, 0}, 2, 6};
    if (!FillFixedMarkTable(m_pSpecialBBmark, 9, m_dev_word_size, marks, marks))
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
}

// Scheme 217: the multiple-partition scheme 26 with a mark table whose
// length follows the main area.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_Skip_MPF_OMAP : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_Skip_MPF_OMAP(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_szPartLengthName(), m_szPartStartName(), m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MPF_OMAP>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_Skip_MPF_OMAP() noexcept(false) override { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(217, "Qualcomm Multiple Partition style", BBMgr_Skip_MPF_OMAP::Construct);

void BBMgr_Skip_MPF_OMAP::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    const u32 main = MainBytes();
    const u32 entries = main == 512 ? 16 : main == 2048 ? 64 : main == 4096 ? 224 : 0;
    // Other pages have no table length.
    if (!entries) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    BuildFamilyMarkTable(entries);
}

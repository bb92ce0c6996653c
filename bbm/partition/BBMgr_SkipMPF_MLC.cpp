// Scheme 153: the multiple-partition scheme 26 with a 64-entry mark table,
// no page-size check, and blank image pages left unprogrammed.
#include <cstring>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_SkipMPF_MLC : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_SkipMPF_MLC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_MLC>(params); }

    void Initialize() override;
    // In the program step a page whose bytes are all 0xFF goes to no socket.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_SkipMPF_MLC() noexcept(false) override;
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    // The whole page in bytes: on a 16-bit bus the bus-word count would
    // compare only its first half.
    u8* m_pBlankPage;
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(153, "Multiple Parition Skip for MLC", BBMgr_SkipMPF_MLC::Construct);

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_pBlankPage(new u8[m_page_sz_bytes ? m_page_sz_bytes : 1]),
      m_szPartLengthName(),
      m_szPartStartName(),
      m_szPartEndName() {
    std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() noexcept(false) {
    dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
}

void BBMgr_SkipMPF_MLC::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    BuildFamilyMarkTable(64);
}

void BBMgr_SkipMPF_MLC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    const u32* step = m_api_p->JobStepGet();
    if (!step || *step != 3 || !data[0] || std::memcmp(data[0], m_pBlankPage, m_page_sz_bytes) != 0) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}

// Scheme 221: the 64-entry-table copy of the multiple-partition scheme 26
// (190) with a valid page count for partitions 5 on: the pages of such a
// partition's last data block past its count are programmed on no socket.
#include <cstdio>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_HarmanMPF_V2 : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_HarmanMPF_V2(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS),
          m_dwPartValidPageCnt(),
          m_dwPartNum(0),
          m_szPartLengthName(),
          m_szPartStartName(),
          m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_HarmanMPF_V2>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override { return ChecksThenMaps(OneRule(kShortMessage)); }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_HarmanMPF_V2() noexcept(false) override { dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }
    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    u32 m_dwPartValidPageCnt[16];
    u32 m_dwPartNum;
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(221, "Harman Multiple Partition V2 style", BBMgr_HarmanMPF_V2::Construct);

void BBMgr_HarmanMPF_V2::Initialize() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), PART_CHECKS_GAP_FORM);
    m_dwPartNum = 0;
    while (m_dwPartNum < 16 && IsPartitionUsed(m_dwPartNum)) ++m_dwPartNum;
    for (u32 j = 4; j < m_dwPartNum; ++j) {
        char name[48];
        snprintf(name, sizeof name, "QMP Partition %d validpagecnt", static_cast<int>(j + 1));
        u32 value = 0;
        SFValueGetPrivate(name, &value, __LINE__, __FILE__);
        m_dwPartValidPageCnt[j] = value;
    }
    model.DisableGaps(m_dwPartTail, GapOptions());
    AllocMaps();
    BuildFamilyMarkTable(64);
}

void BBMgr_HarmanMPF_V2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    for (u32 j = 4; j < m_dwPartNum; ++j) {
        if (block != m_dwPartStart[j] + m_dwPartLength[j] - 1) continue;
        // Pages 0 .. V are programmed; a count below the full blocks wraps
        // and leaves out nothing.
        const u32 v = m_dwPartValidPageCnt[j] - (m_dwPartLength[j] - 1) * m_pages_per_blk;
        if (v < page && page < m_pages_per_blk) {
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
            return;
        }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

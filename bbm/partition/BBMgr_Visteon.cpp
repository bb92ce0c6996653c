// Scheme 265: the multiple-partition scheme 26 widened to 256 partitions.
// The partition starting at "MTD1 Start block" may hold more bad blocks
// than spares without failing its socket, and a logical block whose good
// block would lie past its partition's End gets no block and no data on
// that socket.
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "dbgprintf.h"

class BBMgr_Visteon : public PartitionScheme<BBMgr_Qualcomm, 256> {
public:
    explicit BBMgr_Visteon(BB_SCHEME_CTOR_PARAMS) : PartitionScheme(BB_SCHEME_CTOR_ARGS), m_MTD1_StartBLK(0) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Visteon>(params); }

    void Initialize() override;
    // One buffer per socket: none for a socket whose block is unmapped.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_Visteon() noexcept(false) override { dbgprintf("BBMgr_Visteon: dtor\n"); }
    int MapBlocks();

private:
    u32 m_MTD1_StartBLK;
};

BB_SCHEME_REGISTRATION(265, "BBM_Visteon", BBMgr_Visteon::Construct);

void BBMgr_Visteon::Initialize() {
    BadBlockMgr::Initialize();
    PartitionModel model = Model();
    model.Read(PartitionNames::Patterns("QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", 1),
               PART_CHECKS_GAP_FORM);
    // m_dwPartTail holds the pads.
    model.DisableGaps(m_dwPartTail, GapOptions());
    for (u32 j = 256; j-- > 0;) {
        if (!IsPartitionUsed(j)) {
            if (j > 0 && IsPartitionUsed(j - 1)) dbgprintf("m_dwPad[%d]=%x\n", static_cast<int>(j), m_dwPartTail[j]);
            continue;
        }
        if (j != 255) dbgprintf("PassCCCCC\n");
        if (j == 0) dbgprintf("m_dwPad[%d]=%x\n", 0, m_dwPartTail[0]);
    }
    AllocMaps();
    if (!PartitionPageSizeSupported(MainBytes())) {
        ThrowError(553, __LINE__, __FILE__, "Page Size is not supported");
        return;
    }
    BuildFamilyMarkTable(m_spare_sz * m_dev_word_size);
    u32 value = 0;
    if (m_api_p->SFValueGet("MTD1 Start block", &value)) {
        m_MTD1_StartBLK = value;
        dbgprintf("m_MTD1_StartBLK=%x\n", m_MTD1_StartBLK);
    }
}

int BBMgr_Visteon::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    return result;
}

int BBMgr_Visteon::MapBlocks() {
    struct Trace : WalkObserver {
        void Unmapped(int socket, u32, u32 logical) override {
            dbgprintf("m_dwBlockMap[%x][%x] = 0xFFFFFFFF;\n", static_cast<unsigned>(socket), logical);
        }
    } trace;
    struct Rules : PartitionRules {
        const u32* start;
        u32 exempt;
        WalkObserver* observer;
        PartitionRule For(u32 j) const override {
            PartitionRule rule;
            rule.message = "Not enough blocks in partition %d on SKT %d \n";
            rule.check = start[j] == exempt ? CountCheck::None : CountCheck::Unsigned;
            rule.walk.pastEnd = PastEnd::Unmapped;
            rule.walk.observer = observer;
            return rule;
        }
    } rules;
    rules.start = m_dwPartStart;
    rules.exempt = m_MTD1_StartBLK;
    rules.observer = &trace;
    return MapAll(rules);
}

void BBMgr_Visteon::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_PER_SOCKET;
    u32 physical[MAX_SOCKET_NUM];
    BlockNumTranslate(block, physical);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (physical[s] == PART_NO_BLOCK) data[s] = nullptr;
}

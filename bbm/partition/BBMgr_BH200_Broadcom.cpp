// Scheme 86: the multiple-partition scheme 26 over a remapped block
// numbering: device byte address a lies at (a XOR 0x1FC00000) minus a start
// offset. The image, the partition features and the host's enables count
// remapped blocks; each socket's bad blocks are converted, skipped there,
// and the placed blocks converted back for the engine.
#include <algorithm>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

namespace {

const u64 kXor = 0x1FC00000;
const u64 kWindow = 0x20000000;  // 512 MiB

}  // namespace

class BBMgr_BH200_Broadcom : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_BH200_Broadcom(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_BH200_Broadcom>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_BH200_Broadcom() noexcept(false) override;
    int MapBlocks();

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    u64 BlockBytes() const { return static_cast<u64>(m_mainarea_sz) * m_dev_word_size * m_pages_per_blk; }
    u32 StartOffset() const;
    u32 Remapped(u32 physical) const {
        const u64 b = BlockBytes();
        return static_cast<u32>((((physical * b) ^ kXor) - m_dwStartOffset) / b);
    }
    u32 Physical(u32 remapped) const {
        const u64 b = BlockBytes();
        return static_cast<u32>(((remapped * b + m_dwStartOffset) ^ kXor) / b);
    }

    u32* m_pdwRemapBadList[MAX_SOCKET_NUM];
    u32 m_dwStartOffset;
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(86, "BroadCom XOR Remapping", BBMgr_BH200_Broadcom::Construct);

BBMgr_BH200_Broadcom::BBMgr_BH200_Broadcom(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_pdwRemapBadList(),
      m_dwStartOffset(0),
      m_szPartLengthName(),
      m_szPartStartName(),
      m_szPartEndName() {}

BBMgr_BH200_Broadcom::~BBMgr_BH200_Broadcom() noexcept(false) {
    dbgprintf("BBMgr_BH200_Broadcom: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pdwBlockMap[s]) m_api_p->MemBufFree(m_pdwBlockMap[s]);
        m_pdwBlockMap[s] = nullptr;
        if (m_pdwRemapBadList[s]) m_api_p->MemBufFree(m_pdwRemapBadList[s]);
        m_pdwRemapBadList[s] = nullptr;
    }
}

u32 BBMgr_BH200_Broadcom::StartOffset() const {
    const u64 device = BlockBytes() * m_dev_blocks;
    return device <= 0x08000000 ? 0x18000000 : device <= 0x10000000 ? 0x10000000 : 0;
}

void BBMgr_BH200_Broadcom::Initialize() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), PART_CHECKS_GAP_FORM);
    // The conversion maps a device onto itself only when the XOR stays in
    // whole blocks and inside the device: any other device would be
    // programmed past its end and its bad blocks never seen.
    const u64 block = BlockBytes(), device = block * m_dev_blocks;
    const bool blocksOk = block != 0 && (block & (block - 1)) == 0 && block <= 0x400000;
    const bool deviceOk = device == 0x08000000 || device == 0x10000000 || (device != 0 && device % kWindow == 0);
    if (!blocksOk || !deviceOk) {
        ThrowError(553, __LINE__, __FILE__, "XOR remapping needs a device of 128 MiB, 256 MiB or n x 512 MiB.");
        return;
    }
    m_dwStartOffset = StartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks), m_dwStartOffset);
    model.DisableGaps(m_dwPartTail, GapOptions());
    AllocMaps();
    for (auto& list : m_pdwRemapBadList) {
        if (list) continue;
        list = static_cast<u32*>(SchemeMemBufGet(m_api_p, 4 * m_blk_bad_max, "Allocation of remapped bad-block lists Failed.",
                                                 __LINE__, __FILE__));
        if (!list) return;
    }
}

int BBMgr_BH200_Broadcom::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    m_dwStartOffset = StartOffset();
    // The base checks leave at most m_blk_bad_max listed blocks.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 n = m_BadBlkListed[s];
        if (n == 0 || !m_pdwRemapBadList[s]) continue;
        for (u32 k = 0; k < n; ++k) m_pdwRemapBadList[s][k] = Remapped(m_BadBlkTable_p[s][k].blk);
        std::sort(m_pdwRemapBadList[s], m_pdwRemapBadList[s] + n);
    }
    return MapBlocks();
}

int BBMgr_BH200_Broadcom::MapBlocks() {
    // Partitions from the window's end on are walked in physical numbers.
    const u64 windowBlocks = BlockBytes() ? kWindow / BlockBytes() : 0;
    struct Rules : PartitionRules {
        const u32* start;
        u64 window;
        const BlockConverter* converter;
        const BadBlockList* physical;
        PartitionRule For(u32 j) const override {
            PartitionRule rule;
            rule.message = kShortMessage;
            if (start[j] < window)
                rule.walk.converter = converter;
            else
                rule.walkList = physical;
            return rule;
        }
    } rules;
    struct Back : BlockConverter {
        const BBMgr_BH200_Broadcom* scheme;
        u32 Physical(u32 remapped) const override { return scheme->Physical(remapped); }
    } back;
    back.scheme = this;
    rules.start = m_dwPartStart;
    rules.window = windowBlocks;
    rules.converter = &back;
    PartitionModel model = Model();
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 n = m_pdwRemapBadList[s] ? m_BadBlkListed[s] : 0;
        const BadBlockList physical(m_BadBlkTable_p[s], m_BadBlkListed[s]);
        rules.physical = &physical;
        refused |= model.MapSocket(s, BadBlockList(m_pdwRemapBadList[s], n), m_pdwBlockMap[s], m_dwPartBadCnt[s], rules);
    }
    return refused;
}

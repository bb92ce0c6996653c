// Scheme 116: a whole-device image in up to sixteen partitions, each
// socket's bad blocks skipped inside each partition; only the data blocks
// of each partition are switched on at the host (the enable form).
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_GenericMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_GenericMPF(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GenericMPF>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    // A table only for pages of up to 512 bus words.
    int HasSpecialBBmark() override { return m_mainarea_sz <= 512 ? 1 : 0; }
    ~BBMgr_GenericMPF() noexcept(false) override;

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket with too few good blocks in a partition.
    int MapBlocks();

protected:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on DUT%d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

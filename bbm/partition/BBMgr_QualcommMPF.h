// Scheme 26: a whole-device image in up to sixteen partitions, each
// socket's bad blocks skipped inside each partition; the image blocks
// without data are switched off at the host (the gap form).
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_QualcommMPF : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_QualcommMPF(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommMPF>(params); }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_QualcommMPF() noexcept(false) override;

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket with too few good blocks in a partition.
    int MapBlocks();

protected:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

// Schemes 66, 120, 149 and 215: a whole-device image in partitions whose
// bounds are given in pages ("SMP Partition ..."), each socket's bad blocks
// skipped inside each partition, the blocks after each partition's data
// switched off at the host.
#pragma once
#include "BBMgr_Skip.h"
#include "PartitionModel.h"

// The members and steps the page-addressed schemes share: P partitions,
// the page-to-block conversion, the tails, the maps and their walk.
template <u32 P>
class SkipPartitions : public BBMgr_Skip {
public:
    SkipPartitions(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace);

    void BlockNumTranslate(u32 logical, u32* physical) override {
        TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
    }
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    int BadBlocksReadNotify() override;
    ~SkipPartitions() noexcept(false) override;

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket with too few good blocks in a partition.
    int MapBlocks();

protected:
    PartitionModel Model() {
        return PartitionModel(this, m_api_p, m_dev_blocks,
                              {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, m_dwPartNum});
    }
    // Reads "SMP Partition Number" and each partition's pages as blocks;
    // checks each with the given checks (the first partition's Length only
    // when checkFirstLength).
    void ReadLayout(u32 checks, bool checkFirstLength = true);
    // Switches off each partition's blocks after its data, from its End
    // down, from the last partition down to partition `lowest`.
    void DisableTails(u32 lowest);
    virtual PartitionRule RuleFor(u32 j) const;

    u32 m_dwPartStart[P];
    u32 m_dwPartEnd[P];
    u32 m_dwPartLength[P];
    u32 m_dwPartSize[P];
    u32 m_dwPartBadCnt[MAX_SOCKET_NUM][P];
    u32 m_dwPartNum;
    u32 m_dwPartTail[P];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];

private:
    const char* m_dtorTrace;
};

// 66: up to 28 partitions, the blocks outside every partition switched
// off too, and a mark table of its own.
class BBMgr_SkipMPF : public SkipPartitions<28> {
public:
    explicit BBMgr_SkipMPF(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace = "BBMgr_SkipMPF: dtor\n");
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF>(params); }

    void Initialize() override;
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~BBMgr_SkipMPF() noexcept(false) override;

protected:
    // The layout read, then everything after it.
    void InitializeLayout();
    u16* m_pSpecialBBmark;
};

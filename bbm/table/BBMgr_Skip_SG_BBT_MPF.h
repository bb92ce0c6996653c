// Scheme 244: scheme 227's mirrored table in each socket's two highest
// good blocks, under an image in up to sixteen partitions of which only
// the data blocks are programmed, each socket's bad blocks skipped inside
// each partition.
#pragma once
#include "BBMgr_Skip_SG_BBT.h"

class BBMgr_SG_BBT_MPF : public BBMgr_SG_BBT {
public:
    explicit BBMgr_SG_BBT_MPF(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SG_BBT_MPF>(params); }
    ~BBMgr_SG_BBT_MPF() noexcept(false) override;

    void Initialize() override;

protected:
    int MapDataBlocks() override;
    bool Programmed(u32 logical) const override;
    PartitionModel Model();

    char m_szMsg[100];
    u32 m_dwPartStart[16];
    u32 m_dwPartEnd[16];
    u32 m_dwPartLength[16];
    u32 m_dwPartSize[16];
    u32 m_dwPartAttribute[16];  // read and kept; no effect
    u32 m_dwPartBadCnt[MAX_SOCKET_NUM][16];
};

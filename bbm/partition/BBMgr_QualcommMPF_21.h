// Scheme 115 (and 266, which builds it): a whole-device image in a variable
// number of partitions numbered from 0, whose first image blocks carry no
// device data (the data offset); each socket's bad blocks skipped inside
// each partition. Scheme 182 shares the layout and differs in its walk.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionModel.h"

// The layout, enables, maps and mark table of the data-offset schemes; the
// class that builds on it gives the walk and the destructor's trace.
class DataOffsetPartitions : public BBMgr_Qualcomm {
public:
    DataOffsetPartitions(BB_SCHEME_CTOR_PARAMS, const char* dtorTrace, bool halveWordMark);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    int BadBlocksReadNotify() override;
    // A socket without a device block for the image block gets no page: the
    // engine would program it into whatever block the all-ones entry
    // addresses.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~DataOffsetPartitions() noexcept(false) override;

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket with too few good blocks in a partition.
    virtual int MapBlocks() = 0;

protected:
    PartitionLayout Layout() { return {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, m_dwPartMax}; }
    BadBlockList ListOf(int s) const { return BadBlockList{m_BadBlkTable_p[s], m_BadBlkListed[s]}; }

    u32* m_dwPartStart;
    u32* m_dwPartEnd;
    u32* m_dwPartLength;
    u32* m_dwPartSize;
    u32* m_dwPartBadCnt[MAX_SOCKET_NUM];
    u16* m_pSpecialBBmark;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dwPartMax;
    u32 m_dwDataOffset;
    u32 m_dwDataOffsetBlocks;

private:
    void DisableOutsideData();
    void BuildMarkTable();
    void FreeArrays();
    const char* m_dtorTrace;
    bool m_halveWordMark;  // 16-bit bus: the mark position counts bytes
};

class BBMgr_QualcommMPF_21 : public DataOffsetPartitions {
public:
    explicit BBMgr_QualcommMPF_21(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommMPF_21>(params); }
    int MapBlocks() override;
};

// Scheme 220: a whole-device image in up to 16 QMP partitions, the last
// used one holding each socket's Bbt0 table in page 0 of logical block
// D - 1 (its mirror in D - 2) in the NFC page layout, every chunk coded
// with the NFC Reed-Solomon code; read back from the last four blocks at
// power-up. "BBT Enabled" 0 writes the table, nonzero keeps the image's.
#pragma once
#include "Bbt0PartitionScheme.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public Bbt0PartitionScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int GetNumBlocksPreProg() override { return 1; }
    u32 GetPreProgBlock(u32 index, u32* physical) override;

protected:
    int TablePartition() const override { return m_dwBbtEnabled ? -1 : static_cast<int>(m_dwPartUsed) - 1; }
    void SearchLines(int index) override;
    void PageLine(int s, int index, const u8* page) override;
    void SignatureFoundLine(int s, u32 block, int index) override;
    void OwnBlockRule(int s, u32 block, int index, u32 t) override;
    // The table page of socket s in its buffer (already all 0xFF).
    void ComputeTablePage(int s, u32 block);

    u32 m_dwBbtEnabled;
    u32 m_dwDebugLevel;
};

// Scheme 252: the twin of scheme 220 that always writes the table, into
// the last four blocks of its table partition walked down from the
// device's last block, codes chunk 0 (and chunk 1 when the table reaches
// it), leaves the other pages of the table blocks blank and writes its
// lines to the debug trace.
#pragma once
#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public BBMgr_GMPF_NFC_IMX35_BBT {
public:
    explicit BBMgr_GMPF_NFC_IMX25_BBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX25_BBT>(params); }

    int BadBlocksReadNotify() override;
    int GetNumBlocksPreProg() override { return 0; }
    u32 GetPreProgBlock(u32 index, u32* physical) override;

protected:
    void ReadTableFeatures() override;
    u32 MaxDeviceBlocks() const override { return 4124; }
    PartitionNames Names() override;
    PartitionChecks Checks() const override;
    const char* ShortMessage() const override { return "Not enough blocks in part %d on DUT%d \n"; }
    const char* EndAssertText() const override { return "assert failed: endPart < m_dev_blocks"; }
    void EnableTablePartition(u32 j) override;
    int PlaceTableBlocks(int s, int j) override;
    void FillMarks() override;
    u32 EntryAt(u32 e) const override;
    u32 TableByteAt(u32 t) const override { return t + (t > 511 ? 16 : 0); }
    u32 CodedChunks() const override { return m_dev_blocks / 4 > 512 ? 2 : 1; }
    void ComputeCode(const u8* page, u8* code, u32 offset) const override;
    const char* HelloText() const override {
        return "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n";
    }
    bool BlankTablePages() const override { return true; }
    bool TracesLines() const override { return true; }
    void SearchLines(int) override {}
    void OwnBlockRule(int s, u32 block, int index, u32 t) override;
};

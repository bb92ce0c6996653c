// Scheme 220: a whole-device image in up to 16 QMP partitions, the last
// used one holding each socket's Bbt0 table in page 0 of logical block
// D - 1 (its mirror in D - 2) in the NFC page layout, every chunk coded
// with the NFC Reed-Solomon code; read back from the last four blocks at
// power-up. "BBT Enabled" 0 writes the table, nonzero keeps the image's.
// Its twins (234, 252) derive from it and answer the hooks below.
#pragma once
#include "Bbt0PartitionScheme.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public Bbt0PartitionScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(params); }
    ~BBMgr_GMPF_NFC_IMX35_BBT() noexcept(false) override;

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

    // The twins' differences.
    virtual void ReadTableFeatures();
    virtual const char* BuiltOnText() const { return "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d"; }
    virtual bool AlwaysMappedLines() const { return false; }
    virtual u32 MaxDeviceBlocks() const { return 8192; }
    virtual PartitionNames Names();
    virtual PartitionChecks Checks() const { return PartitionChecks(); }
    // Programming enables of the table partition j.
    virtual void EnableTablePartition(u32 j);
    virtual void FillMarks();
    // Page byte of block e's entry.
    virtual u32 EntryAt(u32 e) const;
    // The page code: bytes per chunk, the chunks coded, the code of the
    // chunk at offset, and the stored code of the signature chunk.
    virtual u32 CodeBytes() const { return 9; }
    virtual u32 CodedChunks() const { return 4; }
    virtual void ComputeCode(const u8* page, u8* code, u32 offset) const;
    virtual const u8* StoredCode(bool mirror) const;
    virtual const char* HelloText() const {
        return "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
    }
    virtual const char* SearchText() const { return "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X"; }
    // Pages 1 and up of the table blocks: the image's unless the twin
    // writes them blank.
    virtual bool BlankTablePages() const { return false; }
    // An event-log line at debug level `level` or more.
    void Line(u32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual bool TracesLines() const { return false; }

    // The table page of socket s in its buffer (already all 0xFF).
    void ComputeTablePage(int s, u32 block);

    u32 m_dwBbtEnabled;
    u32 m_dwDebugLevel;
    u8* m_pBlankPage;
};

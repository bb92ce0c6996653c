// Scheme 173: a whole-device image in up to 16 QMP partitions whose last
// used one holds the Bbt0 table: the image's own table page (page 0 of its
// last block) is rewritten for each socket with the table in the first
// quarter of the main area, the signature after it and two Hamming codes;
// read back from the last four blocks at power-up.
#pragma once
#include "Bbt0PartitionScheme.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public Bbt0PartitionScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int GetNumBlocksPreProg() override { return 1; }
    u32 GetPreProgBlock(u32 index, u32* physical) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;

protected:
    // The table's bytes: the main area's first quarter, q.
    u32 Quarter() const { return m_mainarea_sz / 4; }
    // The last byte the signature and the codes take: q + 10, on a 16-bit
    // bus the other byte of its word too (the codes are stored after the
    // exchange).
    u32 CodeEnd() const { return m_dev_word_size == 2 ? (Quarter() + 10) | 1 : Quarter() + 10; }
    virtual const char* BuiltOnText() const { return "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s"; }
    // The checks after the partitions are read, and the programming enables.
    virtual void CheckLayout() {}
    virtual void EnableBlocks();
    // Listed blocks whose entries the page cannot hold fail their socket;
    // answers 1 on a refused report.
    int TableRangeCheck();
    virtual bool EntryFits(u32 block) const { return block < 4 * Quarter(); }
    // The first listed block of socket s without an entry, or -1.
    int UnfitBlock(int s) const;
    void TableDataBlocks(u32 j, u32* first, u32* last) const override;
    virtual bool PrintsMappedBlocks() const { return true; }
    // The page of socket s: signature (main or mirror), entries, exchange,
    // codes, over what the buffer holds.
    void WriteTablePage(int s, bool mirror);
    void ReadDebugLevel();

    u32 SignatureAt() const override { return Quarter(); }
    u32 TableByteAt(u32 t) const override { return t; }
    bool Decodes(u32 t) const override;
    void SignatureFoundLine(int s, u32 block, int index) override;
    void OwnBlockRule(int s, u32 block, int index, u32 t) override;

    u32 m_dwAlgDebug;
};

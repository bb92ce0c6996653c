// What the partition schemes with a Bbt0 table in their last blocks share:
// up to 16 QMP partitions skip-mapped per socket, the table's own blocks
// placed by each scheme, the Bbt0 table read back from page 0 of the last
// four blocks at power-up (style BBMARK_TABLE) into the engine's per-block
// map, translation with its range check, the event-log tables of
// partitions and mapped blocks, and the host memory it all lives in.
//
// Usage: class BBMgr_X : public Bbt0PartitionScheme; its Initialize calls
// AllocTableBuffers, ReadPartitions and the mark table, sets the enables
// and fills m_dwPartUsed; it answers the hooks below (table partition,
// table placement, page layout, read-back lines, own-block rule) and
// builds its table pages in PageDataGet.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "partition/PartitionScheme.h"

class Bbt0PartitionScheme : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit Bbt0PartitionScheme(BB_SCHEME_CTOR_PARAMS);
    ~Bbt0PartitionScheme() noexcept(false) override;

    using PartitionScheme::BlockNumTranslate;
    // Above the last block: 552 "Wrong Block # Passed In".
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int HasSpecialBBmark() override { return 1; }

    // Read-back of the Bbt0 table.
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** data) override;
    int BB_TableGetNumPages() override { return 4; }
    int BB_GetBadBlockInfo(u8* info) override;

protected:
    // Checks of the partition features, in the order they are made; a text
    // of null skips that check.
    struct PartitionChecks {
        const char* lengthAboveSize = "Partition length exceeds partition size.";  // Size < Length (End not all ones)
        const char* lengthPastDevice = nullptr;  // used partition with Start + Length > device blocks
        bool onlyWithEnd = true;     // the checks run only for an End that is not all ones
        bool tableEndInside = true;  // the last used partition must end inside the device
    };
    // Reads Start, End and Length of partitions 1 to 16 (required) and
    // checks each (553); m_dwPartUsed = the number of the last used one.
    void ReadPartitions(const PartitionNames& names, const PartitionChecks& checks);
    // The four page buffers and the read-back map from the host; a null
    // answer is 553 msg.
    void AllocTableBuffers(const char* msg);
    // The family's 64-entry mark table from "Special BB Mark Valid", "Bad
    // Block Marker Offset" and "Bad Block Mark Masks".
    void BuildFamilyMarkTable();
    // Page buffer s filled with 0xFF.
    u8* ClearedTablePage(int s);
    // The table partition: 0-based index, or -1 when every partition is an
    // ordinary one.
    virtual int TablePartition() const { return static_cast<int>(m_dwPartUsed) - 1; }

    // The four maps: the identity, each used partition's count check, the
    // ordinary partitions skip-mapped, the table blocks placed. Answers 1
    // when the host refused a socket's failure report.
    int MapBlocks();
    // Texts of the walk.
    virtual const char* ShortMessage() const { return "Not enough blocks in partition %d on DUT%d \n"; }
    virtual const char* EndAssertText() const { return "assert failed: endPart<m_dev_blocks"; }
    // Places the table blocks of socket s after the partitions (j the table
    // partition, or -1). The reference: logical block D - 1 on the highest
    // good block at or below End, then the partition's other enabled blocks
    // (TableDataBlocks, from the top) each on the next good block below,
    // none below Start; answers 1 on a refused report.
    virtual int PlaceTableBlocks(int s, int j);
    // The table partition's enabled blocks, first .. last (first > last: none).
    virtual void TableDataBlocks(u32 j, u32* first, u32* last) const;
    // The event-log line of too few good blocks for the table and marker
    // 0x4444 with the partition's bad count; answers 1 on a refused report.
    int TooManyBad(int s, u32 j, const char* format);

    // Event-log tables.
    void PrintPartitionTable(int s, u32 i);
    void PrintMappedBlocks(int s, bool alwaysMapped);

    // The read-back's page layout and lines.
    virtual u32 SignatureAt() const { return 512; }
    virtual bool AcceptsPage(int s, const u8* page) const;
    virtual u32 TableByteAt(u32 t) const { return t + 16 * (t / 512); }
    // Table bytes decoded: below the main bytes and the device's table.
    virtual bool Decodes(u32 t) const;
    virtual int AnalyzeAnswer(int index) const { return index > 3 ? 0 : 1; }
    virtual void SearchLines(int index) {}
    virtual void PageLine(int s, int index, const u8* page) {}
    virtual void SignatureFoundLine(int s, u32 block, int index) {}
    // The table of socket s marks its own block (index's block) bad, at
    // table byte t.
    virtual void OwnBlockRule(int s, u32 block, int index, u32 t) {}
    // Erase and program enables of a block, committed.
    void EnableBlock(u32 block, u32 on);
    // "Flexmemcpy Error\n" for a bus neither 8 nor 16 bits wide.
    void Flexmemcpy(u8* dst, const u16* src);

    // An event-log line, formatted.
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sockets the engine still drives.
    static bool Active(int s) { return (ActiveDUTMaskGet() >> s) & 1u; }

    u8* m_pTablePage[MAX_SOCKET_NUM];
    u8* m_pMarkInfo;
    int m_iFoundIndex;
    u32 m_dwFoundBlk[MAX_SOCKET_NUM];
    u32 m_dwPartUsed;
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

// The module's build date and time, as two texts.
const char* BuildDateText();
const char* BuildTimeText();

// What the six-block XSR schemes share: the user block area, the RBA at the
// device end with six metadata blocks per socket (the four lowest and the
// two highest good RBA blocks), the replacements, the translation, the PCB
// pages of types 0 to 6 and their placement per page geometry, driven by
// tables a scheme may replace. Each scheme adds its own features, names and
// texts; errors carry the scheme's own file.
#pragma once
#include "BadBlockMgr.h"
#include "xsr/XsrLayout.h"
#include "xsr/XsrPcbPages.h"

class Gbbm22SixBlockScheme : public BadBlockMgr {
public:
    Gbbm22SixBlockScheme(const char* file, BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    ~Gbbm22SixBlockScheme() noexcept(false) override;

    // Both answer 0, or 1 when a socket was reported and the host answered 0.
    virtual int PCBBufferGenerate();
    virtual int CalculateReplacementBlks();

    // The partitions of the job, first of Initialize's steps.
    virtual void InitializePartInfo();
    void SetSpareAreaValues(u8* page, u8* spare, u8 type);
    virtual void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type);

    static const u32 kMetaBlocks = 6;
    static const u32 kPageTypes = 7;

    // Page geometries: 512 words on 8 or 16 bits, composite pages of 2048
    // main bytes from 1024 or 2048 words.
    enum PageForm { FORM_512_8, FORM_512_16, FORM_1024, FORM_2048, kPageForms };

    // Where one sector of a composite page comes from: 0xFF; sector
    // `sector` of the socket's page of `type` with that page's first spare
    // group; or an empty block-map sector (0xFF under the header FE FC 01
    // 00) with the first group of the map page of `type`.
    enum SectorKind : u8 { SEC_FF, SEC_PCB, SEC_EMPTY_MAP };
    struct SectorSource {
        SectorKind kind;
        u8 type;
        u8 sector;
    };
    // What a metadata page is: the blank page per socket or in common, a
    // socket's page of `type` itself or written twice (its bytes 0-511 again
    // at 512), or a composite page; PAGE_OVER_LIMIT is a composite page for
    // a socket whose list is over the map limit and blank for the others.
    enum PageKind : u8 { PAGE_BLANK, PAGE_BLANK_COMMON, PAGE_DIRECT, PAGE_TWICE, PAGE_COMPOSITE, PAGE_OVER_LIMIT };
    // Pages firstPage .. lastPage of metadata block k; a page no row names
    // is blank.
    struct PlacementRow {
        u8 k;
        u32 firstPage, lastPage;
        PageKind kind;
        u8 type;
        SectorSource sectors[4];
    };
    struct PlacementTable {
        const PlacementRow* rows;
        u32 count;
    };
    template <size_t N>
    static PlacementTable TableOf(const PlacementRow (&rows)[N]) {
        return {rows, static_cast<u32>(N)};
    }
    static const u32 kEveryPage = 0xFFFFFFFFu;
    static constexpr SectorSource FF() { return {SEC_FF, 0, 0}; }
    static constexpr SectorSource Pcb(u8 type, u8 sector) { return {SEC_PCB, type, sector}; }
    static constexpr SectorSource EmptyMap(u8 type) { return {SEC_EMPTY_MAP, type, 0}; }
    static constexpr PlacementRow Whole(u8 k, u32 first, u32 last, PageKind kind, u8 type = 0) {
        return {k, first, last, kind, type, {FF(), FF(), FF(), FF()}};
    }
    static constexpr PlacementRow Composed(u8 k, u32 page, SectorSource a, SectorSource b, SectorSource c,
                                           SectorSource d, PageKind kind = PAGE_COMPOSITE) {
        return {k, page, page, kind, 0, {a, b, c, d}};
    }

protected:
    // The placement tables of a geometry; by default those of the GBBM v2.2
    // schemes.
    virtual PlacementTable Placement(PageForm form) const;
    // The geometry, or the 552 for one the schemes cannot serve; false once
    // raised.
    bool GetPageForm(PageForm* form);
    // The most entries a socket's block maps hold.
    virtual u32 MapLimit() const;
    // The page of one type, written for a socket that passed the map check;
    // false for a type the scheme does not have.
    virtual bool WritePage(u8 type, int socket, u8* page);
    // Copies or converts the partitions into the table before the pages.
    virtual void FillPartitionTable();
    // The count of the partition-info page.
    virtual u32 PartitionCount() const { return m_dwNumOfPartEntry; }
    // The PCB page buffers: carved from the host's work space by default.
    virtual void AllocatePcbPages();
    // After the buffers: the RBA start and size (false once refused), then
    // the UBA start, each with its event-log line.
    virtual bool ReadAreaFeatures();
    bool ReadRbaFeatures();
    // The features after the area lines: the EPIA words and texts.
    virtual void ReadPageFeatures();
    // The checks of the layout.
    virtual bool CheckLayout();
    // Host block enables of the metadata blocks, then the commit.
    virtual void EnableBlocks();

    // Metadata block k of a socket.
    u32 MetaBlock(int socket, u32 k) const;
    XsrAreas Areas() const;
    // One heap page of 0xFF, allocated when absent.
    void HeapPage(u8*& page);
    // The work pages, the blank page and the partition table.
    void AllocateCommonBuffers();
    // The types 0 to m_uPageTypes - 1 of every socket that passes the map
    // check.
    int GeneratePages();
    u8* ProducePage(const PlacementRow& row, int socket);
    void Required(const char* name, u32* value, u16 line) { SFValueGetPrivate(name, value, line, m_szFile); }
    void Raise(u32 code, u16 line, const char* msg) { ThrowError(code, line, m_szFile, msg); }
    void PostLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* m_szFile;
    u32 m_uPageTypes;        // PCB page types built: 0 .. m_uPageTypes - 1
    u32 m_uMapSectors;       // block-map sectors per map page
    u32 m_uPartitionVersion; // version word of the partition-info page
    bool m_bGroupEcc;        // composite groups of PCB sectors get the sector's code
    bool m_bHeapPages;       // the PCB pages are the module's heap, not the work space
    u32 m_uKeepBelow;        // listed blocks below it get no replacement

    u8 m_ucDataWidth;
    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_usUBAStartNo;
    u32 m_dwUserBlks;
    u32 m_UnlockedAreaStartBlk;
    u32 m_first_RSVD_blk[MAX_SOCKET_NUM];
    u32 m_second_RSVD_blk[MAX_SOCKET_NUM];
    u32 m_first_LPCB_blk[MAX_SOCKET_NUM];
    u32 m_second_LPCB_blk[MAX_SOCKET_NUM];
    u32 m_first_UPCB_blk[MAX_SOCKET_NUM];
    u32 m_second_UPCB_blk[MAX_SOCKET_NUM];
    u32 m_dwEPIAID;
    u32 m_dwEPIASize;
    u8 m_ucEPIAInf[512];
    u32 m_dwPageBytes;
    u8* m_pPCBPage[kPageTypes][MAX_SOCKET_NUM];
    u8* m_pBlankPage;
    u8* m_pWorkPage[MAX_SOCKET_NUM];
    XsrPartitions m_parts;
    u32 m_dwNumOfPartEntry;
    u8* m_pPartTable;
};

// The group codes of a composite page: bytes 8-10 of the group of every PCB
// sector get the inverted EccGen3 of the sector as it lies in the page.
void Gbbm22SectorCodes(u8* page, const Gbbm22SixBlockScheme::SectorSource* sectors);

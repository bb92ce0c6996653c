// What the GBBM2 three-block schemes share: the user block area, the RBA at
// the device end with three metadata blocks per socket (the two lowest and
// the highest good RBA blocks), the replacements, the translation and the
// PCB pages of types 0 to 4. Each scheme adds its page placement and its
// own features, names and texts; errors carry the scheme's own file.
#pragma once
#include "BadBlockMgr.h"
#include "xsr/XsrLayout.h"
#include "xsr/XsrPcbPages.h"

class XsrThreeBlockScheme : public BadBlockMgr {
public:
    XsrThreeBlockScheme(const char* file, BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    ~XsrThreeBlockScheme() noexcept(false) override;

    // Both answer 0, or 1 when a socket was reported and the host answered 0.
    virtual int PCBBufferGenerate();
    virtual int CalculateReplacementBlks();

    void SetSpareAreaValues(u8* page, u8* spare, u8 type);
    void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type);

protected:
    static const u32 kMetaBlocks = 3;
    static const u32 kPageTypes = 5;
    static const u32 kMapLimit = 127;

    // How a 512-word page on a 16-bit bus gets its spare values.
    enum Spare512x16 { SPARE_ALL_FF, SPARE_AS_8BIT, SPARE_FE_5_21 };
    // 512-word pages, or pages of 1024 or 2048 words: spare values in the
    // first group, composite pages when handed out.
    enum PageForm { FORM_512, FORM_LARGE };

    // The page geometry's form, or the scheme's 552 for one it cannot
    // serve; handingOut for the pages PageDataGet hands out, else for the
    // spare values of the pages being built. False once an error is raised.
    bool GetPageForm(bool handingOut, PageForm* form);
    // Metadata block k of a socket: the first UPCB, second UPCB, LPCB block.
    u32 MetaBlock(int socket, u32 k) const;
    // The per-socket page of one type, the blank page, the work page.
    u8* Page(u32 type, int socket) const { return m_pPCBPage[type][socket]; }
    void AllSockets(u8** data, u8* page) const;
    // PageDataGet's common start: error 40 outside the blocks and pages,
    // user blocks from the base page supply, the geometry of a metadata
    // page. True with the metadata index k and the form when the scheme is
    // to place the page.
    bool BeginMetaPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info, u32* k,
                       PageForm* form);
    // The reference placement of 512-word pages: the unlocked PCB page,
    // blank pages and the unlocked map in the first UPCB block, the second
    // blank, the locked PCB page, two image pages of the block after the
    // metadata blocks' second and the locked map in the LPCB block.
    void ReferenceSmallPage(u32 k, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    // The image page at (block, page) through the base page supply; null
    // once it has raised error 40.
    u8* ImagePage(u32 block, u32 page, ImagePageInfo& info);

    // Composite pages: the first sector of a page with its first spare
    // group; sector n of an image page with group n; an empty block-map
    // sector with the map's header and group.
    XsrSector FirstSector(const u8* page) const { return XsrSector{page, page + m_mainarea_sz_bytes, nullptr}; }
    XsrSector ImageSector(const u8* image, u32 n) const {
        return XsrSector{image + n * kXsrSectorBytes, image + m_mainarea_sz_bytes + n * kXsrGroupBytes, nullptr};
    }
    XsrSector MapHeaderSector(const u8* map) const { return XsrSector{nullptr, map + m_mainarea_sz_bytes, map}; }
    // The four sectors into the socket's work page, which is answered.
    u8* Compose(int socket, XsrSector a, XsrSector b, XsrSector c, XsrSector d);
    // A block map (type 3 or 4) twice, then two empty sectors with its
    // header; every group the map's own.
    u8* MapPage(int socket, u32 type);

    // Reads what a scheme adds after the unlocked start line.
    virtual void ReadSchemeFeatures() {}
    // The partition-info page (type 1) of a socket; false: the scheme has
    // none, and the buffer stays all 0xFF.
    virtual bool WritePartitionInfoPage(int socket) { return false; }
    // Before a socket's map check.
    virtual void PreparePartitionInfoPage(int socket) {}
    // The types 0 to 4 of every socket that passes the map check.
    int GeneratePages();

    XsrAreas Areas() const;
    void Required(const char* name, u32* value, u16 line) { SFValueGetPrivate(name, value, line, m_szFile); }
    void Raise(u32 code, u16 line, const char* msg) { ThrowError(code, line, m_szFile, msg); }

    const char* m_szFile;
    bool m_bOsFeatures;            // "OS: Start block" and "OS: Number of blocks" are read
    Spare512x16 m_eSpare512x16;
    bool m_bServes2048Words;       // 2048-word pages of 2048 bytes are composite pages
    const u8* m_pLockedMapHeader;

    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_usUBAStartNo;
    u32 m_dwUserBlks;
    u32 m_UnlockedAreaStartBlk;
    u32 m_first_LPCB_blk[MAX_SOCKET_NUM];
    u32 m_first_UPCB_blk[MAX_SOCKET_NUM];
    u32 m_second_UPCB_blk[MAX_SOCKET_NUM];
    u32 m_dwPageBytes;
    u8* m_pPCBPage[kPageTypes][MAX_SOCKET_NUM];
    u8* m_pWorkPage[MAX_SOCKET_NUM];
    u8* m_pBlankPage;
};

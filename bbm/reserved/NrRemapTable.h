// The NR remap table and the reserve walk that fills it, shared by the
// schemes that replace a socket's bad blocks by blocks of a reserve area.
//
// A scheme derived from BadBlockMgr keeps one NrRemapTable and drives it
// from its own operations:
//
//   constructor          m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk,
//                             m_dev_word_size, m_mainarea_sz_bytes, m_full_page_sz_bytes})
//   Initialize           its trace and the base Initialize, then either the Monahans steps
//                        (ReadMonahansFeatures, the scheme's own reads, ReadMonahansLayout) or its
//                        own checks followed by DisableProgramming(R) and Allocate(R)
//   BadBlocksReadNotify  the base checks, then Build(lists, listed, reserve)
//   BlockNumTranslate    Translate(lists, logical, physical)
//   PageDataGet          SupplyPage(...); when it answers true, data[0..3] are the four sockets'
//                        assembled table pages and the scheme adds its code to each
//   destructor           Free()
//
// Errors carry the scheme's file name (Geometry::file). The walk alone
// (ReplacementDown, ReplacementUp) serves schemes with tables of their own.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

// The (j + 1)-th block below top, counting down, that the list does not
// hold; c2 = the entries at or below the entry's own bad block. May be
// negative when the walk runs past block 0.
s64 ReplacementDown(const BadBlockMgr::BadBlkTable* list, u32 n, u32 j, u32 top);
// The (j + 1)-th block at or above start, counting up, that the list does
// not hold.
s64 ReplacementUp(const BadBlockMgr::BadBlkTable* list, u32 n, u32 j, u32 start);

class NrRemapTable {
public:
    struct Geometry {
        FlashProgAPI* api;
        const char* file;   // the scheme's file name, for its errors
        u32 devBlocks;      // D
        u32 pagesPerBlock;  // P
        u32 wordSize;       // W: bytes per bus word
        u32 mainBytes;      // M
        u32 pageBytes;      // M + S
    };
    // Where a socket's replacements come from and what the table marks.
    struct Reserve {
        u32 top;              // T: the 0xFFFF rule applies to bad blocks at and above T - R
        bool down;            // down from T, else up from start
        u32 start;            // the upward walk's first block
        u32 progBlocks;       // blocks programmed as themselves: a bad one must be replaced from outside them
        bool strictWordSize;  // a word size other than 1 or 2 raises 553 instead of a trace
    };
    // The Monahans reserve: down from T, a trace for an odd word size.
    static Reserve Down(u32 top, u32 progBlocks) { return Reserve{top, true, 0, progBlocks, false}; }
    // The spare-area code a Monahans variant puts on the table page; it
    // decides which fit check Initialize makes.
    enum TableCode { kSixByteCode, kOnChipEccFill, kBootRomParity };

    explicit NrRemapTable(const Geometry& g);

    // Steps of the Monahans Initialize after the base's: the spare-size check,
    // "MON: Number of Reserved blocks" with its range and fit checks, the
    // trace, and "Spare area" (with the check that the code fits the page).
    // Each step answers false when it raised an error (a host whose error
    // call returns): the scheme's Initialize then stops.
    bool ReadMonahansFeatures(u32& reserved, u8& eccUpdate, TableCode code);
    // Then the fill feature, "MON: Next Block of Reserved Area", the disabled
    // top blocks and the buffers.
    bool ReadMonahansLayout(u32 reserved, u32& top, u8& fillFF);

    // Programming off for blocks D - R .. D - 1, then the commit.
    void DisableProgramming(u32 reserved);
    // Per socket R replacement entries and one table page from the host;
    // 553 "No Enough memory allocated\n" when it has none.
    bool Allocate(u32 reserved);
    void Free();

    // Each socket's replacements and table area, all four sockets, active or
    // not. A socket with more entries than R, or whose bad image block gets
    // a replacement inside the program range or past the device, is failed
    // and gets no table. Answers 1 when the host refused a failure.
    int Build(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, const Reserve& reserve);
    // The physical block of each socket: a listed bad block's replacement,
    // else the block itself (every block of a failed socket); 40 when any
    // result reaches D.
    void Translate(BadBlockMgr::BadBlkTable* const* lists, u32 logical, u32* physical);

    // The page supply of block 0 after the range check (40) and the image
    // page: with fillFF the 23 pages before the table page are left out; the
    // last page becomes each socket's table page (image bytes from 4 + 4R on).
    // Answers true for the table page.
    bool SupplyPage(BadBlockMgr& scheme, u32 block, u32 page, bool fillFF, BadBlockMgr::DATA_MODE_E& mode, u8** data,
                    ImagePageInfo& info);

    // Spare-area codes of a table page.
    // The 6-byte code of each 512-byte sector from spare byte 40 + 6k; on a
    // 16-bit bus each byte pair as one word, high byte first.
    static void StoreSixByteCodes(u8* page, u32 mainBytes, u32 wordSize);
    // Six code bytes at `at`, each pair exchanged when pairSwap.
    static void StoreSixBytes(u8* at, const u8* ecc, bool pairSwap);
    // Spare bytes 16k + 8 .. 16k + 15 of every sector left to the device's
    // on-chip ECC.
    static void FillOnChipEccFields(u8* page, u32 mainBytes);
    // The boot-ROM parity reversed into spare bytes 32 .. 61; nothing for a
    // word size other than 1 or 2.
    static void StoreBootRomParity(u8* page, u32 mainBytes, u32 wordSize, const u8* parity);

    // The program range: the image, at most the blocks below the top R.
    static u32 ProgBlocks(u32 imageBlocks, u32 devBlocks, u32 reserved);

    u32 Reserved() const { return m_reserved; }
    bool Failed(int socket) const { return m_failed[socket]; }

    u32* m_pdwReplaceBlk[MAX_SOCKET_NUM];
    u8* m_pPageBuf[MAX_SOCKET_NUM];

private:
    void Raise(u32 code, u16 line, const char* msg);
    // Writes a 16-bit table value in the bus's byte order.
    void Put16(u8* at, u16 value) const;
    int FailSocket(int socket, const char* msg);

    Geometry m_geo;
    u32 m_reserved;
    u32 m_entries[MAX_SOCKET_NUM];
    bool m_failed[MAX_SOCKET_NUM];
};

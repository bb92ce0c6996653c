// The dBBM media header of the FlashFX Pro 3.3 and FlashFX Tera schemes:
// the reserve at the top of each device, its two header blocks, the
// replacement of bad blocks from the reserve, and the per-socket record
// (geometry, entries for the top E blocks, CRC-32) that the target's flash
// manager reads from the main area of the header block's first pages.
//
// A scheme keeps one DbbmMediaHeader and drives it from its operations:
//   Initialize           ReadReserve(m_blk_bad_max), ReadSerialNumber, its own
//                        reads and traces, BadBlockMgr::Initialize, Prepare
//   BadBlocksReadNotify  the base checks, Place, then Generate
//   BlockNumTranslate    Translate
//   PageDataGet          the base's page, then Assemble for header pages
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

// The three bytes of each 512-byte sector's code (NANDCalcSwEcc
// complemented, low byte first) for `sectors` sectors, one after another.
void DbbmSectorCodes(const u8* main, u32 sectors, u8* out);

class DbbmMediaHeader {
public:
    struct Geometry {
        FlashProgAPI* api;
        const char* file;  // the scheme's file, for its errors
        u32 devBlocks;     // D
        u32 imageBlocks;   // I
        u32 pagesPerBlock;
        u32 wordSize;  // bytes per bus word
        u32 mainBytes;
        u32 pageBytes;           // main and spare
        u32 reservePerKilo;      // reserve blocks per 1024 device blocks
        u32 headerBelowImage;    // H = I - this
        bool programHighest;     // the header goes into the highest good block
    };

    explicit DbbmMediaHeader(const Geometry& g);
    ~DbbmMediaHeader();
    DbbmMediaHeader(const DbbmMediaHeader&) = delete;
    DbbmMediaHeader& operator=(const DbbmMediaHeader&) = delete;

    // R and E, and the trace; false when an error was raised.
    bool ReadReserve(u32& blkBadMax);
    void ReadSerialNumber();
    // The header block, the record size, the buffers, the event-log lines and
    // the host's block enables; false when an error was raised.
    bool Prepare();
    // Each socket's header blocks and replacements; 1 when the host refused
    // a failed socket (the remaining sockets are then left as they are).
    int Place(BadBlockMgr::BadBlkTable* const* lists, const u32* listed);
    // Every socket's record; false when an error was raised.
    bool Generate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed);
    void Translate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 logical, u32* physical) const;
    bool IsHeaderPage(u32 block, u32 page) const;
    // The socket's header page: the image page with record bytes over its
    // main area.
    u8* Assemble(int socket, const u8* imagePage, u32 page);

    u32 Header() const { return m_header; }
    u32 Reserve() const { return m_reserve; }

    u32 m_dwBMPSize;
    u8* m_pBMPBuf[MAX_SOCKET_NUM];   // the record, then a page of 0xFF
    u8* m_pPageBuf[MAX_SOCKET_NUM];  // one full page
    u32 m_ReservedAreaBlocks;
    u32 m_dwSerialNumber;
    u32 m_HeaderPhyBlock[MAX_SOCKET_NUM];      // programmed with the header
    u32 m_HeaderPhyBlockNext[MAX_SOCKET_NUM];  // named in the record, left empty

private:
    bool Error(u32 code, u16 line, const char* msg);
    int FailSocket(int socket, const char* msg);

    Geometry m_geo;
    u32 m_reserve;  // R
    u32 m_header;   // H
};

// The management pages of the XSR family (partition-control, partition-info
// and block-map pages), their spare values, the byte order of a 16-bit
// device and the composite pages of 2048-byte devices. Every field is built
// little-endian in a buffer of one full page (main bytes, then spare bytes).
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

const u32 kXsrSectorBytes = 512;
const u32 kXsrGroupBytes = 16;
const u32 kXsrMapEntriesPerSector = 127;
const u32 kXsrCompositeMainBytes = 4 * kXsrSectorBytes;
const u32 kXsrCompositeSpareBytes = 4 * kXsrGroupBytes;

// Block-map sector headers.
extern const u8 kXsrMapHeader[4];        // FE FC 01 00
extern const u8 kXsrMapHeaderLocked0[4]; // FE FC 00 00

// "ULOCKPCH" / "LOCKPCHD", 01 00, LE16 block, eight 0x00.
void XsrWriteControlPage(u8* page, const char* signature, u32 block);

// The 8-byte signature (NUL padded), LE32 version, LE32 count, then count
// entries of 16 bytes copied from entries; the rest is left as it is.
void XsrWritePartitionInfo(u8* page, const char* signature, u32 version, u32 count, const u8* entries);

// Block-map sectors at bytes 0, 512, ...: each its header, then up to 127
// entries (LE16 bad block, LE16 replacement - rbaStart) of the listed bad
// blocks b with from <= b < to, in list order. Only the sectors lying wholly
// inside the main area are written, at most `sectors`; entries past them
// are dropped (the caller's map check keeps a working socket below that).
void XsrWriteBlockMap(u8* page, u32 mainBytes, u32 sectors, const u8* header, const BadBlockMgr::BadBlkTable* list,
                      u32 listed, u32 from, u32 to, u32 rbaStart);

// The 16 spare bytes of a 512-byte page by page type: the page address of
// the RBA start (types 0, 3) or of the last device block (type 2), then
// FE FF FF, the plain EccGen3 of the page's first 512 bytes, 00 00 and 0xFF;
// types 4 to 6 the same from byte 0; type 1 nothing.
void XsrSpareValues512(const u8* page, u8* spare, u8 type, u32 rbaStart, u32 devBlocks, u32 pagesPerBlk);
// Bytes 0-4 0xFF, 5 0xFE, 6-20 0xFF, 21 0xFE: 22 bytes.
void XsrSpareFe5And21(u8* spare);
// The first spare group of a large page: FF FF FF FF FF FE FF FF, then
// eight 0xFF.
void XsrSpareLargeGroup(u8* spare);

// On a 16-bit device the two bytes of every pair are exchanged, unless the
// host says its 16-bit image data is already byte-swapped (option 8).
void XsrByteOrderStep(FlashProgAPI* api, u32 wordSize, u8* page, u32 bytes);

// One sector of a composite page and the spare group that goes with it:
// null stands for 0xFF; header, when given, puts those four bytes over the
// sector's start (an empty block-map sector).
struct XsrSector {
    const u8* sector;
    const u8* group;
    const u8* header;
};
// Four sectors and their groups into a page of 2048 main bytes; spare bytes
// past the four groups are 0xFF.
void XsrAssembleComposite(u8* page, u32 pageBytes, const XsrSector* parts);
// The whole page, its bytes 512-1023 then replaced by its bytes 0-511.
void XsrTwicePage(u8* work, const u8* page, u32 pageBytes);

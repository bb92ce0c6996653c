// The pages the MTK image schemes write over image pages: the boot header
// records, the FOTA header, space and list pages and the partition
// block-map pages; and the image reads they take their numbers from.
#pragma once
#include "FlashProgAPI.h"
#include "types.h"

// Reads bytes of the image from an image byte offset into out; with
// swapPairs the bytes of every 16-bit pair of the image (even offsets) are
// exchanged first. Image data that is not there stops the job with 552.
void MtkImageRead(FlashProgAPI* api, u64 offset, u32 bytes, u8* out, bool swapPairs, u16 line, const char* file);

// Bytes 50-61 of the eight 64-byte boot header records: six little-endian
// 16-bit blocks.
void MtkBootHeaderBlocks(u8* page, const u32* blocks);
// Bytes 24-27 of each record XORed with value (little-endian).
void MtkBootHeaderXor(u8* page, u32 value);

void MtkFotaHeader(u8* page);

// One partition's entry of the FOTA space page; an absent one is 12 bytes 0.
struct MtkSpaceEntry {
    bool present;
    u32 first, last, slotEnd;
};
// Count, the 14 entries around the 16-byte slot at 128, zeros at 192-267
// and the sum of the 67 words before 268. Bytes 0-3 stay the image's.
void MtkFotaSpace(u8* page, u32 count, const MtkSpaceEntry* entries, const u8* slot);

// Bytes 8-15 of the ten 16-byte records of the FOTA list page; a null tag
// keeps the image's bytes 12-15, and hasBlock false keeps 8-11 as well.
struct MtkListRecord {
    bool hasBlock;
    u32 block;
    const char* tag;
};
void MtkFotaList(u8* page, const MtkListRecord* records);

// The little-endian entries perPage at most from entry firstEntry while the
// entry is below size: entry t is values[start + 1 + t], or all ones past
// the map.
void MtkBlockMapPage(u8* page, u32 perPage, u64 firstEntry, u32 size, u32 start, const u32* values, u32 mapSize);

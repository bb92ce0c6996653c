/*
 * Marks listed bad blocks in a table page by clearing two bits for each, and turns bus words back
 * into page bytes. Entries are only cleared, never set, so the page must be filled with 0xFF
 * beforehand.
 */
#include "Bbt0Table.h"

#include "bytes.h"

const u8 kBbt0Main[kBbt0SignatureBytes] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
const u8 kBbt0Mirror[kBbt0SignatureBytes] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF};
const u8 kBbt0EntryMask[4] = {0xFC, 0xF3, 0xCF, 0x3F};

u32 Bbt0LinearPlace(u32 block) { return block / 4; }
u32 Bbt0ChunkedPlace(u32 block) { return block / 4 + 16 * (block / 2048); }
u32 Bbt0OneGapPlace(u32 block) { return block / 4 + (block > 2047 ? 16 : 0); }

void WriteBbt0Entries(u8* page, u32 pageBytes, const BadBlockMgr::BadBlkTable* list, u32 count, Bbt0Placement place) {
    if (!page || !list) return;
    for (u32 k = 0; k < count; ++k) {
        const u32 block = list[k].blk;
        const u32 at = place(block);
        // With Bbt0OneGapPlace, block 2049 falls in byte 512 + 16 = 528, where mask 0xF3 clears
        // bits 2 and 3. A block listed twice changes nothing more.
        if (at < pageBytes) page[at] &= kBbt0EntryMask[block % 4];
    }
}

void TablePageFromWords(u8* page, const u16* words, u32 count, u32 wordSize) {
    if (!page || !words) return;
    for (u32 k = 0; k < count; ++k) {
        if (wordSize == 2)
            StoreBE16(page + 2 * k, words[k]);
        else
            page[k] = static_cast<u8>(words[k]);
    }
}

// The Bbt0 bad-block table of the table schemes: two bits a block (11 good,
// 00 bad), block b in table byte b / 4 at bits 2(b mod 4) and up, a seven-
// byte signature ("Bbt0" or its mirror "1tbB", version 1, FF FF). Where the
// table bytes lie in a page is the scheme's: a placement gives the page byte
// of a block's entry. Use:
//   std::fill(page, page + bytes, 0xFF);
//   std::memcpy(page + 512, kBbt0Main, kBbt0SignatureBytes);
//   WriteBbt0Entries(page, bytes, m_BadBlkTable_p[s], m_BadBlkListed[s], Bbt0ChunkedPlace);
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

const u32 kBbt0SignatureBytes = 7;
extern const u8 kBbt0Main[kBbt0SignatureBytes];    // 42 62 74 30 01 FF FF
extern const u8 kBbt0Mirror[kBbt0SignatureBytes];  // 31 74 62 42 01 FF FF
// The masks that clear the entry of block 4n, 4n + 1, 4n + 2, 4n + 3.
extern const u8 kBbt0EntryMask[4];

// Page byte of block b's entry.
typedef u32 (*Bbt0Placement)(u32 block);
// b / 4: the table as one run of bytes.
u32 Bbt0LinearPlace(u32 block);
// b / 4 + 16 (b / 2048): the table in the main areas of 528-byte chunks.
u32 Bbt0ChunkedPlace(u32 block);
// b / 4, plus 16 from block 2048 on: one chunk gap only.
u32 Bbt0OneGapPlace(u32 block);

// Clears the entry of every listed block; an entry whose page byte lies at
// or past pageBytes is not written.
void WriteBbt0Entries(u8* page, u32 pageBytes, const BadBlockMgr::BadBlkTable* list, u32 count, Bbt0Placement place);
// Both bits of pair j (0 to 3) of a table byte are 0.
inline bool Bbt0PairBad(u8 tableByte, u32 j) { return ((tableByte >> (2 * j)) & 3u) == 0; }

// A page as the engine's table reads hand it over (one 16-bit word per bus
// word, on an 8-bit bus the byte in the low half) back in the byte order
// it was programmed from: count words, wordSize bytes each (1 or 2).
void TablePageFromWords(u8* page, const u16* words, u32 count, u32 wordSize);

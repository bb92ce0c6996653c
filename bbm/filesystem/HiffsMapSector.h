// The HiFFS map sector the file system reads its reserve state from: a
// magic word, two header words, 120 entries, a zeroed gap and the sum of
// the 127 words before it; every field little-endian.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

const u32 kHiffsMagic = 0x5DB3C70E;
const u32 kHiffsEntries = 120;
const u32 kHiffsSectorBytes = 512;
const u32 kHiffsFree = 0x00FFFFFF;
const u32 kHiffsMapBlock = 0x00FFFFFC;
const u32 kHiffsBad = 0x00FFFFF9;

// Writes the 512 bytes: entries beyond count (at most 120) stay 0xFFFFFFFF.
void HiffsSectorWrite(u8* sector, u32 word1, u32 word2, const u32* entries, u32 count);
// The sum, modulo 2^32, of the little-endian words at bytes 0 .. 507.
u32 HiffsSectorSum(const u8* sector);
// The block a listed bad block is replaced by (its aux), or the block
// itself when the socket's list does not hold it.
u32 HiffsReplacementOf(const BadBlockMgr::BadBlkTable* list, u32 n, u32 block);

// The NFC page code: a Reed-Solomon code over GF(2^9) (x^9 + x^4 + 1, roots
// a^1 to a^8) on each 528-byte chunk of a page, nine parity bytes at chunk
// bytes 519-527 over chunk bytes 0-518. The bytes are complemented, read as
// a bit stream least significant bit first and cut into 462 nine-bit
// symbols; the eight parity symbols are packed the same way, highest power
// first, and stored complemented, so an erased chunk is a code word. Use:
// NfcChunkParity(page + 528 * c, page + 528 * c + 519).
#pragma once
#include "types.h"

const int kNfcChunkBytes = 528;
const int kNfcCodedBytes = 519;
const int kNfcParityBytes = 9;

// parity may be the chunk's own bytes 519-527: they are not read.
void NfcChunkParity(const u8* chunk, u8* parity);

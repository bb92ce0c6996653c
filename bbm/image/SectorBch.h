// The sector BCH code of the MTK V3.1 NAND driver over GF(2^13)
// (x^13 + x^4 + x^3 + x + 1): message and parity one bit stream, each byte
// least significant bit first, the highest coefficient first.
#pragma once
#include "types.h"

// The 13 t parity bits of `bytes` message bytes for t = 4, 6, 8, 10 or 12:
// the coefficient of x^d goes to bit q = 13 t - 1 - d counted from bit 0 of
// parity[0] upward. Bits of the last byte past the parity keep their value.
void SectorBchParity(int t, const u8* message, u32 bytes, u8* parity);

// One 528-byte sector (512 main bytes, 16 spare bytes) coded in place with
// t = 4 over bytes 0-519: the parity fills bytes 520-525 and the low four
// bits of 526.
void make_ecc_512_4bit_v31(u8* sector);

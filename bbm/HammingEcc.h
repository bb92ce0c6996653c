// The spare-area Hamming codes of 512-byte sectors that several schemes
// store: 22 line parities over the byte address and 6 column parities over
// the bit position, in the SmartMedia layout.
#pragma once
#include "types.h"

// The parities every Hamming code here packs, of one sector of whole 32-bit
// words. The byte at offset o counts as address o ^ addrXor (0, or 3 for
// codes that take each word's bytes in the other order).
struct LineColumnParities {
    u32 lineOdd;  // bit k: parity of the bytes whose address bit k is 1
    u32 all;      // parity of every bit
    u8 column;    // column parities of the XOR of all bytes: bit 7 bits 4-7,
                  // 6 bits 0-3, 5 bits 2,3,6,7, 4 bits 0,1,4,5, 3 the odd
                  // bits, 2 the even bits, 0 all eight
};
LineColumnParities SectorParities(const u8* data, u32 bytes, u32 addrXor);

// The result of EccGen3 and make_ecc_512; the next call overwrites it.
extern u8 ecc_gen[3];
extern u8 imi_ecc_gen[16];

// The 3-byte code of a 512-byte sector; inverted, an erased sector codes
// as FF FF FF. The answer carries no meaning: the code is in ecc_gen.
int EccGen3(const u8* data, bool inverted);
// The same code, never inverted, with the bytes of every 32-bit word taken
// in the other order (byte a counts as address a ^ 3).
void make_ecc_512(const u8* data);
// EccGen3 inverted, into out[0..2].
void EccGen_S(const u8* data, u8* out);
// The 16-byte form of a 512-byte sector of a 16-bit device: two 256-byte
// codes over the odd and the even bits of its words. The words are the
// sector's byte pairs, the first byte of each pair the low one.
void EccGen_IMI6B(const u8* data, u8* out);
// The 24-bit code of the table pages' sectors, every bit a complemented
// parity: 512 bytes of 0xFF give 0xFFFFFF. Bits 0-15 the line pairs of
// address bits 1-8 (the bytes with the bit 0, then 1), 16-21 the column
// groups (even, odd, bits 0/1/4/5, 2/3/6/7, low nibble, high nibble), 22-23
// the pair of address bit 0.
int make_ecc_512byte(const u8* data);
// The 10-bit code of 3 bytes in the same manner: bits 0-1 address bit 1,
// 2-7 the column groups, 8-9 address bit 0 ("Bbt" gives 0x1AA).
int make_ecc_3byte(const u8* data);
// Four bytes of 512 at page + offset: the odd word (odd halves of the
// column groups, then the line parities of the bytes whose address bit is
// 1) in ecc[0..1] and the even word in ecc[2..3], high byte first, each
// complemented; 512 bytes of 0xFF give FF FF FF FF.
void ComputeECC_V1(const u8* page, u8* ecc, int offset);
void stream_split(const u8* words, u8* a, u8* b);
void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out);

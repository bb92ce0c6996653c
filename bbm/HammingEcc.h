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
// The SmartMedia code of one 256-byte chunk, inverted: line parities
// LP15..LP08 in ecc0, LP07..LP00 in ecc1, column parities CP5..CP0 in bits
// 7..2 of ecc2, whose bits 1 and 0 are 1. Erased and zero chunks code as
// FF FF FF.
void SmartMediaEcc21(const u8* data, u8* ecc0, u8* ecc1, u8* ecc2);
// The 16-bit code of one 256-byte chunk, nothing inverted: bits 0-2 the
// column parities of the odd bits, bits 2, 3, 6, 7 and bits 4-7; bits 3-10
// the line parities of byte address bits 0-7 set; bit 12 the even bits,
// bit 13 bits 0, 1, 4, 5; bits 11 and 14 0; bit 15 the XOR of bits 1-10
// and 13. Erased and zero chunks code as 0.
u16 NAND_m_Ecc1Calculate(const u8* chunk);
// Its packing step alone, not inverted: bits 7..4 of r3 and r2 interleaved
// into out0 (r3's bit above r2's), bits 3..0 into out1.
void trans_result(u8 r2, u8 r3, u8* out0, u8* out1);
void stream_split(const u8* words, u8* a, u8* b);
void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out);

// The i.MX NFC code of a 512-byte sector: bits 0-15 LP2 to LP17, bits 16-21
// CP0 to CP5, bit 22 LP0, bit 23 LP1, every parity complemented.
u32 make_ecc_512byte(const u8* data);
// The same construction over three bytes: bits 0, 1 LP2, LP3, bits 2-7 CP0
// to CP5, bits 8, 9 LP0, LP1, complemented.
u32 make_ecc_3byte(const u8* data);
// A code of up to 255 bytes, nothing complemented: bit 2k the parity of the
// bytes whose index has bit k clear, 2k + 1 of those with it set (k = 0, 1
// up to four bytes, else 0-6), bits 16-21 CP0 to CP5.
u32 tools_calculate_ecc(const u8* data, u32 length);
// A 14-bit code of a 528-byte chunk: four parities of the XOR of all bytes
// in bits 0-3, the XOR of the indexes of the bytes of odd parity above.
u16 mphalnand_ECCCalculate(const u8* chunk);
// Four bytes of 512 at page + offset: the odd word (odd halves of the
// column groups, then the line parities of the bytes whose address bit is
// 1) in ecc[0..1] and the even word in ecc[2..3], high byte first, each
// complemented; 512 bytes of 0xFF give FF FF FF FF.
void ComputeECC_V1(const u8* page, u8* ecc, int offset);

// The parities of a Hamming code over bit addresses. Bit j (0 the least
// significant) of byte i is the stream's bit n = 8 * (i ^ byteXor) + j; it
// belongs to class n mod classes (1 or 2: two codes interleaved bit by bit)
// at address n div classes, of `width` bits.
struct BitAddressParities {
    u32 ones;   // bit a: parity of the class's 1-bits whose address has bit a set
    u32 zeros;  // bit a: the same over those whose address has bit a clear
};
// out gets one entry per class.
void BitAddressParity(const u8* data, u32 bytes, u32 byteXor, u32 classes, u32 width, BitAddressParities* out);

// The 6-byte code of a 512-byte sector: two 22-bit codes over the even and
// the odd bits of its 256 16-bit words. Word size 2: the buffer holds each
// word high byte first; otherwise low byte first.
void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u32 wordSize);
// The inverted 3-byte code of 256 bytes: ecc[0] LP15..LP8, ecc[1] LP7..LP0,
// ecc[2] CP5..CP0 over bits 7..2 with bits 1 and 0 set.
void Compute256(const u8* data, u8* ecc);

// The dBBM form of a 512-byte sector's code (count a multiple of four):
// bits 0-2 the odd column parities (bits 1, 3, 5, 7; 2, 3, 6, 7; 4-7),
// bits 3-11 the line parities of the bytes whose address bit k is 1, bits
// 12-14 the even column parities and 15-23 the line parities of those with
// address bit k clear. Nothing complemented: 0xFF or 0x00 sectors give 0.
u32 NANDCalcSwEcc(const u8* data, u32 count);

// Binary BCH codes over GF(2^m): the generator is the product of (x - a^r)
// over the cyclotomic cosets of a^1 to a^2t. The boot-ROM pages carry the
// GF(2^15), t = 16 code; other schemes use the same encoder over other
// fields.
#pragma once
#include <vector>

#include "types.h"

class BCH {
public:
    // The boot-ROM code: x^15 + x + 1, t = 16, 2080-byte messages.
    BCH();
    // primitive: the field polynomial with bit m set; messageBits: the
    // shortened message length that encode works on; timesXPlusOne: the
    // generator also has the factor x + 1 (the root a^0).
    BCH(int m, u32 primitive, int t, int messageBits, bool timesXPlusOne = false);

    // Field elements in log form; the field order (2^m - 1) stands for zero.
    int multiply(int a, int b) const;
    int add(int a, int b) const;
    // Polynomials in log form; out has deg_p + deg_q + 1 entries.
    void polyMult(const int* p, int deg_p, const int* q, int deg_q, int* out) const;
    // Binary polynomials, index = power of x; remainder gets deg_divisor entries.
    static void findRemainderGF2(const int* dividend, int deg_dividend, const int* divisor, int deg_divisor,
                                 int* remainder);
    // word: n = message + parity bits, message in entries parity..n-1; its
    // low entries are cleared and parity receives the remainder.
    void encode(int* word, int* parity) const;

    enum BitOrder { MSB_FIRST, LSB_FIRST };
    int ParityBits() const { return m_degree; }
    int ParityBytes() const { return (m_degree + 7) / 8; }
    const std::vector<int>& Generator() const { return generator; }
    const std::vector<int>& Roots() const { return root; }
    // The remainder of M(x) x^r by g(x) for a message of whole bytes, the
    // first byte's first bit the highest power; the bits of a byte are taken
    // in the given order. parity gets ParityBytes() bytes: the coefficient
    // of x^(r-1) in bit 7 of byte 0, descending, unused low bits 0.
    void Remainder(const u8* data, u32 bytes, BitOrder order, u8* parity) const;
    // The byte with its bits in the other order, for codes that store the
    // remainder least significant bit first.
    static u8 ReverseBits(u8 v);

private:
    void BuildField(int m, u32 primitive);
    void BuildGenerator(int t, bool timesXPlusOne);
    void BuildTable();

    int m_order;  // 2^m - 1, also the log form of zero
    int m_degree;
    int m_messageBits;
    std::vector<int> exp2IntConversionTable;  // log -> element; entry m_order is 0
    std::vector<int> int2ExpConversionTable;  // element -> log; entry 0 is m_order
    std::vector<int> root;
    std::vector<int> generator;  // binary coefficients, index = power of x
    int m_words;                 // 64-bit words of the remainder register
    int m_slices;                // message bytes taken a step
    // Slice i: the 256 remainders of v(x) x^(r + 8i), m_words each.
    std::vector<u64> m_table;
};

// 30 bytes of parity over 2080 bytes of boot-ROM page data.
void CalBootRomEcc(const u8* data, u8* parity);

// The GF(2^13) codes of the table pages, each a thin form of the encoder:
// t = 8 over x^13 + x^4 + x^3 + x + 1: 512 bytes most significant bit
// first, 13 parity bytes highest power first.
void BCH_8bits_m13(const u8* data, u8* parity);
// The same code over a 512-byte chunk taken in byte pairs exchanged (1, 0,
// 3, 2, ...) and then spare bytes 2, 1, 0, each byte least significant bit
// first; 13 parity bytes lowest power first, x^(8j) in bit 0 of byte j.
void Ecc_13B_BCH(const u8* chunk, const u8* spare, u8* parity);
// t = 4 over x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1: 512 bytes most
// significant bit first, the 52 parity bits from the top of 8 bytes, the
// last 12 bits 0.
void BCH_4bits_m13(const u8* data, u8* parity);
// t = 4 over x^13 + x^4 + x^3 + x + 1 on 520 bytes inverted and read as
// little-endian 16-bit words, bit 15 first; the 52 parity bits inverted
// from the top of 8 bytes, the low 12 bits 1, the bytes of each pair
// exchanged. An all-0xFF input gives 8 bytes of 0xFF.
void ECC_Skip_iMX51_8BYTE(const u8* data, u8* parity);

// t = 4 over x^14 + x^12 + x^11 + x + 1, the sector code of the RBA table
// blocks: a 512-byte sector, then the 9 protected spare bytes of its chunk,
// most significant bit first; 7 parity bytes highest power first.
void BCH_4bits_m14(const u8* sector, const u8* spare, u8* parity);

// The PocketMory code: t = 4 over x^13 + x^4 + x^3 + x + 1 times x + 1,
// data most significant bit first; the 53 parity bits in bits 55 .. 3 of 7
// bytes, highest power first, the three low bits 0, nothing inverted.
void PocketMoryBch(const u8* data, u32 bytes, u8* parity);

// Table-driven CRCs of 8 to 32 bits, one byte a step. A Crc is the usual
// parameter set: width, polynomial (normal form, top bit implied), initial
// register (unreflected form), whether bits are taken least significant
// first (input and output reflected together) and the final XOR. Start,
// Update and Finish split a run over several buffers; Compute does all
// three. The presets below are the CRCs the schemes store, e.g.
// Crc32Mpeg2(page, 2044) or, for a step without complements at either end,
// Crc32ReflectedUpdate(crc, data, n). crc32word keeps its own loop over
// big-endian words and shares only the table builder.
#pragma once
#include <array>
#include <cstddef>

#include "types.h"

typedef std::array<u32, 256> CrcTable;

// Entry i: i x^(w-8) mod p, most significant bit first; the polynomial and
// the entries top-aligned in 32 bits (p << (32 - w)).
CrcTable CrcTableMsbFirst(u32 topAlignedPoly);
// Entry i: the same remainder reflected, for bits taken least significant
// first; reflectedPoly is the polynomial bit-reversed over its width.
CrcTable CrcTableLsbFirst(u32 reflectedPoly);

class Crc {
public:
    Crc(int width, u32 poly, u32 init, bool reflected, u32 xorOut);

    u32 Start() const { return m_start; }
    u32 Update(u32 reg, const u8* data, size_t bytes) const;
    u32 Finish(u32 reg) const;
    u32 Compute(const u8* data, size_t bytes) const { return Finish(Update(Start(), data, bytes)); }

private:
    int m_width;
    bool m_reflected;
    u32 m_start;   // the register as Update keeps it: reflected, or top-aligned
    u32 m_xorOut;
    CrcTable m_table;
};

// 0x8005, initial 0x4F4E, most significant bit first, no final XOR
// ("abc" gives 0x6B11).
u16 Crc16_8005_4F4E(const u8* data, size_t bytes);
// CRC-16/MCRF4XX: 0x1021 reflected (0x8408), initial 0xFFFF, no final XOR.
u16 Crc16Mcrf4xx(const u8* data, size_t bytes);
// CRC-32/MPEG-2: 0x04C11DB7, initial 0xFFFFFFFF, no reflection, no final XOR.
u32 Crc32Mpeg2(const u8* data, size_t bytes);
// The augmented form over the whole buffer: the register starts as its
// first four bytes (big-endian) inverted, every further byte is shifted in,
// and the answer is the register inverted. Equal to the inverse of
// (Crc32Mpeg2 of all but the last four bytes XOR those four big-endian).
// Fewer than four bytes: 0xFFFFFFFF.
u32 Crc32MpegAugmented(const u8* data, size_t bytes);
// The reflected CRC-32 (0xEDB88320) step, no complement at either end.
u32 Crc32ReflectedUpdate(u32 crc, const u8* data, size_t bytes);
// CRC-32 with initial 0xFFFFFFFF and the final complement ("123456789"
// gives 0xCBF43926).
u32 Crc32Reflected(const u8* data, size_t bytes);
// The same without the final complement (the UBI and JFFS2 convention).
u32 Crc32ReflectedNoFinal(const u8* data, size_t bytes);

// The block-table CRC over big-endian 32-bit words: r = NOT W0; for each
// later word four steps r = T[r AND 0xFF] XOR (r >> 8), T the MSB-first
// table of 0x04C11DB7, then r XOR= Wk; the answer NOT r. A length that is
// not a whole number of words, or 0, gives 0xFFFFFFFF.
u32 crc32word(const u8* data, u32 bytes);

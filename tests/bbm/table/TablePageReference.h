// Table pages built independently of the schemes, from the layouts the
// schemes are to write: 227/244's "BBT" header and two-bit status pages
// with their 16-bit chunk codes, 237's LIST and STAT pages with their
// CRC-16 and BCH parity.
#pragma once
#include <vector>

#include "types.h"

namespace tablepages {

using Bytes = std::vector<u8>;

// The 16-bit code of a 256-byte chunk, bit by bit from its definition.
u16 ReferenceCode(const u8* chunk);
Bytes HeaderPage(u32 copy, u32 listed, u32 main = 2048, u32 spare = 64);
Bytes StatusPage(const std::vector<u32>& bad, u32 main = 2048, u32 spare = 64);

// CRC-16 of 0x8005 from 0x4F4E, bit by bit.
u16 Crc16(const u8* data, size_t n);
// The t = 8 BCH parity of a 512-byte chunk by long division.
Bytes BchParity(const u8* chunk);
// 2048 + 64 bytes each.
Bytes ListPage(const std::vector<u32>& bad);
Bytes StatPage(u32 n);

// 75's pages: the 2048-byte table (pairs cleared, each 32-bit group
// byte-exchanged, the word CRC little-endian at 2044), each 512-byte chunk's
// spare group (3-byte Hamming code, "AFM", two parity bits) and the
// signature of a table page at spare byte 8.
Bytes ZimgTable(const std::vector<u32>& bad);
u32 ZimgCrc(const u8* data, u32 bytes);  // the word CRC, straight from its text
Bytes ZimgPage(const Bytes& main, u32 spare, const char* signature);

}  // namespace tablepages

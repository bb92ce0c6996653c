// An independent model of the NR remap table and its codes, written from
// their definitions bit by bit, for the tests of the schemes that write it.
#pragma once
#include <array>
#include <set>
#include <vector>

#include "SchemeHarness.h"
#include "types.h"

namespace nrtest {

// 2048 main and 64 spare bytes per page on either bus.
inline schemetest::Geometry LargePage(u8 width, u32 devBlocks = 64, u32 pages = 4, u32 maxBad = 16) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = pages;
    g.maxBad = maxBad;
    g.dataWidth = width;
    g.mainWords = 2048 * 8 / width;
    g.spareWords = 64 * 8 / width;
    return g;
}

// Entry j's replacement: the (j + 1)-th block, walking from top down (or
// from start up), that is not bad; below block 0 the walk goes on into
// negative numbers.
inline std::vector<s64> ReplacementsDown(const std::vector<u32>& bad, u32 top) {
    std::set<s64> b(bad.begin(), bad.end());
    std::vector<s64> out;
    s64 r = top;
    for (size_t j = 0; j < bad.size(); ++j) {
        do --r;
        while (b.count(r));
        out.push_back(r);
    }
    return out;
}
inline std::vector<s64> ReplacementsUp(const std::vector<u32>& bad, u32 start) {
    std::set<s64> b(bad.begin(), bad.end());
    std::vector<s64> out;
    s64 r = static_cast<s64>(start) - 1;
    for (size_t j = 0; j < bad.size(); ++j) {
        do ++r;
        while (b.count(r));
        out.push_back(r);
    }
    return out;
}

// The table page without its code: the image page with the table area
// 0 .. 4R + 3 replaced; 16-bit values low byte first, each pair exchanged
// on a 16-bit bus.
inline std::vector<u8> TablePage(const u8* imagePage, u32 pageBytes, u32 R, const std::vector<u32>& bad,
                                 const std::vector<s64>& repl, s64 reserveLow, u32 wordSize) {
    std::vector<u8> page(imagePage, imagePage + pageBytes);
    for (u32 k = 0; k < 4 + 4 * R; ++k) page[k] = 0xFF;
    std::vector<u16> values = {0x524E, static_cast<u16>(bad.size())};
    for (size_t j = 0; j < bad.size(); ++j) {
        values.push_back(static_cast<u16>(bad[j]));
        values.push_back(static_cast<s64>(bad[j]) >= reserveLow ? 0xFFFF : static_cast<u16>(repl[j]));
    }
    for (size_t k = 0; k < values.size(); ++k) {
        u8 lo = static_cast<u8>(values[k]), hi = static_cast<u8>(values[k] >> 8);
        page[2 * k] = wordSize == 2 ? hi : lo;
        page[2 * k + 1] = wordSize == 2 ? lo : hi;
    }
    return page;
}
// The table page of a socket that gets no table: its table area all ones.
inline std::vector<u8> NoTablePage(const u8* imagePage, u32 pageBytes, u32 R) {
    std::vector<u8> page(imagePage, imagePage + pageBytes);
    for (u32 k = 0; k < 4 + 4 * R; ++k) page[k] = 0xFF;
    return page;
}

// The 6-byte code from its definition: word k of the sector, bit b in
// class b mod 2 at position 8k + b div 2.
inline std::array<u8, 6> Ref6Byte(const u8* d, u32 wordSize) {
    int p0[11][2] = {}, p1[11][2] = {};
    for (int k = 0; k < 256; ++k) {
        u32 w = wordSize == 2 ? (d[2 * k] << 8 | d[2 * k + 1]) : (d[2 * k] | d[2 * k + 1] << 8);
        for (int b = 0; b < 16; ++b) {
            if (!((w >> b) & 1)) continue;
            int c = b % 2, p = 8 * k + b / 2;
            for (int i = 0; i < 11; ++i) ((p >> i) & 1 ? p1 : p0)[i][c] ^= 1;
        }
    }
    u64 e = 0;
    for (int i = 0; i < 11; ++i)
        for (int c = 0; c < 2; ++c)
            e |= (static_cast<u64>(p0[i][c]) << (2 * i + c)) | (static_cast<u64>(p1[i][c]) << (22 + 2 * i + c));
    std::array<u8, 6> ecc;
    for (int n = 0; n < 6; ++n) ecc[n] = static_cast<u8>(e >> (8 * n));
    return ecc;
}

inline int ParityOf(u32 v) {
    int p = 0;
    for (; v; v >>= 1) p ^= static_cast<int>(v & 1);
    return p;
}

// The inverted 3-byte code of 256 bytes from its definition.
inline std::array<u8, 3> RefCompute256(const u8* d) {
    int lp[16] = {};
    u32 x = 0;
    for (int i = 0; i < 256; ++i) {
        x ^= d[i];
        for (int a = 0; a < 8; ++a) lp[2 * a + ((i >> a) & 1)] ^= ParityOf(d[i]);
    }
    const u32 cpMask[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    u32 b0 = 0, b1 = 0, b2 = 0;
    for (int k = 0; k < 8; ++k) {
        b0 |= static_cast<u32>(lp[8 + k]) << k;
        b1 |= static_cast<u32>(lp[k]) << k;
    }
    for (int m = 0; m < 6; ++m) b2 |= static_cast<u32>(ParityOf(x & cpMask[m])) << (2 + m);
    return {static_cast<u8>(~b0), static_cast<u8>(~b1), static_cast<u8>(~b2 | 3)};
}

// The 6-byte codes of a table page as scheme 108 places them.
inline void SixByteCodes(std::vector<u8>& page, u32 wordSize) {
    for (u32 k = 0; k < 4; ++k) {
        auto e = Ref6Byte(&page[512 * k], wordSize);
        for (u32 n = 0; n < 6; ++n) page[2048 + 40 + 6 * k + n] = e[wordSize == 2 ? n ^ 1 : n];
    }
}

}  // namespace nrtest

// The HiFFS map sector written out field by field, for the tests of the
// schemes that write it.
#pragma once
#include <map>
#include <vector>

#include "SchemeHarness.h"
#include "types.h"

namespace hiffstest {

using Bytes = std::vector<u8>;

inline void Put32(Bytes& b, u32 at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
inline u32 Get32(const Bytes& b, u32 at) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<u32>(b[at + i]) << (8 * i);
    return v;
}
inline u32 WordSum(const Bytes& b) {
    u32 sum = 0;
    for (u32 k = 0; k < 127; ++k) sum += Get32(b, 4 * k);
    return sum;
}

// 512 bytes: the magic, two header words, `count` entries that are free
// unless listed in `entries`, the rest 0xFFFFFFFF, the gap and the sum.
inline Bytes Sector(u32 word1, u32 word2, u32 count, const std::map<u32, u32>& entries) {
    Bytes b(512, 0xFF);
    b[0] = 0x0E, b[1] = 0xC7, b[2] = 0xB3, b[3] = 0x5D;
    Put32(b, 4, word1);
    Put32(b, 8, word2);
    for (u32 k = 0; k < count; ++k) Put32(b, 12 + 4 * k, 0x00FFFFFF);
    for (const auto& e : entries) Put32(b, 12 + 4 * e.first, e.second);
    for (u32 i = 492; i < 508; ++i) b[i] = 0;
    Put32(b, 508, WordSum(b));
    return b;
}

// 512 main and 16 spare bytes on an 8-bit bus.
inline schemetest::Geometry SmallPage(u32 devBlocks, u32 maxBad, u8 width = 8, u32 pages = 2) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.maxBad = maxBad;
    g.pagesPerBlock = pages;
    g.dataWidth = width;
    g.mainWords = 512 * 8 / width;
    g.spareWords = 16 * 8 / width;
    return g;
}

}  // namespace hiffstest

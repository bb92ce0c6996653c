// A test-side model of what scheme 210 adds to the FlashFX block-map page,
// and of the composites' tag over it, written from their definitions.
#pragma once
#include <algorithm>
#include <vector>

#include "types.h"

namespace fx41model {

using Bytes = std::vector<u8>;

// The header code: a byte table of column parities and the byte parity,
// XORs of the indexes of odd bytes and of their complements, interleaved.
inline u32 DclCode(const u8* d, u32 count) {
    auto parity = [](unsigned v) {
        int n = 0;
        for (; v; v &= v - 1) ++n;
        return static_cast<u32>(n & 1);
    };
    u32 cp = 0xFF, x = 0xFFFFFFFF, y = 0xFFFFFFFF;
    for (u32 i = 0; i < count; ++i) {
        const unsigned v = d[i];
        cp ^= parity(v & 0x55) | parity(v & 0xAA) << 1 | parity(v & 0x33) << 2 | parity(v & 0xCC) << 3 |
              parity(v & 0x0F) << 4 | parity(v & 0xF0) << 5;
        if (parity(v)) {
            x ^= i;
            y ^= ~i;
        }
    }
    u32 z = 0;
    for (int k = 0; k < 16; ++k) z |= ((x >> k) & 1u) << (2 * k + 1) | ((y >> k) & 1u) << (2 * k);
    return (z << 6) | (cp & 0x3F);
}

inline void SwapPairs(Bytes& p) {
    for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
}

// Where 210 writes: the status byte at its place as written (-1: none),
// each sector's code over the 8-bit layout at ecc1 + 3j and ecc2 + 3j.
struct SpareRule {
    int status = 7;
    u32 ecc1 = 12, ecc2 = 8;
    bool codes = true;
};

// page: the page as scheme 76 writes it (pairs exchanged on a 16-bit bus).
inline Bytes WithSpare(Bytes page, u32 mainBytes, int wordBytes, const SpareRule& r) {
    const u32 spare = static_cast<u32>(page.size()) - mainBytes;
    if (r.status >= 0) page.at(mainBytes + r.status) = 0x0F;
    if (!r.codes) return page;
    if (wordBytes == 2) SwapPairs(page);
    const u32 distance = r.ecc1 > r.ecc2 ? r.ecc1 - r.ecc2 : r.ecc2 - r.ecc1;
    for (u32 j = 0; j < mainBytes / 512 && 3 * j + 3 <= distance; ++j) {
        const u32 e = DclCode(page.data() + 512 * j, 512);
        const u8 code[3] = {static_cast<u8>(e >> 14), static_cast<u8>(e >> 6), static_cast<u8>(e << 2 | 3)};
        for (u32 at : {r.ecc1, r.ecc2})
            if (at + 3 * j + 3 <= spare) std::copy(code, code + 3, page.begin() + mainBytes + at + 3 * j);
    }
    if (wordBytes == 2) SwapPairs(page);
    return page;
}

// The composites' tag over spare bytes 0 - 7 of the page as written.
inline Bytes WithTag(Bytes page, u32 mainBytes) {
    const u8 tag[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    std::copy(tag, tag + 8, page.begin() + mainBytes);
    return page;
}

}  // namespace fx41model

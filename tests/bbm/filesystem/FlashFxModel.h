// A test-side model of the FlashFX 3 block map and its page, written from
// the page layout and the placement rules, not from the module's code.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "HammingEcc.h"
#include "types.h"

namespace ffxmodel {

inline u32 OddParity(u32 value, int bit, int bits) {
    u32 v = value & ~(1u << bit);
    u32 mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    int ones = 0;
    for (int k = 0; k < 32; ++k) ones += (v & mask) >> k & 1;
    return ones % 2 == 0 ? v | (1u << bit) : v;
}

struct Header {
    u32 blocks;  // before parity
    u32 sizeCode;
    u32 reserve;
};

// Page bytes as the device holds them: the 8-bit layout, pairs exchanged on
// a 16-bit device.
inline std::vector<u8> Page(u32 mainBytes, u32 spareBytes, const Header& h, int copy, const std::vector<u32>& entries,
                            int wordBytes) {
    std::vector<u8> p(mainBytes + spareBytes, 0xFF);
    auto le = [&](u32 at, u32 v, int n) {
        for (int k = 0; k < n; ++k) p[at + k] = static_cast<u8>(v >> (8 * k));
    };
    const u8 sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    std::copy(sig, sig + 8, p.begin());
    for (u32 at : {8u, 16u}) le(at, OddParity(h.blocks, 31, 32), 4);
    for (u32 at : {12u, 20u}) le(at, OddParity(h.sizeCode, 15, 32), 2);
    le(14, copy == 0 ? 0x0000 : 0xFFFF, 2);
    le(22, mainBytes <= 512 ? 512 : 2048, 2);
    for (u32 at : {26u, 28u}) le(at, OddParity(h.reserve & 0xFFFF, 15, 16), 2);
    const u32 n = (mainBytes - 32) / 4;
    for (u32 i = 0; i < n; ++i) le(32 + 4 * i, i < entries.size() ? entries[i] : 0xFFFFFFFFu, 4);
    if (wordBytes == 2)
        for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
    return p;
}

// The page with the 6-byte code of each main sector from spare byte 40,
// each over the page as the device holds it (scheme 142).
inline std::vector<u8> WithSectorCodes(std::vector<u8> p, u32 mainBytes, int wordBytes) {
    for (u32 m = 0; m < mainBytes / 512; ++m) {
        u8 ecc[6];
        ECC_Monahans_6BYTE(p.data() + 512 * m, ecc, static_cast<u32>(wordBytes));
        for (int k = 0; k < 6; ++k) p[mainBytes + 40 + 6 * m + k] = ecc[wordBytes == 2 ? k ^ 1 : k];
    }
    return p;
}

// One socket under scheme 76: the map entries (index i: block D - 1 - i),
// copy 0's block and each bad user block's replacement.
struct Layout {
    std::vector<u32> entries;
    u32 copy0 = 0;
    std::map<u32, u32> replacement;
};

inline Layout Scheme76(u32 D, u32 R, std::vector<u32> bad) {
    std::sort(bad.begin(), bad.end());
    Layout out;
    std::map<u32, u32> entry;  // block -> value
    for (u32 b : bad)
        if (b >= D - R) entry[b] = 0x7FFFFFFE;
    // Copy 1 on the highest block whose block below is free too.
    u32 upper = 0;
    for (u32 b = D - 1; b >= D - R + 2; --b)
        if (!entry.count(b) && !entry.count(b - 1)) {
            upper = b;
            break;
        }
    entry[upper] = entry[upper - 1] = 0x7FFFFFFF;
    out.copy0 = upper - 1;
    u32 h = D - 1;
    for (u32 b : bad) {
        if (b >= D - R) continue;
        while (entry.count(h)) --h;
        entry[h] = b | 0x80000000u;
        out.replacement[b] = h;
        --h;
    }
    for (const auto& e : entry) {
        u32 i = D - 1 - e.first;
        if (out.entries.size() <= i) out.entries.resize(i + 1, 0xFFFFFFFFu);
        out.entries[i] = e.second;
    }
    return out;
}

// One socket under the downward walk (schemes 142 and 141): bad top blocks
// and a good block above a bad one given up, the pair, then one run of
// replacements passing bad blocks. With fsStart set (141) blocks below it
// take nothing and entries hold b - F with odd parity in bit 31.
inline Layout WalkDown(u32 D, u32 R, std::vector<u32> bad, bool ti = false, u32 fsStart = 0) {
    std::sort(bad.begin(), bad.end());
    const std::set<u32> badSet(bad.begin(), bad.end());
    Layout out;
    auto& e = out.entries;
    u32 h = D - 1;
    for (;;) {
        if (badSet.count(h)) {
            e.push_back(0x7FFFFFFE);
            h -= 1;
        } else if (badSet.count(h - 1)) {
            e.insert(e.end(), 2, 0x7FFFFFFE);
            h -= 2;
        } else {
            e.insert(e.end(), 2, 0x7FFFFFFF);
            break;
        }
    }
    out.copy0 = h - 1;
    u32 c = h - 2;
    for (u32 b : bad) {
        if (b > D - R) break;
        if (ti && b < fsStart) continue;
        while (badSet.count(c)) {
            e.push_back(0x7FFFFFFE);
            --c;
        }
        out.replacement[b] = c--;
        if (b < D - R) e.push_back(ti ? OddParity(b - fsStart, 31, 32) : b | 0x80000000u);
    }
    return out;
}

}  // namespace ffxmodel

// The management pages of the XSR family as the formats give them, built
// here byte by byte, for the harness cases and the end-to-end tests.
#pragma once
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "HammingEcc.h"
#include "types.h"

namespace xsrtest {

using Bytes = std::vector<u8>;

inline Bytes Swap16(Bytes v) {
    for (size_t k = 0; k + 1 < v.size(); k += 2) std::swap(v[k], v[k + 1]);
    return v;
}
inline Bytes Slice(const Bytes& v, size_t at, size_t n) {
    return Bytes(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + n));
}
inline void Put(Bytes& v, size_t at, const Bytes& what) { std::copy(what.begin(), what.end(), v.begin() + at); }
inline void PutLE16(Bytes& v, size_t at, u32 x) {
    v[at] = static_cast<u8>(x);
    v[at + 1] = static_cast<u8>(x >> 8);
}
inline void PutLE32(Bytes& v, size_t at, u32 x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<u8>(x >> (8 * i));
}

// A page of the geometry in the byte order the formats build it (before the
// 16-bit pair swap).
struct PageShape {
    u32 mainBytes;
    u32 pageBytes;
    Bytes Blank() const { return Bytes(pageBytes, 0xFF); }
};
inline Bytes ControlPage(const PageShape& s, const char* signature, u32 block) {
    Bytes p = s.Blank();
    std::memcpy(p.data(), signature, 8);
    p[8] = 0x01;
    p[9] = 0x00;
    PutLE16(p, 10, block);
    std::fill(p.begin() + 12, p.begin() + 20, 0x00);
    return p;
}

// One block-map sector at `at`: the header and (bad block, replacement -
// RBA start) entries.
inline void PutMap(Bytes& p, size_t at, const Bytes& header, const std::vector<std::pair<u32, u32>>& entries,
                   u32 rbaStart) {
    Put(p, at, header);
    for (size_t j = 0; j < entries.size(); ++j) {
        PutLE16(p, at + 4 + 4 * j, entries[j].first);
        PutLE16(p, at + 6 + 4 * j, entries[j].second - rbaStart);
    }
}
inline Bytes MapPage(const PageShape& s, const Bytes& header, const std::vector<std::pair<u32, u32>>& entries,
                     u32 rbaStart) {
    Bytes p = s.Blank();
    PutMap(p, 0, header, entries, rbaStart);
    return p;
}
const Bytes kHeader = {0xFE, 0xFC, 0x01, 0x00};
const Bytes kHeaderLocked0 = {0xFE, 0xFC, 0x00, 0x00};

// The 16 spare bytes of a 512-byte page of a type: the LE24 page address
// (types 0, 2, 3), FE FF FF, the plain Hamming code of the first 512 bytes,
// 00 00, then 0xFF.
inline void PutSpare512(Bytes& p, const PageShape& s, u32 type, u32 rbaStart, u32 devBlocks, u32 pages) {
    if (type == 1) return;
    size_t at = s.mainBytes;
    if (type == 0 || type == 2 || type == 3) {
        u32 a = (type == 2 ? devBlocks - 1 : rbaStart) * pages + (type == 3 ? 2 : 0);
        p[at] = static_cast<u8>(a);
        p[at + 1] = static_cast<u8>(a >> 8);
        p[at + 2] = static_cast<u8>(a >> 16);
        at += 3;
    }
    EccGen3(p.data(), false);
    Put(p, at, {0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}
// The first spare group of a large page.
inline void PutSpareLarge(Bytes& p, const PageShape& s) {
    Put(p, s.mainBytes, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF});
}

// Composite pages: sector n of a page and its spare group.
inline Bytes Sector(const Bytes& page, u32 n) { return Slice(page, 512 * n, 512); }
inline Bytes Group(const Bytes& page, u32 n) { return Slice(page, 2048 + 16 * n, 16); }
// [a, b, c, d] with their groups; an empty sector or group is 0xFF.
inline Bytes Composite(u32 pageBytes, const std::vector<std::pair<Bytes, Bytes>>& parts) {
    Bytes p(pageBytes, 0xFF);
    for (u32 n = 0; n < 4; ++n) {
        if (!parts[n].first.empty()) Put(p, 512 * n, parts[n].first);
        if (!parts[n].second.empty()) Put(p, 2048 + 16 * n, parts[n].second);
    }
    return p;
}
inline Bytes HeaderSector(const Bytes& map) {
    Bytes s(512, 0xFF);
    std::copy(map.begin(), map.begin() + 4, s.begin());
    return s;
}

}  // namespace xsrtest

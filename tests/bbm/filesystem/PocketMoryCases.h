// The PocketMory layout of the tests and the VFL context and spare area
// written out field by field from their definitions.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BCH.h"
#include "types.h"

namespace pmtest {

using Bytes = std::vector<u8>;

// Seven areas in a 32-block bank: 1 (block 1), the TOC 2 .. 4 (one block),
// area 3 from 5 (4 blocks up to 10), area 4 11 .. 16, the context area
// 17 .. 20, the reserved area 21 .. 24, area 7 25 .. 29 with 30 and 31
// left over.
struct Area {
    u32 start, end, length;
};
inline std::vector<Area> Layout() {
    return {{1, 1, 1}, {2, 4, 1}, {5, 10, 4}, {11, 16, 6}, {17, 20, 4}, {21, 24, 4}, {25, 31, 5}};
}
inline std::map<std::string, u32> Features(const std::vector<Area>& areas, u32 option0 = 0) {
    std::map<std::string, u32> f;
    for (int i = 0; i < 7; ++i) {
        const std::string n = "PocketMory " + std::to_string(i + 1) + " ";
        f[n + "Start"] = areas[i].start;
        f[n + "End"] = areas[i].end;
        f[n + "Length"] = areas[i].length;
        f[n + "Option"] = i == 0 ? option0 : 0x12345678;  // only area 1's is read
    }
    return f;
}

inline void Put16(Bytes& b, u32 at, u32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}
inline void Put32(Bytes& b, u32 at, u32 v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

struct Context {
    u32 bank = 0;
    u32 pairDiv = 1;
    u32 s6 = 25, s5 = 21;
    u32 word140 = 3;
    u32 count = 0;
    std::vector<u32> badReserved;  // area 6 blocks that are bad
    std::vector<u32> appended;     // the table from entry 0
    Bytes status{0, 0, 0xFF, 0xFF};
};
inline Context Clean(u32 bank, u32 pairDiv) {
    Context c;
    c.bank = bank;
    c.pairDiv = pairDiv;
    return c;
}
// The 2012 bytes of the record.
inline Bytes ContextBytes(const Context& c) {
    Bytes b(2012, 0xFF);
    Put32(b, 0, c.bank);
    for (u32 k = 0; k < 10; ++k) Put16(b, 4 + 2 * k, c.s6 / c.pairDiv + k);
    Put16(b, 134, 0);
    Put32(b, 140, c.word140);
    Put16(b, 144, c.count);
    Put16(b, 146, 0);
    Put16(b, 148, 0);
    Put16(b, 150, c.pairDiv == 2 ? (c.count + 1) / 2 : c.count);
    for (u32 k = 0; k < 800; ++k) Put16(b, 152 + 2 * k, 0);
    for (u32 r : c.badReserved) Put16(b, 152 + 2 * (r - c.s5), 0xFFFF);
    for (size_t k = 0; k < c.appended.size(); ++k) {
        const u32 bad = c.appended[k];
        Put16(b, 152 + 2 * static_cast<u32>(k), bad);
        b[1752 + bad / 64] &= static_cast<u8>(~(1u << (7 - (bad / 8) % 8)));
    }
    std::copy(c.status.begin(), c.status.end(), b.begin() + 2008);
    return b;
}

// The spare area of a generated page of 2048 or 4096 main bytes.
inline Bytes Spare(const Bytes& main, u32 spareBytes, bool flag) {
    const u32 sectors = static_cast<u32>(main.size() / 512);
    const u32 codes = sectors == 4 ? 16 : 24, own = codes + 8 * sectors;
    Bytes s(spareBytes, 0xFF);
    s[1] = 0x00;
    if (flag) s[8] = 0x00;
    for (u32 k = 0; k < sectors; ++k) {
        PocketMoryBch(&main[512 * k], 512, &s[codes + 8 * k]);
        s[codes + 8 * k + 7] = 0x00;
    }
    Bytes block(512, 0xFF);
    std::copy(s.begin() + 4, s.begin() + own, block.begin());
    PocketMoryBch(block.data(), 512, &s[own]);
    s[own + 7] = 0x00;
    std::copy(s.begin() + own, s.begin() + own + 8, s.begin() + own + 8);
    return s;
}

inline Bytes ContextPage(const Context& c, u32 mainBytes, u32 spareBytes) {
    Bytes main(mainBytes, 0x00);
    const Bytes cxt = ContextBytes(c);
    std::copy(cxt.begin(), cxt.end(), main.begin());
    Bytes page = main, spare = Spare(main, spareBytes, true);
    page.insert(page.end(), spare.begin(), spare.end());
    return page;
}

inline Bytes StatusPage(const Bytes& status, u32 mainBytes, u32 spareBytes) {
    Bytes main(mainBytes, 0xFF);
    std::copy(status.begin(), status.end(), main.begin());
    Bytes page = main, spare = Spare(main, spareBytes, false);
    page.insert(page.end(), spare.begin(), spare.end());
    return page;
}

}  // namespace pmtest

// Geometries and page helpers shared by the tests of the boot-structure
// schemes.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace boottest {

// A device of `blocks` blocks of 2048 + 64-byte pages, few pages a block.
inline schemetest::Geometry Page2112(u32 blocks = 64, u32 pages = 2, u8 width = 16) {
    schemetest::Geometry g;
    g.devBlocks = blocks;
    g.pagesPerBlock = pages;
    g.maxBad = 8;
    g.mainWords = width == 16 ? 1024 : 2048;
    g.spareWords = width == 16 ? 32 : 64;
    g.dataWidth = width;
    return g;
}

// Page bytes as the engine takes them (each 16-bit word high byte first)
// and in device byte order (low byte first): the two differ by the byte
// pair swap on a 16-bit device.
inline std::vector<u8> Swapped(std::vector<u8> page) {
    for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
    return page;
}

// What the engine's table read-back hands a scheme for a page written in
// bus order: one 16-bit entry per bus cycle.
inline std::vector<u16> BusEntries(const std::vector<u8>& busPage, u8 width) {
    std::vector<u16> e;
    if (width == 16)
        for (size_t k = 0; k + 1 < busPage.size(); k += 2) e.push_back(static_cast<u16>(busPage[k] << 8 | busPage[k + 1]));
    else
        for (u8 b : busPage) e.push_back(b);
    return e;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace boottest

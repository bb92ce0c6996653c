// Cases of the XSR-family schemes: devices, the area features, and what a
// socket got in a run.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SchemeHarness.h"
#include "XsrPages.h"

namespace xsrtest {

inline schemetest::Geometry Device(u32 devBlocks, u32 mainWords, u32 spareWords, u8 width, u32 pages = 8) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = pages;
    g.maxBad = 4;  // the schemes size their lists from the RBA
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}
// 512 words on 8 bits (528-byte pages), 512 words on 16 bits (1056), 1024
// words on 16 bits (2112, the composite pages).
inline schemetest::Geometry Small8(u32 devBlocks, u32 pages = 8) { return Device(devBlocks, 512, 16, 8, pages); }
inline schemetest::Geometry Small16(u32 devBlocks, u32 pages = 8) { return Device(devBlocks, 512, 16, 16, pages); }
inline schemetest::Geometry Large16(u32 devBlocks, u32 pages = 8) { return Device(devBlocks, 1024, 32, 16, pages); }

// The four area features; the two "OS:" features with os.
inline std::map<std::string, u32> AreaFeatures(u32 uba, u32 unlocked, u32 rbaStart, u32 rbaSize, bool os = true) {
    std::map<std::string, u32> f = {{"UBA area: Start block", uba},
                                    {"Unlocked area: Start block", unlocked},
                                    {"RBA area: Start block", rbaStart},
                                    {"RBA area: Number of blocks", rbaSize}};
    if (os) {
        f["OS: Start block"] = 0;
        f["OS: Number of blocks"] = 1;
    }
    return f;
}

inline PageShape Shape(const schemetest::Geometry& g) {
    u32 w = g.dataWidth / 8;
    return PageShape{g.mainWords * w, (g.mainWords + g.spareWords) * w};
}

// The bytes a socket got for a page in a run; empty when it got none.
inline Bytes Got(const schemetest::Outcome& out, int socket, u32 logical, u32 page,
                 schemetest::Pass pass = schemetest::Pass::Program) {
    const schemetest::Placement* p = out.Find(pass, socket, logical, page);
    if (!p || p->data.kind != schemetest::PageData::Bytes) return {};
    return p->data.bytes;
}
inline u32 Physical(const schemetest::Outcome& out, int socket, u32 logical) {
    const schemetest::Placement* p = out.Find(schemetest::Pass::Program, socket, logical, 0);
    return p ? p->physical : 0xFFFFFFFFu;
}

}  // namespace xsrtest

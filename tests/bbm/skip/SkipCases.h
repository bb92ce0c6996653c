// Geometries and small helpers shared by the tests of the skip schemes.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace skiptest {

// A large-page device with few blocks and pages, so a case stays small.
inline schemetest::Geometry LargePage(u8 width, u32 spareWords = 64, u32 pagesPerBlock = 2) {
    schemetest::Geometry g;
    g.devBlocks = 64;
    g.pagesPerBlock = pagesPerBlock;
    g.maxBad = 8;
    g.mainWords = width == 8 ? 2048 : 1024;
    g.spareWords = spareWords;
    g.dataWidth = width;
    return g;
}

// The scheme's mark table, the given number of entries (empty without one).
inline std::vector<u16> MarkTable(BadBlockMgr* scheme, size_t entries) {
    const u16* t = scheme->GetSpecialBBmark();
    return t ? std::vector<u16>(t, t + entries) : std::vector<u16>();
}

// A table of the given size, all 0 but the listed kinds.
inline std::vector<u16> Kinds(size_t entries, std::vector<std::pair<size_t, u16>> set) {
    std::vector<u16> t(entries, 0);
    for (const auto& e : set) t[e.first] = e.second;
    return t;
}

// A set-up a scheme refuses: its Initialize stops the job with error 553.
struct RefusedCase {
    const char* name;
    u32 id;
    schemetest::Geometry geometry;
    std::map<std::string, u32> features;
    const char* message;
};

class SkipHarness : public schemetest::SchemeHarness {
protected:
    void ExpectRefused(const RefusedCase& c) {
        schemetest::SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = c.id;
        sc.geometry = c.geometry;
        sc.features = c.features;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, schemetest::Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, 553u) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        if (m_scheme) Destroy();
    }
};

}  // namespace skiptest

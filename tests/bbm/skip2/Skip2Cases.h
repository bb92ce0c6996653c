// Small helpers of the tests of the re-mark, table, zone, fixed-block and
// EFS skip schemes.
#pragma once
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "SchemeHarness.h"

namespace skip2test {

// The trace holds the text, within one entry or across several.
inline bool TraceHas(const std::string& text) {
    return sim::DebugTrace::Instance().Text().find(text) != std::string::npos;
}

// Blocks first to first + count - 1.
inline std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> r;
    for (u32 k = 0; k < count; ++k) r.push_back(first + k);
    return r;
}

}  // namespace skip2test

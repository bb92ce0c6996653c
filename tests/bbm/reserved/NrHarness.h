// The scheme harness with the NR model: every placement of a run checked
// against the replacements and table pages the model gives.
#pragma once
#include <algorithm>
#include <functional>
#include <string>

#include "DebugTrace.h"
#include "NrCases.h"

namespace nrtest {

struct NrExpect {
    u32 R = 0;
    u32 top = 0;  // T
    bool down = true;
    u32 start = 0;  // the upward walk's first block
    bool fillFF = false;
    u8 failed = 0;  // socket index bits that get no table and keep every block
    // Adds the scheme's spare-area code to an expected table page.
    std::function<void(std::vector<u8>& page)> code;
};

inline bool TraceHas(const std::string& text) {
    return sim::DebugTrace::Instance().Text().find(text) != std::string::npos;
}

class NrHarness : public schemetest::SchemeHarness {
protected:
    std::vector<u8> ImageCopy(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return std::vector<u8>(p, p + m_case.geometry.PageBytes());
    }
    u32 Width() const { return m_case.geometry.dataWidth / 8; }
    std::vector<u32> Bad(int socket) const {
        auto bad = m_case.badBlocks[socket];
        std::sort(bad.begin(), bad.end());
        return bad;
    }
    std::vector<s64> Replacements(int socket, const NrExpect& e) const {
        return e.down ? ReplacementsDown(Bad(socket), e.top) : ReplacementsUp(Bad(socket), e.start);
    }
    // The model's table page of a socket, code included.
    std::vector<u8> ExpectedTablePage(int socket, const NrExpect& e) {
        const u32 P = m_case.geometry.pagesPerBlock;
        std::vector<u8> image = ImageCopy(0, P - 1);
        std::vector<u8> page =
            (e.failed >> socket) & 1
                ? NoTablePage(image.data(), m_case.geometry.PageBytes(), e.R)
                : TablePage(image.data(), m_case.geometry.PageBytes(), e.R, Bad(socket), Replacements(socket, e),
                            static_cast<s64>(e.top) - e.R, Width());
        if (e.code) e.code(page);
        return page;
    }
    // What the scheme handed a socket for block 0's table page.
    std::vector<u8> TablePageOf(int socket) {
        const auto* p = m_outcome.Find(schemetest::Pass::Program, socket, 0, m_case.geometry.pagesPerBlock - 1);
        if (!p) return {};
        return p->data.bytes;
    }

    // Every program and read placement of every socket against the model.
    void ExpectNrLayout(const NrExpect& e) {
        const u32 P = m_case.geometry.pagesPerBlock;
        for (int s = 0; s < 4; ++s) {
            const auto bad = Bad(s);
            const auto repl = Replacements(s, e);
            const bool failed = (e.failed >> s) & 1;
            const std::vector<u8> table = ExpectedTablePage(s, e);
            size_t programmed = 0;
            for (const auto& p : m_outcome.placements) {
                if (p.socket != s) continue;
                u32 want = p.logical;
                auto it = std::find(bad.begin(), bad.end(), p.logical);
                if (!failed && it != bad.end()) want = static_cast<u32>(repl[it - bad.begin()]);
                EXPECT_EQ(p.physical, want) << m_case.name << ": socket " << s << " logical " << p.logical;
                schemetest::PageData data = schemetest::PageData::ImagePage(p.logical, p.page);
                if (p.pass == schemetest::Pass::Program) {
                    ++programmed;
                    if (p.logical == 0 && p.page == P - 1)
                        data = schemetest::PageData::Data(table);
                    else if (p.logical == 0 && e.fillFF && p.page + 24 >= P)
                        data = schemetest::PageData::None();
                }
                EXPECT_EQ(p.data, data) << m_case.name << ": socket " << s << " logical " << p.logical << " page "
                                        << p.page;
            }
            EXPECT_EQ(programmed, static_cast<size_t>(m_outcome.progBlocks) * P) << m_case.name << ": socket " << s;
        }
    }
    bool Logged(const std::string& line) const {
        auto log = EventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::vector<std::string> LoggedStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : EventLog())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
};

}  // namespace nrtest

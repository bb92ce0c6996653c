// The scheme harness with the look-ups the file-system scheme tests share:
// a socket's placement of a logical page, its block and bytes, the event
// log's lines and the blocks the scheme disabled.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace fstest {

class FsHarness : public schemetest::SchemeHarness {
protected:
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(schemetest::Pass::Program, socket, logical, page);
    }
    u32 PhysicalOf(int socket, u32 logical) {
        const auto* p = At(socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    std::vector<u8> PageOf(int socket, u32 logical, u32 page) {
        const auto* p = At(socket, logical, page);
        return p ? p->data.bytes : std::vector<u8>{};
    }
    bool Logged(const std::string& line) {
        const auto log = EventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // The lines that hold `part`.
    std::vector<std::string> Lines(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& l : EventLog())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    u32 Disabled() {
        u32 off = 0;
        for (const auto& call : host().calls)
            if (call.name == "BlockEnableSet" && call.args[2] == 0) ++off;
        return off;
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

}  // namespace fstest

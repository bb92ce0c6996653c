// The debug-trace channel of the stand-in: a sink tests can read.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class DebugTrace {
public:
    static DebugTrace& Instance();
    void Write(const std::string& text);
    std::string Text();
    std::vector<std::string> Entries();  // one per dbgprintf call
    bool Contains(const std::string& text);
    size_t Count(const std::string& text);
    void Clear();
    void EchoTo(std::FILE* file);  // null stops the echo

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
    std::FILE* m_echo = nullptr;
};

}  // namespace sim

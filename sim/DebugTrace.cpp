/*
 * Collects formatted trace text in one shared list. dbgprintf formats a message and passes it to
 * Write, which stores it and echoes it if a file is set. One mutex guards the list and the echo
 * file across threads.
 */
#include "DebugTrace.h"

#include <cstdarg>

#include "dbgprintf.h"

namespace sim {

DebugTrace& DebugTrace::Instance() {
    static DebugTrace trace;
    return trace;
}

void DebugTrace::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(text);
    if (m_echo) {
        std::fputs(text.c_str(), m_echo);
        std::fflush(m_echo);
    }
}

std::string DebugTrace::Text() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const auto& e : m_entries) all += e;
    return all;
}

std::vector<std::string> DebugTrace::Entries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

// Takes no lock itself: Count locks the mutex, which is not recursive.
bool DebugTrace::Contains(const std::string& text) { return Count(text) > 0; }

// Matches whole entries, not substrings: "abc" does not count an entry "abcd".
size_t DebugTrace::Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& e : m_entries)
        if (e == text) ++n;
    return n;
}

void DebugTrace::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

void DebugTrace::EchoTo(std::FILE* file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_echo = file;
}

}  // namespace sim

int dbgprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so the second pass needs its own.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    sim::DebugTrace::Instance().Write(text);
    return n;
}

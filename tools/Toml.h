// The part of TOML that job files use: tables (dotted names), bare and quoted
// keys, strings, integers (decimal and 0x hex), booleans and arrays of them.
// Anything else is refused with the file, the line and the problem.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "types.h"

namespace nandjob {

// A job file the runner cannot use; the message names the file (and the
// line, where there is one) and the problem.
struct JobFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TomlValue {
    enum class Kind { Integer, Boolean, String, Array };
    Kind kind = Kind::Integer;
    int line = 0;
    s64 integer = 0;
    bool boolean = false;
    std::string string;
    std::vector<TomlValue> array;
};

struct TomlEntry {
    std::string key;
    TomlValue value;
    int line = 0;
};

struct TomlTable {
    std::vector<std::string> path;  // empty for the top level
    int line = 0;                   // of its header
    std::vector<TomlEntry> entries;  // in file order
};

struct TomlDocument {
    std::vector<TomlTable> tables;  // the top level first, then in file order
};

TomlDocument ParseToml(const std::string& text, const std::string& fileName);

// "[sockets.1]", or "the top level".
std::string TableDisplayName(const std::vector<std::string>& path);

}  // namespace nandjob

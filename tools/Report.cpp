#include "Report.h"

#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "AlgorithmTypes.h"

namespace nandjob {

namespace {

const char* ErrorCodeText(u32 code) {
    switch (code) {
        case 31: return "aligned object buffer exhausted";
        case 32: return "internal assertion";
        case 33: return "operation not supported by this algorithm";
        case 37: return "controller board not recognised";
        case 39: return "argument out of range";
        case 40: return "address outside the scheme's range";
        case 41: return "image larger than the space available";
        case 545: return "host work space too small for the scheme";
        case 552: return "set-up that the algorithm cannot serve";
        case 553: return "the job cannot go on";
        case 689: return "stream positioning error";
        default: return nullptr;
    }
}

const char* FailureOperationName(u32 op) {
    switch (op) {
        case AlgorithmTypes::IDCHECK: return "id check";
        case AlgorithmTypes::BLANKCHECK: return "blank check";
        case AlgorithmTypes::ERASE: return "erase";
        case AlgorithmTypes::PROGRAM: return "program";
        case AlgorithmTypes::VERIFY: return "verify";
        case AlgorithmTypes::READ: return "read";
        case AlgorithmTypes::BADBLOCK: return "bad block";
        case AlgorithmTypes::NOOP: return "none";
        default: return nullptr;
    }
}

const char* OperationResultText(const std::string& name, int result) {
    if (name == "id_check") return result == 0 ? "an ID mismatch the host refused, or the closing reset failed" : nullptr;
    switch (result) {
        case 1: return "stopped by a host event";
        case 2: return "address or busy failure";
        case 3: return "blank-check failure";
        case 6: return "program failure";
        case 10: return "erase failure";
        case 11: return "verify failure";
        case 12: return "read failure";
        default: return nullptr;
    }
}

std::string Hex(u32 value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string FailureText(const sim::FailureReport& f) {
    const char* op = FailureOperationName(f.operation);
    return (op ? std::string(op) : "operation " + std::to_string(f.operation)) + " at " + Hex(f.address, 8) +
           " (block " + std::to_string(f.address >> 12) + " page " + std::to_string(f.address & 0xFFF) +
           "), expected " + Hex(f.expected, 4);
}

}  // namespace

SocketRecord MakeSocketRecord(u32 socket, bool enabled, const std::vector<u32>& badBlocks,
                              const std::vector<sim::FailureReport>& failures, bool dropped, bool stoppedEarly) {
    SocketRecord r;
    r.socket = socket;
    r.enabled = enabled;
    r.badBlocks = badBlocks;
    for (const sim::FailureReport& f : failures)
        if (f.sockets & (1u << sim::IndexOfUserSocket(socket))) r.failures.push_back(f);
    r.unfinished = enabled && stoppedEarly && r.failures.empty() && !dropped;
    r.failed = enabled && (!r.failures.empty() || r.unfinished);
    return r;
}

void ApplyScanLines(const std::vector<std::string>& eventLog, SocketRecord sockets[4]) {
    SocketRecord* current = nullptr;
    for (const std::string& line : eventLog) {
        unsigned socket = 0;
        int used = 0;
        const char* text = line.c_str();
        if (std::sscanf(text, "Skt%u bad blocks= %n", &socket, &used) == 1 && used > 0 && socket >= 1 && socket <= 4) {
            current = &sockets[socket - 1];
            current->scanned = true;
            current->foundBadBlocks.clear();
            text += used;
            if (*text == '<') {
                const char* close = std::strchr(text, '>');
                text = close ? close + 1 : text + std::strlen(text);
            }
            if (const char* only = std::strstr(text, "listed)")) text = only + 7;
        } else if (!current || line.find_first_not_of(" 0123456789,") != std::string::npos) {
            current = nullptr;  // not a continuation of a list
            continue;
        }
        for (;;) {
            unsigned block = 0;
            int n = 0;
            if (std::sscanf(text, " %u,%n", &block, &n) != 1 || n == 0) break;
            current->foundBadBlocks.push_back(block);
            text += n;
        }
    }
}

const char* ResultName(const Outcome& o) {
    if (o.hasError) return "error";
    if (o.operationFailed) return "fail";
    for (const SocketRecord& s : o.sockets)
        if (s.failed) return "fail";
    return "pass";
}

int ExitStatus(const Outcome& o) {
    const std::string result = ResultName(o);
    return result == "error" ? kExitError : result == "fail" ? kExitFail : kExitPass;
}

std::string ReportJson(const Outcome& o) {
    using Json = nlohmann::ordered_json;  // the fields in the order a reader expects them
    Json error = nullptr;
    if (o.hasError && o.error.fromHost) {
        const sim::HostError& e = o.error.host;
        error = {{"code", e.code},
                 {"line", e.line},
                 {"file", Latin1ToUtf8(e.file)},
                 {"message", e.hasMessage ? Json(Latin1ToUtf8(e.message)) : Json(nullptr)},
                 {"during", Latin1ToUtf8(o.error.during)}};
    } else if (o.hasError) {
        error = {{"code", nullptr},
                 {"line", nullptr},
                 {"file", nullptr},
                 {"message", Latin1ToUtf8(o.error.message)},
                 {"during", Latin1ToUtf8(o.error.during)}};
    }
    Json operations = Json::array();
    for (const OperationRecord& op : o.operations)
        operations.push_back({{"name", op.name}, {"result", op.returned ? Json(op.result) : Json(nullptr)}});
    Json sockets = Json::array();
    for (const SocketRecord& s : o.sockets) {
        Json failures = Json::array();
        for (const sim::FailureReport& f : s.failures)
            failures.push_back({{"operation", f.operation}, {"address", f.address}, {"expected", f.expected}});
        sockets.push_back({{"socket", s.socket},
                           {"enabled", s.enabled},
                           {"status", !s.enabled ? Json(nullptr) : Json(s.failed ? "fail" : "pass")},
                           {"bad_blocks", s.badBlocks},
                           {"found_bad_blocks", s.scanned ? Json(s.foundBadBlocks) : Json(nullptr)},
                           {"blocks_written", s.blocksWritten < 0 ? Json(nullptr) : Json(s.blocksWritten)},
                           {"failures", failures}});
    }
    Json report = {{"result", ResultName(o)}, {"error", error}, {"operations", operations}, {"sockets", sockets}};
    // ASCII only: every reader takes it, whatever its idea of the encoding.
    return report.dump(2, ' ', true) + "\n";
}

void WriteSummary(const Outcome& o, const std::string& outDir, std::ostream& out) {
    for (const SocketRecord& s : o.sockets) {
        out << "socket " << s.socket << ": ";
        if (!s.enabled) {
            out << "disabled\n";
            continue;
        }
        out << (s.failed ? "fail" : "pass") << (s.unfinished ? " (the job stopped early)" : "") << ", bad blocks ";
        if (s.badBlocks.empty()) out << "none";
        for (size_t b = 0; b < s.badBlocks.size(); ++b) out << (b ? " " : "") << s.badBlocks[b];
        if (s.scanned && s.foundBadBlocks != s.badBlocks) {
            out << " (the module found " << (s.foundBadBlocks.empty() ? "none" : "");
            for (size_t b = 0; b < s.foundBadBlocks.size(); ++b) out << (b ? " " : "") << s.foundBadBlocks[b];
            out << ")";
        }
        if (s.blocksWritten >= 0) out << ", blocks written " << s.blocksWritten;
        if (s.failures.empty()) {
            out << ", no failures";
        } else {
            out << ", " << s.failures.size() << (s.failures.size() == 1 ? " failure: " : " failures: ");
            const size_t shown = 3;
            for (size_t f = 0; f < s.failures.size() && f < shown; ++f)
                out << (f ? "; " : "") << FailureText(s.failures[f]);
            if (s.failures.size() > shown) out << "; and " << s.failures.size() - shown << " more";
        }
        out << "\n";
    }
    out << "result: " << ResultName(o);
    if (o.hasError && o.error.fromHost) {
        const sim::HostError& e = o.error.host;
        const char* text = ErrorCodeText(e.code);
        out << " " << e.code << " during " << o.error.during << " at " << e.file << " line " << e.line;
        if (e.hasMessage)
            out << ": " << e.message;
        else if (text)
            out << " (" << text << ")";
    } else if (o.hasError) {
        out << " during " << o.error.during << ": " << o.error.message;
    } else if (o.operationFailed) {
        const OperationRecord& last = o.operations.back();
        const char* text = OperationResultText(last.name, last.result);
        out << " (" << last.name << " answered " << last.result << (text ? std::string(": ") + text : "") << ")";
    }
    out << "\noutputs in " << outDir << ": report.json, eventlog.txt";
    for (int i = 0; i < 4; ++i)
        if (o.dumped[i]) out << ", socket" << i + 1 << ".bin";
    if (o.haveRead) out << ", read.bin";
    out << "\n";
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace nandjob

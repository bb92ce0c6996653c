// What a job run leaves for the user: report.json and the summary lines.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "SimHost.h"

namespace nandjob {

const int kExitPass = 0;    // every enabled socket passed
const int kExitFail = 1;    // a socket failed
const int kExitError = 2;   // the job ended with an error
const int kExitUsage = 64;  // bad usage or an unusable job file

struct OperationRecord {
    std::string name;
    bool returned = false;  // false: it ended with the job's error
    int result = 0;
};

struct JobErrorRecord {
    bool fromHost = false;  // raised through the host; otherwise the runner's own
    sim::HostError host{0, 0, "", "", false};
    std::string message;  // the runner's
    std::string during;   // the operation, or the signal of the handshake
};

struct SocketRecord {
    u32 socket = 0;  // user socket number
    bool enabled = false;
    bool failed = false;
    bool unfinished = false;  // in the job, without a failure, when the job stopped early
    std::vector<u32> badBlocks;       // factory-marked, as the job sets them
    bool scanned = false;             // the module posted its list for the socket
    std::vector<u32> foundBadBlocks;  // the module's list from its last scan
    std::vector<sim::FailureReport> failures;
    int blocksWritten = -1;  // blocks holding data other than factory marks; -1 unknown
};

struct Outcome {
    std::vector<OperationRecord> operations;
    bool hasError = false;
    JobErrorRecord error;
    bool operationFailed = false;  // the last operation answered other than pass
    SocketRecord sockets[4];
    bool dumped[4] = {};
    bool haveRead = false;
};

// A socket's record from the host's failure reports (socket bits are the
// module's: bit i is user socket 4 - i). A socket still in the job when it
// stopped early did not pass either.
SocketRecord MakeSocketRecord(u32 socket, bool enabled, const std::vector<u32>& badBlocks,
                              const std::vector<sim::FailureReport>& failures, bool dropped, bool stoppedEarly);

// The bad blocks each socket's last scan listed, from the module's
// "SktN bad blocks= <n> b, b," lines (a long list goes on in further lines).
void ApplyScanLines(const std::vector<std::string>& eventLog, SocketRecord sockets[4]);

// "pass", "fail" or "error".
const char* ResultName(const Outcome& o);
int ExitStatus(const Outcome& o);

std::string ReportJson(const Outcome& o);
void WriteSummary(const Outcome& o, const std::string& outDir, std::ostream& out);

// The module's texts as report.json holds them: bytes above 0x7F are taken
// as Latin-1, so the report stays valid JSON whatever the module sent.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace nandjob

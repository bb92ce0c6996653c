// nandjob: runs a job file on the stand-in programmer as the host's calling
// process and writes what a user needs to see.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "JobFile.h"
#include "Report.h"

namespace nandjob {

const char* const kDefaultOutDir = "nandjob-out";

struct RunOptions {
    std::string jobPath;
    std::string outDir = kDefaultOutDir;
    std::string tracePath;  // empty: no trace file
};

// Runs one job; the summary goes to `out`, problems with the job file or
// the options to `err`. Answers the exit status.
int RunJob(const RunOptions& options, std::ostream& out, std::ostream& err);
// The same for a job already read (options.jobPath only names it).
int RunLoadedJob(Job job, const RunOptions& options, std::ostream& out, std::ostream& err);

// The command line, without the program name.
int NandjobMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nandjob

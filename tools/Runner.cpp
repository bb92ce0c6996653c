#include "Runner.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <CLI/CLI.hpp>

#include "DebugTrace.h"
#include "FlashAlg64"
#include "JobFile.h"
#include "Ose.h"
#include "Programmer.h"

namespace nandjob {

namespace {

// What the run gives besides the report's facts.
struct RunData {
    std::vector<std::string> eventLog;
    std::vector<u8> readData;
    bool written = true;  // every output file so far
};

// One request over the whole buffer, as the host sends it.
ImagePageInfo WholeImageRequest(u8* data, size_t bytes, u32 blocks, u32 dataSource) {
    ImagePageInfo info{};
    info.beg_data_p = data;
    info.end_data_p = data + bytes - 1;
    info.beg_addr_lo = 0;
    info.beg_addr_hi = 0;
    info.start_sector = 0;
    info.num_sectors = blocks;
    info.host20 = 0;
    info.host21 = 1;
    info.host22 = 1;
    info.host24 = 1;
    info.host26 = 0;
    info.data_source = dataSource;
    info.host36 = 0;
    info.stream_pos_hi = 0xFFFFFFFFu;
    info.stream_pos_lo = 0xFFFFFFFFu;
    return info;
}

int Execute(Operation op, KVAlgorithm* kv, sim::SimHost& host, Outcome& outcome, RunData& data) {
    FlashAlg* alg = static_cast<FlashAlg*>(kv);
    std::vector<u8>& image = host.Config().image;
    const u32 blocks = static_cast<u32>((image.size() + BlockBytes() - 1) / BlockBytes());
    const u32 source = host.Config().stream ? ImagePageInfo::DATA_SOURCE_STREAM : ImagePageInfo::DATA_SOURCE_BUFFER;
    switch (op) {
        case Operation::PowerUp: return kv->PowerUp();
        case Operation::PowerDown: return kv->PowerDown();
        case Operation::IdCheck: return alg->IDCheck();
        case Operation::BlankCheck: return alg->BlankCheck();
        case Operation::Erase: return alg->Erase();
        case Operation::Program: {
            ImagePageInfo info = WholeImageRequest(image.data(), image.size(), blocks, source);
            return FlashAlg64::FromKV(kv)->Program(info);
        }
        case Operation::Verify: {
            ImagePageInfo info = WholeImageRequest(image.data(), image.size(), blocks, source);
            return FlashAlg64::FromKV(kv)->Verify(info);
        }
        case Operation::Read: {
            // The host reads into its own buffer; nothing is streamed back.
            data.readData.assign(static_cast<size_t>(blocks) * BlockBytes(), 0xFF);
            ImagePageInfo info = WholeImageRequest(data.readData.data(), data.readData.size(), blocks,
                                                   ImagePageInfo::DATA_SOURCE_BUFFER);
            int result = FlashAlg64::FromKV(kv)->Read(info);
            outcome.haveRead = true;
            return result;
        }
    }
    return 0;
}

bool Passed(Operation op, int result) { return op == Operation::IdCheck ? result == 1 : result == 0; }

void SetHostError(Outcome& outcome, const sim::HostError& e, const std::string& during) {
    outcome.hasError = true;
    outcome.error.fromHost = true;
    outcome.error.host = e;
    outcome.error.during = during;
}

void SetRunnerError(Outcome& outcome, const std::string& message, const std::string& during) {
    outcome.hasError = true;
    outcome.error.fromHost = false;
    outcome.error.message = message;
    outcome.error.during = during;
}

// An operation call; false when the job ends here.
template <typename Call>
bool Step(Outcome& outcome, const std::string& name, Call call) {
    OperationRecord record;
    record.name = name;
    try {
        record.result = call();
        record.returned = true;
    } catch (const sim::HostError& e) {
        SetHostError(outcome, e, name);
    } catch (const std::exception& e) {
        SetRunnerError(outcome, e.what(), name);
    }
    outcome.operations.push_back(record);
    return record.returned;
}

// Why a signal went unanswered: the host error or the process failure behind it.
void SetHandshakeError(Outcome& outcome, sim::SimHost& host, size_t errorsBefore, const std::string& what,
                       const std::string& during) {
    if (host.errors.size() > errorsBefore) {
        SetHostError(outcome, host.errors[errorsBefore], during);
        return;
    }
    std::string message = what;
    for (const std::string& p : sim::Ose::Instance().ProcessErrors()) message += "; " + p;
    SetRunnerError(outcome, message, during);
}

// Blocks that hold data, the factory-marked ones left out.
int BlocksWritten(const sim::NandDevice& dev, const sim::SocketDeviceConfig& config) {
    std::set<u32> bad(config.badBlocks.begin(), config.badBlocks.end());
    int n = 0;
    for (u32 b = 0; b < dev.Geometry().blocks; ++b)
        if (!bad.count(b) && !dev.BlockErased(b)) ++n;
    return n;
}

bool WriteBytes(const std::filesystem::path& path, const void* data, size_t bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(f);
}
// A socket's device up to its last block that is not erased, page by page:
// a whole-device dump never sits in memory at once.
bool WriteDump(const std::filesystem::path& path, const sim::NandDevice& dev) {
    const sim::NandGeometry& geo = dev.Geometry();
    u32 end = geo.blocks;
    while (end > 0 && dev.BlockErased(end - 1)) --end;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::vector<u8> page(geo.PageBytes());
    for (u32 b = 0; b < end && f; ++b)
        for (u32 p = 0; p < geo.pagesPerBlock; ++p) {
            dev.ReadPage(b, p, page.data());
            f.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        }
    f.close();
    return static_cast<bool>(f);
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    return WriteBytes(path, text.data(), text.size());
}

void RunOnProgrammer(Job& job, const std::filesystem::path& dir, Outcome& outcome, RunData& data) {
    sim::Programmer prog(std::move(job.config));
    sim::SimHost& host = prog.host;
    prog.LoadModule();
    KVAlgorithm* kv = prog.Connect();
    if (!kv) {
        SetHandshakeError(outcome, host, 0, "the module did not answer signal 3", "signal 3");
    } else {
        bool going = Step(outcome, "initialize", [&] {
            kv->Initialize();
            return 0;
        });
        for (size_t i = 0; going && i < job.operations.size(); ++i) {
            Operation op = job.operations[i];
            int result = 0;
            going = Step(outcome, OperationName(op), [&] { return result = Execute(op, kv, host, outcome, data); });
            if (going && !Passed(op, result)) {
                outcome.operationFailed = true;
                going = false;
            }
        }
        size_t errorsBefore = host.errors.size();
        if (!prog.Disconnect() && !outcome.hasError)
            SetHandshakeError(outcome, host, errorsBefore, "the module did not answer signal 4", "signal 4");
    }

    const bool stoppedEarly = outcome.hasError || outcome.operationFailed;
    for (u32 s = 1; s <= 4; ++s) {
        outcome.sockets[s - 1] = MakeSocketRecord(s, host.Config().socketEnabled[s - 1],
                                                  host.Config().devices[s - 1].badBlocks, host.failures,
                                                  host.SocketDropped(s), stoppedEarly);
        outcome.sockets[s - 1].blocksWritten = BlocksWritten(prog.DeviceOfSocket(s), host.Config().devices[s - 1]);
        outcome.dumped[s - 1] = true;
        data.written &= WriteDump(dir / ("socket" + std::to_string(s) + ".bin"), prog.DeviceOfSocket(s));
    }
    ApplyScanLines(host.eventLog, outcome.sockets);
    data.eventLog = host.eventLog;
    prog.Shutdown();
}

const char* const kOutputFiles[] = {"report.json", "eventlog.txt", "socket1.bin", "socket2.bin",
                                    "socket3.bin", "socket4.bin",  "read.bin"};

const char kAbout[] =
    "Runs a job on the stand-in programmer: loads the algorithm module, hands it\n"
    "the host's operation table (signal 3), runs the job's operations in order and\n"
    "ends with signal 4.";
const char kOutputsAndExit[] =
    "Outputs in DIR:\n"
    "  report.json    the result, the job's error, each operation's result, each socket\n"
    "  eventlog.txt   the event-log lines the module posted\n"
    "  socketN.bin    socket N's device up to its last block that is not erased:\n"
    "                 pages of main then spare bytes, block after block\n"
    "  read.bin       what a read operation read\n"
    "\n"
    "Exit status: 0 every enabled socket passed, 1 a socket failed, 2 the job\n"
    "ended with an error, 64 bad usage or an unusable job file.";

}  // namespace

int RunJob(const RunOptions& options, std::ostream& out, std::ostream& err) {
    Job job;
    try {
        job = LoadJobFile(options.jobPath);
    } catch (const JobFileError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitUsage;
    }
    return RunLoadedJob(std::move(job), options, out, err);
}

int RunLoadedJob(Job job, const RunOptions& options, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    const fs::path dir(options.outDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        err << "nandjob: cannot create the output folder \"" << options.outDir << "\""
            << (ec ? ": " + ec.message() : std::string()) << "\n";
        return kExitUsage;
    }
    // Outputs of an earlier run would pass for this one's.
    for (const char* name : kOutputFiles) fs::remove(dir / name, ec);
    std::ofstream trace;
    if (!options.tracePath.empty()) {
        trace.open(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!trace) {
            err << "nandjob: cannot write the trace file \"" << options.tracePath << "\"\n";
            return kExitUsage;
        }
    }

    const u64 imageBytes = job.config.image.size();
    out << "job " << options.jobPath << ": image " << job.imagePath << " (" << imageBytes << " bytes, "
        << (imageBytes + BlockBytes() - 1) / BlockBytes() << " blocks), operations";
    for (Operation op : job.operations) out << " " << OperationName(op);
    out << "\n";

    sim::DebugTrace::Instance().Clear();
    Outcome outcome;
    RunData data;
    RunOnProgrammer(job, dir, outcome, data);

    bool written = data.written;
    std::string log;
    for (std::string line : data.eventLog) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        log += line + "\n";
    }
    written &= WriteText(dir / "eventlog.txt", log);
    written &= WriteText(dir / "report.json", ReportJson(outcome));
    if (outcome.haveRead) written &= WriteBytes(dir / "read.bin", data.readData.data(), data.readData.size());
    if (trace.is_open()) {
        trace << sim::DebugTrace::Instance().Text();
        trace.close();
        written &= !trace.fail();
    }

    WriteSummary(outcome, options.outDir, out);
    if (!written) {
        err << "nandjob: could not write every output into \"" << options.outDir << "\"\n";
        return kExitError;
    }
    return ExitStatus(outcome);
}

int NandjobMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app(kAbout, "nandjob");
    app.footer(kOutputsAndExit);
    app.require_subcommand(0, 1);
    RunOptions options;
    const CLI::Validator given([](std::string& value) { return value.empty() ? "needs a value" : ""; }, "");
    CLI::App* run = app.add_subcommand("run", "Runs the job file JOB.toml");
    run->add_option("JOB.toml", options.jobPath, "The job file")->required();
    run->add_option("--out", options.outDir, "The folder for the outputs (default ./" + std::string(kDefaultOutDir) + ")")
        ->option_text("DIR")
        ->check(given);
    run->add_option("--trace", options.tracePath, "Writes the module's debug trace to FILE")
        ->option_text("FILE")
        ->check(given);

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            out << app.help("", CLI::AppFormatMode::All);
            return kExitPass;
        }
        err << "nandjob: " << e.what() << "\nRun with --help for more information.\n";
        return kExitUsage;
    }
    if (!run->parsed()) {
        err << "nandjob: A command is required: run JOB.toml\nRun with --help for more information.\n";
        return kExitUsage;
    }
    return RunJob(options, out, err);
}

}  // namespace nandjob

// A whole-device job on four sockets with "Skip Bad Blocks", on each of the
// three paths (processor, state machine, stream): power up,
// erase, program and verify an image that fills what the scheme programs,
// power down. Reported per programmed page: the wall time of the program
// step, and the NAND bus cycles each device saw against the least a page
// needs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "FlashAlg64"
#include "Programmer.h"
#include "SAM_KA300U013A_FBGA137.h"

namespace {

using Clock = std::chrono::steady_clock;

// One command, five address cycles, the page's words, the confirm, and the
// status collection: one status command and one status read.
u64 LeastCyclesPerPage() {
    return 1 + 5 + (alg_params.mainarea_sz + alg_params.spare_sz) + 1 + 2;
}

u64 PageBytes() { return (alg_params.mainarea_sz + alg_params.spare_sz) * (_parms.data_width / 8); }

// The blocks the skip scheme programs: the device less its bad-block reserve.
u32 ImageBlocks() { return alg_params.dev_blocks - alg_params.blk_bad_max; }

// Every page different, the spare areas erased (no bad-block marks).
const std::vector<u8>& FullImage() {
    static std::vector<u8> image;
    if (image.empty()) {
        const u64 pageBytes = PageBytes(), mainBytes = alg_params.mainarea_sz * (_parms.data_width / 8);
        image.assign(static_cast<size_t>(ImageBlocks()) * alg_params.pages_per_blk * pageBytes, 0xFF);
        u32 x = 1;
        for (size_t page = 0; page < image.size() / pageBytes; ++page)
            for (u64 i = 0; i < mainBytes; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                image[page * pageBytes + i] = static_cast<u8>(x);
            }
    }
    return image;
}

u64 Cycles(const sim::NandCounters& c) { return c.commandCycles + c.addressCycles + c.dataInCycles + c.dataOutCycles; }

struct Step {
    double seconds = 0;
    u64 cycles = 0;  // all four devices
    u64 pages = 0;   // pages programmed, all four devices
};

template <typename Call>
Step Measure(sim::Programmer& prog, Call call, int expected, benchmark::State& state) {
    Step s;
    u64 cycles = 0, pages = 0;
    for (int i = 0; i < 4; ++i) {
        cycles += Cycles(prog.Counters(i));
        pages += prog.Counters(i).pagesProgrammed;
    }
    Clock::time_point t0 = Clock::now();
    int result = call();
    s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (result != expected) state.SkipWithError("an operation did not pass");
    for (int i = 0; i < 4; ++i) {
        s.cycles += Cycles(prog.Counters(i));
        s.pages += prog.Counters(i).pagesProgrammed;
    }
    s.cycles -= cycles;
    s.pages -= pages;
    return s;
}

// The three paths a job can take: the processor's cycles on a standard
// FPGA, the state machine, and the stream the host loads into the FPGA.
struct PathSetting {
    sim::FpgaKind fpga;
    bool stream;
};
const PathSetting kPaths[] = {
    {sim::FpgaKind::Standard, false}, {sim::FpgaKind::StateMachine, false}, {sim::FpgaKind::Streaming, true}};

// range(0): the path, an index of kPaths.
void BM_WholeDeviceJob(benchmark::State& state) {
    const PathSetting& path = kPaths[state.range(0)];
    const std::vector<u8>& image = FullImage();
    Step up, erase, program, verify, down;
    for (auto _ : state) {
        sim::JobConfig job;
        job.features["Bad block handling type"] = sim::FeatureValue::Number(1);
        job.fpga = path.fpga;
        job.stream = path.stream;
        job.image = image;
        job.devices[1].badBlocks = {1, 2000};
        job.devices[2].badBlocks = {7, 8, 9};
        job.devices[3].badBlocks = {4095};
        sim::Programmer prog(std::move(job));
        prog.LoadModule();
        KVAlgorithm* kv = prog.Connect();
        if (!kv) {
            state.SkipWithError("the module did not answer signal 3");
            break;
        }
        FlashAlg* alg = static_cast<FlashAlg*>(kv);
        FlashAlg64* paging = FlashAlg64::FromKV(kv);
        std::vector<u8>& hostImage = prog.host.Config().image;
        ImagePageInfo request{};
        request.beg_data_p = hostImage.data();
        request.end_data_p = hostImage.data() + hostImage.size() - 1;
        request.num_sectors = ImageBlocks();
        request.data_source = path.stream ? ImagePageInfo::DATA_SOURCE_STREAM : ImagePageInfo::DATA_SOURCE_BUFFER;
        request.stream_pos_hi = request.stream_pos_lo = 0xFFFFFFFF;

        kv->Initialize();
        up = Measure(prog, [&] { return kv->PowerUp(); }, 0, state);
        erase = Measure(prog, [&] { return alg->Erase(); }, 0, state);
        program = Measure(prog, [&] { return paging->Program(request); }, 0, state);
        verify = Measure(prog, [&] { return paging->Verify(request); }, 0, state);
        down = Measure(prog, [&] { return kv->PowerDown(); }, 0, state);
        if (!prog.host.failures.empty()) state.SkipWithError("a socket failed");
        prog.Disconnect();
        state.SetIterationTime(up.seconds + erase.seconds + program.seconds + verify.seconds + down.seconds);
    }
    const double gangPages = static_cast<double>(ImageBlocks()) * alg_params.pages_per_blk;
    const double devicePages = program.pages ? static_cast<double>(program.pages) : 1;
    state.counters["gang_pages"] = gangPages;
    state.counters["us_per_page"] = program.seconds * 1e6 / gangPages;
    state.counters["cycles_per_page"] = static_cast<double>(program.cycles) / devicePages;
    state.counters["least_cycles"] = static_cast<double>(LeastCyclesPerPage());
    state.counters["over_least"] = static_cast<double>(program.cycles) / devicePages / LeastCyclesPerPage();
    state.counters["verify_us_per_page"] = verify.seconds * 1e6 / gangPages;
    state.counters["verify_cycles_per_page"] = static_cast<double>(verify.cycles) / (4 * gangPages);
    state.counters["power_up_s"] = up.seconds;
    state.counters["erase_s"] = erase.seconds;
    state.counters["program_s"] = program.seconds;
    state.counters["verify_s"] = verify.seconds;
    state.counters["power_down_s"] = down.seconds;
}

BENCHMARK(BM_WholeDeviceJob)
    ->ArgName("path")  // 0 processor, 1 state machine, 2 stream
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

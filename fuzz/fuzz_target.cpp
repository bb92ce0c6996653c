// The libFuzzer entry: every input is a job (see FuzzJob.h). With
// NANDFUZZ_SCHEME=<id> in the environment every input is made to select that
// scheme, so one scheme can be fuzzed with a corpus of its own.
// NANDFUZZ_LIST=1 prints the registry ("id<TAB>name" lines) and exits;
// NANDFUZZ_SEEDS=DIR writes DIR/seed-<id> (the scheme's default job) for
// every registered scheme that has none, and exits.
// Inputs run on the standard FPGA unless NANDFUZZ_ACCELERATED=1: a job on
// the state-machine or streaming FPGA spends most of its time in the
// engine's FPGA memory self-test. Likewise the large devices (whose blank
// check alone reads megabytes) only with NANDFUZZ_LARGE=1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "FuzzJob.h"

namespace {
bool g_forced = false;
u32 g_scheme = 0;
bool g_verbose = false;
bool g_accelerated = false;
bool g_large = false;
}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("NANDFUZZ_LIST")) {
        for (const auto& s : fuzzjob::RegisteredSchemes()) std::printf("%u\t%s\n", s.first, s.second.c_str());
        std::exit(0);
    }
    if (const char* dir = std::getenv("NANDFUZZ_SEEDS")) {
        int written = 0;
        for (const auto& s : fuzzjob::RegisteredSchemes()) {
            std::string path = std::string(dir) + "/seed-" + std::to_string(s.first);
            if (std::ifstream(path).good()) continue;
            std::vector<u8> in = fuzzjob::DefaultInput(s.first);
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size()));
            if (!f) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
            ++written;
        }
        std::printf("%d new seed files\n", written);
        std::exit(0);
    }
    if (const char* s = std::getenv("NANDFUZZ_SCHEME")) {
        g_forced = true;
        g_scheme = static_cast<u32>(std::strtoul(s, nullptr, 0));
    }
    g_verbose = std::getenv("NANDFUZZ_VERBOSE") != nullptr;
    g_accelerated = std::getenv("NANDFUZZ_ACCELERATED") != nullptr;
    g_large = std::getenv("NANDFUZZ_LARGE") != nullptr;
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (g_forced && maxSize >= 2) {
        if (size < 2) {
            std::memset(data + size, 0, 2 - size);
            size = 2;
        }
        fuzzjob::SetSchemeOfInput(data, size, g_scheme);
    }
    if (!g_accelerated) fuzzjob::UseStandardFpga(data, size);
    if (!g_large) fuzzjob::UseSmallDevice(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_forced && fuzzjob::SchemeOfInput(data, size) != g_scheme) return -1;  // another scheme's input
    if (!g_accelerated && fuzzjob::UsesAcceleratedFpga(data, size)) return -1;
    if (!g_large && fuzzjob::UsesLargeDevice(data, size)) return -1;
    fuzzjob::Verdict v = fuzzjob::RunInput(data, size);
    if (g_verbose) std::fprintf(stderr, "scheme %u: %s\n", v.schemeId, v.outcome.c_str());
    if (v.Found()) {
        std::fprintf(stderr, "==== FINDING in scheme %u \"%s\": %s\n%s(job ended: %s)\n", v.schemeId,
                     v.schemeName.c_str(), v.finding.c_str(), v.description.c_str(), v.outcome.c_str());
        std::abort();
    }
    return 0;
}

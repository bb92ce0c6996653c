// The table-page codes of the NR remap-table schemes, in bytes of data
// coded per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "HammingEcc.h"

namespace {

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// Argument: the word size, 1 (8-bit bus) or 2 (16-bit bus).
void BM_ECC_Monahans_6BYTE(benchmark::State& state) {
    auto sector = RandomBytes(512);
    u8 ecc[6];
    const u32 wordSize = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        ECC_Monahans_6BYTE(sector.data(), ecc, wordSize);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_ECC_Monahans_6BYTE)->Arg(1)->Arg(2);

void BM_Compute256(benchmark::State& state) {
    auto half = RandomBytes(256);
    u8 ecc[3];
    for (auto _ : state) {
        Compute256(half.data(), ecc);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256));
}
BENCHMARK(BM_Compute256);

}  // namespace

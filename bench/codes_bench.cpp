// The spare-area codes run once per sector of every page a scheme builds:
// their throughput in bytes of data coded per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"
#include "HammingEcc.h"

namespace {

// Data bytes coded, shown as bytes_per_second (M/s is MB/s).
void CountBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

void BM_make_ecc_512(benchmark::State& state) {
    auto sector = RandomBytes(512);
    for (auto _ : state) {
        make_ecc_512(sector.data());
        benchmark::DoNotOptimize(ecc_gen);
        benchmark::ClobberMemory();
    }
    CountBytes(state, 512);
}
BENCHMARK(BM_make_ecc_512);

void BM_EccGen3(benchmark::State& state) {
    auto sector = RandomBytes(512);
    for (auto _ : state) {
        EccGen3(sector.data(), true);
        benchmark::DoNotOptimize(ecc_gen);
        benchmark::ClobberMemory();
    }
    CountBytes(state, 512);
}
BENCHMARK(BM_EccGen3);

void BM_SmartMediaEcc21(benchmark::State& state) {
    auto chunk = RandomBytes(256);
    u8 ecc[3];
    for (auto _ : state) {
        SmartMediaEcc21(chunk.data(), &ecc[0], &ecc[1], &ecc[2]);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    CountBytes(state, 256);
}
BENCHMARK(BM_SmartMediaEcc21);

void BM_CalBootRomEcc(benchmark::State& state) {
    auto page = RandomBytes(2080);
    u8 parity[30];
    CalBootRomEcc(page.data(), parity);  // the code is built on the first call
    for (auto _ : state) {
        CalBootRomEcc(page.data(), parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    CountBytes(state, 2080);
}
BENCHMARK(BM_CalBootRomEcc);

}  // namespace

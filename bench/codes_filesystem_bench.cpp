// The codes of the file-system format schemes, in bytes of data coded per
// second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "HammingEcc.h"

namespace {

std::vector<u8> FsRandomBytes(size_t n) {
    std::mt19937 rng(3);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// The dBBM header pages' sector code.
void BM_NANDCalcSwEcc(benchmark::State& state) {
    auto sector = FsRandomBytes(512);
    for (auto _ : state) {
        u32 r = NANDCalcSwEcc(sector.data(), 512);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_NANDCalcSwEcc);

}  // namespace

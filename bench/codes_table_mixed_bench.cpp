// The BB-map sector code of the mixed-style partitions: the 512 bytes as
// GF(2^10) symbols, the division and the 80-bit packing, in bytes coded
// per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "table/BBMgr_MixedStyleMPF.h"

namespace {

void BM_MixedStyleSectorParity(benchmark::State& state) {
    std::mt19937 rng(156);
    std::vector<u8> sector(512);
    for (auto& b : sector) b = static_cast<u8>(rng());
    u8 parity[10];
    for (auto _ : state) {
        MixedStyleSectorParity(sector.data(), parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sector.size()));
}
BENCHMARK(BM_MixedStyleSectorParity);

}  // namespace

// The page codes of the file-system schemes, in bytes of data coded per
// second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"

namespace {

std::vector<u8> FileSystemBytes(size_t n) {
    std::mt19937 rng(7);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// The PocketMory code of one 512-byte sector; a 2 KiB page codes five.
void BM_PocketMoryBch(benchmark::State& state) {
    auto sector = FileSystemBytes(512);
    u8 parity[7];
    for (auto _ : state) {
        PocketMoryBch(sector.data(), 512, parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_PocketMoryBch);

}  // namespace

// The partition schemes rebuild four block maps after every power-up scan
// and translate every block of every request: map building of the gap form
// (26) and the enable form (116), and one translation, on the whole
// 4096-block device with four sockets of 64 bad blocks each.
#include <benchmark/benchmark.h>

#include "PartitionBenchScheme.h"

namespace {

void BM_PartitionMaps(benchmark::State& state) {
    PartitionBenchScheme s(static_cast<u32>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s.scheme->BadBlocksReadNotify());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096 * 4);  // map entries
}
BENCHMARK(BM_PartitionMaps)->Arg(26)->Arg(116);

void BM_PartitionTranslate(benchmark::State& state) {
    PartitionBenchScheme s(26);
    s.scheme->BadBlocksReadNotify();
    u32 physical[4];
    u32 block = 0;
    for (auto _ : state) {
        s.scheme->BlockNumTranslate(block, physical);
        benchmark::DoNotOptimize(physical);
        block = (block + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PartitionTranslate);

}  // namespace

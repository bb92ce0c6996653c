// One power-up's table build of the ZIMG scheme (75) on the whole
// 4096-block device with four sockets of 64 bad blocks each: the partition
// maps, each socket's CRC-protected two-bit table and its 128 KB block head
// with its CRC, all rebuilt after every scan.
#include <benchmark/benchmark.h>

#include "PartitionBenchScheme.h"

namespace {

void BM_ZimgPowerUpTables(benchmark::State& state) {
    // The block head in partitions 1 and 2, naming 1000 blocks.
    sim::JobConfig job;
    job.features["ZIMG: BlockHeadStartPartition"] = sim::FeatureValue::Number(1);
    job.features["ZIMG: TotalBlocks"] = sim::FeatureValue::Number(1000);
    PartitionBenchScheme s(75, std::move(job));
    for (auto _ : state) benchmark::DoNotOptimize(s.scheme->BadBlocksReadNotify());
    if (s.scheme->BadBlocksReadNotify() != 0) state.SkipWithError("the power-up did not pass");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);  // sockets
}
BENCHMARK(BM_ZimgPowerUpTables);

}  // namespace

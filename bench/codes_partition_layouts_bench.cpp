// The page-addressed scheme 66 rebuilds four block maps after every
// power-up scan and translates by lookup; the packed scheme 213 has no maps
// and counts each socket's bad blocks at every translation. On the whole
// 4096-block device with four sockets of 64 bad blocks each.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "PartitionBenchScheme.h"

namespace {

const u32 kPages = BenchDeviceScheme::kPagesPerBlock;
const u32 kBlockMainBytes = 2048 * kPages;

sim::JobConfig LayoutJob() {
    sim::JobConfig job;
    auto set = [&](const char* format, u32 j, u32 value) {
        char name[48];
        snprintf(name, sizeof name, format, j);
        job.features[name] = sim::FeatureValue::Number(value);
    };
    // Sixteen partitions of 256 blocks, 230 of them data.
    job.features["SMP Partition Number"] = sim::FeatureValue::Number(16);
    for (u32 j = 0; j < 16; ++j) {
        set("SMP Partition %u Start", j + 1, 256 * j * kPages);
        set("SMP Partition %u End", j + 1, (256 * j + 255) * kPages + kPages - 1);
        set("SMP Partition %u Length", j + 1, 230 * kPages);
        // Room above the last one for the bad blocks below it.
        set("Partition %u Physical Start", j, 240 * j * kBlockMainBytes);
        set("Partition %u Data Size", j, 230 * kBlockMainBytes);
    }
    return job;
}

struct LayoutScheme : BenchDeviceScheme {
    explicit LayoutScheme(u32 id) : BenchDeviceScheme(id, LayoutJob()) { scheme->BadBlocksReadNotify(); }
};

void BM_PageAddressedMaps(benchmark::State& state) {
    LayoutScheme s(66);
    for (auto _ : state) benchmark::DoNotOptimize(s.scheme->BadBlocksReadNotify());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096 * 4);  // map entries
}
BENCHMARK(BM_PageAddressedMaps);

void BM_LayoutTranslate(benchmark::State& state) {
    LayoutScheme s(static_cast<u32>(state.range(0)));
    u32 physical[4];
    u32 k = 0;
    for (auto _ : state) {
        // Data blocks only: 213 has no translation for the others.
        const u32 block = (k / 230) * (state.range(0) == 66 ? 256 : 230) + k % 230;
        s.scheme->BlockNumTranslate(block, physical);
        benchmark::DoNotOptimize(physical);
        k = (k + 1) % (16 * 230);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LayoutTranslate)->Arg(66)->Arg(213);

}  // namespace

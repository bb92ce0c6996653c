// The partition schemes rebuild four block maps after every power-up scan
// and translate every block of every request: map building of the gap form
// (26) and the enable form (116), and one translation, on the whole
// 4096-block device with four sockets of 64 bad blocks each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BadBlockMgr.h"
#include "Programmer.h"
#include "ose.h"

namespace {

struct PartitionScheme {
    std::unique_ptr<sim::Programmer> prog;
    BadBlockMgr* scheme = nullptr;

    explicit PartitionScheme(u32 id) {
        sim::JobConfig job;
        job.features["Bad block handling type"] = sim::FeatureValue::Number(id);
        // Sixteen partitions of 256 blocks, 230 of them data.
        for (u32 j = 0; j < 16; ++j) {
            char name[48];
            const u32 values[3] = {256 * j, 256 * j + 255, 230};
            const char* what[3] = {"Start", "End", "Length"};
            for (int w = 0; w < 3; ++w) {
                snprintf(name, sizeof name, "QMP Partition %u %s", j + 1, what[w]);
                job.features[name] = sim::FeatureValue::Number(values[w]);
            }
        }
        prog = std::make_unique<sim::Programmer>(std::move(job));
        lm_static_init();
        LM_Phapi::LMRegisterAPI(&prog->host);
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blocks = 4096;
        p.img_blocks = 4096;
        p.pages_per_blk = 64;
        p.blk_bad_max = 80;
        p.mainarea_sz = 1024;
        p.spare_sz = 32;
        p.flashapi_p = &prog->host;
        p.data_width = 16;
        scheme = BadBlockMgr::Construct(&p, nullptr);
        scheme->Initialize();
        scheme->NewDevicesNotify();
        // Four bad blocks a partition on each socket.
        for (u32 b = 1; b < 4096; b += 64) scheme->ReportBadBlock(0x0F, b);
    }
    ~PartitionScheme() { scheme->DeleteObj(); }
};

void BM_PartitionMaps(benchmark::State& state) {
    PartitionScheme s(static_cast<u32>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s.scheme->BadBlocksReadNotify());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096 * 4);  // map entries
}
BENCHMARK(BM_PartitionMaps)->Arg(26)->Arg(116);

void BM_PartitionTranslate(benchmark::State& state) {
    PartitionScheme s(26);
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

// One power-up's table build of the ZIMG scheme (75) on the whole
// 4096-block device with four sockets of 64 bad blocks each: the partition
// maps, each socket's CRC-protected two-bit table and its 128 KB block head
// with its CRC, all rebuilt after every scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BadBlockMgr.h"
#include "Programmer.h"
#include "ose.h"

namespace {

void BM_ZimgPowerUpTables(benchmark::State& state) {
    sim::JobConfig job;
    job.features["Bad block handling type"] = sim::FeatureValue::Number(75);
    // Sixteen partitions of 256 blocks, 230 of them data; the block head in
    // partitions 1 and 2, naming 1000 blocks.
    for (u32 j = 0; j < 16; ++j) {
        char name[48];
        const u32 values[3] = {256 * j, 256 * j + 255, 230};
        const char* what[3] = {"Start", "End", "Length"};
        for (int w = 0; w < 3; ++w) {
            snprintf(name, sizeof name, "QMP Partition %u %s", j + 1, what[w]);
            job.features[name] = sim::FeatureValue::Number(values[w]);
        }
    }
    job.features["ZIMG: BlockHeadStartPartition"] = sim::FeatureValue::Number(1);
    job.features["ZIMG: TotalBlocks"] = sim::FeatureValue::Number(1000);
    auto prog = std::make_unique<sim::Programmer>(std::move(job));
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
    BadBlockMgr* scheme = BadBlockMgr::Construct(&p, nullptr);
    scheme->Initialize();
    scheme->NewDevicesNotify();
    for (u32 b = 1; b < 4096; b += 64) scheme->ReportBadBlock(0x0F, b);
    for (auto _ : state) benchmark::DoNotOptimize(scheme->BadBlocksReadNotify());
    if (scheme->BadBlocksReadNotify() != 0) state.SkipWithError("the power-up did not pass");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);  // sockets
    scheme->DeleteObj();
}
BENCHMARK(BM_ZimgPowerUpTables);

}  // namespace

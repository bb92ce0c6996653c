// The FlashFX block map and its pages, built once per socket at power-up,
// and the sector code of the FlashFX 4.1 headers.
#include <benchmark/benchmark.h>

#include <vector>

#include "filesystem/BBMgr_Datalight_v3.h"
#include "filesystem/FlashFxBlockMap.h"

namespace {

u32 Replaces(u32 block, u32) { return block | flashfx::kEntryReplaces; }

// The device of this system (4096 blocks, 2048 + 64-byte pages, 16-bit
// bus, R = 96) with R - 2 bad blocks, half of them in the reserve: the top
// walk's map and both copies of the page.
void BM_FlashFxMapAndPages(benchmark::State& state) {
    const u32 D = 4096, R = 96, M = 2048, pageBytes = 2112;
    const u32 N = flashfx::MapEntries(M);
    std::vector<BadBlockMgr::BadBlkTable> bad;
    for (u32 k = 0; k < (R - 2) / 2; ++k) bad.push_back({10 + 7 * k, 0});
    for (u32 k = 0; k < (R - 2) / 2; ++k) bad.push_back({D - R + 2 + k, 0});
    std::vector<u32> map(N);
    std::vector<u8> page(pageBytes);
    const flashfx::PageFields fields{0x80000FA0, 0x8011, 0x8060};
    const flashfx::TopWalk rules{0, Replaces};
    for (auto _ : state) {
        for (auto& e : map) e = flashfx::kEntryFree;
        u32 lower = 0;
        benchmark::DoNotOptimize(
            flashfx::WalkFromTop(bad.data(), static_cast<u32>(bad.size()), D, R, map.data(), N, rules, &lower));
        for (int copy = 0; copy < 2; ++copy) {
            flashfx::BuildPage(page.data(), pageBytes, M, fields, copy, map.data(), N, 2);
            benchmark::DoNotOptimize(page.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FlashFxMapAndPages);

void BM_DclEccGenerate(benchmark::State& state) {
    std::vector<u8> sector(512);
    for (size_t k = 0; k < sector.size(); ++k) sector[k] = static_cast<u8>(k * 37 + 11);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BBMgrDatalight_v3::DclEccGenerate(sector.data(), 512));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_DclEccGenerate);

}  // namespace

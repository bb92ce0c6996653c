// The codes and pages of the file-system format schemes: the FlashFX block
// map and its pages, built once per socket at power-up, the sector code of
// the FlashFX 4.1 headers, the dBBM sector code, the Pantech RS code and
// the PocketMory code.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"
#include "HammingEcc.h"
#include "filesystem/BBMgr_Datalight_v3.h"
#include "filesystem/BBMgr_PantechH9_Skip.h"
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

// The Pantech RS code of one 528-byte chunk (520 bytes coded).
void BM_PantechRs520(benchmark::State& state) {
    auto chunk = FsRandomBytes(BBMgr_PantechH9_Skip::kChunkBytes);
    for (auto _ : state) {
        BBMgr_PantechH9_Skip::shm_gen_ecc520(chunk.data(), chunk.data() + 520);
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 520));
}
BENCHMARK(BM_PantechRs520);

// A whole OKNFS system-block page: four chunks, word reversal and codes.
void BM_PantechChunkPage(benchmark::State& state) {
    auto data = FsRandomBytes(2048);
    std::vector<u8> out(BBMgr_PantechH9_Skip::kPageImageBytes);
    for (auto _ : state) {
        BBMgr_PantechH9_Skip::ChunkPage(data.data(), 0, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2048));
}
BENCHMARK(BM_PantechChunkPage);

// The PocketMory code of one 512-byte sector; a 2 KiB page codes five.
void BM_PocketMoryBch(benchmark::State& state) {
    auto sector = FsRandomBytes(512);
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

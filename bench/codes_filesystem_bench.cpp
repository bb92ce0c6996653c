// The codes of the file-system format schemes, in bytes of data coded per
// second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "HammingEcc.h"
#include "filesystem/BBMgr_PantechH9_Skip.h"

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

}  // namespace

// The MTK spare codes run on every page an MTK scheme builds: their
// throughput in bytes of data coded per second, per code and per 2048-byte
// page in each layout, and the V310 sector code.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/MtkSpareArea.h"
#include "image/SectorBch.h"

namespace {

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

void BM_GetECCVal(benchmark::State& state) {
    auto sector = RandomBytes(512);
    u8 code[4];
    for (auto _ : state) {
        GetECCVal(sector.data(), code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_GetECCVal);

void BM_make_ecc_256_ECC2(benchmark::State& state) {
    auto data = RandomBytes(256);
    u8 code[3];
    for (auto _ : state) {
        make_ecc_256_ECC2(code, data.data());
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_make_ecc_256_ECC2);

// A whole 2048 + 64 byte page: arg 0 the standard layout, 1 version 2.
void BM_MtkSparePage(benchmark::State& state) {
    const MtkSpareFamily wct{false, false};
    auto page = RandomBytes(2112);
    for (auto _ : state) {
        if (state.range(0))
            SetSpareAreaValues_Ver2(wct, page.data(), 2048, 1024, 64, true);
        else
            SetSpareAreaValues(wct, page.data(), 2048, 1024, 64, false, nullptr);
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_MtkSparePage)->Arg(0)->Arg(1);

// The V310 BCH code of one 528-byte sector (520 bytes covered), as every
// generated sector pays it.
void BM_make_ecc_512_4bit_v31(benchmark::State& state) {
    auto sector = RandomBytes(528);
    for (auto _ : state) {
        make_ecc_512_4bit_v31(sector.data());
        benchmark::DoNotOptimize(sector.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 520);
}
BENCHMARK(BM_make_ecc_512_4bit_v31);

}  // namespace

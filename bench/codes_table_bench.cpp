// The table pages' codes: Reed-Solomon in symbols per second, the chunk,
// sector and CRC codes in bytes of data coded per second (M/s is MB/s).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"
#include "Crc.h"
#include "HammingEcc.h"
#include "NfcEcc.h"
#include "ReedSolomon.h"

namespace {

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(2);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

template <class F>
void Run(benchmark::State& state, size_t bytes, F code) {
    for (auto _ : state) {
        code();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// One sector's symbols of m bits, eight parity symbols.
void RsSymbols(benchmark::State& state, int m, u32 poly, u32 count) {
    ReedSolomon rs(m, poly, 1, 8);
    std::mt19937 rng(3);
    std::vector<u16> symbols(count);
    for (auto& s : symbols) s = static_cast<u16>(rng() & ((1u << m) - 1));
    u16 parity[8];
    for (auto _ : state) {
        rs.Encode(symbols.data(), count, parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_RS_GF512_Encode(benchmark::State& state) { RsSymbols(state, 9, 0x211, 462); }
BENCHMARK(BM_RS_GF512_Encode);

void BM_RS_GF1024_Encode(benchmark::State& state) { RsSymbols(state, 10, 0x409, 512); }
BENCHMARK(BM_RS_GF1024_Encode);

// The whole chunk code: complement, symbol cutting, division, packing.
void BM_NfcChunkParity(benchmark::State& state) {
    auto chunk = RandomBytes(kNfcChunkBytes);
    Run(state, kNfcCodedBytes, [&] { NfcChunkParity(chunk.data(), chunk.data() + kNfcCodedBytes); });
}
BENCHMARK(BM_NfcChunkParity);

// One of the GF(2^13) codes over its message, the table built first.
template <size_t In, size_t Out>
void BchCode(benchmark::State& state, void (*code)(const u8*, u8*)) {
    auto data = RandomBytes(In);
    u8 parity[Out];
    code(data.data(), parity);
    Run(state, In, [&] {
        code(data.data(), parity);
        benchmark::DoNotOptimize(parity);
    });
}

void BM_BCH_8bits_m13(benchmark::State& state) { BchCode<512, 13>(state, BCH_8bits_m13); }
BENCHMARK(BM_BCH_8bits_m13);

void Ecc13B(const u8* data, u8* parity) { Ecc_13B_BCH(data, data + 512, parity); }
void BM_Ecc_13B_BCH(benchmark::State& state) { BchCode<515, 13>(state, Ecc13B); }
BENCHMARK(BM_Ecc_13B_BCH);

void BM_BCH_4bits_m13(benchmark::State& state) { BchCode<512, 8>(state, BCH_4bits_m13); }
BENCHMARK(BM_BCH_4bits_m13);

void BM_ECC_Skip_iMX51_8BYTE(benchmark::State& state) { BchCode<520, 8>(state, ECC_Skip_iMX51_8BYTE); }
BENCHMARK(BM_ECC_Skip_iMX51_8BYTE);

void BM_SectorParities512(benchmark::State& state) {
    auto data = RandomBytes(512);
    Run(state, 512, [&] { benchmark::DoNotOptimize(SectorParities(data.data(), 512, 0)); });
}
BENCHMARK(BM_SectorParities512);

void BM_NAND_m_Ecc1Calculate(benchmark::State& state) {
    auto data = RandomBytes(256);
    Run(state, 256, [&] { benchmark::DoNotOptimize(NAND_m_Ecc1Calculate(data.data())); });
}
BENCHMARK(BM_NAND_m_Ecc1Calculate);

void BM_make_ecc_512byte(benchmark::State& state) {
    auto data = RandomBytes(512);
    Run(state, 512, [&] { benchmark::DoNotOptimize(make_ecc_512byte(data.data())); });
}
BENCHMARK(BM_make_ecc_512byte);

void BM_ComputeECC_V1(benchmark::State& state) {
    auto data = RandomBytes(512);
    u8 ecc[4];
    Run(state, 512, [&] {
        ComputeECC_V1(data.data(), ecc, 0);
        benchmark::DoNotOptimize(ecc);
    });
}
BENCHMARK(BM_ComputeECC_V1);

void BM_Crc16_8005_4F4E(benchmark::State& state) {
    auto data = RandomBytes(2020);
    Run(state, 2020, [&] { benchmark::DoNotOptimize(Crc16_8005_4F4E(data.data(), 2020)); });
}
BENCHMARK(BM_Crc16_8005_4F4E);

void BM_Crc32MpegAugmented(benchmark::State& state) {
    auto data = RandomBytes(2048);
    Run(state, 2048, [&] { benchmark::DoNotOptimize(Crc32MpegAugmented(data.data(), 2048)); });
}
BENCHMARK(BM_Crc32MpegAugmented);

void BM_Crc32Reflected(benchmark::State& state) {
    auto data = RandomBytes(2048);
    Run(state, 2048, [&] { benchmark::DoNotOptimize(Crc32Reflected(data.data(), 2048)); });
}
BENCHMARK(BM_Crc32Reflected);

void BM_crc32word(benchmark::State& state) {
    auto data = RandomBytes(2044);
    Run(state, 2044, [&] { benchmark::DoNotOptimize(crc32word(data.data(), 2044)); });
}
BENCHMARK(BM_crc32word);

}  // namespace

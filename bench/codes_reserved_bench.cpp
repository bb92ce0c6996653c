// The table-page codes of the NR remap-table schemes, in bytes of data
// coded per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"
#include "HammingEcc.h"
#include "reserved/BBMgr_Lexmark_RBA.h"
#include "reserved/BBMgr_Motorola_NAND.h"
#include "reserved/BBMgr_RBA_LGE14.h"

namespace {

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(1);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// Argument: the word size, 1 (8-bit bus) or 2 (16-bit bus).
void BM_ECC_Monahans_6BYTE(benchmark::State& state) {
    auto sector = RandomBytes(512);
    u8 ecc[6];
    const u32 wordSize = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        ECC_Monahans_6BYTE(sector.data(), ecc, wordSize);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_ECC_Monahans_6BYTE)->Arg(1)->Arg(2);

void BM_Compute256(benchmark::State& state) {
    auto half = RandomBytes(256);
    u8 ecc[3];
    for (auto _ : state) {
        Compute256(half.data(), ecc);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256));
}
BENCHMARK(BM_Compute256);

// The BCH-4 sector code of the RBA table pages: 512 bytes and 9 spare bytes.
void BM_BCH_4bits_m14(benchmark::State& state) {
    auto sector = RandomBytes(512 + 9);
    u8 parity[7];
    for (auto _ : state) {
        BCH_4bits_m14(sector.data(), sector.data() + 512, parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 521));
}
BENCHMARK(BM_BCH_4bits_m14);

// The RS-10 code of one 528-byte sector (518 bytes coded).
void BM_RS10_Sector(benchmark::State& state) {
    auto sector = RandomBytes(528);
    for (auto _ : state) {
        BBMgrRBALGE14::Calculate_ECC(sector.data(), sector.data() + 518);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 518));
}
BENCHMARK(BM_RS10_Sector);

// The 3-byte word-address code of the Motorola table pages, both buses.
void BM_ECC_Hamming_3BYTE(benchmark::State& state) {
    auto sector = RandomBytes(512);
    u8 ecc[3];
    const u32 bus = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(sector.data(), ecc, bus);
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_ECC_Hamming_3BYTE)->Arg(1)->Arg(2);

// The Lexmark codes of one protected sector: the CRC byte and the Hamming
// word, computed together.
void BM_GenerateECCandCRC_512(benchmark::State& state) {
    auto sector = RandomBytes(512);
    u32 parity = 0;
    u8 crc = 0;
    for (auto _ : state) {
        BBMgrLexmarkRBA::GenerateECCandCRC_512(sector.data(), &parity, &crc);
        benchmark::DoNotOptimize(parity);
        benchmark::DoNotOptimize(crc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 512));
}
BENCHMARK(BM_GenerateECCandCRC_512);

}  // namespace

// The boot-structure pages' codes, per whole page (M/s is MB/s of page
// data coded): the i.MX28 DBBT page (BCH t = 8 over 525-byte chunks behind
// ten metadata bytes), the ICERA 4-bit page (BCH t = 4 per 528-byte chunk)
// and the i.MX51 DPS chunk.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BCH.h"
#include "image/BBMgr_ICERA_4bitECC.h"
#include "image/BBMgr_Skip_MX51.h"

namespace {

std::vector<u8> RandomPage(size_t n) {
    std::mt19937 rng(5);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// The i.MX28 coded page as the scheme codes it: chunk 0 with the metadata
// in front (522 bytes), the others over their 512 data bytes.
void Imx28Page(benchmark::State& state) {
    static const BCH code(13, 0x201B, 8, 8 * 522);
    const u32 q = static_cast<u32>(state.range(0));
    std::vector<u8> page = RandomPage(q);
    for (auto _ : state) {
        for (u32 j = 0; j < q / 512; ++j) {
            u8* data = &page[10 + 525 * j];
            u8 r[13];
            code.Remainder(j ? data : data - 10, j ? 512 : 522, BCH::LSB_FIRST, r);
            for (u32 i = 0; i < 13; ++i) data[512 + i] = BCH::ReverseBits(r[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * q);
}
BENCHMARK(Imx28Page)->Arg(2112)->Arg(4224);

void IceraPage4bit(benchmark::State& state) {
    const u32 q = 2112;
    std::vector<u8> page = RandomPage(q);
    for (auto _ : state) {
        u64 sum = 0;
        for (u32 k = 0; k < 4; ++k) sum ^= BBMgr_ICERA_4bitECC::Calculate4bitECC(&page[528 * k], k == 3 ? 520 : 528);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * q);
}
BENCHMARK(IceraPage4bit);

void Mx51DpsChunk(benchmark::State& state) {
    std::vector<u8> chunk = RandomPage(538);
    for (auto _ : state) {
        BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(chunk.data(), &chunk[524]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 524);
}
BENCHMARK(Mx51DpsChunk);

}  // namespace

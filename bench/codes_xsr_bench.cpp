// The XSR family's composite metadata pages are assembled at every request
// of a metadata page: four sectors and groups copied, then the scheme's
// sector codes. Bytes are the page's 2048 main bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "gbbm22/Gbbm22SixBlockScheme.h"
#include "xsr/BBMgr_Samsung_GBBM2_XSR.h"
#include "xsr/XsrPcbPages.h"

namespace {

std::vector<u8> RandomBytes(size_t n) {
    std::mt19937 rng(3);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// A 262 page of the LPCB block: two PCB sectors, two partition-page
// sectors, each group coded with ECC_GenM.
void BM_Gbbm2XsrCompositePage(benchmark::State& state) {
    auto locked = RandomBytes(2112), parti = RandomBytes(2112);
    std::vector<u8> work(2112);
    const XsrSector parts[4] = {{locked.data(), locked.data() + 2048, nullptr},
                                {locked.data(), locked.data() + 2048, nullptr},
                                {parti.data(), parti.data() + 2048, nullptr},
                                {parti.data(), parti.data() + 2048, nullptr}};
    for (auto _ : state) {
        XsrAssembleComposite(work.data(), 2112, parts);
        GBBM2_XSR_GroupEcc(work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2048));
}
BENCHMARK(BM_Gbbm2XsrCompositePage);

// A GBBM v2.2 page of the first LPCB block: the locked PCB sector twice, the
// partition-info sector twice, each pair coded once with EccGen3.
void BM_Gbbm22CompositePage(benchmark::State& state) {
    using Scheme = Gbbm22SixBlockScheme;
    auto locked = RandomBytes(2112), parti = RandomBytes(2112);
    std::vector<u8> work(2112);
    const XsrSector parts[4] = {{locked.data(), locked.data() + 2048, nullptr},
                                {locked.data(), locked.data() + 2048, nullptr},
                                {parti.data(), parti.data() + 2048, nullptr},
                                {parti.data(), parti.data() + 2048, nullptr}};
    const Scheme::SectorSource sources[4] = {Scheme::Pcb(2, 0), Scheme::Pcb(2, 0), Scheme::Pcb(1, 0),
                                             Scheme::Pcb(1, 0)};
    for (auto _ : state) {
        XsrAssembleComposite(work.data(), 2112, parts);
        Gbbm22SectorCodes(work.data(), sources);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2048));
}
BENCHMARK(BM_Gbbm22CompositePage);

}  // namespace

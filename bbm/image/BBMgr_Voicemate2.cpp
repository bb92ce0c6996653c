#include "BBMgr_Voicemate2.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(51, "Voicemate2", BBMgr_Voicemate2::Construct);

namespace {

// Runs: pairs 1 to 7, then the triple.
const int kTriple = 7;
const u32 kRunsEnd = 192;

}  // namespace

BBMgr_Voicemate2::BBMgr_Voicemate2(BB_SCHEME_CTOR_PARAMS) : Voicemate2Layout(BB_SCHEME_CTOR_ARGS, "BBMgr_Voicemate2") {}

BBMgr_Voicemate2::~BBMgr_Voicemate2() noexcept(false) { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

s64 BBMgr_Voicemate2::FirstGroupStart() const {
    return static_cast<s64>(m_dev_blocks) - static_cast<s64>(kGroupBlocks) * 3 - 330;
}

void BBMgr_Voicemate2::Layout(std::vector<KeptBlock>& kept, std::vector<Table>& tables, u32& slots) const {
    static const u32 kGroupBlocksKept[6] = {0, 1, 2, 3, 68, 69};
    for (u32 g = 0; g < 3; ++g) {
        const u32 e = GroupStart(g);
        for (u32 i = 0; i < 6; ++i) kept.push_back({e + kGroupBlocksKept[i], 30 * g + i, 30 * g + 6 + i, 6});
        tables.push_back({e, e + 2, -1, 0});
        tables.push_back({e + 1, e + 3, -1, 0});
        tables.push_back({e + 68, e + 69, -1, 0});
    }
    kept.push_back({79, 90, 92, 2});
    kept.push_back({80, 91, 93, 2});
    tables.push_back({79, 80, kTriple, 2});
    slots = 100;
}

void BBMgr_Voicemate2::FixedSlots(int s) {
    Store_Address_Into_Managment_Block(s, 1, 65);
    Store_Address_Into_Managment_Block(s, 19, 193);
    Store_Address_Into_Managment_Block(s, 21, 449);
    Store_Address_Into_Managment_Block(s, 23, 513);
    Store_Address_Into_Managment_Block(s, 24, m_dev_blocks - 330);
    Store_Address_Into_Managment_Block(s, 25, m_dev_blocks);
}

void BBMgr_Voicemate2::RunSlots(int s) {
    Store_Address_Into_Managment_Block(s, 0, FirstGood(s, 1, 64));
    Store_Address_Into_Managment_Block(s, 20, FirstGood(s, 193, 448));
    Store_Address_Into_Managment_Block(s, 22, FirstGood(s, 449, 512));
    u32 from = 65;
    for (u32 k = 0; k < 7; ++k) {
        const u32 p = FindRun(s, from, 2, kRunsEnd);
        m_dwRuns[s][k] = p;
        Store_Address_Into_Managment_Block(s, 2 + 2 * k, p);
        Store_Address_Into_Managment_Block(s, 3 + 2 * k, p + 2);
        from = p + 2;
    }
    const u32 t = FindRun(s, from, 3, kRunsEnd);
    m_dwRuns[s][kTriple] = t;
    Store_Address_Into_Managment_Block(s, 16, t);
    Store_Address_Into_Managment_Block(s, 17, t + 3);
    Store_Address_Into_Managment_Block(s, 18, t + 3);
}

u32 BBMgr_Voicemate2::TranslateLow(int s, u32 logical) {
    const u32 e0 = GroupStart(0);
    if (logical == 0) return SkipChecked(s, 0, 0);
    if (logical <= 64) return SkipAtMost(s, logical, 1, 64);
    if (logical <= 78) return m_dwRuns[s][(logical - 65) / 2] + (logical - 65) % 2;
    if (logical <= 81) return m_dwRuns[s][kTriple] + (logical - 79);
    if (logical <= 192) return 192;
    if (logical <= 448) return SkipAtMost(s, logical, 193, 448);
    if (logical <= 512) return SkipAtMost(s, logical, 449, 512);
    if (logical < e0) return SkipAtMost(s, logical, 513, e0 - 1);
    return SkipChecked(s, logical, m_dev_blocks - 330);
}

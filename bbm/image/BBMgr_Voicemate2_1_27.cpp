#include "BBMgr_Voicemate2_1.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(65, "Voicemate2", BBMgr_Voicemate2_1::Construct);

namespace {

// Runs: w0, the pairs w1 to w7, the quads w8 and w9.
const int kQuad1 = 8;
const int kQuad2 = 9;
const u32 kRunsEnd = 128;

}  // namespace

BBMgr_Voicemate2_1::BBMgr_Voicemate2_1(BB_SCHEME_CTOR_PARAMS)
    : Voicemate2Layout(BB_SCHEME_CTOR_ARGS, "BBMgr_Voicemate2_1") {}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() noexcept(false) { dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }

void BBMgr_Voicemate2_1::ReadGroupCount() {
    u32 count = 0;
    SFValueGetPrivate("Voicemate2 - language cnt", &count, __LINE__, __FILE__);
    if (count != 4 && count != 5)
        ThrowError(553, __LINE__, __FILE__, "Parameter out of range: Voicemate2 - language cnt ");
    m_dwGroups = count;
}

s64 BBMgr_Voicemate2_1::FirstGroupStart() const {
    return static_cast<s64>(m_dev_blocks) - static_cast<s64>(kGroupBlocks) * m_dwGroups;
}

void BBMgr_Voicemate2_1::Layout(std::vector<KeptBlock>& kept, std::vector<Table>& tables, u32& slots) const {
    kept.push_back({80, 0, 2, 2});
    kept.push_back({81, 1, 3, 2});
    kept.push_back({84, 10, 12, 2});
    kept.push_back({85, 11, 13, 2});
    static const u32 kGroupBlocksKept[6] = {0, 1, 2, 3, 68, 69};
    for (u32 g = 0; g < m_dwGroups; ++g) {
        const u32 e = GroupStart(g);
        for (u32 i = 0; i < 6; ++i) kept.push_back({e + kGroupBlocksKept[i], 20 + 30 * g + i, 20 + 30 * g + 6 + i, 6});
        tables.push_back({e, e + 2, -1, 0});
        tables.push_back({e + 1, e + 3, -1, 0});
        tables.push_back({e + 68, e + 69, -1, 0});
    }
    tables.push_back({80, 81, kQuad1, 2});
    tables.push_back({84, 85, kQuad2, 2});
    slots = 20 + 30 * m_dwGroups;
}

void BBMgr_Voicemate2_1::FixedSlots(int s) {
    Store_Address_Into_Managment_Block(s, 1, 65);
    Store_Address_Into_Managment_Block(s, 22, 129);
    Store_Address_Into_Managment_Block(s, 24, 385);
    Store_Address_Into_Managment_Block(s, 26, 449);
}

void BBMgr_Voicemate2_1::RunSlots(int s) {
    Store_Address_Into_Managment_Block(s, 0, FirstGood(s, 1, 64));
    Store_Address_Into_Managment_Block(s, 23, FirstGood(s, 129, 384));
    Store_Address_Into_Managment_Block(s, 25, FirstGood(s, 385, 448));
    const u32 w0 = FirstGood(s, 65, kRunsEnd);
    m_dwRuns[s][0] = w0;
    Store_Address_Into_Managment_Block(s, 2, w0);
    u32 from = w0 + 1;
    for (u32 k = 1; k <= 7; ++k) {
        const u32 p = FindRun(s, from, 2, kRunsEnd);
        m_dwRuns[s][k] = p;
        Store_Address_Into_Managment_Block(s, 3 + 2 * (k - 1), p);
        Store_Address_Into_Managment_Block(s, 4 + 2 * (k - 1), p + 2);
        from = p + 2;
    }
    const u32 w8 = FindRun(s, from, 4, kRunsEnd);
    m_dwRuns[s][kQuad1] = w8;
    Store_Address_Into_Managment_Block(s, 17, w8);
    Store_Address_Into_Managment_Block(s, 18, w8 + 4);
    const u32 w9 = FindRun(s, w8 + 4, 4, kRunsEnd);
    m_dwRuns[s][kQuad2] = w9;
    Store_Address_Into_Managment_Block(s, 19, w9);
    Store_Address_Into_Managment_Block(s, 20, w9 + 4);
    Store_Address_Into_Managment_Block(s, 21, w9 + 4);
}

u32 BBMgr_Voicemate2_1::TranslateLow(int s, u32 logical) {
    const u32 e0 = GroupStart(0);
    if (logical == 0) return SkipChecked(s, 0, 0);
    if (logical <= 64) return SkipAtMost(s, logical, 1, 64);
    if (logical == 65) return m_dwRuns[s][0];
    if (logical <= 79) return m_dwRuns[s][(logical - 66) / 2 + 1] + (logical - 66) % 2;
    if (logical <= 83) return m_dwRuns[s][kQuad1] + (logical - 80);
    if (logical <= 87) return m_dwRuns[s][kQuad2] + (logical - 84);
    if (logical <= 128) return 128;
    if (logical <= 384) return SkipAtMost(s, logical, 129, 384);
    if (logical <= 448) return SkipAtMost(s, logical, 385, 448);
    return SkipAtMost(s, logical, 449, e0 - 1);
}

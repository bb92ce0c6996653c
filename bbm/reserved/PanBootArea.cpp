#include "PanBootArea.h"

bool findNumBootBlocks(u32 mainWords, u32 pagesPerBlock, u32& areaBlocks, u32& reservedBlocks) {
    static const struct {
        u32 mainWords, pages, area, reserved;
    } kRows[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};
    for (const auto& r : kRows)
        if (r.mainWords == mainWords && r.pages == pagesPerBlock) {
            areaBlocks = r.area;
            reservedBlocks = r.reserved;
            return true;
        }
    return false;
}

// The k-th listed block of the data part counts down from A - 1 past every
// listed block in f .. A - 1, walked once from the list's end.
bool BuildBootAreaMap(const BadBlockMgr::BadBlkTable* list, u32 n, u32 areaBlocks, u32 reservedBlocks, u32* map) {
    const s64 A = areaBlocks, dataEnd = static_cast<s64>(areaBlocks) - reservedBlocks;
    for (u32 j = 0; j < areaBlocks; ++j) map[j] = j;
    for (u32 k = 0; k < n; ++k) {
        const s64 j = list[k].blk;
        if (j >= dataEnd) continue;
        s64 f = A - 1 - k;
        for (u32 m = n; m-- > 0;) {
            const s64 g = list[m].blk;
            if (f <= g && g < A) --f;
        }
        if (f < dataEnd) return false;
        map[j] = static_cast<u32>(f);
    }
    return true;
}

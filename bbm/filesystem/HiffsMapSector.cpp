#include "HiffsMapSector.h"

#include <cstring>

#include "bytes.h"

void HiffsSectorWrite(u8* sector, u32 word1, u32 word2, const u32* entries, u32 count) {
    StoreLE32(sector, kHiffsMagic);
    StoreLE32(sector + 4, word1);
    StoreLE32(sector + 8, word2);
    for (u32 k = 0; k < kHiffsEntries; ++k) StoreLE32(sector + 12 + 4 * k, k < count ? entries[k] : 0xFFFFFFFF);
    std::memset(sector + 12 + 4 * kHiffsEntries, 0, 16);
    StoreLE32(sector + 508, HiffsSectorSum(sector));
}

u32 HiffsSectorSum(const u8* sector) {
    u32 sum = 0;
    for (u32 k = 0; k < 127; ++k) sum += LoadLE32(sector + 4 * k);
    return sum;
}

u32 HiffsReplacementOf(const BadBlockMgr::BadBlkTable* list, u32 n, u32 block) {
    for (u32 k = 0; list && k < n; ++k)
        if (list[k].blk == block) return list[k].aux;
    return block;
}

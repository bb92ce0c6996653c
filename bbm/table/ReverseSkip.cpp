/*
 * Counts good blocks downward from the end of a range, reserves two blocks for the table copies in
 * a socket's map, and reports a socket where a copy has no block or displaces programmed data.
 */
#include "ReverseSkip.h"

#include <cstdio>

u32 ReverseSkipBlock(const BadBlockList& list, u32 e, u32 end) {
    // Each round moves the window below the one just counted, so the loop
    // ends after at most as many rounds as there are listed blocks.
    u32 p = e, u = end;
    // For e = 99, end = 100 and bad blocks 100 and 98, p goes from 99 to 98 to 97, where the
    // window holds no more bad blocks.
    for (;;) {
        const u32 n = p <= u ? list.CountIn(p, u) : 0;
        if (n == 0) return p;
        // Stops before the subtraction below would wrap past block 0.
        if (n > p) return PART_NO_BLOCK;
        u = p - 1;
        p -= n;
    }
}

TopTableBlocks PlaceTopTables(u32* map, u32 devBlocks, u32 primary, u32 mirror,
                              const std::function<bool(u32)>& programmed) {
    TopTableBlocks placed{primary, mirror, PART_NO_BLOCK, PART_NO_BLOCK};
    map[devBlocks - 1] = primary;
    map[devBlocks - 2] = mirror;
    for (u32 k = 0; k + 2 < devBlocks; ++k) {
        // Entries without a block are passed over first, since primary or mirror may be
        // PART_NO_BLOCK too and would match them.
        if (map[k] == PART_NO_BLOCK || (map[k] != primary && map[k] != mirror)) continue;
        // Only the lowest programmed block is recorded as the clash, but each match loses its
        // entry.
        if (placed.clash == PART_NO_BLOCK && programmed(k)) {
            placed.clash = k;
            placed.taken = map[k];
        }
        map[k] = PART_NO_BLOCK;
    }
    return placed;
}

int ReportTopTables(FlashProgAPI* api, int socket, const TopTableBlocks& placed) {
    if (placed.clash == PART_NO_BLOCK && placed.primary != PART_NO_BLOCK && placed.mirror != PART_NO_BLOCK) return 0;
    char line[100];
    const int dut = static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<u32>(socket) + 1));
    if (placed.clash != PART_NO_BLOCK)
        std::snprintf(line, sizeof line, "Bad block table block %d is needed by data block %d on DUT%d",
                      static_cast<int>(placed.taken), static_cast<int>(placed.clash), dut);
    else
        std::snprintf(line, sizeof line, "No good block left for the bad block table on DUT%d", dut);
    api->EvtLogPost(line);
    return api->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 0x4444) == 0 ? 1 : 0;
}

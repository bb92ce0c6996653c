// Skipping downward from the top of a range: the table schemes that keep
// their tables in a socket's highest good blocks, and the partitions laid
// out from their End.
#pragma once
#include <functional>

#include "partition/PartitionModel.h"
#include "types.h"

// Block e of a range ending at end, skipped downward over the listed bad
// blocks: end goes to the highest good block at or below end, end - 1 to
// the next good block below, and so on. PART_NO_BLOCK when too few good
// blocks are left below.
u32 ReverseSkipBlock(const BadBlockList& list, u32 e, u32 end);

// Where a socket's two table blocks went, and the first logical block the
// host programs that had to leave one of them.
struct TopTableBlocks {
    u32 primary;
    u32 mirror;
    u32 clash;  // PART_NO_BLOCK: none
    u32 taken;  // the table block it was on
};
// Logical D - 1 and D - 2 of the map on primary and mirror; every other
// logical block on one of them loses its entry, so no two logical blocks
// share a block.
TopTableBlocks PlaceTopTables(u32* map, u32 devBlocks, u32 primary, u32 mirror,
                              const std::function<bool(u32)>& programmed);
// A clash, or a copy without a block: the socket's line and
// MisCompareReport(6, bit, 0, 0x4444). Answers 1 when the host refused.
int ReportTopTables(FlashProgAPI* api, int socket, const TopTableBlocks& placed);

// Skipping downward from the top of a range: the table schemes that keep
// their tables in a socket's highest good blocks, and the partitions laid
// out from their End.
#pragma once
#include "partition/PartitionModel.h"
#include "types.h"

// Block e of a range ending at end, skipped downward over the listed bad
// blocks: end goes to the highest good block at or below end, end - 1 to
// the next good block below, and so on. PART_NO_BLOCK when too few good
// blocks are left below.
u32 ReverseSkipBlock(const BadBlockList& list, u32 e, u32 end);

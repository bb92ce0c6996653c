// The boot area of the PAN schemes: its size by page geometry and the map
// that moves each bad block of its data part to a good block counted down
// from its top.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

// A and R of a geometry (main words per page, pages per block); false when
// the table has no such row.
bool findNumBootBlocks(u32 mainWords, u32 pagesPerBlock, u32& areaBlocks, u32& reservedBlocks);

// Fills the A entries of map; false when a bad block of the data part finds
// no good block at or above A - R.
bool BuildBootAreaMap(const BadBlockMgr::BadBlkTable* list, u32 n, u32 areaBlocks, u32 reservedBlocks, u32* map);

// Placement shared by the MTK image schemes: the skip rule, code partitions
// skipped from physical 0 and then placed one after another from slots, and
// the FMD4 file-system regions of 256 blocks with a pattern block each.
#pragma once
#include <cstddef>
#include <vector>

#include "BadBlockMgr.h"

const u32 MTK_NO_BLOCK = 0xFFFFFFFF;

// One socket's block map under construction, with the socket's listed bad
// blocks. Every entry starts unmapped.
class MtkSocketMap {
public:
    MtkSocketMap(u32* map, u32 devBlocks, const BadBlockMgr::BadBlkTable* list, u32 listed);
    bool IsBad(u32 block) const { return block < m_devBlocks && m_goodBefore[block + 1] == m_goodBefore[block]; }
    // The first good block at or above from; MTK_NO_BLOCK past the device.
    u32 NextGood(u64 from) const;
    // The skip rule: the n-th good block (n from 0) counted from start.
    u32 Skip(u64 start, u64 n) const;
    // Listed bad blocks among first .. first + count - 1.
    u32 BadIn(u32 first, u32 count) const;
    void Set(u64 logical, u32 physical) {
        if (logical < m_devBlocks) m_map[logical] = physical;
    }
    u32 Get(u64 logical) const { return logical < m_devBlocks ? m_map[logical] : MTK_NO_BLOCK; }
    u32 DevBlocks() const { return m_devBlocks; }

private:
    u32* m_map;
    u32 m_devBlocks;
    std::vector<u32> m_goodBefore;  // good blocks below each block, devBlocks + 1 entries
};

// The code partitions of a layout: logical blocks header .. skipEnd - 1 take
// the skip rule from physical 0 (n = logical - header, plus `extra` from
// logical extraFrom on); partitions firstPlaced .. count - 1 then follow one
// another: each starts at its predecessor's first physical block plus the
// predecessor's maximum, or right after the predecessor's last block, and
// takes the good blocks from there.
struct MtkCodeLayout {
    u32 count;
    const u32* start;  // 0xFFFFFFFF: no partition
    const u32* size;
    const u32* max;    // 0: none
    u32 header;
    u32 skipEnd;
    u32 firstPlaced;
    u32 extraFrom;
    u32 extra;
};

struct MtkCodePlacement {
    enum Failure { Placed, NoRoom, SlotOverrun } failure = Placed;
    u32 partition = 0;  // the partition that failed
};
// A code block that finds no good block before the device end fails the
// socket; so does a partition with a maximum whose blocks reach its slot
// end when the next partition is placed from that end.
MtkCodePlacement MtkPlaceCode(MtkSocketMap& map, const MtkCodeLayout& layout);
// The event-log line of a failed code placement (socket number shown).
void MtkPlacementMessage(char* msg, size_t size, const MtkCodePlacement& placed, const u32* max, int shown);
// The line of a socket whose code area reaches the file-system area.
extern const char kMtkFsImageStart[];

// The highest physical block of the first count partitions' blocks;
// MTK_NO_BLOCK when none is mapped.
u32 MtkHighestCodeBlock(const MtkSocketMap& map, u32 count, const u32* start, const u32* size);

// An FMD4 file-system area: R regions of 256 physical blocks from
// firstPhysical; region r's pattern block is its first good block
// (logical firstLogical + L + r); file-system block j (logical
// firstLogical + j) goes to the region that image table entry j falls in by
// the capacities, on the region's good blocks after the pattern block.
struct MtkFmd4Area {
    u32 firstLogical;
    u32 firstPhysical;
    u32 logicalBlocks;  // L
    u32 regions;        // R
    const u32* entries; // L entries of the image's table
};
// Counts each region's bad blocks into badInRegion (R words) and places the
// area; false when a block has no place in its region (the socket fails).
bool MtkPlaceFmd4(MtkSocketMap& map, const MtkFmd4Area& area, u32* badInRegion);

// The block layout every XSR-style scheme shares: a user block area from a
// start block, split into a locked and an unlocked part, and a reserved
// block area (RBA) whose good blocks hold the metadata blocks and the
// replacements of the bad blocks. Errors go to the host with the calling
// scheme's file; a helper answers false once it has raised one.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

struct XsrAreas {
    u32 ubaStart;
    u32 unlockedStart;
    u32 rbaStart;
    u32 rbaSize;
};

// The RBA size the bad-block lists are sized from (size - metaBlocks): it
// must leave room for the metadata blocks and fit the device.
bool XsrCheckRbaSize(FlashProgAPI* api, const char* file, u32 rbaSize, u32 metaBlocks, u32 devBlocks);

// The family's seven layout checks in their order, then an image too small
// to hold the UBA start and the RBA (its user block count would wrap).
bool XsrCheckAreas(FlashProgAPI* api, const char* file, const XsrAreas& a, u32 imgBlocks, u32 devBlocks);

// One socket's metadata blocks and replacements. `bottom` gets bottomCount
// good blocks upward from the RBA start, `top` topCount good blocks downward
// from the device's last block. Then, in list order, a bad block below the
// unlocked start takes the next good block downward, one of the unlocked
// part the next good block upward, and one in the RBA itself; blocks below
// keepBelow keep their aux. Answers false when the two directions have met.
bool XsrReplacementWalk(BadBlockMgr::BadBlkTable* list, u32 listed, const XsrAreas& a, u32 devBlocks,
                        u32 bottomCount, u32* bottom, u32 topCount, u32* top, u32 keepBelow);

// A user block's device block: logical + UBA start (plus the RBA size when
// the UBA starts below an RBA the block reaches), then on each socket the
// replacement of a listed block. Error 553 past the device.
bool XsrTranslateUserBlock(FlashProgAPI* api, const char* file, u32 logical, const XsrAreas& a, u32 devBlocks,
                           BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32* physical);

// The partitions a job describes with "Partition N ID", "... Attribute",
// "... Start" and "... Length".
const u32 kXsrMaxPartitions = 31;
struct XsrPartitions {
    u32 id[kXsrMaxPartitions];
    u32 attribute[kXsrMaxPartitions];
    u32 start[kXsrMaxPartitions];
    u32 length[kXsrMaxPartitions];
    u32 count;  // partitions read
};
// Partitions 1, 2, ... up to the first one the job lacks one of the four
// features of, 31 at most; when the list ends early, posts "Partition info
// number is %d \n" and the "Last partition info ..." line (zeros when no
// partition was read). traceEach writes each partition read to the trace.
void XsrReadPartitions(FlashProgAPI* api, XsrPartitions* parts, bool traceEach);
// Partitions read whose Start and Length are both nonzero.
u32 XsrNonzeroPartitions(const XsrPartitions& parts);
// Entries 0 .. n - 1 of a 31-entry table (LE32 ID, Attribute, Start,
// Length); with byteCounts, Start and Length are byte counts and become
// blocks of blockMainBytes (truncating).
void XsrFillPartitionTable(u8* table, const XsrPartitions& parts, u32 n, bool byteCounts, u64 blockMainBytes);
// The feature that switches the conversion.
extern const char* const kXsrPartitionFormatFeature;

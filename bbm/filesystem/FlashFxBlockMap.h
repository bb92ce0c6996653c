// The FlashFX 3 block map and block-map page, and the layout rules that
// scheme 76 owns and its copies (142, 141) and derived classes repeat: the
// reserve checks, the two block-map blocks, the translation, the page supply
// and the socket reports. Each scheme keeps the layout members under their
// own names and calls these with them; errors carry the scheme's file name.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

namespace flashfx {

const u32 kEntryFree = 0xFFFFFFFFu;
const u32 kEntryBadReserve = 0x7FFFFFFEu;
const u32 kEntryMapBlock = 0x7FFFFFFFu;
const u32 kEntryReplaces = 0x80000000u;
const u32 kHeaderBytes = 32;

// N: the map entries a page of mainBytes holds after the header.
u32 MapEntries(u32 mainBytes);

// Parity at `bit` of a field of `bits` bits: odd for kind 1, else even.
// False, the value unchanged, when the bit lies outside the field.
bool InsertParity(u32& value, int kind, int bit, int bits);
// The block-size code of a block of mainBytes * pages, before its parity.
u32 BlockSizeCode(u64 blockBytes);

// The parity-coded header fields of one page.
struct PageFields {
    u32 blocks;    // bytes 8 and 16
    u16 sizeCode;  // bytes 12 and 20
    u16 reserve;   // bytes 26 and 28
};

// The fields with their odd parity: blocks in bit 31, the block-size code
// of blockBytes in bit 15 over its 32 bits, the reserve's low 16 bits in
// bit 15.
PageFields HeaderFields(u32 blocks, u64 blockBytes, u32 reserve);

// One copy of the page: 0xFF, the header, the entries little-endian from
// byte 32, and on a 16-bit device (wordSize 2) the bytes of every pair
// exchanged. Nothing is written past pageBytes.
void BuildPage(u8* page, u32 pageBytes, u32 mainBytes, const PageFields& fields, int copy, const u32* map,
               u32 entries, u32 wordSize);

// Spare bytes 40 + 6m of a built page: the 6-byte code of main sector m,
// over the page as written, pairs exchanged on a 16-bit device; none past
// pageBytes.
void StoreSectorCodes(u8* page, u32 pageBytes, u32 mainBytes, u32 wordSize);
// Spare bytes the sector codes need.
inline u32 SectorCodeSpareBytes(u32 mainBytes) { return 40 + 6 * (mainBytes / 512); }

// The page buffers of four sockets, two copies each, and the blank page:
// module heap, freed by FreePages.
void AllocatePages(u8* (&pages)[MAX_SOCKET_NUM][2], u8*& blank, u32 pageBytes);
void FreePages(u8* (&pages)[MAX_SOCKET_NUM][2], u8*& blank);

// The layout checks of Initialize (553 each), then our own: a reserve the
// map cannot describe and an image smaller than the reserve. Answers U.
u32 CheckLayout(FlashProgAPI* api, const char* file, u32 devBlocks, u32 imgBlocks, u32 rbaStart, u32 rbaSize,
                u32 ubaStart, u32 entries);

// The layout members every FlashFX 3 scheme keeps under its own names.
struct LayoutMembers {
    u32& rbaStart;
    u32& rbaSize;
    u32& ubaStart;
    u32& pageBytes;
    u8* (&pages)[MAX_SOCKET_NUM][2];
    u8*& blank;
};
// The steps of Initialize after the base's: the listed counts cleared, the
// page buffers, a reserve of R blocks at the top and the layout checks.
// Answers U.
u32 SetUpReserve(FlashProgAPI* api, const char* file, u32 (&listed)[MAX_SOCKET_NUM], u32 devBlocks, u32 imgBlocks,
                 u32 fullPageBytes, u32 mainBytes, u32 R, const LayoutMembers& m);
// Logical blocks U and U + 1 enabled for programming and committed.
void EnableMapBlocks(FlashProgAPI* api, u32 userBlocks);
// "Max user data size = %d bytes" with words x W x U x P.
void PostMaxUserData(FlashProgAPI* api, u32 wordsPerPage, u32 wordSize, u32 userBlocks, u32 pages);
// The 16-bit special bad-block mark table from the host, or null.
u16* SpecialMarkTable(FlashProgAPI* api);

// Every listed block of a socket its own replacement, so that a socket
// without a map translates to itself.
void ResetReplacements(BadBlockMgr::BadBlkTable* list, u32 listed);
// Posts the line and reports socket index s failed (operation 6); 1 when
// the host refused the report.
int ReportSocket(FlashProgAPI* api, int s, const char* line);
// The two count checks of a socket with L listed blocks, each posted and
// reported; reserveShort reports the first one whatever L. True when the
// socket was reported.
bool CountChecks(FlashProgAPI* api, int s, u32 listed, u32 rbaSize, u32 entries, bool reserveShort, int& result);

// A socket without a map: its blocks on themselves, its copies on D - 2 and
// D - 1 and its page buffers all 0xFF.
void DropSocketMap(BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32& bmpPhyBlk,
                   u8* const (&copies)[2], u32 pageBytes);

// Logical U and U + 1 to the socket's block-map blocks, others moved past
// the reserve when they reach it and then replaced where listed.
void Translate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, const u32* bmpPhyBlk, u32 userBlocks,
               u32 ubaStart, u32 rbaStart, u32 rbaSize, u32 logical, u32* physical);
// Page data of a block at or above U: page 0 of copy 0 or 1 each socket's
// buffer, other pages blank; error 32 for another copy.
void SupplyMapPage(const char* file, u32 copy, u32 page, u8* const (&pages)[MAX_SOCKET_NUM][2], u8* blank,
                   BadBlockMgr::DATA_MODE_E& mode, u8** data);

// The downward walk of the Marvell-ECC variant: bad top blocks, then the
// block-map pair on the first two good blocks, then the replacements in one
// run below it, passing bad blocks. Blocks below firstMapped take no
// reserve block and no entry; entryOf gives a replaced block's entry.
struct TopWalk {
    u32 firstMapped;
    u32 (*entryOf)(u32 block, u32 firstMapped);
};
// Fills the map and the listed blocks' replacements; *lowerMapBlock is
// copy 0's block. False when a block-map block or a replacement falls below
// the reserve or an entry past the map.
bool WalkFromTop(BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32 rbaSize, u32* map, u32 entries,
                 const TopWalk& rules, u32* lowerMapBlock);
// One socket's turn: the map filled by the walk, then the count checks; a
// walk that leaves the reserve or the map is reported as a reserve too
// small. A reported socket is dropped (DropSocketMap) and answers false;
// otherwise bmpPhyBlk is copy 0's block.
bool MapSocketFromTop(FlashProgAPI* api, int s, BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks,
                      u32 rbaSize, u32* map, u32 entries, const TopWalk& rules, int& result, u32& bmpPhyBlk,
                      u8* const (&copies)[2], u32 pageBytes);

}  // namespace flashfx

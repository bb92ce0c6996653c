// Pieces shared by the reserve schemes that keep their own tables: the walk
// over a reserve that hands out the blocks a socket's list does not hold,
// and the writer of the RBA table content (a header and one entry per bad
// block, in the width, byte order and signature of each format).
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

// Whether the socket's list holds block b.
bool IsListed(const BadBlockMgr::BadBlkTable* list, u32 n, s64 b);

// The unlisted blocks from start towards bound (not included), one a call,
// counting the listed blocks passed over on the way.
class ReserveWalk {
public:
    ReserveWalk(const BadBlockMgr::BadBlkTable* list, u32 n, s64 start, bool down, s64 bound);
    // The next unlisted block; false once the walk reaches the bound.
    bool Next(u32& block);
    // The block the walk would look at next: one past the last handed out.
    s64 Position() const { return m_at; }
    u32 Passed() const { return m_passed; }

private:
    bool Inside() const { return m_down ? m_at > m_bound : m_at < m_bound; }
    const BadBlockMgr::BadBlkTable* m_list;
    u32 m_n;
    s64 m_at;
    s64 m_bound;
    bool m_down;
    u32 m_passed;
};

struct RbaLayout {
    const u8* signature;  // the signature's bytes as the page holds them
    u32 signatureBytes;
    u32 width;            // bytes of the count, the redirect word and each entry field: 2 or 4
    bool bigEndian;
    bool redirect;        // a redirect word follows the count
    u8 entryFill;         // the entry area's bytes past the written entries
};

// Writes the header and the entries of the listed blocks below `below`
// (bad block, then its aux word) in list order, the entry area sized for
// all n listed blocks and cut at capacity. Answers false, writing nothing,
// when the written entries would not fit in capacity bytes.
bool WriteRbaContent(u8* out, u32 capacity, const RbaLayout& layout, u32 count, u32 redirect,
                     const BadBlockMgr::BadBlkTable* list, u32 n, u32 below);

// The opening lines and the four area checks of the RBA table schemes, each
// check an error 553 with the scheme's file; false when one was raised.
bool RbaAreaCheck(FlashProgAPI* api, const char* file, u32 devBlocks, u32 imageBlocks, u32 reservedShown,
                  u32 ubaStart, u32 rbaStart, u32 rbaSize);

// Per socket a block map of mapEntries words and a page of pageBytes, from
// the host when absent, the map 0xFF-filled and the page set to pageFill.
// A refusal raises 553; false then.
bool RbaBuffers(FlashProgAPI* api, const char* file, u32** maps, u8** pages, u32 mapEntries, u32 pageBytes,
                u8 pageFill);

struct RbaWalk {
    u32 handed;    // replacements handed out
    u32 passed;    // listed blocks passed over
    s64 next;      // one below the lowest replacement, or top
    s64 missing;   // the first entry left without a replacement, or -1
};
// Replacements from top downward, above `above`, for the list entries below
// needBelow, each in its aux word; the walk stops at the first entry it
// cannot serve.
RbaWalk ReplaceFromTop(BadBlockMgr::BadBlkTable* list, u32 n, s64 top, s64 above, u32 needBelow);

// "0 block is bad block on DUT%d \n" and the socket's report when its list
// holds block 0; the host's answer is not used.
void RbaBlockZeroReport(FlashProgAPI* api, const BadBlockMgr::BadBlkTable* list, u32 n, int socket);

// The partition model that the multiple-partition schemes share: partitions
// given by Start, End and Length features, the host's program enables in
// the gap form or the enable form, one logical-to-physical map per socket
// built by one skip walk, and the special bad-block mark table.
//
// Usage. A scheme keeps its own members (the partition arrays, the tails,
// the maps, the bad counts, the mark table, the feature names) and hands
// views of them to these helpers:
//
//   PartitionModel model(this, m_api_p, m_dev_blocks,
//                        {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, 16});
//   Initialize:
//     model.Read(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName),
//                PART_CHECKS_GAP_FORM);             // or Patterns("IMP Partition %u Start", ..., 1)
//     model.DisableGaps(m_dwPartTail, GapOptions()); // gap form, or
//     model.EnableDataBlocks(EnableOptions());       // enable form
//     AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of ... Failed.");
//     BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);  // spec: entries, bus, rule
//   BadBlocksReadNotify:
//     int result = BadBlockMgr::BadBlocksReadNotify();
//     if (result == 0)
//       for (int s = 0; s < MAX_SOCKET_NUM; ++s)
//         result |= model.MapSocket(s, BadBlockList{m_BadBlkTable_p[s], m_BadBlkListed[s]},
//                                   m_pdwBlockMap[s], m_dwPartBadCnt[s], OneRule(rule));
//   BlockNumTranslate: TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical).
//
// A PartitionRule says how one partition is walked (skip, in place, pairs;
// past its End; ordered or order-free list search; shifted logical blocks
// or candidates) and how its bad blocks are counted (unsigned, signed,
// every block bad, not at all); a PartitionRules object gives each
// partition its rule. WalkPartition serves schemes that walk parts of a
// partition themselves. A host that refuses a failure report makes
// MapSocket answer 1, so BadBlocksReadNotify answers 1 and the job stops.
#pragma once
#include <cstddef>

#include "BadBlockMgr.h"
#include "types.h"

const u32 PART_UNUSED = 0xFFFFFFFF;    // a Start of all ones: the partition is not used
const u32 PART_NO_BLOCK = 0xFFFFFFFF;  // a map entry without a physical block

// A view of a scheme's partition arrays, count entries each.
struct PartitionLayout {
    u32* start;
    u32* end;
    u32* length;
    u32* size;
    u32 count;
    bool Used(u32 j) const { return start[j] != PART_UNUSED; }
};

// The feature names of partition j: from the scheme's name tables, or
// formatted from patterns with one %u (or %d) taking the partition's number,
// first + j.
class PartitionNames {
public:
    static PartitionNames Tables(const char* const* start, const char* const* end, const char* const* length);
    static PartitionNames Patterns(const char* start, const char* end, const char* length, u32 first);
    enum Which { START = 0, END = 1, LENGTH = 2 };
    // The name, in buffer when it is formatted.
    const char* Name(Which which, u32 j, char* buffer, size_t size) const;
    u32 First() const { return m_first; }

private:
    const char* const* m_tables[3] = {};
    const char* m_patterns[3] = {};
    u32 m_first = 1;
};

// The 48 names of the QMP feature set, partitions 1 to 16.
extern const char* const kQmpStartNames[16];
extern const char* const kQmpEndNames[16];
extern const char* const kQmpLengthNames[16];
// Fills a scheme's three name tables with them.
void FillQmpNames(const char** length, const char** start, const char** end);

// Layout checks the schemes' own rules leave open, each a 553 error.
enum PartitionCheck : u32 {
    PART_CHECK_END_BELOW_START = 1u << 0,    // "Partition Start address exceeds end address."
    PART_CHECK_LENGTH_ABOVE_SIZE = 1u << 1,  // "Partition length exceeds partition size."
    PART_CHECK_OVERLAP = 1u << 2,            // "Partition overlap." with any earlier used partition
    // Used partitions from the first on, each above the one before: the gap
    // rule disables from one partition's data to the next one's Start.
    PART_CHECK_ASCENDING = 1u << 3,
};
const u32 PART_CHECKS_ENABLE_FORM = PART_CHECK_END_BELOW_START | PART_CHECK_LENGTH_ABOVE_SIZE | PART_CHECK_OVERLAP;
const u32 PART_CHECKS_GAP_FORM = PART_CHECKS_ENABLE_FORM | PART_CHECK_ASCENDING;

// The gap rule's options.
struct GapOptions {
    bool tailBehindLast = true;  // a used last partition disables from its data end to the device end
    bool commitEach = true;      // BlockEnableCommit after each partition
};

// The enable form's options.
struct EnableOptions {
    // "Partition Start Address is invalid value." / "Partition Length is
    // invalid value." for a Start or Start + Length that is negative or past
    // the device.
    bool startLengthChecks = true;
    u32 checks = PART_CHECKS_ENABLE_FORM;  // run after those, per partition
    bool commit = true;                    // one BlockEnableCommit at the end
};

// One socket's listed bad blocks, from its bad-block list or a plain array
// of block numbers (a scheme's converted list); the scan lists them in
// ascending order.
class BadBlockList {
public:
    BadBlockList() : m_count(0) {}
    BadBlockList(const BadBlockMgr::BadBlkTable* entries, u32 count) : m_entries(entries), m_count(entries ? count : 0) {}
    BadBlockList(const u32* blocks, u32 count) : m_blocks(blocks), m_count(blocks ? count : 0) {}
    u32 Count() const { return m_count; }
    u32 At(u32 k) const { return m_entries ? m_entries[k].blk : m_blocks[k]; }
    // The block is anywhere in the list.
    bool Holds(u32 block) const;
    // Listed blocks in [first, last] (unsigned comparisons).
    u32 CountIn(u32 first, u32 last) const;

private:
    const BadBlockMgr::BadBlkTable* m_entries = nullptr;
    const u32* m_blocks = nullptr;
    u32 m_count;
};

// How a partition's logical blocks find their physical blocks.
enum class PartitionWalk {
    Skip,         // on the good blocks from the candidate on, in order
    InPlace,      // every block on itself, bad or not
    InPlaceGood,  // good blocks on themselves, bad ones unmapped
    AlignedPairs  // pairs from the first block: on themselves when both are good, else both unmapped
};
// What a skip walk does with a candidate past the partition's End.
enum class PastEnd { Overrun, Unmapped };
// How a skip walk finds bad candidates: the ascending list's next entry,
// or any entry of the list.
enum class BadSearch { Ascending, Anywhere };

// What the walk reports, for a scheme's own traces and lines.
class WalkObserver {
public:
    virtual void Unmapped(int socket, u32 partition, u32 logical) {}
    // An in-place walk passed a bad block; listPos is the list position after it.
    virtual void KeptInPlace(int socket, u32 partition, u32 listPos, u32 logical, u32 block) {}
    virtual ~WalkObserver() = default;
};

// Turns the walk's block numbers into the physical blocks the map holds.
class BlockConverter {
public:
    virtual u32 Physical(u32 block) const = 0;
    virtual ~BlockConverter() = default;
};

struct WalkPolicy {
    PartitionWalk walk = PartitionWalk::Skip;
    PastEnd pastEnd = PastEnd::Overrun;
    BadSearch search = BadSearch::Ascending;
    // Candidate pairs: logical blocks pairFirst .. pairLast go two by two on
    // pairs of good candidates (a bad block costs its partner).
    bool pairs = false;
    u32 pairFirst = 0;
    u32 pairLast = 0;
    WalkObserver* observer = nullptr;
    // The walk runs in other block numbers (86's remapped ones); each
    // placed block is converted as it is stored.
    const BlockConverter* converter = nullptr;
};

// The blocks of one walk: logical blocks first .. last, the first physical
// candidate, the list entries below floor passed over, the partition's End.
struct WalkSpan {
    u32 first;
    u32 last;
    u32 candidate;
    u32 floor;
    u32 end;
};

// Writes map[first .. last] (entries below mapBlocks only).
void WalkPartition(u32* map, u32 mapBlocks, const BadBlockList& list, const WalkSpan& span, const WalkPolicy& policy,
                   int socket, u32 partition);

// How a partition's bad blocks are checked against its spare blocks.
enum class CountCheck {
    None,      // not checked
    Unsigned,  // count > Size - Length
    Signed,    // count - (Size - Length) > 0, signed
    AllBad     // count >= Size: no good block left
};
bool CountFails(CountCheck check, u32 count, u32 size, u32 length);

struct PartitionRule {
    WalkPolicy walk;
    CountCheck check = CountCheck::Unsigned;
    // Posted with the 0-based partition and the socket shown
    // (SocketNumChange(s + 1)) when the check fails; null posts and reports nothing.
    const char* message = nullptr;
    // The walk covers logical blocks Start + logicalOffset .. End +
    // logicalOffset (below the device) from candidate Start - candidateOffset.
    u32 logicalOffset = 0;
    u32 candidateOffset = 0;
    // The walk's list when it is not the counted one.
    const BadBlockList* walkList = nullptr;
};

class PartitionRules {
public:
    virtual PartitionRule For(u32 partition) const = 0;
    virtual ~PartitionRules() = default;
};
class OneRule : public PartitionRules {
public:
    explicit OneRule(const PartitionRule& rule) : m_rule(rule) {}
    // The skip walk with the unsigned count check and its line.
    explicit OneRule(const char* message) { m_rule.message = message; }
    PartitionRule For(u32) const override { return m_rule; }

private:
    PartitionRule m_rule;
};

class PartitionModel {
public:
    PartitionModel(BadBlockMgr* scheme, FlashProgAPI* api, u32 devBlocks, PartitionLayout layout);

    const PartitionLayout& Layout() const { return m_layout; }

    // Reads Start, End and Length of every partition (required features),
    // sets Size = End - Start + 1 and raises 553 "Partition End Address
    // exceeds device size." for an End (not all ones) at or past the device;
    // then the checks of that partition.
    void Read(const PartitionNames& names, u32 checks);
    // Reads one partition; its End check. The checks of used partition j
    // against the partitions before it. Each check answers false when it
    // raised its error.
    void ReadOne(u32 j, const PartitionNames& names);
    bool EndCheck(u32 j);
    bool Check(u32 j, u32 checks);

    // Gap form: disables, from the last partition down, the image blocks
    // without data: before the first partition, from each partition's data
    // end to the next one's Start, from the last one's data end to the
    // device end; tail[j] = the blocks disabled for partition j.
    void DisableGaps(u32* tail, const GapOptions& options);
    // Enable form: every block disabled, then the first Length blocks of
    // each used partition enabled.
    void EnableDataBlocks(const EnableOptions& options);

    // Builds one socket's map of m_devBlocks entries: all unmapped (or the
    // identity), then each used partition in order by its rule, a later
    // partition's entries standing over an earlier one's. badCounts gets the
    // listed bad blocks of each partition. Answers 1 when the host refused a
    // failure report of this socket.
    int MapSocket(int socket, const BadBlockList& list, u32* map, u32* badCounts, const PartitionRules& rules,
                  bool identity = false) const;
    // One used partition of MapSocket by its rule, over the map as it is;
    // refused gets 1 when the host refused its report. False when an
    // assertion stopped the map.
    bool MapPartition(int socket, const BadBlockList& list, u32* map, u32* badCount, u32 j, const PartitionRule& rule,
                      int& refused) const;

private:
    void Raise(u16 line, const char* msg) const;
    BadBlockMgr* m_scheme;
    FlashProgAPI* m_api;
    u32 m_devBlocks;
    PartitionLayout m_layout;
    u32 m_firstNumber = 1;  // the number of partition 0 in messages
};

// Host memory for each socket's map that has none yet (devBlocks u32
// entries); a refusal stops the job with 553 msg.
void AllocPartitionMaps(FlashProgAPI* api, u32** maps, u32 devBlocks, const char* msg);
void FreePartitionMaps(FlashProgAPI* api, u32** maps);
// physical[s] = maps[s][logical]; a block past the maps, or a socket
// without a map, has no physical block.
void TranslateByMaps(u32* const* maps, u32 devBlocks, u32 logical, u32* physical);

// The mark-table features, each 0 when the host has none.
struct MarkFeatures {
    u32 valid = 0;   // "Special BB Mark Valid"
    u32 offset = 0;  // "Bad Block Marker Offset"
    u32 masks = 0;   // "Bad Block Mark Masks"
};
MarkFeatures ReadMarkFeatures(FlashProgAPI* api);

// Which entries an 8-bit bus checks.
enum class Mark8Rule {
    FirstAndFifth,  // entry 0, and entry 5 with 512-byte pages
    FifthOrFirst    // entry 5 with 512-byte pages, else entry 0
};

// The family's mark table: entries 0 .. n - 2 of kind 0 and the end entry
// n - 1 of kind 15; 8-bit bus: kind 3 at the rule's entries and, with
// "Special BB Mark Valid", at the offset; 16-bit bus: kind 1 at entry 0,
// at entry 5 with 256-word pages and at the offset, which masks 1 and 2
// turn into kinds 3 and 5.
struct MarkTableSpec {
    u32 entries;     // n; 0 builds no table
    u32 wordSize;    // bytes per bus word
    u32 mainWords;   // main-area bus words per page
    u32 spareWords;  // on a 16-bit bus an offset at or past it names no spare word: 553
    Mark8Rule rule8 = Mark8Rule::FirstAndFifth;
    const char* widthError = "device data width specified niether 16 nor 8!?";
};
// Keeps an existing table; otherwise takes host memory for one (none: the
// scheme goes on without), reads the mark features and fills it. An offset
// at or past the end entry, and a bus neither 8 nor 16 bits wide, are 553.
void BuildMarkTable(FlashProgAPI* api, u16*& table, const MarkTableSpec& spec);
// The same into a table the scheme already holds.
void FillMarkTable(FlashProgAPI* api, u16* table, const MarkTableSpec& spec, const MarkFeatures& features);
// A table of fixed marks: kind 3 (8-bit bus) or 1 (16-bit bus) at the
// listed entries, 15 at the end entry, 0 elsewhere.
struct FixedMarks {
    u32 at[3];
    u32 count;
    u32 end;
};
// Answers false, writing nothing, for a bus neither 8 nor 16 bits wide.
bool FillFixedMarkTable(u16* table, u32 entries, u32 wordSize, const FixedMarks& byte8, const FixedMarks& word16);
// Entries of the spare-sized table: the spare bytes for main areas of 512,
// 2048 and 4096 bytes, else 0.
u32 SpareMarkEntries(u32 mainBytes, u32 spareBytes);
// A main area of 512, 2048, 4096 or 8192 bytes.
bool PartitionPageSizeSupported(u32 mainBytes);

#include "PartitionModel.h"

#include <algorithm>
#include <cstdio>

#include "SkipVariantHelpers.h"

#define QMP_NAMES(what)                                                                                        \
    {                                                                                                          \
        "QMP Partition 1 " what, "QMP Partition 2 " what, "QMP Partition 3 " what, "QMP Partition 4 " what,    \
            "QMP Partition 5 " what, "QMP Partition 6 " what, "QMP Partition 7 " what, "QMP Partition 8 " what, \
            "QMP Partition 9 " what, "QMP Partition 10 " what, "QMP Partition 11 " what,                       \
            "QMP Partition 12 " what, "QMP Partition 13 " what, "QMP Partition 14 " what,                      \
            "QMP Partition 15 " what, "QMP Partition 16 " what                                                 \
    }
const char* const kQmpStartNames[16] = QMP_NAMES("Start");
const char* const kQmpEndNames[16] = QMP_NAMES("End");
const char* const kQmpLengthNames[16] = QMP_NAMES("Length");
#undef QMP_NAMES

void FillQmpNames(const char** length, const char** start, const char** end) {
    std::copy(kQmpLengthNames, kQmpLengthNames + 16, length);
    std::copy(kQmpStartNames, kQmpStartNames + 16, start);
    std::copy(kQmpEndNames, kQmpEndNames + 16, end);
}

// ------------------------------------------------------------------ names

PartitionNames PartitionNames::Tables(const char* const* start, const char* const* end, const char* const* length) {
    PartitionNames n;
    n.m_tables[START] = start;
    n.m_tables[END] = end;
    n.m_tables[LENGTH] = length;
    return n;
}

PartitionNames PartitionNames::Patterns(const char* start, const char* end, const char* length, u32 first) {
    PartitionNames n;
    n.m_patterns[START] = start;
    n.m_patterns[END] = end;
    n.m_patterns[LENGTH] = length;
    n.m_first = first;
    return n;
}

const char* PartitionNames::Name(Which which, u32 j, char* buffer, size_t size) const {
    if (m_tables[which]) return m_tables[which][j];
    snprintf(buffer, size, m_patterns[which], static_cast<int>(m_first + j));
    return buffer;
}

// ------------------------------------------------------------ bad blocks

bool BadBlockList::Holds(u32 block) const {
    for (u32 k = 0; k < m_count; ++k)
        if (At(k) == block) return true;
    return false;
}

u32 BadBlockList::CountIn(u32 first, u32 last) const {
    u32 n = 0;
    for (u32 k = 0; k < m_count; ++k)
        if (At(k) >= first && At(k) <= last) ++n;
    return n;
}

bool CountFails(CountCheck check, u32 count, u32 size, u32 length) {
    switch (check) {
        case CountCheck::None:
            return false;
        case CountCheck::Unsigned:
            return count > size - length;
        case CountCheck::Signed:
            return static_cast<s32>(count - (size - length)) > 0;
        case CountCheck::AllBad:
            return count >= size;
    }
    return false;
}

// ------------------------------------------------------------------ walk

namespace {

// The walk's view of the list: the ascending list's next entries, passed as
// the candidate moves over them, or a search of the whole list.
class BadCursor {
public:
    BadCursor(const BadBlockList& list, BadSearch search) : m_list(list), m_search(search) {}
    void PassBelow(u32 floor) {
        if (m_search != BadSearch::Ascending) return;
        while (m_pos < m_list.Count() && m_list.At(m_pos) < floor) ++m_pos;
    }
    // Bad candidate: passes its entry and answers true.
    bool PassAt(u32 block) {
        if (m_search == BadSearch::Anywhere) return m_list.Holds(block);
        if (m_pos < m_list.Count() && m_list.At(m_pos) == block) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Either block of the pair bad: passes every entry of the pair.
    bool PassPair(u32 block) {
        if (m_search == BadSearch::Anywhere) return m_list.Holds(block) || m_list.Holds(block + 1);
        bool any = false;
        while (m_pos < m_list.Count() && (m_list.At(m_pos) == block || m_list.At(m_pos) == block + 1)) {
            ++m_pos;
            any = true;
        }
        return any;
    }
    u32 Pos() const { return m_pos; }

private:
    const BadBlockList& m_list;
    BadSearch m_search;
    u32 m_pos = 0;
};

}  // namespace

void WalkPartition(u32* map, u32 mapBlocks, const BadBlockList& list, const WalkSpan& span, const WalkPolicy& policy,
                   int socket, u32 partition) {
    if (!map || mapBlocks == 0 || span.first >= mapBlocks) return;
    const u32 last = std::min(span.last, mapBlocks - 1);
    if (span.first > last) return;
    WalkObserver* observer = policy.observer;
    auto set = [&](u64 k, u32 block) {
        if (k >= mapBlocks) return;
        if (block != PART_NO_BLOCK && policy.pastEnd == PastEnd::Unmapped &&
            static_cast<s32>(block) > static_cast<s32>(span.end))
            block = PART_NO_BLOCK;
        if (block == PART_NO_BLOCK && observer) observer->Unmapped(socket, partition, static_cast<u32>(k));
        if (block != PART_NO_BLOCK && policy.converter) block = policy.converter->Physical(block);
        map[k] = block;
    };

    BadCursor bad(list, policy.search);
    u32 m = span.candidate;
    u64 k = span.first;
    switch (policy.walk) {
        case PartitionWalk::InPlace:
            for (; k <= last; ++k, ++m) {
                bad.PassBelow(span.floor);
                if (bad.PassAt(m) && observer)
                    observer->KeptInPlace(socket, partition, bad.Pos(), static_cast<u32>(k), m);
                set(k, m);
            }
            return;
        case PartitionWalk::InPlaceGood:
            for (; k <= last; ++k, ++m) set(k, list.Holds(m) ? PART_NO_BLOCK : m);
            return;
        case PartitionWalk::AlignedPairs:
            for (; k <= last; k += 2, m += 2) {
                // A pair whose second block lies past the map has no place.
                bool good = k + 1 < mapBlocks && !list.Holds(m) && !list.Holds(m + 1);
                set(k, good ? m : PART_NO_BLOCK);
                set(k + 1, good ? m + 1 : PART_NO_BLOCK);
            }
            return;
        case PartitionWalk::Skip:
            while (k <= last) {
                bad.PassBelow(span.floor);
                if (policy.pairs && k >= policy.pairFirst && k <= policy.pairLast) {
                    while (bad.PassPair(m)) m += 2;
                    set(k, m);
                    set(k + 1, m + 1);
                    k += 2;
                    m += 2;
                } else {
                    while (bad.PassAt(m)) ++m;
                    set(k, m);
                    ++k;
                    ++m;
                }
            }
            return;
    }
}

// ----------------------------------------------------------------- model

PartitionModel::PartitionModel(BadBlockMgr* scheme, FlashProgAPI* api, u32 devBlocks, PartitionLayout layout)
    : m_scheme(scheme), m_api(api), m_devBlocks(devBlocks), m_layout(layout) {}

void PartitionModel::Raise(u16 line, const char* msg) const { m_api->ExceptionThrow(553, line, __FILE__, msg); }

void PartitionModel::Read(const PartitionNames& names, u32 checks) {
    for (u32 j = 0; j < m_layout.count; ++j) {
        ReadOne(j, names);
        if (!EndCheck(j)) return;
        if (m_layout.Used(j) && !Check(j, checks)) return;
    }
}

void PartitionModel::ReadOne(u32 j, const PartitionNames& names) {
    m_firstNumber = names.First();
    char buffer[80];
    u32 value = 0;
    m_scheme->SFValueGetPrivate(names.Name(PartitionNames::START, j, buffer, sizeof buffer), &value, __LINE__,
                                __FILE__);
    m_layout.start[j] = value;
    value = 0;
    m_scheme->SFValueGetPrivate(names.Name(PartitionNames::END, j, buffer, sizeof buffer), &value, __LINE__,
                                __FILE__);
    m_layout.end[j] = value;
    value = 0;
    m_scheme->SFValueGetPrivate(names.Name(PartitionNames::LENGTH, j, buffer, sizeof buffer), &value, __LINE__,
                                __FILE__);
    m_layout.length[j] = value;
    m_layout.size[j] = m_layout.end[j] - m_layout.start[j] + 1;
}

bool PartitionModel::EndCheck(u32 j) {
    if (m_layout.end[j] != 0xFFFFFFFF && m_layout.end[j] >= m_devBlocks) {
        Raise(__LINE__, "Partition End Address exceeds device size.");
        return false;
    }
    return true;
}

bool PartitionModel::Check(u32 j, u32 checks) {
    const u32 start = m_layout.start[j], end = m_layout.end[j];
    if ((checks & PART_CHECK_END_BELOW_START) && end < start) {
        Raise(__LINE__, "Partition Start address exceeds end address.");
        return false;
    }
    if ((checks & PART_CHECK_LENGTH_ABOVE_SIZE) && end >= start &&
        static_cast<u64>(m_layout.length[j]) > static_cast<u64>(end) - start + 1) {
        Raise(__LINE__, "Partition length exceeds partition size.");
        return false;
    }
    if (checks & PART_CHECK_OVERLAP) {
        for (u32 i = 0; i < j; ++i) {
            if (!m_layout.Used(i)) continue;
            if (start <= m_layout.end[i] && m_layout.start[i] <= end) {
                Raise(__LINE__, "Partition overlap.");
                return false;
            }
        }
    }
    if ((checks & PART_CHECK_ASCENDING) && j > 0) {
        char msg[96];
        const int number = static_cast<int>(m_firstNumber + j);
        if (!m_layout.Used(j - 1)) {
            snprintf(msg, sizeof msg, "Partition %d follows an unused partition.", number);
            Raise(__LINE__, msg);
            return false;
        }
        if (start < m_layout.start[j - 1]) {
            snprintf(msg, sizeof msg, "Partition %d starts below the partition before it.", number);
            Raise(__LINE__, msg);
            return false;
        }
    }
    return true;
}

namespace {

// Disables the blocks from `from` to `to` (inclusive, inside the device),
// from `to` down; answers how many.
u32 DisableDown(FlashProgAPI* api, u64 from, u64 to, u32 devBlocks) {
    if (devBlocks == 0) return 0;
    to = std::min<u64>(to, devBlocks - 1);
    if (from > to) return 0;
    for (u64 b = to + 1; b-- > from;) api->BlockEnableSet(1, static_cast<u32>(b), 0);
    return static_cast<u32>(to - from + 1);
}

}  // namespace

void PartitionModel::DisableGaps(u32* tail, const GapOptions& options) {
    const PartitionLayout& p = m_layout;
    for (u32 j = p.count; j-- > 0;) {
        u32 disabled = 0;
        const u64 priorEnd = j > 0 ? static_cast<u64>(p.start[j - 1]) + p.length[j - 1] : 0;
        if (!p.Used(j)) {
            if (j > 0 && p.Used(j - 1)) disabled = DisableDown(m_api, priorEnd, m_devBlocks - 1ull, m_devBlocks);
        } else {
            if (j == p.count - 1 && options.tailBehindLast)
                DisableDown(m_api, static_cast<u64>(p.start[j]) + p.length[j], m_devBlocks - 1ull, m_devBlocks);
            if (j > 0) {
                if (p.start[j] > 0) disabled = DisableDown(m_api, priorEnd, p.start[j] - 1ull, m_devBlocks);
            } else if (p.start[0] > 0) {
                disabled = DisableDown(m_api, 0, p.start[0] - 1ull, m_devBlocks);
            }
        }
        if (tail) tail[j] = disabled;
        if (options.commitEach) m_api->BlockEnableCommit();
    }
}

void PartitionModel::EnableDataBlocks(const EnableOptions& options) {
    const PartitionLayout& p = m_layout;
    for (u32 b = 0; b < m_devBlocks; ++b) m_api->BlockEnableSet(1, b, 0);
    for (u32 j = 0; j < p.count; ++j) {
        if (!p.Used(j)) continue;
        const u32 start = p.start[j];
        const u32 end = start + p.length[j];
        if (options.startLengthChecks) {
            if (static_cast<s32>(start) < 0 || start > m_devBlocks) {
                Raise(__LINE__, "Partition Start Address is invalid value.");
                return;
            }
            if (static_cast<s32>(end) < 0 || end > m_devBlocks) {
                Raise(__LINE__, "Partition Length is invalid value.");
                return;
            }
        }
        if (!Check(j, options.checks)) return;
        const u64 stop = std::min<u64>(static_cast<u64>(start) + p.length[j], m_devBlocks);
        for (u64 b = start; b < stop; ++b) m_api->BlockEnableSet(1, static_cast<u32>(b), 1);
    }
    if (options.commit) m_api->BlockEnableCommit();
}

int PartitionModel::MapSocket(int socket, const BadBlockList& list, u32* map, u32* badCounts,
                              const PartitionRules& rules, bool identity) const {
    if (!map) return 0;
    const PartitionLayout& p = m_layout;
    for (u32 b = 0; b < m_devBlocks; ++b) map[b] = identity ? b : PART_NO_BLOCK;
    if (badCounts)
        for (u32 j = 0; j < p.count; ++j) badCounts[j] = 0;
    int refused = 0;
    for (u32 j = 0; j < p.count; ++j) {
        if (!p.Used(j)) continue;
        if (!MapPartition(socket, list, map, badCounts ? &badCounts[j] : nullptr, j, rules.For(j), refused))
            return refused;
    }
    return refused;
}

bool PartitionModel::MapPartition(int socket, const BadBlockList& list, u32* map, u32* badCount, u32 j,
                                  const PartitionRule& rule, int& refused) const {
    const PartitionLayout& p = m_layout;
    const u32 start = p.start[j], end = p.end[j];
    const u32 count = list.CountIn(start, end);
    if (badCount) *badCount = count;
    if (rule.message && CountFails(rule.check, count, p.size[j], p.length[j])) {
        char msg[128];
        snprintf(msg, sizeof msg, rule.message, static_cast<int>(j),
                 static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<u32>(socket) + 1)));
        refused |= SocketFailReport(m_api, socket, msg);
    }
    if (end >= m_devBlocks) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
        return false;
    }
    if (static_cast<s32>(start) < 0) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: logBlock>=0");
        return false;
    }
    if (static_cast<s32>(start) > static_cast<s32>(end)) return true;
    const u64 first = static_cast<u64>(start) + rule.logicalOffset;
    if (first >= m_devBlocks) return true;
    const u64 last = std::min<u64>(static_cast<u64>(end) + rule.logicalOffset, m_devBlocks - 1ull);
    WalkSpan span{static_cast<u32>(first), static_cast<u32>(last), start - rule.candidateOffset, start, end};
    WalkPartition(map, m_devBlocks, rule.walkList ? *rule.walkList : list, span, rule.walk, socket, j);
    return true;
}

// ------------------------------------------------------------------ maps

void AllocPartitionMaps(FlashProgAPI* api, u32** maps, u32 devBlocks, const char* msg) {
    const u64 bytes = static_cast<u64>(devBlocks) * 4;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (maps[s]) continue;
        if (bytes > 0xFFFFFFFFull) {
            api->ExceptionThrow(553, __LINE__, __FILE__, msg);
            return;
        }
        maps[s] = static_cast<u32*>(SchemeMemBufGet(api, static_cast<u32>(bytes), msg, __LINE__, __FILE__));
        if (!maps[s]) return;
        std::fill(maps[s], maps[s] + devBlocks, PART_NO_BLOCK);
    }
}

void FreePartitionMaps(FlashProgAPI* api, u32** maps) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (maps[s]) api->MemBufFree(maps[s]);
        maps[s] = nullptr;
    }
}

void TranslateByMaps(u32* const* maps, u32 devBlocks, u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = maps[s] && logical < devBlocks ? maps[s][logical] : PART_NO_BLOCK;
}

// ------------------------------------------------------------ mark table

MarkFeatures ReadMarkFeatures(FlashProgAPI* api) {
    MarkFeatures f;
    api->SFValueGet("Special BB Mark Valid", &f.valid);
    api->SFValueGet("Bad Block Marker Offset", &f.offset);
    api->SFValueGet("Bad Block Mark Masks", &f.masks);
    return f;
}

void BuildMarkTable(FlashProgAPI* api, u16*& table, const MarkTableSpec& spec) {
    if (table || spec.entries == 0) return;
    table = static_cast<u16*>(api->MemBufGet(2 * spec.entries));
    if (!table) return;
    FillMarkTable(api, table, spec, ReadMarkFeatures(api));
}

void FillMarkTable(FlashProgAPI* api, u16* table, const MarkTableSpec& spec, const MarkFeatures& features) {
    const u32 n = spec.entries;
    if (!table || n == 0) return;
    for (u32 e = 0; e + 1 < n; ++e) table[e] = 0;
    table[n - 1] = 15;
    // A mark never lands on the end entry or past it.
    auto mark = [&](u32 e, u16 kind) {
        if (e < n - 1) table[e] = kind;
    };
    if (spec.wordSize != 1 && spec.wordSize != 2) {
        api->ExceptionThrow(553, __LINE__, __FILE__, spec.widthError);
        return;
    }
    const bool valid = features.valid != 0;
    if (valid && features.offset >= n - 1) {
        api->ExceptionThrow(553, __LINE__, __FILE__, "Bad Block Marker Offset exceeds the mark table.");
        return;
    }
    if (spec.wordSize == 1) {
        const bool small = spec.mainWords == 512;
        if (spec.rule8 == Mark8Rule::FirstAndFifth) {
            mark(0, 3);
            if (small) mark(5, 3);
        } else {
            mark(small ? 5 : 0, 3);
        }
        if (valid) mark(features.offset, 3);
        return;
    }
    // The 16-bit walk reads one spare word per entry.
    if (valid && spec.spareWords && features.offset >= spec.spareWords) {
        api->ExceptionThrow(553, __LINE__, __FILE__, "Bad Block Marker Offset exceeds the spare area.");
        return;
    }
    const bool small = spec.mainWords == 256;
    mark(0, 1);
    if (small) mark(5, 1);
    if (!valid) return;
    mark(features.offset, 1);
    if (features.masks == 1 || features.masks == 2) {
        const u16 kind = features.masks == 1 ? 3 : 5;
        mark(features.offset, kind);
        mark(0, kind);
        if (small) mark(5, kind);
    }
}

bool FillFixedMarkTable(u16* table, u32 entries, u32 wordSize, const FixedMarks& byte8, const FixedMarks& word16) {
    if (wordSize != 1 && wordSize != 2) return false;
    const FixedMarks& m = wordSize == 1 ? byte8 : word16;
    const u16 kind = wordSize == 1 ? 3 : 1;
    for (u32 e = 0; e < entries; ++e) table[e] = 0;
    for (u32 i = 0; i < m.count && i < 3; ++i)
        if (m.at[i] < entries) table[m.at[i]] = kind;
    if (m.end < entries) table[m.end] = 15;
    return true;
}

u32 SpareMarkEntries(u32 mainBytes, u32 spareBytes) {
    return mainBytes == 512 || mainBytes == 2048 || mainBytes == 4096 ? spareBytes : 0;
}

bool PartitionPageSizeSupported(u32 mainBytes) {
    return mainBytes == 512 || mainBytes == 2048 || mainBytes == 4096 || mainBytes == 8192;
}

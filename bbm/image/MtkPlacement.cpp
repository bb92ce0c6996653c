#include "MtkPlacement.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {
const u32 kRegionBlocks = 256;
const u32 kRegionCapacity = 244;
}  // namespace

const char kMtkFsImageStart[] = "FS Image start after %d, on DUT%d, currently %d \n";

void MtkPlacementMessage(char* msg, size_t size, const MtkCodePlacement& placed, const u32* max, int shown) {
    if (placed.failure == MtkCodePlacement::SlotOverrun)
        snprintf(msg, size, "Partition %d exceeds its %d blocks on DUT%d \n", static_cast<int>(placed.partition),
                 static_cast<int>(max[placed.partition]), shown);
    else
        snprintf(msg, size, "Not enough good blocks for partition %d on DUT%d \n", static_cast<int>(placed.partition),
                 shown);
}

MtkSocketMap::MtkSocketMap(u32* map, u32 devBlocks, const BadBlockMgr::BadBlkTable* list, u32 listed)
    : m_map(map), m_devBlocks(devBlocks), m_goodBefore(static_cast<size_t>(devBlocks) + 1, 0) {
    // No map is larger than the address space; the bound keeps a 32-bit
    // compiler from seeing a fill of more.
    std::fill_n(map, std::min<size_t>(devBlocks, PTRDIFF_MAX / sizeof(u32)), MTK_NO_BLOCK);
    std::vector<bool> bad(devBlocks, false);
    for (u32 k = 0; k < listed; ++k)
        if (list[k].blk < devBlocks) bad[list[k].blk] = true;
    for (u32 b = 0; b < devBlocks; ++b) m_goodBefore[b + 1] = m_goodBefore[b] + (bad[b] ? 0 : 1);
}

u32 MtkSocketMap::NextGood(u64 from) const { return Skip(from, 0); }

u32 MtkSocketMap::Skip(u64 start, u64 n) const {
    if (start >= m_devBlocks) return MTK_NO_BLOCK;
    const u64 target = m_goodBefore[start] + n + 1;
    if (target > m_goodBefore[m_devBlocks]) return MTK_NO_BLOCK;
    // The first block whose good count, itself included, reaches target.
    auto it = std::lower_bound(m_goodBefore.begin() + static_cast<std::ptrdiff_t>(start) + 1, m_goodBefore.end(),
                               target);
    return static_cast<u32>(it - m_goodBefore.begin()) - 1;
}

u32 MtkSocketMap::BadIn(u32 first, u32 count) const {
    if (first >= m_devBlocks) return 0;
    u32 end = static_cast<u32>(std::min<u64>(static_cast<u64>(first) + count, m_devBlocks));
    return (end - first) - (m_goodBefore[end] - m_goodBefore[first]);
}

MtkCodePlacement MtkPlaceCode(MtkSocketMap& map, const MtkCodeLayout& l) {
    MtkCodePlacement result;
    auto fail = [&](MtkCodePlacement::Failure f, u32 k) {
        result.failure = f;
        result.partition = k;
        return result;
    };
    auto present = [&](u32 k) { return l.start[k] != MTK_NO_BLOCK; };
    // The rule's block of a logical block of the skip run.
    auto skipBlock = [&](u64 logical) {
        if (logical < l.header) return MTK_NO_BLOCK;
        u64 n = logical - l.header + (logical >= l.extraFrom ? l.extra : 0);
        return map.Skip(0, n);
    };
    const u32 end = std::min(l.skipEnd, map.DevBlocks());
    for (u32 logical = l.header; logical < end; ++logical) map.Set(logical, skipBlock(logical));

    // Per partition: its first physical block and the block after its last
    // (both the cursor for an empty or absent one).
    std::vector<u64> first(l.count, MTK_NO_BLOCK), after(l.count, MTK_NO_BLOCK);
    u64 cursor = MTK_NO_BLOCK;
    for (u32 k = 0; k < l.count; ++k) {
        if (!present(k) || l.size[k] == 0) {
            first[k] = after[k] = cursor;
            continue;
        }
        const u64 last = static_cast<u64>(l.start[k]) + l.size[k] - 1;
        if (k < l.firstPlaced) {
            for (u64 b = l.start[k]; b <= last; ++b)
                if (map.Get(b) == MTK_NO_BLOCK) return fail(MtkCodePlacement::NoRoom, k);
            first[k] = map.Get(l.start[k]);
            after[k] = static_cast<u64>(map.Get(last)) + 1;
        } else {
            u64 f = (k > 0 && l.max[k - 1] && present(k - 1) && first[k - 1] != MTK_NO_BLOCK)
                        ? first[k - 1] + l.max[k - 1]
                        : (k > 0 ? after[k - 1] : MTK_NO_BLOCK);
            if (f == MTK_NO_BLOCK) return fail(MtkCodePlacement::NoRoom, k);
            for (u64 b = l.start[k]; b <= last; ++b) {
                u32 p = map.NextGood(f);
                if (p == MTK_NO_BLOCK) return fail(MtkCodePlacement::NoRoom, k);
                if (b == l.start[k]) first[k] = p;
                map.Set(b, p);
                f = static_cast<u64>(p) + 1;
            }
            after[k] = f;
        }
        cursor = after[k];
    }
    // The partition before each placed one must stay inside its slot.
    if (l.firstPlaced < l.count) {
        for (u32 k = l.firstPlaced > 0 ? l.firstPlaced - 1 : 0; k + 1 < l.count; ++k)
            if (present(k) && l.size[k] && l.max[k] && after[k] > first[k] + l.max[k])
                return fail(MtkCodePlacement::SlotOverrun, k);
    }
    return result;
}

u32 MtkHighestCodeBlock(const MtkSocketMap& map, u32 count, const u32* start, const u32* size) {
    u32 highest = MTK_NO_BLOCK;
    for (u32 k = 0; k < count; ++k) {
        if (start[k] == MTK_NO_BLOCK) continue;
        for (u64 b = start[k]; b < static_cast<u64>(start[k]) + size[k]; ++b) {
            const u32 p = map.Get(b);
            if (p != MTK_NO_BLOCK && (highest == MTK_NO_BLOCK || p > highest)) highest = p;
        }
    }
    return highest;
}

bool MtkPlaceFmd4(MtkSocketMap& map, const MtkFmd4Area& a, u32* badInRegion) {
    std::vector<long long> cap(a.regions);
    long long total = 0;
    for (u32 r = 0; r < a.regions; ++r) {
        badInRegion[r] = map.BadIn(a.firstPhysical + kRegionBlocks * r, kRegionBlocks);
        total += static_cast<long long>(kRegionCapacity) - badInRegion[r];
        cap[r] = total;
    }
    auto regionStart = [&](u32 r) { return static_cast<u64>(a.firstPhysical) + static_cast<u64>(kRegionBlocks) * r; };
    // A block outside its own region would take the next region's pattern
    // block or pass the device.
    auto inRegion = [&](u32 p, u32 r) { return p != MTK_NO_BLOCK && p < regionStart(r) + kRegionBlocks; };
    for (u32 r = 0; r < a.regions; ++r) {
        u32 p = map.NextGood(regionStart(r));
        if (!inRegion(p, r)) return false;
        map.Set(static_cast<u64>(a.firstLogical) + a.logicalBlocks + r, p);
    }
    std::vector<u32> placed(a.regions, 0);
    for (u32 j = 0; j < a.logicalBlocks; ++j) {
        const long long x = a.entries[j];
        // The regions whose capacity x has reached (counted, not searched:
        // a region of more than 244 bad blocks lowers the capacity).
        u32 k = 0;
        for (u32 r = 0; r < a.regions; ++r)
            if (cap[r] <= x) ++k;
        if (k >= a.regions) return false;
        u32 p = map.Skip(regionStart(k), static_cast<u64>(placed[k]) + 1);
        if (!inRegion(p, k)) return false;
        map.Set(static_cast<u64>(a.firstLogical) + j, p);
        ++placed[k];
    }
    return true;
}

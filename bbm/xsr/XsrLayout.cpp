#include "XsrLayout.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bytes.h"
#include "dbgprintf.h"

const char* const kXsrPartitionFormatFeature = "Partition Table Format start size";

namespace {

bool Refuse(FlashProgAPI* api, const char* file, u16 line, const char* msg) {
    api->ExceptionThrow(553, line, file, msg);
    return false;
}

}  // namespace

bool XsrCheckRbaSize(FlashProgAPI* api, const char* file, u32 rbaSize, u32 metaBlocks, u32 devBlocks) {
    if (rbaSize < metaBlocks) {
        char msg[48];
        snprintf(msg, sizeof msg, "RBA area needs at least %d blocks.", static_cast<int>(metaBlocks));
        return Refuse(api, file, __LINE__, msg);
    }
    if (rbaSize > devBlocks) return Refuse(api, file, __LINE__, "RBA area exceeds device size.");
    return true;
}

bool XsrCheckAreas(FlashProgAPI* api, const char* file, const XsrAreas& a, u32 imgBlocks, u32 devBlocks) {
    const u64 rbaEnd = static_cast<u64>(a.rbaStart) + a.rbaSize;
    if (imgBlocks > devBlocks) return Refuse(api, file, __LINE__, "Image blks exceed device blks");
    if (a.ubaStart >= devBlocks) return Refuse(api, file, __LINE__, "UBA area exceeds device size.");
    if (rbaEnd > devBlocks) return Refuse(api, file, __LINE__, "RBA area exceeds device size.");
    if (rbaEnd != devBlocks) return Refuse(api, file, __LINE__, "RBA area is not at the end of the device");
    if (a.rbaStart <= a.ubaStart && a.ubaStart <= rbaEnd)
        return Refuse(api, file, __LINE__, "UBA start block is in RBA area.");
    if (a.unlockedStart < a.ubaStart)
        return Refuse(api, file, __LINE__, "Start of second partition is below UBA start");
    if (a.unlockedStart >= a.rbaStart)
        return Refuse(api, file, __LINE__, "Start of second partition overlaps with RBA area");
    if (imgBlocks < static_cast<u64>(a.ubaStart) + a.rbaSize)
        return Refuse(api, file, __LINE__, "Image blks smaller than UBA start + RBA size");
    return true;
}

bool XsrReplacementWalk(BadBlockMgr::BadBlkTable* list, u32 listed, const XsrAreas& a, u32 devBlocks,
                        u32 bottomCount, u32* bottom, u32 topCount, u32* top, u32 keepBelow) {
    std::vector<u32> bad(listed);
    for (u32 k = 0; k < listed; ++k) bad[k] = list[k].blk;
    std::sort(bad.begin(), bad.end());
    auto isBad = [&bad](u32 b) { return std::binary_search(bad.begin(), bad.end(), b); };

    // Each step passes over listed blocks only, so every walk ends.
    u32 d = devBlocks - 1;
    for (u32 t = 0; t < topCount; ++t, --d) {
        while (isBad(d)) --d;
        top[t] = d;
    }
    u32 u = a.rbaStart;
    for (u32 t = 0; t < bottomCount; ++t, ++u) {
        while (isBad(u)) ++u;
        bottom[t] = u;
    }
    for (u32 k = 0; k < listed; ++k) {
        u32 b = list[k].blk;
        if (b < keepBelow) continue;
        if (b < a.unlockedStart) {
            while (isBad(d)) --d;
            list[k].aux = d--;
        } else if (b < a.rbaStart) {
            while (isBad(u)) ++u;
            list[k].aux = u++;
        } else {
            list[k].aux = b;
        }
    }
    return !(u - 1 >= d + 1);
}

bool XsrTranslateUserBlock(FlashProgAPI* api, const char* file, u32 logical, const XsrAreas& a, u32 devBlocks,
                           BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32* physical) {
    u64 p = static_cast<u64>(logical) + a.ubaStart;
    // Never taken while the UBA starts below the RBA and the image ends at
    // the device: the user blocks stay below the RBA start.
    if (a.ubaStart <= a.rbaStart && a.rbaStart <= p) p += a.rbaSize;
    if (p >= devBlocks) {
        api->ExceptionThrow(553, __LINE__, file, "effective block number exceeds device size");
        return false;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = static_cast<u32>(p);
        for (u32 k = 0; lists[s] && k < listed[s]; ++k)
            if (lists[s][k].blk == p) {
                physical[s] = lists[s][k].aux;
                break;
            }
    }
    return true;
}

void XsrReadPartitions(FlashProgAPI* api, XsrPartitions* parts, bool traceEach) {
    *parts = XsrPartitions();
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    u32 n = 0;
    for (; n < kXsrMaxPartitions; ++n) {
        u32 v[4] = {};
        bool present = true;
        for (int f = 0; f < 4 && present; ++f) {
            char name[40];
            snprintf(name, sizeof name, "Partition %d %s", static_cast<int>(n + 1), kFields[f]);
            present = api->SFValueGet(name, &v[f]) != 0;
        }
        if (!present) break;
        parts->id[n] = v[0];
        parts->attribute[n] = v[1];
        parts->start[n] = v[2];
        parts->length[n] = v[3];
        if (traceEach)
            dbgprintf(
                "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                static_cast<int>(n), v[0], v[1], v[2], v[3]);
    }
    parts->count = n;
    if (n == kXsrMaxPartitions) return;
    char line[160];
    snprintf(line, sizeof line, "Partition info number is %d \n", static_cast<int>(n));
    api->EvtLogPost(line);
    // Partition number n is the last one read; with none read the line
    // shows zeros.
    u32 last = n ? n - 1 : 0;
    snprintf(line, sizeof line,
             "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
             static_cast<int>(n), n ? parts->id[last] : 0, n ? parts->attribute[last] : 0,
             n ? parts->start[last] : 0, n ? parts->length[last] : 0);
    api->EvtLogPost(line);
}

u32 XsrNonzeroPartitions(const XsrPartitions& parts) {
    u32 n = 0;
    for (u32 j = 0; j < parts.count; ++j)
        if (parts.start[j] && parts.length[j]) ++n;
    return n;
}

void XsrFillPartitionTable(u8* table, const XsrPartitions& parts, u32 n, bool byteCounts, u64 blockMainBytes) {
    if (n > kXsrMaxPartitions) n = kXsrMaxPartitions;
    for (u32 j = 0; j < n; ++j) {
        u32 start = parts.start[j], length = parts.length[j];
        if (byteCounts && blockMainBytes) {
            start = static_cast<u32>(start / blockMainBytes);
            length = static_cast<u32>(length / blockMainBytes);
        }
        StoreLE32(table + 16 * j, parts.id[j]);
        StoreLE32(table + 16 * j + 4, parts.attribute[j]);
        StoreLE32(table + 16 * j + 8, start);
        StoreLE32(table + 16 * j + 12, length);
    }
}

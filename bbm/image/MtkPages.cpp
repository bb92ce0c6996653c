#include "MtkPages.h"

#include <cstring>
#include <vector>

#include "SkipVariantHelpers.h"
#include "bytes.h"

void MtkImageRead(FlashProgAPI* api, u64 offset, u32 bytes, u8* out, bool swapPairs, u16 line, const char* file) {
    const u64 first = swapPairs ? offset & ~1ull : offset;
    const u64 end = swapPairs ? (offset + bytes + 1) & ~1ull : offset + bytes;
    std::vector<u8> buffer(static_cast<size_t>(end - first));
    u8* where = buffer.data();
    if (end > 0xFFFFFFFFull || (bytes && api->ImageBufGet(static_cast<u32>(first), &where,
                                                         static_cast<u32>(end - first)) != end - first)) {
        api->ExceptionThrow(552, line, file, "Image too short: the MTK layout reads past its end.");
        return;
    }
    if (where != buffer.data()) std::memcpy(buffer.data(), where, buffer.size());
    if (swapPairs) SwapBytePairs(buffer.data(), static_cast<u32>(buffer.size()));
    std::memcpy(out, buffer.data() + (offset - first), bytes);
}

void MtkBootHeaderBlocks(u8* page, const u32* blocks) {
    for (u32 r = 0; r < 8; ++r)
        for (u32 j = 0; j < 6; ++j) StoreLE16(page + 64 * r + 50 + 2 * j, static_cast<u16>(blocks[j]));
}

void MtkBootHeaderXor(u8* page, u32 value) {
    for (u32 r = 0; r < 8; ++r) StoreLE32(page + 64 * r + 24, LoadLE32(page + 64 * r + 24) ^ value);
}

void MtkFotaHeader(u8* page) { std::memcpy(page, "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31); }

void MtkFotaSpace(u8* page, u32 count, const MtkSpaceEntry* entries, const u8* slot) {
    StoreLE32(page + 4, count);
    for (u32 k = 0; k < 14; ++k) {
        u8* at = page + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10));
        const MtkSpaceEntry& e = entries[k];
        StoreLE32(at, e.present ? e.first : 0);
        StoreLE32(at + 4, e.present ? e.last : 0);
        StoreLE32(at + 8, e.present ? e.slotEnd : 0);
    }
    std::memcpy(page + 128, slot, 16);
    std::memset(page + 192, 0, 268 - 192);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += LoadLE32(page + 4 * w);
    StoreLE32(page + 268, sum);
}

void MtkFotaList(u8* page, const MtkListRecord* records) {
    for (u32 k = 0; k < 10; ++k) {
        if (records[k].hasBlock) StoreLE32(page + 16 * k + 8, records[k].block);
        if (records[k].tag) std::memcpy(page + 16 * k + 12, records[k].tag, 4);
    }
}

void MtkBlockMapPage(u8* page, u32 perPage, u64 firstEntry, u32 size, u32 start, const u32* values, u32 mapSize) {
    for (u64 t = firstEntry; t < size && t - firstEntry < perPage; ++t) {
        const u64 logical = static_cast<u64>(start) + 1 + t;
        StoreLE32(page + 4 * (t - firstEntry), logical < mapSize ? values[logical] : 0xFFFFFFFF);
    }
}

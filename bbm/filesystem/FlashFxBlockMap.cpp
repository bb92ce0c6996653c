#include "FlashFxBlockMap.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "LM_Phapi.h"
#include "bytes.h"

namespace flashfx {

namespace {

const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

int Ones(u32 v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

u32 MapEntries(u32 mainBytes) { return mainBytes >= kHeaderBytes ? (mainBytes - kHeaderBytes) / 4 : 0; }

bool InsertParity(u32& value, int kind, int bit, int bits) {
    if (bit < 0 || bit >= bits) return false;
    const u32 mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    u32 v = value & ~(1u << bit);
    const bool even = Ones(v & mask) % 2 == 0;
    // Odd parity sets the bit over an even count; even parity over an odd one.
    if (kind == 1 ? even : !even) v |= 1u << bit;
    value = v;
    return true;
}

u32 BlockSizeCode(u64 blockBytes) {
    for (u32 shift = 15; shift <= 21; ++shift)
        if (blockBytes == (u64{1} << shift)) return shift;
    return static_cast<u32>(blockBytes);
}

PageFields HeaderFields(u32 blocks, u64 blockBytes, u32 reserve) {
    PageFields f{};
    u32 v = blocks;
    InsertParity(v, 1, 31, 32);
    f.blocks = v;
    v = BlockSizeCode(blockBytes);
    InsertParity(v, 1, 15, 32);
    f.sizeCode = static_cast<u16>(v);
    v = reserve & 0xFFFF;
    InsertParity(v, 1, 15, 16);
    f.reserve = static_cast<u16>(v);
    return f;
}

void StoreSectorCodes(u8* page, u32 pageBytes, u32 mainBytes, u32 wordSize) {
    for (u32 m = 0; m < mainBytes / 512 && static_cast<u64>(mainBytes) + 46 + 6 * m <= pageBytes; ++m) {
        u8 ecc[6];
        ECC_Monahans_6BYTE(page + 512 * m, ecc, wordSize);
        u8* at = page + mainBytes + 40 + 6 * m;
        for (int k = 0; k < 6; ++k) at[k] = wordSize == 2 ? ecc[k ^ 1] : ecc[k];
    }
}

void BuildPage(u8* page, u32 pageBytes, u32 mainBytes, const PageFields& fields, int copy, const u32* map,
               u32 entries, u32 wordSize) {
    std::memset(page, 0xFF, pageBytes);
    if (pageBytes < kHeaderBytes || mainBytes < kHeaderBytes) return;
    std::memcpy(page, kSignature, sizeof kSignature);
    StoreLE32(page + 8, fields.blocks);
    StoreLE16(page + 12, fields.sizeCode);
    const u8 marker = copy == 0 ? 0x00 : 0xFF;
    page[14] = page[15] = marker;
    StoreLE32(page + 16, fields.blocks);
    StoreLE16(page + 20, fields.sizeCode);
    StoreLE16(page + 22, static_cast<u16>(mainBytes <= 512 ? 512 : 2048));
    StoreLE16(page + 26, fields.reserve);
    StoreLE16(page + 28, fields.reserve);
    const u32 room = MapEntries(mainBytes < pageBytes ? mainBytes : pageBytes);
    for (u32 i = 0; i < entries && i < room; ++i) StoreLE32(page + kHeaderBytes + 4 * i, map[i]);
    if (wordSize == 2)
        for (u32 k = 0; k + 1 < pageBytes; k += 2) {
            u8 a = page[k];
            page[k] = page[k + 1];
            page[k + 1] = a;
        }
}

void AllocatePages(u8* (&pages)[MAX_SOCKET_NUM][2], u8*& blank, u32 pageBytes) {
    FreePages(pages, blank);
    for (auto& socket : pages)
        for (auto& copy : socket) {
            copy = new u8[pageBytes ? pageBytes : 1];
            std::memset(copy, 0xFF, pageBytes);
        }
    blank = new u8[pageBytes ? pageBytes : 1];
    std::memset(blank, 0xFF, pageBytes);
}

void FreePages(u8* (&pages)[MAX_SOCKET_NUM][2], u8*& blank) {
    for (auto& socket : pages)
        for (auto& copy : socket) {
            delete[] copy;
            copy = nullptr;
        }
    delete[] blank;
    blank = nullptr;
}

u32 CheckLayout(FlashProgAPI* api, const char* file, u32 devBlocks, u32 imgBlocks, u32 rbaStart, u32 rbaSize,
                u32 ubaStart, u32 entries) {
    char msg[120];
    const char* fault = nullptr;
    if (imgBlocks > devBlocks)
        fault = "Image blks exceed device blks";
    else if (ubaStart >= devBlocks)
        fault = "UBA area exceeds device size.";
    else if (rbaSize > devBlocks || static_cast<u64>(rbaStart) + rbaSize > devBlocks)
        fault = "RBA area exceeds device size.";
    else if (ubaStart >= rbaStart && static_cast<u64>(rbaStart) + rbaSize >= ubaStart)
        fault = "UBA start block is in RBA area.";
    else if (rbaSize > entries || entries < 2) {
        // The map describes the top N blocks only: a larger reserve would
        // put entries past the page.
        snprintf(msg, sizeof msg, "RBA area of %u blocks exceeds the block map of %u entries",
                 static_cast<unsigned>(rbaSize), static_cast<unsigned>(entries));
        fault = msg;
    } else if (static_cast<u64>(ubaStart) + rbaSize > imgBlocks) {
        snprintf(msg, sizeof msg, "Image blks (%u) fewer than RBA blks (%u)", static_cast<unsigned>(imgBlocks),
                 static_cast<unsigned>(rbaSize));
        fault = msg;
    }
    if (fault) {
        api->ExceptionThrow(553, __LINE__, file, fault);
        return 0;
    }
    return rbaStart > ubaStart ? imgBlocks - ubaStart - rbaSize : imgBlocks - ubaStart;
}

u32 SetUpReserve(FlashProgAPI* api, const char* file, u32 (&listed)[MAX_SOCKET_NUM], u32 devBlocks, u32 imgBlocks,
                 u32 fullPageBytes, u32 mainBytes, u32 R, const LayoutMembers& m) {
    for (auto& n : listed) n = 0;
    m.pageBytes = fullPageBytes;
    AllocatePages(m.pages, m.blank, m.pageBytes);
    m.rbaStart = devBlocks - R;
    m.rbaSize = R;
    m.ubaStart = 0;
    return CheckLayout(api, file, devBlocks, imgBlocks, m.rbaStart, m.rbaSize, m.ubaStart, MapEntries(mainBytes));
}

void EnableMapBlocks(FlashProgAPI* api, u32 userBlocks) {
    api->BlockEnableSet(1, userBlocks, 1);
    api->BlockEnableSet(1, userBlocks + 1, 1);
    api->BlockEnableCommit();
}

void PostMaxUserData(FlashProgAPI* api, u32 wordsPerPage, u32 wordSize, u32 userBlocks, u32 pages) {
    // In 64 bits: a large device passes 2^31 bytes.
    const unsigned long long bytes =
        static_cast<unsigned long long>(wordsPerPage) * wordSize * userBlocks * static_cast<unsigned long long>(pages);
    char line[64];
    snprintf(line, sizeof line, "Max user data size = %llu bytes", bytes);
    api->EvtLogPost(line);
}

u16* SpecialMarkTable(FlashProgAPI* api) {
    void* room = api->MemBufGet(9 * sizeof(u16));
    if (!room) return nullptr;
    u16* table = static_cast<u16*>(room);
    const u16 words[9] = {3, 0, 3, 0, 0, 0, 15, 0, 0};
    for (int k = 0; k < 9; ++k) table[k] = words[k];
    return table;
}

void ResetReplacements(BadBlockMgr::BadBlkTable* list, u32 listed) {
    if (!list) return;
    for (u32 k = 0; k < listed; ++k) list[k].aux = list[k].blk;
}

void DropSocketMap(BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32& bmpPhyBlk,
                   u8* const (&copies)[2], u32 pageBytes) {
    ResetReplacements(list, listed);
    bmpPhyBlk = devBlocks >= 2 ? devBlocks - 2 : 0;
    for (u8* page : copies) std::memset(page, 0xFF, pageBytes);
}

int ReportSocket(FlashProgAPI* api, int s, const char* line) {
    api->EvtLogPost(line);
    return api->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0 ? 1 : 0;
}

bool CountChecks(FlashProgAPI* api, int s, u32 listed, u32 rbaSize, u32 entries, bool reserveShort, int& result) {
    char line[96];
    const s64 L = listed;
    bool reported = false;
    // Signed: a reserve under two blocks reports every socket.
    if (reserveShort || L > static_cast<s64>(rbaSize) || L > static_cast<s64>(rbaSize) - 2) {
        snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                 static_cast<int>(listed), s + 1);
        result |= ReportSocket(api, s, line);
        reported = true;
    }
    // The map holds the two block-map entries besides one per listed block.
    if (L > static_cast<s64>(entries) - 2) {
        snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(listed),
                 s + 1);
        result |= ReportSocket(api, s, line);
        reported = true;
    }
    return reported;
}

void Translate(BadBlockMgr::BadBlkTable* const* lists, const u32* listed, const u32* bmpPhyBlk, u32 userBlocks,
               u32 ubaStart, u32 rbaStart, u32 rbaSize, u32 logical, u32* physical) {
    if (logical == userBlocks || logical == userBlocks + 1) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = bmpPhyBlk[s] + (logical - userBlocks);
        return;
    }
    u32 p = logical + ubaStart;
    if (ubaStart <= rbaStart && rbaStart <= p) p += rbaSize;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = p;
        if (!lists[s]) continue;
        for (u32 k = 0; k < listed[s]; ++k)
            if (lists[s][k].blk == p) {
                physical[s] = lists[s][k].aux;
                break;
            }
    }
}

void SupplyMapPage(const char* file, u32 copy, u32 page, u8* const (&pages)[MAX_SOCKET_NUM][2], u8* blank,
                   BadBlockMgr::DATA_MODE_E& mode, u8** data) {
    mode = BadBlockMgr::DATA_MODE_COMMON;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = blank;
    if (copy >= 2) {
        ExcErrorMsg(32, __LINE__, file, "assert failed: bmp_copy<2 && bmp_copy>=0");
        return;
    }
    if (page != 0) return;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = pages[s][copy];
}

bool WalkFromTop(BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks, u32 rbaSize, u32* map, u32 entries,
                 const TopWalk& rules, u32* lowerMapBlock) {
    const s64 rbaStart = static_cast<s64>(devBlocks) - rbaSize;
    u32 k = 0;
    auto put = [&](u32 value) {
        if (k >= entries) return false;
        map[k++] = value;
        return true;
    };

    // Bad top blocks, a good block above a bad one given up, then the pair.
    s64 h = static_cast<s64>(devBlocks) - 1;
    s64 t = 2;
    s64 j = static_cast<s64>(listed) - 1;
    for (;;) {
        if (h - 1 < rbaStart) return false;
        const s64 b = j >= 0 ? static_cast<s64>(list[j].blk) : -1;
        if (j >= 0 && b == h) {
            if (!put(kEntryBadReserve)) return false;
            h -= 1;
            t += 1;
        } else if (j >= 0 && b == h - 1) {
            if (!put(kEntryBadReserve) || !put(kEntryBadReserve)) return false;
            h -= 2;
            t += 2;
        } else {
            if (!put(kEntryMapBlock) || !put(kEntryMapBlock)) return false;
            break;
        }
        --j;
    }
    *lowerMapBlock = static_cast<u32>(h - 1);

    // One run of replacements below the pair, bad blocks passed on the way.
    s64 l = 0, e = 0;
    for (u32 i = 0; i < listed && static_cast<s64>(list[i].blk) <= rbaStart; ++i) {
        const u32 b = list[i].blk;
        if (b < rules.firstMapped) continue;
        for (s64 m = static_cast<s64>(listed) - 1; m >= 0; --m)
            if (static_cast<s64>(list[m].blk) == static_cast<s64>(devBlocks) - 1 - t - l - e) {
                if (!put(kEntryBadReserve)) return false;
                ++e;
            }
        const s64 candidate = static_cast<s64>(devBlocks) - 1 - t - l - e;
        if (candidate < rbaStart) return false;
        list[i].aux = static_cast<u32>(candidate);
        if (static_cast<s64>(b) < rbaStart && !put(rules.entryOf(b, rules.firstMapped))) return false;
        ++l;
    }
    return true;
}

bool MapSocketFromTop(FlashProgAPI* api, int s, BadBlockMgr::BadBlkTable* list, u32 listed, u32 devBlocks,
                      u32 rbaSize, u32* map, u32 entries, const TopWalk& rules, int& result, u32& bmpPhyBlk,
                      u8* const (&copies)[2], u32 pageBytes) {
    if (!list) listed = 0;
    ResetReplacements(list, listed);
    for (u32 i = 0; i < entries; ++i) map[i] = kEntryFree;
    u32 lower = 0;
    const bool walked = WalkFromTop(list, listed, devBlocks, rbaSize, map, entries, rules, &lower);
    if (CountChecks(api, s, listed, rbaSize, entries, !walked, result)) {
        DropSocketMap(list, listed, devBlocks, bmpPhyBlk, copies, pageBytes);
        return false;
    }
    bmpPhyBlk = lower;
    return true;
}

}  // namespace flashfx

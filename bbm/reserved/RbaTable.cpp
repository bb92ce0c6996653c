#include "RbaTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bytes.h"

bool IsListed(const BadBlockMgr::BadBlkTable* list, u32 n, s64 b) {
    for (u32 k = 0; k < n; ++k)
        if (static_cast<s64>(list[k].blk) == b) return true;
    return false;
}

ReserveWalk::ReserveWalk(const BadBlockMgr::BadBlkTable* list, u32 n, s64 start, bool down, s64 bound)
    : m_list(list), m_n(n), m_at(start), m_bound(bound), m_down(down), m_passed(0) {}

bool ReserveWalk::Next(u32& block) {
    while (Inside() && IsListed(m_list, m_n, m_at)) {
        ++m_passed;
        m_at += m_down ? -1 : 1;
    }
    if (!Inside()) return false;
    block = static_cast<u32>(m_at);
    m_at += m_down ? -1 : 1;
    return true;
}

namespace {

void PutField(u8* at, u32 value, const RbaLayout& l) {
    if (l.width == 2) {
        if (l.bigEndian)
            StoreBE16(at, static_cast<u16>(value));
        else
            StoreLE16(at, static_cast<u16>(value));
    } else if (l.bigEndian) {
        StoreBE32(at, value);
    } else {
        StoreLE32(at, value);
    }
}

}  // namespace

bool WriteRbaContent(u8* out, u32 capacity, const RbaLayout& layout, u32 count, u32 redirect,
                     const BadBlockMgr::BadBlkTable* list, u32 n, u32 below) {
    const u32 header = layout.signatureBytes + layout.width * (layout.redirect ? 2 : 1);
    const u32 entry = 2 * layout.width;
    u32 written = 0;
    for (u32 k = 0; k < n; ++k)
        if (list[k].blk < below) ++written;
    if (static_cast<u64>(header) + static_cast<u64>(entry) * written > capacity) return false;
    std::memcpy(out, layout.signature, layout.signatureBytes);
    PutField(out + layout.signatureBytes, count, layout);
    if (layout.redirect) PutField(out + layout.signatureBytes + layout.width, redirect, layout);
    const u64 areaEnd = std::min<u64>(capacity, header + static_cast<u64>(entry) * n);
    std::memset(out + header, layout.entryFill, static_cast<size_t>(areaEnd - header));
    u8* at = out + header;
    for (u32 k = 0; k < n; ++k) {
        if (list[k].blk >= below) continue;
        PutField(at, list[k].blk, layout);
        PutField(at + layout.width, list[k].aux, layout);
        at += entry;
    }
    return true;
}

bool RbaAreaCheck(FlashProgAPI* api, const char* file, u32 devBlocks, u32 imageBlocks, u32 reservedShown,
                  u32 ubaStart, u32 rbaStart, u32 rbaSize) {
    char msg[96];
    snprintf(msg, sizeof msg, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(devBlocks),
             static_cast<int>(reservedShown));
    api->EvtLogPost(msg);
    snprintf(msg, sizeof msg, "User Block Start=%d", static_cast<int>(ubaStart));
    api->EvtLogPost(msg);
    const char* error = nullptr;
    if (imageBlocks > devBlocks)
        error = "Image blks exceed device blks";
    else if (ubaStart >= devBlocks)
        error = "UBA area exceeds device size.";
    else if (rbaStart > devBlocks || static_cast<u64>(rbaStart) + rbaSize > devBlocks)
        error = "RBA area exceeds device size.";
    else if (ubaStart >= rbaStart && ubaStart <= rbaStart + rbaSize)
        error = "UBA start block is in RBA area.";
    if (!error) return true;
    api->ExceptionThrow(553, __LINE__, file, error);
    return false;
}

bool RbaBuffers(FlashProgAPI* api, const char* file, u32** maps, u8** pages, u32 mapEntries, u32 pageBytes,
                u8 pageFill) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!maps[i]) maps[i] = static_cast<u32*>(api->MemBufGet(4 * mapEntries));
        if (!pages[i]) pages[i] = static_cast<u8*>(api->MemBufGet(pageBytes));
        if (!maps[i] || !pages[i]) {
            api->ExceptionThrow(553, __LINE__, file, "No Enough memory allocated\n");
            return false;
        }
        std::memset(maps[i], 0xFF, 4 * static_cast<size_t>(mapEntries));
        std::memset(pages[i], pageFill, pageBytes);
    }
    return true;
}

RbaWalk ReplaceFromTop(BadBlockMgr::BadBlkTable* list, u32 n, s64 top, s64 above, u32 needBelow) {
    ReserveWalk walk(list, n, top, true, above);
    RbaWalk r{0, 0, top, -1};
    for (u32 k = 0; k < n; ++k) {
        if (list[k].blk >= needBelow) continue;
        if (!walk.Next(list[k].aux)) {
            r.missing = list[k].blk;
            break;
        }
        ++r.handed;
    }
    r.passed = walk.Passed();
    r.next = walk.Position();
    return r;
}

void RbaBlockZeroReport(FlashProgAPI* api, const BadBlockMgr::BadBlkTable* list, u32 n, int socket) {
    if (!IsListed(list, n, 0)) return;
    char msg[48];
    snprintf(msg, sizeof msg, "0 block is bad block on DUT%d \n",
             static_cast<int>(BadBlockMgr::SocketNumChange(socket + 1)));
    api->EvtLogPost(msg);
    api->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 1);
}

#include "SkipVariantHelpers.h"

#include <cstdarg>
#include <cstdio>

void SwapBytePairs(u8* buffer, u32 count) {
    for (u32 k = 0; k < count; k += 2) {
        u8 t = buffer[k];
        buffer[k] = buffer[k + 1];
        buffer[k + 1] = t;
    }
}

void* SchemeMemBufGet(FlashProgAPI* api, u32 bytes, const char* msg, u16 line, const char* file) {
    void* buffer = api->MemBufGet(bytes);
    if (!buffer) api->ExceptionThrow(553, line, file, msg);
    return buffer;
}

int SocketFailReport(FlashProgAPI* api, int socket, const char* msg) {
    api->EvtLogPost(msg);
    return api->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 1) == 0 ? 1 : 0;
}

int ZoneBadBlockCheck(FlashProgAPI* api, BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 zones,
                      u32 limit) {
    int result = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (u32 z = 0; z < zones; ++z) {
            u32 count = 0;
            for (u32 k = 0; k < listed[i]; ++k)
                if (lists[i][k].blk >= 1024 * z && lists[i][k].blk <= 1024 * z + 1023) ++count;
            if (count <= limit) continue;
            char msg[80];
            snprintf(msg, sizeof msg, "Too many bad blocks in DUT%d (Zone %d: %d blks)", i + 1, static_cast<int>(z),
                     static_cast<int>(count));
            result |= SocketFailReport(api, i, msg);
            break;
        }
    }
    return result;
}

void EvtLogPostf(FlashProgAPI* api, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    api->EvtLogPost(line);
}

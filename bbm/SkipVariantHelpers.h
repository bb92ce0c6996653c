// Pieces shared by the skip variants with a re-mark block, a block-0 table,
// zones, fixed blocks and an embedded file-system partition.
#pragma once
#include "BadBlockMgr.h"
#include "types.h"

// Exchanges bytes k and k + 1 for every even k below count (an odd count
// takes one byte more).
void SwapBytePairs(u8* buffer, u32 count);

// Host memory for a scheme's own buffers. The schemes cannot go on without
// it, so a refusal stops the job with error 553 and msg (at the caller's
// place) instead of leaving a null buffer behind.
void* SchemeMemBufGet(FlashProgAPI* api, u32 bytes, const char* msg, u16 line, const char* file);

// Posts a socket's failure and reports it (operation kind 6, the socket's
// bit, address 0, expected 1). Answers 1 when the host refused to drop it.
int SocketFailReport(FlashProgAPI* api, int socket, const char* msg);

// Fails every socket that has more than limit listed bad blocks in one whole
// zone of 1024 blocks ("Too many bad blocks in DUT%d (Zone %d: %d blks)",
// DUT = index + 1). Answers 1 when the host refused to drop a failing socket.
int ZoneBadBlockCheck(FlashProgAPI* api, BadBlockMgr::BadBlkTable* const* lists, const u32* listed, u32 zones,
                      u32 limit);

// One event-log line formatted as printf does (up to 255 characters).
void EvtLogPostf(FlashProgAPI* api, const char* format, ...) __attribute__((format(printf, 2, 3)));

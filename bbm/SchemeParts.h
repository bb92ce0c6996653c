// What the composite schemes share: building a registered scheme as one of
// their parts, and the tag they lay over the spare area of their FlashFX
// part's block-map pages.
#pragma once
#include "BadBlockMgr.h"

namespace SchemeParts {

// The scheme registered under id, built from params and announced on the
// event log; errors are raised with the composite's file.
BadBlockMgr* ConstructById(BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file);

// Initialize and NewImageDataNotify of a part; a part that was not built
// raises 553 with missingText instead.
void InitializePart(BadBlockMgr* part, FlashProgAPI* api, const char* file, const char* missingText);
// Each part still present destroyed, in the order given, its pointer cleared.
void DeleteParts(BadBlockMgr*& first, BadBlockMgr*& second);

const u32 kMapTagBytes = 8;
extern const u8 kFlashFxMapTag[kMapTagBytes];

// The tag into spare bytes 0 - 7 of each socket's page, as the bytes stand
// in the buffer on either bus width.
void StoreFlashFxMapTag(u8** data, u32 mainBytes);

}  // namespace SchemeParts

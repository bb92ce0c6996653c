#include "XsrPcbPages.h"

#include <cstring>

#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"

const u8 kXsrMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
const u8 kXsrMapHeaderLocked0[4] = {0xFE, 0xFC, 0x00, 0x00};

void XsrWriteControlPage(u8* page, const char* signature, u32 block) {
    std::memcpy(page, signature, 8);
    page[8] = 0x01;
    page[9] = 0x00;
    StoreLE16(page + 10, static_cast<u16>(block));
    std::memset(page + 12, 0x00, 8);
}

void XsrWritePartitionInfo(u8* page, const char* signature, u32 version, u32 count, const u8* entries) {
    std::memset(page, 0x00, 8);
    std::memcpy(page, signature, std::strlen(signature) < 8 ? std::strlen(signature) : 8);
    StoreLE32(page + 8, version);
    StoreLE32(page + 12, count);
    if (count) std::memcpy(page + 16, entries, 16 * static_cast<size_t>(count));
}

void XsrWriteBlockMap(u8* page, u32 mainBytes, u32 sectors, const u8* header, const BadBlockMgr::BadBlkTable* list,
                      u32 listed, u32 from, u32 to, u32 rbaStart) {
    u32 fit = mainBytes / kXsrSectorBytes;
    if (sectors > fit) sectors = fit;
    for (u32 s = 0; s < sectors; ++s) std::memcpy(page + s * kXsrSectorBytes, header, 4);
    u32 n = 0;
    const u32 capacity = sectors * kXsrMapEntriesPerSector;
    for (u32 k = 0; k < listed && n < capacity; ++k) {
        u32 b = list[k].blk;
        if (b < from || b >= to) continue;
        u8* entry = page + (n / kXsrMapEntriesPerSector) * kXsrSectorBytes + 4 + 4 * (n % kXsrMapEntriesPerSector);
        StoreLE16(entry, static_cast<u16>(b));
        StoreLE16(entry + 2, static_cast<u16>(list[k].aux - rbaStart));
        ++n;
    }
}

void XsrSpareValues512(const u8* page, u8* spare, u8 type, u32 rbaStart, u32 devBlocks, u32 pagesPerBlk) {
    u32 at = 0;
    switch (type) {
        case 0:
        case 2:
        case 3: {
            u32 address = (type == 2 ? devBlocks - 1 : rbaStart) * pagesPerBlk + (type == 3 ? 2 : 0);
            spare[0] = static_cast<u8>(address);
            spare[1] = static_cast<u8>(address >> 8);
            spare[2] = static_cast<u8>(address >> 16);
            at = 3;
            break;
        }
        case 4:
        case 5:
        case 6:
            break;
        default:
            return;
    }
    EccGen3(page, false);
    const u8 fields[13] = {0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(spare + at, fields, sizeof fields);
}

void XsrSpareFe5And21(u8* spare) {
    std::memset(spare, 0xFF, 22);
    spare[5] = 0xFE;
    spare[21] = 0xFE;
}

void XsrSpareLargeGroup(u8* spare) {
    std::memset(spare, 0xFF, kXsrGroupBytes);
    spare[5] = 0xFE;
}

void XsrByteOrderStep(FlashProgAPI* api, u32 wordSize, u8* page, u32 bytes) {
    if (wordSize == 2 && api->OptionGet(8) == 0) SwapBytePairs(page, bytes & ~1u);
}

void XsrAssembleComposite(u8* page, u32 pageBytes, const XsrSector* parts) {
    std::memset(page + kXsrCompositeMainBytes, 0xFF, pageBytes - kXsrCompositeMainBytes);
    for (u32 n = 0; n < 4; ++n) {
        u8* sector = page + n * kXsrSectorBytes;
        u8* group = page + kXsrCompositeMainBytes + n * kXsrGroupBytes;
        if (parts[n].sector)
            std::memcpy(sector, parts[n].sector, kXsrSectorBytes);
        else
            std::memset(sector, 0xFF, kXsrSectorBytes);
        if (parts[n].header) std::memcpy(sector, parts[n].header, 4);
        if (parts[n].group) std::memcpy(group, parts[n].group, kXsrGroupBytes);
    }
}

void XsrTwicePage(u8* work, const u8* page, u32 pageBytes) {
    std::memcpy(work, page, pageBytes);
    std::memcpy(work + kXsrSectorBytes, page, kXsrSectorBytes);
}

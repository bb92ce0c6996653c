// The ICERA header-copy pages as the format defines them, built from the
// image's page: fields, checksum and page codes in device byte order, then
// the bus order the engine writes.
#pragma once
#include <vector>

#include "BootCases.h"
#include "HammingEcc.h"
#include "bytes.h"
#include "image/BBMgr_ICERA_4bitECC.h"

namespace boottest {

inline void IceraAddCodes(u32 id, std::vector<u8>& d, u32 mainBytes) {
    const u32 chunks = static_cast<u32>(d.size()) / 528;
    for (u32 k = 0; k < chunks; ++k) {
        u8* at = &d[mainBytes + 16 * k + 8];
        if (id == 152) {
            at[0] = at[1] = 0;
            StoreLE16(at, mphalnand_ECCCalculate(&d[528 * k]));
        } else {
            u64 v = BBMgr_ICERA_4bitECC::Calculate4bitECC(&d[528 * k], k + 1 == chunks ? 520 : 528);
            StoreLE32(at, static_cast<u32>(v));
            StoreLE32(at + 4, static_cast<u32>(v >> 32));
        }
    }
}

// records: the socket's first blocks of boot copies 0-3, then the last
// boot block.
inline std::vector<u8> IceraHeader(u32 id, const std::vector<u8>& imageBusPage, u32 devBlocks, u32 block,
                                   const std::vector<u32>& records, u32 mainBytes) {
    std::vector<u8> d = Swapped(imageBusPage);
    StoreLE32(&d[16], devBlocks);
    d[20] = static_cast<u8>(block);
    d[21] = d[22] = d[23] = 0;
    for (u32 k = 0; k < 4; ++k) StoreLE32(&d[24 + 4 * k], records[k]);
    if (id == 240) StoreLE32(&d[56], records[4]);
    StoreLE32(&d[0], IceraHeaderScheme::CalculateChecksumI4(&d[4], 56));
    IceraAddCodes(id, d, mainBytes);
    return Swapped(d);
}

inline std::vector<u8> IceraBitmap(u32 id, const std::vector<u32>& bad, u32 mainBytes, u32 pageBytes) {
    std::vector<u8> d(pageBytes, 0);
    std::fill(d.begin() + mainBytes, d.end(), 0xFF);
    for (u32 b : bad) d[b / 8] = static_cast<u8>(d[b / 8] | (1u << (b % 8)));
    IceraAddCodes(id, d, mainBytes);
    return Swapped(d);
}

}  // namespace boottest

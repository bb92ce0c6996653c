// The information page of the HCC EFFS scheme, built independently of the
// scheme: the CRC the byte-wise way and the position code bit by bit.
#pragma once
#include <cstring>
#include <vector>

#include "bytes.h"
#include "types.h"

namespace skiptest {

// The byte into the register's low bits, then eight shifts.
inline u32 HccCrc(const u8* data, size_t length) {
    u32 crc = 1;
    for (size_t k = 0; k < length; ++k) {
        crc ^= data[k];
        for (int j = 0; j < 8; ++j) crc = (crc & 1) ? (crc >> 1) ^ 0x84088000u : crc >> 1;
    }
    return crc;
}

// Bit j of byte i is bit k = 8i + j of the little-endian words.
inline u32 HccPositionCode(const u8* data, size_t length) {
    u32 code = 0;
    for (size_t i = 0; i < length; ++i)
        for (u32 j = 0; j < 8; ++j)
            if (data[i] & (1u << j)) {
                u32 k = static_cast<u32>(8 * i + j);
                code ^= (k << 16) | (0xFFFFu - k);
            }
    return code;
}

inline std::vector<u8> HccInfoPage(const std::vector<u32>& bad, u32 pageBytes) {
    std::vector<u8> page(pageBytes, 0xFF);
    const u8 start[] = {0x42, 0x23, 0x1A, 0xBB}, end[] = {0x53, 0x74, 0x98, 0x78};
    std::memcpy(&page[0], start, 4);
    std::memcpy(&page[2056], end, 4);
    StoreLE16(&page[8], static_cast<u16>(bad.size()));
    for (size_t k = 0; k < bad.size(); ++k) StoreLE16(&page[10 + 2 * k], static_cast<u16>(bad[k]));
    StoreLE32(&page[4], HccCrc(&page[8], 2040));
    StoreLE32(&page[2052], HccPositionCode(&page[0], 2048));
    return page;
}

}  // namespace skiptest

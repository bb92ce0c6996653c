// The UBI partition image as a test writes it: the header of image block 0
// (K, the records, the flags) and the EC-header page the schemes generate,
// built here from the field table and the BCH-4 sector code.
#pragma once
#include <algorithm>
#include <vector>

#include "BCH.h"
#include "bytes.h"
#include "types.h"

namespace ubitest {

using Bytes = std::vector<u8>;

struct Record {
    u32 LStart, LSize, PStart, PSize;
    u8 ubi;  // the flag byte: 1 = UBI partition
};

// K at byte 4, the records at 512 (pair-exchanged for a 16-bit device), the
// flags at 752; the records past the list are zero.
inline void WriteHeader(Bytes& image, u32 K, const std::vector<Record>& records, bool sixteenBit) {
    StoreLE32(&image[4], K);
    u8 r[240] = {};
    u8 flags[15] = {};
    for (size_t p = 0; p < records.size() && p < 15; ++p) {
        StoreLE32(r + 16 * p, records[p].LStart);
        StoreLE32(r + 16 * p + 4, records[p].LSize);
        StoreLE32(r + 16 * p + 8, records[p].PStart);
        StoreLE32(r + 16 * p + 12, records[p].PSize);
        flags[p] = records[p].ubi;
    }
    if (sixteenBit)
        for (u32 k = 0; k < 240; k += 2) std::swap(r[k], r[k + 1]);
    std::copy(r, r + 240, image.begin() + 512);
    std::copy(flags, flags + 15, image.begin() + 752);
}

// The first 64 bytes as written: every big-endian word of the standard
// header reversed, the sequence bytes as the image holds them.
inline Bytes EcHeaderAsWritten(const u8* seq, u32 crc) {
    Bytes h = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01, 0,    0,    0,      0,      0,      0,
               0,    0,    0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, seq[0], seq[1], seq[2], seq[3]};
    h.resize(60, 0x00);
    for (int k = 0; k < 4; ++k) h.push_back(static_cast<u8>(crc >> (8 * k)));
    return h;
}

// A full page: the header, 0xFF, and in each 16-byte spare chunk nine 0xFF
// bytes and the sector's BCH-4 parity; exchanged in pairs on 16 bits.
inline Bytes EcPage(const Bytes& header, u32 mainBytes, u32 spareBytes, bool sixteenBit) {
    Bytes page(mainBytes + spareBytes, 0xFF);
    std::copy(header.begin(), header.end(), page.begin());
    for (u32 i = 0; i < mainBytes / 512; ++i)
        BCH_4bits_m14(&page[512 * i], &page[mainBytes + 16 * i], &page[mainBytes + 16 * i + 9]);
    if (sixteenBit)
        for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
    return page;
}

// Every 4-byte word reversed (back to the standard big-endian header).
inline Bytes WordsReversed(const u8* data, size_t bytes) {
    Bytes out(data, data + bytes);
    for (size_t k = 0; k + 4 <= out.size(); k += 4) {
        std::swap(out[k], out[k + 3]);
        std::swap(out[k + 1], out[k + 2]);
    }
    return out;
}

// CRC-32 bit by bit (0xEDB88320 reflected, initial all ones, no final
// complement): an independent model of the header CRC.
inline u32 UbiCrc(const u8* data, size_t bytes) {
    u32 crc = 0xFFFFFFFF;
    for (size_t k = 0; k < bytes; ++k) {
        crc ^= data[k];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
    }
    return crc;
}

}  // namespace ubitest

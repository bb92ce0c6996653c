#include "MtkSpareArea.h"

#include "HammingEcc.h"
#include "bytes.h"

namespace {

const u32 kSector = 512;

bool SmallPage(const MtkSpareFamily& family, u32 mainBytes, u32 mainWords) {
    return (family.smallTestOnWords ? mainWords : mainBytes) != 2048;
}

// The parities of one block of bytes: lo bit m is LP(m, 0), hi bit m
// LP(m, 1), cp the column parities as SectorParities gives them.
struct Parities {
    u32 lo, hi, all;
    u8 cp;
    u32 Cp(int bit) const { return (cp >> bit) & 1u; }
};

Parities ParitiesOf(const u8* data, u32 bytes) {
    LineColumnParities p = SectorParities(data, bytes, 0);
    return {p.lineOdd ^ (0u - p.all), p.lineOdd, p.all, p.column};
}

// Column bits of SectorParities: 2 {0,2,4,6}, 3 {1,3,5,7}, 4 {0,1,4,5},
// 5 {2,3,6,7}, 6 {0,1,2,3}, 7 {4,5,6,7}.
enum { kEven = 2, kOdd = 3, k0145 = 4, k2367 = 5, kLow = 6, kHigh = 7 };

}  // namespace

void GetECCVal(const u8* sector, u8* code) {
    Parities p = ParitiesOf(sector, kSector);
    code[0] = static_cast<u8>(p.Cp(kEven) | (p.Cp(k0145) << 1) | (p.Cp(kLow) << 2) | ((p.lo & 0x1F) << 3));
    code[1] = static_cast<u8>((p.lo >> 5) & 0x0F);
    code[2] = static_cast<u8>(p.Cp(kOdd) | (p.Cp(k2367) << 1) | (p.Cp(kHigh) << 2) | ((p.hi & 0x1F) << 3));
    code[3] = static_cast<u8>((p.hi >> 5) & 0x0F);
}

void make_ecc_256_ECC2(u8* code, const u8* data) {
    Parities p = ParitiesOf(data, 256);
    const u32 lo = ~p.lo, hi = ~p.hi;
    code[0] = static_cast<u8>((lo >> 1) & 0x7F);
    code[1] = static_cast<u8>(((hi >> 5) & 0x07) | ((p.Cp(kEven) ^ 1) << 4) | ((p.Cp(k0145) ^ 1) << 5) |
                              ((p.Cp(kLow) ^ 1) << 6) | ((lo & 1) << 7));
    code[2] = static_cast<u8>((p.Cp(kOdd) ^ 1) | ((p.Cp(k2367) ^ 1) << 1) | ((p.Cp(kHigh) ^ 1) << 2) |
                              ((hi & 0x1F) << 3));
}

void make_ecc_8_ECC2(u8* code, const u8* data) {
    Parities p = ParitiesOf(data, 8);
    const u32 lo = ~p.lo, hi = ~p.hi;
    code[0] = static_cast<u8>((p.Cp(kEven) ^ 1) | ((p.Cp(k0145) ^ 1) << 1) | ((p.Cp(kLow) ^ 1) << 2) |
                              ((lo & 7) << 3) | ((p.all ^ 1) << 6));
    code[1] = static_cast<u8>((p.Cp(kOdd) ^ 1) | ((p.Cp(k2367) ^ 1) << 1) | ((p.Cp(kHigh) ^ 1) << 2) |
                              ((hi & 7) << 3) | 0x40);
}

u32 MtkSpareBytesNeeded(const MtkSpareFamily& family, u32 mainBytes, u32 mainWords, bool ver2) {
    if (SmallPage(family, mainBytes, mainWords)) return 16;
    // Standard: codes at 44-59 and the sum after them; version 2: eight
    // bytes at 8 + 16i for the last sector.
    return ver2 ? 64 : 62;
}

void SetSpareAreaValues(const MtkSpareFamily& family, u8* page, u32 mainBytes, u32 mainWords, u32 spareBytes,
                        bool fsPage, const u32* value) {
    u8* spare = page + mainBytes;
    const bool small = SmallPage(family, mainBytes, mainWords);
    const u32 sectors = small ? 1 : (fsPage && family.fsFirstTwoSectors ? 2 : 4);
    for (u32 i = 0; i < sectors; ++i) {
        u32 at = small ? (fsPage ? 0 : 8) : (fsPage ? 8 + 16 * i : 44 + 4 * i);
        GetECCVal(page + kSector * i, spare + at);
    }
    if (fsPage) {
        if (value) StoreLE32(spare + (small ? 12 : 4), *value);
        return;
    }
    u32 sum = 0;
    for (u32 k = 0; k + 1 < spareBytes / 2; ++k) sum += LoadLE16(spare + 2 * k);
    StoreLE16(spare + spareBytes - 2, static_cast<u16>(sum));
}

void SetSpareAreaValues_Ver2(const MtkSpareFamily& family, u8* page, u32 mainBytes, u32 mainWords, u32 spareBytes,
                             bool fsPage) {
    u8* spare = page + mainBytes;
    const bool small = SmallPage(family, mainBytes, mainWords);
    const u32 sectors = small ? 1 : (fsPage && family.fsFirstTwoSectors ? 2 : 4);
    for (u32 i = 0; i < sectors; ++i) {
        u8* code = spare + 8 + 16 * i;
        make_ecc_256_ECC2(code, page + kSector * i);
        make_ecc_256_ECC2(code + 3, page + kSector * i + 256);
        if (fsPage) make_ecc_8_ECC2(code + 6, spare + 16 * i);
    }
}

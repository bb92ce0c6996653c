#include "SectorBch.h"

#include "BCH.h"

namespace {

const BCH* Code(int t) {
    // Built on first use; message length only bounds BCH::encode.
    switch (t) {
        case 4: { static const BCH c(13, 0x201B, 4, 520 * 8); return &c; }
        case 6: { static const BCH c(13, 0x201B, 6, 520 * 8); return &c; }
        case 8: { static const BCH c(13, 0x201B, 8, 522 * 8); return &c; }
        case 10: { static const BCH c(13, 0x201B, 10, 520 * 8); return &c; }
        case 12: { static const BCH c(13, 0x201B, 12, 520 * 8); return &c; }
        default: return nullptr;
    }
}

u8 Reverse(u8 v) {
    v = static_cast<u8>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = static_cast<u8>((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return static_cast<u8>((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

}  // namespace

void SectorBchParity(int t, const u8* message, u32 bytes, u8* parity) {
    const BCH* code = Code(t);
    if (!code) return;  // not a code of the driver: nothing written
    u8 descending[20];
    code->Remainder(message, bytes, BCH::LSB_FIRST, descending);
    // Remainder puts x^(r-1) in bit 7 of byte 0; the stream wants it in bit 0.
    const int bits = code->ParityBits();
    for (int i = 0; i < bits / 8; ++i) parity[i] = Reverse(descending[i]);
    if (const int rest = bits % 8) {
        const u8 keep = static_cast<u8>(0xFF << rest);
        parity[bits / 8] = static_cast<u8>((parity[bits / 8] & keep) | (Reverse(descending[bits / 8]) & ~keep));
    }
}

void make_ecc_512_4bit_v31(u8* sector) { SectorBchParity(4, sector, 520, sector + 520); }

/*
 * Feeds the complemented chunk bytes through a bit accumulator into nine-bit symbols, has one
 * shared encoder divide them, and unpacks the remainder the same way.
 */
#include "NfcEcc.h"

#include "ReedSolomon.h"

namespace {

const int kSymbols = (8 * kNfcCodedBytes + 8) / 9;  // 462, the last of three bits

const ReedSolomon& Code() {
    static const ReedSolomon rs(9, 0x211, 1, 8);
    return rs;
}

}  // namespace

void NfcChunkParity(const u8* chunk, u8* parity) {
    u16 symbols[kSymbols];
    u32 acc = 0;
    int bits = 0, n = 0;
    for (int i = 0; i < kNfcCodedBytes; ++i) {
        // The inner cast drops the high ones that integer promotion gives ~; they would spoil
        // later symbols.
        acc |= static_cast<u32>(static_cast<u8>(~chunk[i])) << bits;
        bits += 8;
        if (bits >= 9) {
            symbols[n++] = static_cast<u16>(acc & 0x1FF);
            acc >>= 9;
            bits -= 9;
        }
    }
    if (bits > 0) symbols[n++] = static_cast<u16>(acc);

    u16 remainder[8];
    Code().Encode(symbols, static_cast<u32>(n), remainder);

    acc = 0;
    bits = 0;
    int out = 0;
    // Eight symbols of nine bits are 72 bits, so exactly nine bytes come out and none are left
    // over.
    for (u16 r : remainder) {
        acc |= static_cast<u32>(r) << bits;
        bits += 9;
        while (bits >= 8) {
            parity[out++] = static_cast<u8>(~acc);
            acc >>= 8;
            bits -= 8;
        }
    }
}

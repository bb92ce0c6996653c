#include "HammingEcc.h"

#include <array>

#include "bytes.h"

u8 ecc_gen[3];
u8 imi_ecc_gen[16];

namespace {

constexpr int Parity8(unsigned v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return static_cast<int>(v & 1);
}

// Column parities of a byte value: bit 7 bits 4-7, bit 6 bits 0-3, bit 5
// bits 2, 3, 6, 7, bit 4 bits 0, 1, 4, 5, bit 3 the odd bits, bit 2 the even
// bits, bit 0 all eight.
constexpr std::array<u8, 256> MakeColumnTable() {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        t[v] = static_cast<u8>((Parity8(v & 0xF0) << 7) | (Parity8(v & 0x0F) << 6) | (Parity8(v & 0xCC) << 5) |
                               (Parity8(v & 0x33) << 4) | (Parity8(v & 0xAA) << 3) | (Parity8(v & 0x55) << 2) |
                               Parity8(v));
    return t;
}
constexpr std::array<u8, 256> kColumnParity = MakeColumnTable();

inline u32 WordParity(u32 w) {
    w ^= w >> 16;
    w ^= w >> 8;
    return kColumnParity[w & 0xFF] & 1u;
}

}  // namespace

// One pass over whole 32-bit words. The byte at offset o counts as address
// o ^ addrXor (0 or 3): only the masks of address bits 0 and 1 depend on it.
LineColumnParities SectorParities(const u8* data, u32 bytes, u32 addrXor) {
    const u32 maskA0 = addrXor ? 0xFF00FF00u : 0x00FF00FFu;
    const u32 maskA1 = addrXor ? 0xFFFF0000u : 0x0000FFFFu;
    u32 all = 0, a0 = 0, a1 = 0, high = 0;
    for (u32 q = 0; q < bytes / 4; ++q) {
        u32 w = LoadBE32(data + 4 * q);
        all ^= w;
        a0 ^= w & maskA0;
        a1 ^= w & maskA1;
        high ^= q & (0u - WordParity(w));
    }
    u32 fold = all ^ (all >> 16);
    fold = (fold ^ (fold >> 8)) & 0xFF;
    LineColumnParities p;
    p.lineOdd = WordParity(a0) | (WordParity(a1) << 1) | (high << 2);
    p.column = kColumnParity[fold];
    p.all = p.column & 1u;
    return p;
}

namespace {

// The 512-byte code: LP0 to LP17, CP0 to CP5.
void Code512(const u8* data, u32 addrXor, u8* out) {
    LineColumnParities p = SectorParities(data, 512, addrXor);
    u32 lp = 0;
    for (int k = 0; k < 9; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        lp |= (odd << (2 * k + 1)) | ((odd ^ p.all) << (2 * k));
    }
    out[0] = static_cast<u8>(lp);
    out[1] = static_cast<u8>(lp >> 8);
    out[2] = static_cast<u8>((p.column & 0xFC) | ((lp >> 16) & 3));
}

// A 256-byte stream's parities: bit 2k Lk0, bit 2k + 1 Lk1 (k = 0 to 7),
// bit 16 + 2m Cm0, bit 17 + 2m Cm1 (m = 0 to 2).
u32 StreamParities(const u8* stream) {
    LineColumnParities p = SectorParities(stream, 256, 0);
    u32 bits = 0;
    for (int k = 0; k < 8; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        bits |= (odd << (2 * k + 1)) | ((odd ^ p.all) << (2 * k));
    }
    return bits | (static_cast<u32>(p.column & 0xFC) << 14);
}

// Odd and even bits of a byte, packed into a nibble.
constexpr std::array<u8, 256> MakeNibbles(int firstBit) {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned n = 0;
        for (int k = 0; k < 4; ++k) n |= ((v >> (firstBit + 2 * k)) & 1u) << k;
        t[v] = static_cast<u8>(n);
    }
    return t;
}
constexpr std::array<u8, 256> kOddBits = MakeNibbles(1);
constexpr std::array<u8, 256> kEvenBits = MakeNibbles(0);

}  // namespace

int EccGen3(const u8* data, bool inverted) {
    Code512(data, 0, ecc_gen);
    if (inverted)
        for (u8& b : ecc_gen) b = static_cast<u8>(~b);
    return 0;
}

void make_ecc_512(const u8* data) { Code512(data, 3, ecc_gen); }

void EccGen_S(const u8* data, u8* out) {
    Code512(data, 0, out);
    for (int k = 0; k < 3; ++k) out[k] = static_cast<u8>(~out[k]);
}

void stream_split(const u8* words, u8* a, u8* b) {
    for (int k = 0; k < 256; ++k) {
        u8 lo = words[2 * k], hi = words[2 * k + 1];
        a[k] = static_cast<u8>((kOddBits[hi] << 4) | kOddBits[lo]);
        b[k] = static_cast<u8>((kEvenBits[hi] << 4) | kEvenBits[lo]);
    }
}

void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out) {
    enum : int8_t { L00 = 0, L01, L10, L11, L20, L21, L30, L31, L40, L41, L50, L51, L60, L61, L70, L71,
                    C00, C01, C10, C11, C20, C21, ZERO = -1 };
    // Bytes 8 to 13, bit 7 first: each parity of stream A, then of B.
    static const int8_t kLayout[6][4] = {{L40, L30, L20, L10}, {L00, C20, C10, C00}, {L11, L01, C21, C11},
                                         {C01, L70, L60, L50}, {ZERO, ZERO, L71, L61}, {L51, L41, L31, L21}};
    u32 pa = StreamParities(a), pb = StreamParities(b);
    for (int k = 0; k < 8; ++k) out[k] = 0xFF;
    for (int row = 0; row < 6; ++row) {
        u32 v = 0;
        for (int pair = 0; pair < 4; ++pair) {
            int bit = kLayout[row][pair];
            u32 ab = bit < 0 ? 0 : (((pa >> bit) & 1u) << 1) | ((pb >> bit) & 1u);
            v |= ab << (6 - 2 * pair);
        }
        out[8 + row] = static_cast<u8>(v);
    }
    out[14] = out[15] = 0xFF;
}

void EccGen_IMI6B(const u8* data, u8* out) {
    u8 a[256], b[256];
    stream_split(data, a, b);
    yaffs_ECCCalculate(a, b, out);
}

namespace {

// Sectors whose length is not whole words: zero bytes behind them change
// no parity.
LineColumnParities PaddedParities(const u8* data, u32 length) {
    u8 padded[256] = {};
    for (u32 k = 0; k < length && k < sizeof padded; ++k) padded[k] = data[k];
    return SectorParities(padded, (length + 3) & ~3u, 0);
}

// Bit 2k the parity of the bytes with index bit k clear, bit 2k + 1 with it
// set, for k below count.
u32 LinePairs(const LineColumnParities& p, int count) {
    u32 bits = 0;
    for (int k = 0; k < count; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        bits |= ((odd ^ p.all) << (2 * k)) | (odd << (2 * k + 1));
    }
    return bits;
}

// CP0 to CP5 in bits 0-5.
u32 ColumnBits(const LineColumnParities& p) { return (p.column >> 2) & 0x3Fu; }

}  // namespace

u32 make_ecc_512byte(const u8* data) {
    LineColumnParities p = SectorParities(data, 512, 0);
    u32 lp = LinePairs(p, 9);
    u32 code = (lp >> 2) | (ColumnBits(p) << 16) | ((lp & 3u) << 22);
    return ~code & 0xFFFFFFu;
}

u32 make_ecc_3byte(const u8* data) {
    LineColumnParities p = PaddedParities(data, 3);
    u32 lp = LinePairs(p, 2);
    u32 code = (lp >> 2) | (ColumnBits(p) << 2) | ((lp & 3u) << 8);
    return ~code & 0x3FFu;
}

u32 tools_calculate_ecc(const u8* data, u32 length) {
    if (length > 255) length = 255;
    LineColumnParities p = PaddedParities(data, length);
    return LinePairs(p, length <= 4 ? 2 : 7) | (ColumnBits(p) << 16);
}

u16 mphalnand_ECCCalculate(const u8* chunk) {
    LineColumnParities p = SectorParities(chunk, 528, 0);
    u32 a = 0;
    for (u32 k = 0; k < 528; ++k) a ^= chunk[k];
    auto par = [a](u32 mask) { return static_cast<u32>(Parity8(a & mask)); };
    u32 code = par(0xE3) | (par(0x9A) << 1) | (par(0x57) << 2) | (par(0x2D) << 3);
    return static_cast<u16>(code | (p.lineOdd << 4));
}

#include "HammingEcc.h"

#include <array>
#include <cstring>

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

inline u64 FoldToByte(u64 w) {
    w ^= w >> 32;
    w ^= w >> 16;
    w ^= w >> 8;
    return w & 0xFF;
}

inline u32 Parity64(u64 w) { return kColumnParity[FoldToByte(w)] & 1u; }

// Bit k: the parity of w[k], k < 8. The words are folded to bytes side by
// side, each byte folded to its bit 0, and the eight bits gathered by one
// multiplication (whose partial products never meet).
inline u32 Parities8(const u64 (&w)[8]) {
    u64 packed = 0;
    for (int k = 0; k < 8; ++k) packed |= FoldToByte(w[k]) << (8 * k);
    packed ^= packed >> 4;
    packed ^= packed >> 2;
    packed ^= packed >> 1;
    return static_cast<u32>(((packed & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// Eight bytes as one word in the host's own order. The parities are sums
// over bytes, so they do not depend on where a byte lands in the word, as
// long as the masks that pick bytes by address are laid out the same way.
inline u64 LoadWord(const u8* p) {
    u64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// As bytes: for each x and k < 3 the bytes at offsets o whose address
// o ^ x has bit k set are 0xFF; LoadWord makes them masks of its words.
constexpr std::array<std::array<std::array<u8, 8>, 3>, 8> MakeByteAddressMasks() {
    std::array<std::array<std::array<u8, 8>, 3>, 8> t{};
    for (u32 x = 0; x < 8; ++x)
        for (u32 k = 0; k < 3; ++k)
            for (u32 o = 0; o < 8; ++o) t[x][k][o] = ((o ^ x) >> k) & 1u ? 0xFF : 0x00;
    return t;
}
constexpr std::array<std::array<std::array<u8, 8>, 3>, 8> kByteAddressMasks = MakeByteAddressMasks();

struct Sums {
    u64 all, odd1, odd2, odd4;  // all eight, those with index bit 0, 1, 2 set
};

inline Sums Network(u64 v0, u64 v1, u64 v2, u64 v3, u64 v4, u64 v5, u64 v6, u64 v7) {
    const u64 s13 = v1 ^ v3, s57 = v5 ^ v7, s23 = v2 ^ v3, s67 = v6 ^ v7, s45 = v4 ^ v5;
    return {v0 ^ v1 ^ s23 ^ s45 ^ s67, s13 ^ s57, s23 ^ s67, s45 ^ s67};
}

inline Sums Block(const u8* p) {
    return Network(LoadWord(p), LoadWord(p + 8), LoadWord(p + 16), LoadWord(p + 24), LoadWord(p + 32),
                   LoadWord(p + 40), LoadWord(p + 48), LoadWord(p + 56));
}

}  // namespace

// Address bits 3 and up are those of whole 64-bit words, so the line
// parities are parities of XORs of words: each accumulator gathers the
// words whose address bit k is 1, and only the parity of each sum is taken,
// once. Eight words make a block and eight blocks a group; within each the
// sums for the three address bits it spans come from one XOR network. The
// three lowest address bits select bytes within the words: masks over the
// XOR of all words.
LineColumnParities SectorParities(const u8* data, u32 bytes, u32 addrXor) {
    u32 addressBits = 9;
    while (addressBits < 32 && (bytes - 1) >> addressBits) ++addressBits;
    u64 acc[32];  // address bits 9 and up
    for (u32 k = 9; k < addressBits; ++k) acc[k] = 0;
    u64 acc3 = 0, acc4 = 0, acc5 = 0, acc6 = 0, acc7 = 0, acc8 = 0, all = 0;
    auto addHigh = [&acc](u64 w, u32 address) {
        for (u32 a = address >> 9, k = 9; a; a >>= 1, ++k) acc[k] ^= w & (0 - static_cast<u64>(a & 1u));
    };
    auto addMid = [&](u64 w, u32 address) {
        acc6 ^= w & (0 - static_cast<u64>((address >> 6) & 1u));
        acc7 ^= w & (0 - static_cast<u64>((address >> 7) & 1u));
        acc8 ^= w & (0 - static_cast<u64>((address >> 8) & 1u));
        addHigh(w, address);
    };

    // The block sums wait in x until a group of eight is complete.
    u64 x[8];
    u32 offset = 0, block = 0;
    for (; offset + 64 <= bytes; offset += 64, ++block) {
        const Sums s = Block(data + offset);
        acc3 ^= s.odd1;
        acc4 ^= s.odd2;
        acc5 ^= s.odd4;
        x[block & 7] = s.all;
        if ((block & 7) == 7) {
            const Sums g = Network(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
            acc6 ^= g.odd1;
            acc7 ^= g.odd2;
            acc8 ^= g.odd4;
            all ^= g.all;
            addHigh(g.all, offset);
        }
    }
    for (u32 b = block & ~7u; b < block; ++b) {
        all ^= x[b & 7];
        addMid(x[b & 7], 64 * b);
    }
    // A tail of 8-byte words, then a last 4-byte one padded with zero bytes,
    // which add to no parity.
    for (; offset + 4 <= bytes; offset += 8) {
        u8 last[8] = {};
        if (offset + 8 > bytes) std::memcpy(last, data + offset, 4);
        const u64 w = LoadWord(offset + 8 <= bytes ? data + offset : last);
        all ^= w;
        acc3 ^= w & (0 - static_cast<u64>((offset >> 3) & 1u));
        acc4 ^= w & (0 - static_cast<u64>((offset >> 4) & 1u));
        acc5 ^= w & (0 - static_cast<u64>((offset >> 5) & 1u));
        addMid(w, offset);
    }

    const auto& masks = kByteAddressMasks[addrXor & 7];
    const u64 low[8] = {all & LoadWord(masks[0].data()), all & LoadWord(masks[1].data()),
                        all & LoadWord(masks[2].data()), acc3, acc4, acc5, acc6, acc7};
    u32 lineOdd = Parities8(low) | (Parity64(acc8) << 8);
    for (u32 k = 9; k < addressBits; ++k) lineOdd |= Parity64(acc[k]) << k;
    u64 fold = all ^ (all >> 32);
    fold ^= fold >> 16;
    fold ^= fold >> 8;
    LineColumnParities p;
    p.lineOdd = lineOdd;
    p.column = kColumnParity[fold & 0xFF];
    p.all = p.column & 1u;
    return p;
}

namespace {

// The line parities of address bits 0 to count - 1 (count up to 16) in
// pairs: bit 2k the bytes whose address bit k is 0, bit 2k + 1 those whose
// bit is 1.
u32 LinePairs(const LineColumnParities& p, int count) {
    u32 x = p.lineOdd & ((1u << count) - 1);  // spread bit k to bit 2k
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    const u32 even = 0x55555555u & ((count >= 16 ? 0u : 1u << (2 * count)) - 1);
    return (x << 1) | (x ^ (even & (0u - p.all)));
}

// The 512-byte code: LP0 to LP17, CP0 to CP5.
void Code512(const u8* data, u32 addrXor, u8* out) {
    LineColumnParities p = SectorParities(data, 512, addrXor);
    const u32 lp = LinePairs(p, 9);
    out[0] = static_cast<u8>(lp);
    out[1] = static_cast<u8>(lp >> 8);
    out[2] = static_cast<u8>((p.column & 0xFC) | ((lp >> 16) & 3));
}

// A 256-byte stream's parities: bit 2k Lk0, bit 2k + 1 Lk1 (k = 0 to 7),
// bit 16 + 2m Cm0, bit 17 + 2m Cm1 (m = 0 to 2).
u32 StreamParities(const u8* stream) {
    LineColumnParities p = SectorParities(stream, 256, 0);
    return LinePairs(p, 8) | (static_cast<u32>(p.column & 0xFC) << 14);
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

u16 NAND_m_Ecc1Calculate(const u8* chunk) {
    const LineColumnParities p = SectorParities(chunk, 256, 0);
    const u32 c = p.column;
    u32 code = ((c >> 3) & 1u) | (((c >> 5) & 1u) << 1) | (((c >> 7) & 1u) << 2) | ((p.lineOdd & 0xFFu) << 3) |
               (((c >> 2) & 1u) << 12) | (((c >> 4) & 1u) << 13);
    const u32 check = code & 0x27FEu;  // bits 1-10 and 13
    code |= static_cast<u32>(Parity8(check & 0xFF) ^ Parity8(check >> 8)) << 15;
    return static_cast<u16>(code);
}

void trans_result(u8 r2, u8 r3, u8* out0, u8* out1) {
    u32 a = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        a |= (((r3 >> (7 - k)) & 1u) << (7 - 2 * k)) | (((r2 >> (7 - k)) & 1u) << (6 - 2 * k));
        b |= (((r3 >> (3 - k)) & 1u) << (7 - 2 * k)) | (((r2 >> (3 - k)) & 1u) << (6 - 2 * k));
    }
    *out0 = static_cast<u8>(a);
    *out1 = static_cast<u8>(b);
}

// The stream parities are the line pairs LP00..LP15 and the column bits in
// the order the code stores them.
void SmartMediaEcc21(const u8* data, u8* ecc0, u8* ecc1, u8* ecc2) {
    const u32 p = StreamParities(data);
    *ecc0 = static_cast<u8>(~(p >> 8));
    *ecc1 = static_cast<u8>(~p);
    *ecc2 = static_cast<u8>((~(p >> 14) & 0xFC) | 3);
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

void ComputeECC_V1(const u8* page, u8* ecc, int offset) {
    LineColumnParities p = SectorParities(page + offset, 512, 0);
    const u32 c = p.column;
    // Even word: the even, 0/1/4/5 and low-nibble columns, then the rows
    // whose address bit k is 0; odd word: the other halves.
    const u32 rows = p.lineOdd & 0x1FF;
    const u32 even = ((c >> 2) & 1u) | (((c >> 4) & 1u) << 1) | (((c >> 6) & 1u) << 2) |
                     ((rows ^ (0x1FFu & (0u - p.all))) << 3);
    const u32 odd = ((c >> 3) & 1u) | (((c >> 5) & 1u) << 1) | (((c >> 7) & 1u) << 2) | (rows << 3);
    ecc[0] = static_cast<u8>(~(odd >> 8));
    ecc[1] = static_cast<u8>(~odd);
    ecc[2] = static_cast<u8>(~(even >> 8));
    ecc[3] = static_cast<u8>(~even);
}

namespace {

inline u32 Parity32(u32 w) {
    w ^= w >> 16;
    w ^= w >> 8;
    w ^= w >> 4;
    return (0x6996u >> (w & 0xFu)) & 1u;
}

// Spreads the low 16 bits of x over the even bits of the result.
u64 SpreadEven(u32 x) {
    x &= 0xFFFFu;
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
}

}  // namespace

// Line sums of a run of 32-bit words: line[k] is the XOR of the words whose
// index has bit k set. The class split and the parities come after, since
// masking commutes with the XOR.
struct WordLines {
    u32 all;
    u32 line[32];
};

// Each chunk of 64 words is folded pairwise six times; the XOR of the odd
// members at fold k is the line sum of index bit k inside the chunk, and the
// chunk's total counts for the index bits of its start.
void SumWordLines(const u8* data, u32 words, WordLines& s) {
    s = WordLines{};
    u32 x[64];
    for (u32 base = 0; base < words; base += 64) {
        const u32 m = words - base < 64 ? words - base : 64;
        for (u32 r = 0; r < 64; ++r) x[r] = r < m ? LoadBE32(data + 4 * (base + r)) : 0;
        u32 size = 64;
        for (int k = 0; k < 6; ++k) {
            u32 odd = 0;
            for (u32 r = 0; r < size; r += 2) {
                odd ^= x[r + 1];
                x[r / 2] = x[r] ^ x[r + 1];
            }
            s.line[k] ^= odd;
            size /= 2;
        }
        s.all ^= x[0];
        for (u32 k = 6, b = base >> 6; b; ++k, b >>= 1)
            if (b & 1u) s.line[k] ^= x[0];
    }
}

// A 1-bit's address is its byte's address shifted past the in-byte bits,
// joined with its in-byte part. So per class the XOR over its 1-bits is the
// XOR of the addresses of the bytes whose class bits have odd parity (bit k:
// the parity of the class bits of the bytes whose address has bit k set),
// joined with the in-byte parts, which depend only on the XOR of all bytes.
void BitAddressParity(const u8* data, u32 bytes, u32 byteXor, u32 classes, u32 width, BitAddressParities* out) {
    const u32 mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
    const int n = classes == 2 ? 2 : 1;
    // The class's bits of a byte; the in-byte address bits of a class.
    const u8 classBits[2][2] = {{0xFF, 0xFF}, {0x55, 0xAA}};
    const u8 inByte[2][2][3] = {{{0xAA, 0xCC, 0xF0}, {0xAA, 0xCC, 0xF0}}, {{0x44, 0x50, 0x00}, {0x88, 0xA0, 0x00}}};
    const int cls = n - 1;
    const u32 shift = n == 2 ? 2 : 3;
    const u32 words = bytes / 4;
    WordLines s;
    SumWordLines(data, words, s);
    int lines = 0;  // word index bits in use
    while (lines < 30 && (words - 1) >> lines) ++lines;
    for (int c = 0; c < n; ++c) {
        const u32 cm = 0x01010101u * classBits[cls][c];
        // Byte address bits 0 and 1 pick bytes inside the word (the first
        // byte is the high one); bits 2 and up are the word index.
        u32 addr = Parity32(s.all & cm & 0x00FF00FFu) | (Parity32(s.all & cm & 0x0000FFFFu) << 1);
        for (int k = 0; k < lines; ++k) addr |= Parity32(s.line[k] & cm) << (k + 2);
        u32 fold = s.all & cm;
        fold ^= fold >> 16;
        fold = (fold ^ (fold >> 8)) & 0xFFu;
        for (u32 i = 4 * words; i < bytes; ++i) {
            const u32 v = data[i] & classBits[cls][c];
            fold ^= v;
            addr ^= i & (0u - Parity32(v));
        }
        const u32 odd = Parity32(fold);
        addr ^= byteXor & (0u - odd);
        u32 low = 0;
        for (u32 k = 0; k < shift; ++k) low |= Parity32(fold & inByte[cls][c][k]) << k;
        const u32 ones = ((addr << shift) | low) & mask;
        out[c] = {ones, ones ^ (odd ? mask : 0u)};
    }
}

// Class c = bit mod 2 of the word, position 8 * word + bit div 2: with the
// word's even-offset byte in its low half, that is the stream bit
// 8 * (i ^ byteXor) + j split into two classes. E holds P0(a, c) in bit
// 2a + c and P1(a, c) in bit 22 + 2a + c.
void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u32 wordSize) {
    BitAddressParities p[2];
    BitAddressParity(data, 512, wordSize == 2 ? 1u : 0u, 2, 11, p);
    u64 e = SpreadEven(p[0].zeros) | (SpreadEven(p[1].zeros) << 1) |
            ((SpreadEven(p[0].ones) | (SpreadEven(p[1].ones) << 1)) << 22);
    for (int n = 0; n < 6; ++n) ecc[n] = static_cast<u8>(e >> (8 * n));
}

void Compute256(const u8* data, u8* ecc) {
    LineColumnParities p = SectorParities(data, 256, 0);
    u32 lp = LinePairs(p, 8);
    ecc[0] = static_cast<u8>(~(lp >> 8));
    ecc[1] = static_cast<u8>(~lp);
    ecc[2] = static_cast<u8>(~(ColumnBits(p) << 2) | 0x03u);
}

u32 NANDCalcSwEcc(const u8* data, u32 count) {
    const LineColumnParities p = SectorParities(data, count, 0);
    const u32 c = p.column;
    const u32 odd = ((c >> 3) & 1u) | (((c >> 5) & 1u) << 1) | (((c >> 7) & 1u) << 2);
    const u32 even = ((c >> 2) & 1u) | (((c >> 4) & 1u) << 1) | (((c >> 6) & 1u) << 2);
    const u32 lineOdd = p.lineOdd & 0x1FFu;
    const u32 lineEven = (lineOdd ^ (0u - p.all)) & 0x1FFu;
    return odd | (lineOdd << 3) | (even << 12) | (lineEven << 15);
}

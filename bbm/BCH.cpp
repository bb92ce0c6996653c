#include "BCH.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bytes.h"
#include "dbgprintf.h"

namespace {

constexpr std::array<u8, 256> MakeBitReverse() {
    std::array<u8, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1u) << (7 - k);
        t[v] = static_cast<u8>(r);
    }
    return t;
}
constexpr std::array<u8, 256> kBitReverse = MakeBitReverse();

const int kBootRomDataBytes = 2080;

}  // namespace

BCH::BCH() : BCH(15, 0x8003, 16, 8 * kBootRomDataBytes) {}

BCH::BCH(int m, u32 primitive, int t, int messageBits, bool timesXPlusOne)
    : m_order((1 << m) - 1), m_degree(0), m_messageBits(messageBits) {
    BuildField(m, primitive);
    BuildGenerator(t, timesXPlusOne);
    BuildTable();
}

void BCH::BuildField(int m, u32 primitive) {
    exp2IntConversionTable.assign(m_order + 1, 0);
    int2ExpConversionTable.assign(m_order + 1, 0);
    u32 v = 1;
    for (int e = 0; e < m_order; ++e) {
        exp2IntConversionTable[e] = static_cast<int>(v);
        v <<= 1;
        if (v & (1u << m)) v ^= primitive;
    }
    exp2IntConversionTable[m_order] = 0;
    for (int e = 0; e < m_order; ++e) int2ExpConversionTable[exp2IntConversionTable[e]] = e;
    int2ExpConversionTable[0] = m_order;
}

void BCH::BuildGenerator(int t, bool timesXPlusOne) {
    // The union of the cosets {j 2^s mod (2^m - 1)}, j = 1 to 2t, ascending;
    // a^0 (the factor x + 1) is a coset of its own.
    std::vector<bool> isRoot(m_order, false);
    if (timesXPlusOne) isRoot[0] = true;
    for (int j = 1; j <= 2 * t; ++j) {
        int r = j % m_order;
        do {
            isRoot[r] = true;
            r = static_cast<int>((2LL * r) % m_order);
        } while (r != j % m_order);
    }
    root.clear();
    for (int r = 0; r < m_order; ++r)
        if (isRoot[r]) root.push_back(r);

    // g(x) = product of (x + a^r), in log form.
    std::vector<int> g(1, 0);
    std::vector<int> next;
    for (int r : root) {
        const int factor[2] = {r, 0};
        next.assign(g.size() + 1, m_order);
        polyMult(g.data(), static_cast<int>(g.size()) - 1, factor, 1, next.data());
        g.swap(next);
    }
    m_degree = static_cast<int>(g.size()) - 1;
    generator.assign(g.size(), 0);
    for (size_t k = 0; k < g.size(); ++k) {
        if (g[k] == 0)
            generator[k] = 1;
        else if (g[k] != m_order)
            dbgprintf("BCH constructor error!\n");
    }
}

int BCH::multiply(int a, int b) const {
    if (a == m_order || b == m_order) return m_order;
    return (a + b) % m_order;
}

int BCH::add(int a, int b) const {
    return int2ExpConversionTable[exp2IntConversionTable[a] ^ exp2IntConversionTable[b]];
}

void BCH::polyMult(const int* p, int deg_p, const int* q, int deg_q, int* out) const {
    for (int k = 0; k <= deg_p + deg_q; ++k) out[k] = m_order;
    for (int i = 0; i <= deg_p; ++i)
        for (int j = 0; j <= deg_q; ++j) out[i + j] = add(out[i + j], multiply(p[i], q[j]));
}

void BCH::findRemainderGF2(const int* dividend, int deg_dividend, const int* divisor, int deg_divisor,
                           int* remainder) {
    std::vector<int> work(dividend, dividend + deg_dividend + 1);
    for (int i = deg_dividend; i >= deg_divisor; --i) {
        if (!work[i]) continue;
        for (int j = 0; j <= deg_divisor; ++j) work[i - deg_divisor + j] ^= divisor[j];
    }
    for (int k = 0; k < deg_divisor; ++k) remainder[k] = k <= deg_dividend ? work[k] : 0;
}

void BCH::encode(int* word, int* parity) const {
    for (int k = 0; k < m_degree; ++k) word[k] = 0;
    findRemainderGF2(word, m_degree + m_messageBits - 1, generator.data(), m_degree, parity);
}

void BCH::BuildTable() {
    // The register holds the remainder top-aligned: the coefficient of
    // x^(r-1) in bit 63 of word 0, the bits below x^0 clear.
    m_words = (m_degree + 63) / 64;
    // Up to eight bytes a step, as long as they fit in the register's top
    // word and the tables stay small.
    m_slices = std::min(m_words <= 2 ? 8 : 4, m_degree / 8);
    if (m_slices < 1) m_slices = 1;
    const size_t slice = static_cast<size_t>(256) * m_words;
    m_table.assign(slice * m_slices, 0);
    std::vector<int> reg(m_degree);
    for (int v = 0; v < 256; ++v) {
        // v(x) x^r mod g(x), bit-serially: v's bit 7 is the highest power.
        reg.assign(m_degree, 0);
        for (int bit = 7; bit >= 0; --bit) {
            int feedback = reg[m_degree - 1] ^ ((v >> bit) & 1);
            for (int k = m_degree - 1; k > 0; --k) reg[k] = reg[k - 1] ^ (feedback & generator[k]);
            reg[0] = feedback & generator[0];
        }
        u64* entry = &m_table[static_cast<size_t>(v) * m_words];
        for (int k = 0; k < m_degree; ++k) {
            int pos = m_degree - 1 - k;  // from the top
            if (reg[k]) entry[pos / 64] |= u64(1) << (63 - pos % 64);
        }
    }
    // Slice i from slice i - 1: times x^8, the byte pushed out reduced by
    // slice 0.
    for (int i = 1; i < m_slices; ++i) {
        for (int v = 0; v < 256; ++v) {
            const u64* prev = &m_table[slice * (i - 1) + static_cast<size_t>(v) * m_words];
            u64* entry = &m_table[slice * i + static_cast<size_t>(v) * m_words];
            const u64* reduce = &m_table[static_cast<size_t>(prev[0] >> 56) * m_words];
            for (int w = 0; w + 1 < m_words; ++w) entry[w] = ((prev[w] << 8) | (prev[w + 1] >> 56)) ^ reduce[w];
            entry[m_words - 1] = (prev[m_words - 1] << 8) ^ reduce[m_words - 1];
        }
    }
}

namespace {

// Bits 0 to 7 of each byte in the other order.
inline u64 ReverseBitsInBytes(u64 v) {
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    return ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
}

// S message bytes from the top of a word, the first highest, each in the
// bit order the code takes it in.
template <int S, bool LsbFirst>
inline u64 MessageWord(const u8* p) {
    u64 v = 0;
    for (int j = 0; j < S; ++j) v |= static_cast<u64>(p[j]) << (56 - 8 * j);
    return LsbFirst ? ReverseBitsInBytes(v) : v;
}

// S bytes a step: the register's top S bytes XOR the next S message bytes
// leave the register; byte j of them, times x^(r + 8(S-1-j)), comes back
// from slice S-1-j. The rest of the register moves up by 8S bits. With S = 1
// this is the plain byte-wise division.
template <int W, int S, bool LsbFirst>
u32 DivideSlices(const u8* data, u32 bytes, const u64* table, u64* reg) {
    static_assert(S >= 1 && S <= 8, "slices");
    const size_t slice = static_cast<size_t>(256) * W;
    u32 i = 0;
    for (; i + S <= bytes; i += S) {
        const u64 leaving = reg[0] ^ MessageWord<S, LsbFirst>(data + i);
        for (int w = 0; w < W; ++w) {
            const u64 below = w + 1 < W ? reg[w + 1] : 0;
            reg[w] = S == 8 ? below : (reg[w] << (8 * S)) | (below >> (64 - 8 * S));
        }
        for (int j = 0; j < S; ++j) {
            const u64* entry = table + slice * (S - 1 - j) + ((leaving >> (56 - 8 * j)) & 0xFF) * W;
            for (int w = 0; w < W; ++w) reg[w] ^= entry[w];
        }
    }
    return i;
}

template <int W, int S, bool LsbFirst>
void Divide(const u8* data, u32 bytes, const u64* table, u64* r) {
    u64 reg[W];
    for (int w = 0; w < W; ++w) reg[w] = r[w];
    const u32 done = DivideSlices<W, S, LsbFirst>(data, bytes, table, reg);
    DivideSlices<W, 1, LsbFirst>(data + done, bytes - done, table, reg);
    for (int w = 0; w < W; ++w) r[w] = reg[w];
}

template <int W, int S>
void Divide(const u8* data, u32 bytes, bool lsbFirst, const u64* table, u64* r) {
    if (lsbFirst)
        Divide<W, S, true>(data, bytes, table, r);
    else
        Divide<W, S, false>(data, bytes, table, r);
}

void DivideAnyWidth(const u8* data, u32 bytes, bool lsbFirst, const u64* table, u64* r, int words) {
    for (u32 i = 0; i < bytes; ++i) {
        const u8 b = lsbFirst ? kBitReverse[data[i]] : data[i];
        const u64* entry = table + static_cast<size_t>((r[0] >> 56) ^ b) * words;
        for (int w = 0; w + 1 < words; ++w) r[w] = ((r[w] << 8) | (r[w + 1] >> 56)) ^ entry[w];
        r[words - 1] = (r[words - 1] << 8) ^ entry[words - 1];
    }
}

}  // namespace

void BCH::Remainder(const u8* data, u32 bytes, BitOrder order, u8* parity) const {
    std::vector<u64> reg(m_words, 0);
    const bool lsbFirst = order == LSB_FIRST;
    const u64* table = m_table.data();
    switch (m_words * 10 + m_slices) {
        case 16: Divide<1, 6>(data, bytes, lsbFirst, table, reg.data()); break;
        case 18: Divide<1, 8>(data, bytes, lsbFirst, table, reg.data()); break;
        case 28: Divide<2, 8>(data, bytes, lsbFirst, table, reg.data()); break;
        case 34: Divide<3, 4>(data, bytes, lsbFirst, table, reg.data()); break;
        case 44: Divide<4, 4>(data, bytes, lsbFirst, table, reg.data()); break;
        default: DivideAnyWidth(data, bytes, lsbFirst, table, reg.data(), m_words);
    }
    for (int k = 0; k < ParityBytes(); ++k) parity[k] = static_cast<u8>(reg[k / 8] >> (56 - 8 * (k % 8)));
}

u8 BCH::ReverseBits(u8 v) { return kBitReverse[v]; }

void CalBootRomEcc(const u8* data, u8* parity) {
    static const BCH code;
    // The message takes each byte least significant bit first; the parity
    // is written in ascending powers, bit 7 of byte 0 the coefficient of x^0.
    u8 descending[30];
    code.Remainder(data, kBootRomDataBytes, BCH::LSB_FIRST, descending);
    for (int i = 0; i < 30; ++i) parity[i] = kBitReverse[descending[29 - i]];
}

namespace {

const BCH& Bch13T8() {
    static const BCH code(13, 0x201B, 8, 512 * 8);
    return code;
}

}  // namespace

void BCH_8bits_m13(const u8* data, u8* parity) { Bch13T8().Remainder(data, 512, BCH::MSB_FIRST, parity); }

void Ecc_13B_BCH(const u8* chunk, const u8* spare, u8* parity) {
    u8 message[515];
    for (int k = 0; k < 512; k += 2) {
        message[k] = chunk[k + 1];
        message[k + 1] = chunk[k];
    }
    message[512] = spare[2];
    message[513] = spare[1];
    message[514] = spare[0];
    u8 descending[13];
    Bch13T8().Remainder(message, sizeof message, BCH::LSB_FIRST, descending);
    for (int j = 0; j < 13; ++j) parity[j] = descending[12 - j];
}

void BCH_4bits_m13(const u8* data, u8* parity) {
    static const BCH code(13, 0x2E91, 4, 512 * 8);
    code.Remainder(data, 512, BCH::MSB_FIRST, parity);
    parity[7] = 0;
}

void ECC_Skip_iMX51_8BYTE(const u8* data, u8* parity) {
    static const BCH code(13, 0x201B, 4, 520 * 8);
    u8 message[520];
    for (int k = 0; k < 520; k += 2) {
        message[k] = static_cast<u8>(~data[k + 1]);
        message[k + 1] = static_cast<u8>(~data[k]);
    }
    u8 r[7];
    code.Remainder(message, sizeof message, BCH::MSB_FIRST, r);
    // The low four bits of r[6] are clear, so inverted they are the first
    // four of the twelve ones.
    u8 w[8];
    for (int k = 0; k < 7; ++k) w[k] = static_cast<u8>(~r[k]);
    w[7] = 0xFF;
    for (int k = 0; k < 8; k += 2) {
        parity[k] = w[k + 1];
        parity[k + 1] = w[k];
    }
}

void BCH_4bits_m14(const u8* sector, const u8* spare, u8* parity) {
    static const BCH code(14, 0x5803, 4, 521 * 8);
    u8 message[521];
    std::memcpy(message, sector, 512);
    std::memcpy(message + 512, spare, 9);
    code.Remainder(message, sizeof message, BCH::MSB_FIRST, parity);
}

void PocketMoryBch(const u8* data, u32 bytes, u8* parity) {
    static const BCH code(13, 0x201B, 4, 512 * 8, true);
    code.Remainder(data, bytes, BCH::MSB_FIRST, parity);
}

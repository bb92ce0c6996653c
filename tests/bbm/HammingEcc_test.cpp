// The sector Hamming codes against known answers and the structure of a
// Hamming code: one flipped bit shows its address and position.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "HammingEcc.h"

namespace {

using Code = std::array<u8, 3>;

Code Gen3(const std::vector<u8>& d, bool inverted) {
    EccGen3(d.data(), inverted);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code Make512(const std::vector<u8>& d) {
    make_ecc_512(d.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

std::vector<u8> Sector(u8 fill = 0) { return std::vector<u8>(512, fill); }

std::vector<u8> RandomSector(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<u8> d(512);
    for (auto& b : d) b = static_cast<u8>(rng());
    return d;
}

struct KnownAnswer {
    const char* what;
    int byte;
    u8 value;  // the only nonzero byte; byte -1 means the whole sector is value
    Code gen3;
};

TEST(HammingEcc, EccGen3KnownAnswers) {
    const KnownAnswer cases[] = {
        {"all 00", -1, 0x00, {0x00, 0x00, 0x00}},    {"all FF", -1, 0xFF, {0x00, 0x00, 0x00}},
        {"byte 0 bit 0", 0, 0x01, {0x55, 0x55, 0x55}}, {"byte 0 bit 1", 0, 0x02, {0x55, 0x55, 0x59}},
        {"byte 256 bit 0", 256, 0x01, {0x55, 0x55, 0x56}}, {"byte 511 bit 7", 511, 0x80, {0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        auto d = Sector(c.byte < 0 ? c.value : 0);
        if (c.byte >= 0) d[c.byte] = c.value;
        EXPECT_EQ(Gen3(d, false), c.gen3) << c.what;
        Code inv = {static_cast<u8>(~c.gen3[0]), static_cast<u8>(~c.gen3[1]), static_cast<u8>(~c.gen3[2])};
        EXPECT_EQ(Gen3(d, true), inv) << c.what;
    }
}

TEST(HammingEcc, MakeEcc512KnownAnswers) {
    EXPECT_EQ(Make512(Sector(0x00)), (Code{0x00, 0x00, 0x00}));
    EXPECT_EQ(Make512(Sector(0xFF)), (Code{0x00, 0x00, 0x00}));
    auto d = Sector();
    d[0] = 0x01;
    EXPECT_EQ(Make512(d), (Code{0x5A, 0x55, 0x55}));
    d = Sector();
    d[3] = 0x01;
    EXPECT_EQ(Make512(d), (Code{0x55, 0x55, 0x55}));
}

// Flipping bit j of byte a changes exactly one parity of every pair; the
// odd members LP1, LP3, ... LP17 spell a and CP1, CP3, CP5 spell j.
TEST(HammingEcc, SingleBitFlipSpellsItsAddress) {
    const auto base = RandomSector(7);
    const Code ref = Gen3(base, false);
    for (int a = 0; a < 512; ++a) {
        for (int j = 0; j < 8; ++j) {
            auto d = base;
            d[a] ^= static_cast<u8>(1u << j);
            Code c = Gen3(d, false);
            u32 diff = static_cast<u32>(c[0] ^ ref[0]) | (static_cast<u32>(c[1] ^ ref[1]) << 8) |
                       (static_cast<u32>(c[2] ^ ref[2]) << 16);
            u32 lp = (diff & 0xFFFF) | (((diff >> 16) & 3u) << 16);  // LP0..LP17
            u32 cp = (diff >> 18) & 0x3F;                             // CP0..CP5
            u32 addr = 0, pos = 0;
            bool pairsOk = true;
            for (int k = 0; k < 9; ++k) {
                u32 pair = (lp >> (2 * k)) & 3u;
                pairsOk = pairsOk && (pair == 1 || pair == 2);
                addr |= ((pair >> 1) & 1u) << k;
            }
            for (int m = 0; m < 3; ++m) {
                u32 pair = (cp >> (2 * m)) & 3u;
                pairsOk = pairsOk && (pair == 1 || pair == 2);
                pos |= ((pair >> 1) & 1u) << m;
            }
            ASSERT_TRUE(pairsOk) << "byte " << a << " bit " << j;
            ASSERT_EQ(addr, static_cast<u32>(a)) << "bit " << j;
            ASSERT_EQ(pos, static_cast<u32>(j)) << "byte " << a;
        }
    }
}

TEST(HammingEcc, MakeEcc512IsEccGen3OverReversedWords) {
    for (unsigned seed : {1u, 2u, 3u}) {
        auto d = RandomSector(seed);
        auto reversed = d;
        for (size_t k = 0; k < 512; k += 4) std::swap(reversed[k], reversed[k + 3]), std::swap(reversed[k + 1], reversed[k + 2]);
        EXPECT_EQ(Make512(d), Gen3(reversed, false)) << "seed " << seed;
    }
}

TEST(HammingEcc, EccGenSWritesTheInvertedCodeToItsBuffer) {
    auto d = RandomSector(11);
    Code inverted = Gen3(d, true);
    auto other = Sector();
    EccGen3(other.data(), false);  // ecc_gen now holds another code
    u8 out[4] = {0, 0, 0, 0x77};
    EccGen_S(d.data(), out);
    EXPECT_EQ((Code{out[0], out[1], out[2]}), inverted);
    EXPECT_EQ(out[3], 0x77);
    EXPECT_EQ((Code{ecc_gen[0], ecc_gen[1], ecc_gen[2]}), (Code{0, 0, 0}));
}

using Code16 = std::array<u8, 16>;

Code16 Imi(const std::vector<u8>& d) {
    Code16 out;
    out.fill(0x5C);
    EccGen_IMI6B(d.data(), out.data());
    return out;
}

TEST(HammingEcc, Imi6BKnownAnswers) {
    const Code16 blank = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(Imi(Sector(0x00)), blank);
    EXPECT_EQ(Imi(Sector(0xFF)), blank);

    // Byte 0 bit 0 is word 0 bit 0: an even bit, byte 0 of stream B.
    auto d = Sector();
    d[0] = 0x01;
    Code16 want = blank;
    want[8] = 0x55, want[9] = 0x55, want[10] = 0x00, want[11] = 0x15;
    EXPECT_EQ(Imi(d), want);

    // Byte 1 bit 7 is word 0 bit 15: bit 7 of byte 0 of stream A.
    d = Sector();
    d[1] = 0x80;
    want = blank;
    want[8] = 0xAA, want[9] = 0x80, want[10] = 0x0A, want[11] = 0xAA;
    EXPECT_EQ(Imi(d), want);
}

TEST(HammingEcc, StreamSplitTakesTheFirstByteAsLow) {
    std::vector<u8> words(512, 0);
    words[0] = 0x55;  // word 0x0055: even bits 0, 2, 4, 6
    words[3] = 0xAA;  // word 1 = 0xAA00: odd bits 9, 11, 13, 15
    u8 a[256], b[256];
    stream_split(words.data(), a, b);
    EXPECT_EQ(a[0], 0x00);
    EXPECT_EQ(b[0], 0x0F);
    EXPECT_EQ(a[1], 0xF0);
    EXPECT_EQ(b[1], 0x00);
}

// The 256-byte SmartMedia code as its table-driven definition computes it:
// column parities of each byte, and the byte indexes of odd parity folded
// into two registers.
Code SmartMediaReference(const std::vector<u8>& d) {
    auto bit = [](unsigned v, int k) { return (v >> k) & 1u; };
    unsigned r1 = 0, r2 = 0, r3 = 0;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned v = d[i];
        const unsigned cp[6] = {bit(v, 0) ^ bit(v, 2) ^ bit(v, 4) ^ bit(v, 6), bit(v, 1) ^ bit(v, 3) ^ bit(v, 5) ^ bit(v, 7),
                                bit(v, 0) ^ bit(v, 1) ^ bit(v, 4) ^ bit(v, 5), bit(v, 2) ^ bit(v, 3) ^ bit(v, 6) ^ bit(v, 7),
                                bit(v, 0) ^ bit(v, 1) ^ bit(v, 2) ^ bit(v, 3), bit(v, 4) ^ bit(v, 5) ^ bit(v, 6) ^ bit(v, 7)};
        for (int k = 0; k < 6; ++k) r1 ^= cp[k] << k;
        if (cp[4] ^ cp[5]) {
            r3 ^= i;
            r2 ^= ~i & 0xFF;
        }
    }
    u8 e0 = 0, e1 = 0;
    for (int k = 0; k < 4; ++k) {
        e0 |= static_cast<u8>((bit(r3, 7 - k) << (7 - 2 * k)) | (bit(r2, 7 - k) << (6 - 2 * k)));
        e1 |= static_cast<u8>((bit(r3, 3 - k) << (7 - 2 * k)) | (bit(r2, 3 - k) << (6 - 2 * k)));
    }
    return {static_cast<u8>(~e0), static_cast<u8>(~e1), static_cast<u8>(((~r1) << 2 | 3) & 0xFF)};
}

Code SmartMedia(const std::vector<u8>& d) {
    Code c;
    SmartMediaEcc21(d.data(), &c[0], &c[1], &c[2]);
    return c;
}

TEST(HammingEcc, SmartMediaChunkCode) {
    struct Case {
        const char* what;
        int byte;
        u8 value;  // the only nonzero byte; -1: every byte
        Code ecc;
    } cases[] = {{"all FF", -1, 0xFF, {0xFF, 0xFF, 0xFF}},
                 {"all 00", -1, 0x00, {0xFF, 0xFF, 0xFF}},
                 {"byte 0 = 01", 0, 0x01, {0xAA, 0xAA, 0xAB}},
                 {"byte 255 = 80", 255, 0x80, {0x55, 0x55, 0x57}}};
    for (const auto& c : cases) {
        std::vector<u8> d(256, c.byte < 0 ? c.value : 0);
        if (c.byte >= 0) d[c.byte] = c.value;
        EXPECT_EQ(SmartMedia(d), c.ecc) << c.what;
    }
    // Against the definition on random chunks, and on every single flipped
    // bit of one: each shows its own line and column parities.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        auto d = RandomSector(seed);
        d.resize(256);
        const Code ecc = SmartMedia(d);
        EXPECT_EQ(ecc, SmartMediaReference(d)) << seed;
        EXPECT_EQ(ecc[2] & 3, 3) << seed;
    }
    auto d = RandomSector(9);
    d.resize(256);
    for (int i = 0; i < 256 * 8; i += 37) {
        d[i / 8] ^= static_cast<u8>(1u << (i % 8));
        EXPECT_EQ(SmartMedia(d), SmartMediaReference(d)) << i;
        d[i / 8] ^= static_cast<u8>(1u << (i % 8));
    }
    // The packing alone: r3's bits above r2's, high nibbles first.
    u8 out0 = 0, out1 = 0;
    trans_result(0x00, 0xFF, &out0, &out1);
    EXPECT_EQ(out0, 0xAA);
    EXPECT_EQ(out1, 0xAA);
    trans_result(0x0F, 0xF0, &out0, &out1);
    EXPECT_EQ(out0, 0xAA);
    EXPECT_EQ(out1, 0x55);
}

}  // namespace

// The page codes of the boot-structure schemes: the vectors their formats
// give, and each packing against a bit-by-bit model over random data.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "HammingEcc.h"
#include "image/BBMgr_ICERA_4bitECC.h"

namespace {

// The generator is seeded only by the argument, so the seed a failing check prints brings back the
// same bytes. Each byte is the low eight bits of one draw.
std::vector<u8> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// Line parities by byte index and column parities by bit position, one bit
// at a time: line[2k] over the bytes whose index has bit k clear, line[2k+1]
// over those with it set; column[0..5] CP0 to CP5.
struct Parities {
    int line[18] = {};
    int column[6] = {};
};
Parities Model(const u8* data, u32 bytes) {
    Parities p;
    // Bit b of a data byte feeds column c when bit b of mask c is set: bit 0 flips CP0, CP2 and
    // CP4, bit 7 flips CP1, CP3 and CP5.
    static const u8 kColumnMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (u32 i = 0; i < bytes; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            if (!((data[i] >> bit) & 1)) continue;
            // Nine index bits cover 512 bytes. A set bit in byte 5 (binary 101) flips line[1],
            // line[2] and line[5], then the even line of each higher pair, so callers with shorter
            // data must leave the high pairs out.
            for (int k = 0; k < 9; ++k) p.line[2 * k + ((i >> k) & 1)] ^= 1;
            for (int c = 0; c < 6; ++c)
                if ((kColumnMasks[c] >> bit) & 1) p.column[c] ^= 1;
        }
    return p;
}

TEST(BootHammingCodes, NfcCodesMatchTheirVectorsAndTheBitModel) {
    std::vector<u8> ones(515, 0xFF);
    // Each parity runs over an even number of ones and is 0; the code is stored complemented,
    // which gives all ones.
    EXPECT_EQ(make_ecc_512byte(ones.data()), 0xFFFFFFu);
    EXPECT_EQ(make_ecc_3byte(ones.data() + 512), 0x3FFu);  // stored FF 03
    for (unsigned seed = 1; seed <= 20; ++seed) {
        auto d = Random(515, seed);
        Parities p = Model(d.data(), 512);
        u32 want = 0;
        // Packing from bit 0: line[2] to line[17], then the six columns at 16 to 21, with the pair
        // for index bit 0 last at 22 and 23.
        for (int k = 2; k < 18; ++k) want |= u32(p.line[k]) << (k - 2);
        for (int c = 0; c < 6; ++c) want |= u32(p.column[c]) << (16 + c);
        want |= u32(p.line[0]) << 22 | u32(p.line[1]) << 23;
        EXPECT_EQ(make_ecc_512byte(d.data()), ~want & 0xFFFFFFu) << seed;

        Parities q = Model(d.data() + 512, 3);
        // Three bytes need index bits 0 and 1 only. The columns sit between the two line pairs, at
        // bits 2 to 7, and the code is 10 bits long.
        u32 want3 = u32(q.line[2]) | u32(q.line[3]) << 1 | u32(q.line[0]) << 8 | u32(q.line[1]) << 9;
        for (int c = 0; c < 6; ++c) want3 |= u32(q.column[c]) << (2 + c);
        EXPECT_EQ(make_ecc_3byte(d.data() + 512), ~want3 & 0x3FFu) << seed;
    }
}

TEST(BootHammingCodes, VoicemateCodeOfManagementHalvesAndWords) {
    std::vector<u8> ones(128, 0xFF);
    EXPECT_EQ(tools_calculate_ecc(ones.data(), 128), 0u);
    for (u32 length : {4u, 128u, 3u, 255u}) {
        auto d = Random(length, length);
        Parities p = Model(d.data(), length);
        // The line pairs stop at seven even for 255 bytes, so index bit 7 has no parity of its
        // own. Unlike the codes above, this one is not complemented.
        const int pairs = length <= 4 ? 2 : 7;
        u32 want = 0;
        for (int k = 0; k < 2 * pairs; ++k) want |= u32(p.line[k]) << k;
        for (int c = 0; c < 6; ++c) want |= u32(p.column[c]) << (16 + c);
        EXPECT_EQ(tools_calculate_ecc(d.data(), length), want) << length;
    }
}

TEST(BootHammingCodes, IceraChunkCode) {
    std::vector<u8> zeros(528, 0), ones(528, 0xFF), abc(528, 0);
    abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
    EXPECT_EQ(mphalnand_ECCCalculate(zeros.data()), 0);
    EXPECT_EQ(mphalnand_ECCCalculate(ones.data()), 0);
    // The XOR of the bytes is 0x60, which makes the four low parities 0, 0, 1, 1, or 0xC. 'a' and
    // 'b' have odd weight, so the XOR of their indices is 1 and lands at bit 4: 0x1C.
    EXPECT_EQ(mphalnand_ECCCalculate(abc.data()), 0x001C);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        auto d = Random(528, seed);
        u32 a = 0, r = 0;
        for (u32 i = 0; i < 528; ++i) {
            a ^= d[i];
            if (__builtin_popcount(d[i]) & 1) r ^= i;
        }
        auto par = [a](std::initializer_list<int> bits) {
            int v = 0;
            for (int b : bits) v ^= (a >> b) & 1;
            return u32(v);
        };
        u32 want = par({0, 1, 5, 6, 7}) | par({1, 3, 4, 7}) << 1 | par({0, 1, 2, 4, 6}) << 2 | par({0, 2, 3, 5}) << 3 |
                   r << 4;
        EXPECT_EQ(mphalnand_ECCCalculate(d.data()), want) << seed;
    }
}

// The 52-bit register shifted right once per message bit, as the format
// describes its own encoder.
u64 ShiftRegister52(const u8* data, u32 bytes) {
    const u64 mask = (u64(0x97479) << 32) | 0x8D860000u;
    u64 reg = 0;
    for (u32 i = 0; i < bytes; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            // Message bits enter lowest bit first and meet the register's low end; the mask's top
            // bit is bit 51, so the result stays within 52 bits.
            u64 feedback = (reg ^ (data[i] >> bit)) & 1u;
            reg >>= 1;
            if (feedback) reg ^= mask;
        }
    return reg;
}

TEST(BootBchCodes, IceraFourBitCode) {
    struct Case {
        const char* name;
        std::vector<u8> chunk;
        u32 lower, upper;
    } cases[] = {
        {"abc", {'a', 'b', 'c'}, 0x9DF49FE0u, 0x000D8FC8u},
        {"528 x FF", std::vector<u8>(528, 0xFF), 0x9E481FF8u, 0x000C77F8u},
        {"520 x FF", std::vector<u8>(520, 0xFF), 0x123D1FB5u, 0x00054C0Au},
    };
    for (auto& c : cases) {
        // Only "abc" is shorter than a chunk; it is padded with zeros to 528, while the 520-byte
        // case keeps its length.
        if (c.chunk.size() < 520) c.chunk.resize(528, 0);
        u64 v = BBMgr_ICERA_4bitECC::Calculate4bitECC(c.chunk.data(), static_cast<u32>(c.chunk.size()));
        EXPECT_EQ(static_cast<u32>(v), c.lower) << c.name;
        EXPECT_EQ(static_cast<u32>(v >> 32), c.upper) << c.name;
    }
    for (unsigned seed = 1; seed <= 10; ++seed) {
        auto d = Random(528, seed);
        // 520 is the length used for a page's last chunk, whose final eight bytes hold its own
        // code.
        for (u32 bytes : {528u, 520u})
            EXPECT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(d.data(), bytes), ShiftRegister52(d.data(), bytes)) << seed;
    }
}

}  // namespace

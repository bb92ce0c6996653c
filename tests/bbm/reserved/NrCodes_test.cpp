// The codes of the NR table pages: the bit-address parities, the 6-byte
// code and the inverted 3-byte code, against their known answers and
// against the bit-by-bit definitions.
#include <gtest/gtest.h>

#include <random>

#include "HammingEcc.h"
#include "NrCases.h"
#include "reserved/BBMgr_Monahans_AtmelECC.h"

namespace {

using Six = std::array<u8, 6>;

std::vector<u8> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

Six Code6(const std::vector<u8>& d, u32 wordSize) {
    Six e{};
    ECC_Monahans_6BYTE(d.data(), e.data(), wordSize);
    return e;
}

TEST(NrCodes, SixByteCodeKnownAnswers) {
    struct Case {
        const char* what;
        u32 wordSize;
        int byte;
        u8 value;  // the only nonzero byte; -1: every byte
        Six code;
    } cases[] = {
        {"all 00", 1, -1, 0x00, {0, 0, 0, 0, 0, 0}},
        {"all FF", 1, -1, 0xFF, {0, 0, 0, 0, 0, 0}},
        {"all FF, 16-bit", 2, -1, 0xFF, {0, 0, 0, 0, 0, 0}},
        {"byte 0 = 01", 1, 0, 0x01, {0x55, 0x55, 0x15, 0x00, 0x00, 0x00}},
        {"byte 1 = 80", 1, 1, 0x80, {0x80, 0xAA, 0xAA, 0x0A, 0x00, 0x00}},
        {"byte 511 = 80", 1, 511, 0x80, {0x00, 0x00, 0x80, 0xAA, 0xAA, 0x0A}},
        // Bus word 0x8000 high byte first: the same bit as byte 1 = 80 on 8 bits.
        {"16-bit word 8000", 2, 0, 0x80, {0x80, 0xAA, 0xAA, 0x0A, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        std::vector<u8> d(512, c.byte < 0 ? c.value : 0);
        if (c.byte >= 0) d[c.byte] = c.value;
        EXPECT_EQ(Code6(d, c.wordSize), c.code) << c.what;
    }
}

TEST(NrCodes, SixByteCodeFollowsItsDefinitionOnBothBuses) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        auto d = RandomBytes(512, seed);
        for (u32 w : {1u, 2u}) EXPECT_EQ(Code6(d, w), nrtest::Ref6Byte(d.data(), w)) << seed << " " << w;
    }
    // A 16-bit sector is the 8-bit sector with its byte pairs exchanged.
    auto d = RandomBytes(512, 99);
    auto swapped = d;
    for (size_t k = 0; k < 512; k += 2) std::swap(swapped[k], swapped[k + 1]);
    EXPECT_EQ(Code6(d, 1), Code6(swapped, 2));
}

// One flipped data bit changes exactly one parity of each of its class's
// 11 pairs, and none of the other class.
TEST(NrCodes, SixByteCodeSingleBitFlipTouchesOnlyItsClass) {
    auto base = RandomBytes(512, 5);
    const Six ref = Code6(base, 1);
    auto bits = [](const Six& s) {
        u64 e = 0;
        for (int n = 0; n < 6; ++n) e |= static_cast<u64>(s[n]) << (8 * n);
        return e;
    };
    for (int byte : {0, 1, 2, 255, 256, 510, 511})
        for (int bit = 0; bit < 8; ++bit) {
            auto d = base;
            d[byte] ^= static_cast<u8>(1u << bit);
            u64 diff = bits(Code6(d, 1)) ^ bits(ref);
            int b = 8 * (byte & 1) + bit, c = b % 2, p = 8 * (byte / 2) + b / 2;
            u64 want = 0;
            for (int i = 0; i < 11; ++i) want |= 1ull << (((p >> i) & 1 ? 22 : 0) + 2 * i + c);
            EXPECT_EQ(diff, want) << byte << " " << bit;
        }
}

TEST(NrCodes, BitAddressParitiesOfOneAndTwoClasses) {
    // A brute-force count over every bit of random data, for both classes
    // and both byte orders.
    auto d = RandomBytes(512, 3);
    for (u32 classes : {1u, 2u})
        for (u32 byteXor : {0u, 1u, 3u}) {
            const u32 width = classes == 1 ? 12 : 11;
            u32 ones[2] = {}, zeros[2] = {};
            for (u32 i = 0; i < 512; ++i)
                for (u32 j = 0; j < 8; ++j) {
                    if (!((d[i] >> j) & 1)) continue;
                    u32 n = 8 * (i ^ byteXor) + j, c = n % classes, a = n / classes;
                    ones[c] ^= a;
                    zeros[c] ^= ~a & ((1u << width) - 1);
                }
            BitAddressParities p[2];
            BitAddressParity(d.data(), 512, byteXor, classes, width, p);
            for (u32 c = 0; c < classes; ++c) {
                EXPECT_EQ(p[c].ones, ones[c]) << classes << " " << byteXor << " " << c;
                EXPECT_EQ(p[c].zeros, zeros[c]) << classes << " " << byteXor << " " << c;
            }
        }
    // 12-bit addresses of one code: bit 0 of byte 0 alone has every
    // complement bit set; bit 7 of byte 511 alone every address bit.
    std::vector<u8> one(512, 0);
    one[0] = 0x01;
    BitAddressParities p;
    BitAddressParity(one.data(), 512, 0, 1, 12, &p);
    EXPECT_EQ(p.ones, 0u);
    EXPECT_EQ(p.zeros, 0xFFFu);
    one[0] = 0;
    one[511] = 0x80;
    BitAddressParity(one.data(), 512, 0, 1, 12, &p);
    EXPECT_EQ(p.ones, 0xFFFu);
    EXPECT_EQ(p.zeros, 0u);
}

TEST(NrCodes, Compute256FollowsItsDefinition) {
    std::vector<u8> zeros(256, 0x00), ones(256, 0xFF);
    u8 e[3];
    Compute256(zeros.data(), e);
    EXPECT_EQ((std::array<u8, 3>{e[0], e[1], e[2]}), (std::array<u8, 3>{0xFF, 0xFF, 0xFF}));
    Compute256(ones.data(), e);
    EXPECT_EQ((std::array<u8, 3>{e[0], e[1], e[2]}), (std::array<u8, 3>{0xFF, 0xFF, 0xFF}));
    for (unsigned seed = 1; seed <= 20; ++seed) {
        auto d = RandomBytes(256, seed);
        Compute256(d.data(), e);
        EXPECT_EQ((std::array<u8, 3>{e[0], e[1], e[2]}), nrtest::RefCompute256(d.data())) << seed;
    }
    // A single 1-bit: byte 0x81 bit 0 has line address 1000 0001.
    std::vector<u8> d(256, 0);
    d[0x81] = 0x01;
    Compute256(d.data(), e);
    EXPECT_EQ((std::array<u8, 3>{e[0], e[1], e[2]}), nrtest::RefCompute256(d.data()));
    EXPECT_EQ(e[0], static_cast<u8>(~0x95));  // LP15 LP12 LP10 LP8: address bit 7 set, 6-4 clear
    EXPECT_EQ(e[1], static_cast<u8>(~0x56));  // LP6 LP4 LP2 LP1: bits 3-1 clear, bit 0 set
}

TEST(NrCodes, TwoThreeByteCodesTakeEachHalfWithItsPairsExchanged) {
    auto d = RandomBytes(512, 11);
    u8 ecc[6];
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(d.data(), ecc);
    for (int h = 0; h < 2; ++h) {
        std::vector<u8> half(d.begin() + 256 * h, d.begin() + 256 * (h + 1));
        for (size_t k = 0; k < 256; k += 2) std::swap(half[k], half[k + 1]);
        auto want = nrtest::RefCompute256(half.data());
        EXPECT_EQ((std::array<u8, 3>{ecc[3 * h], ecc[3 * h + 1], ecc[3 * h + 2]}), want) << h;
    }
    std::vector<u8> erased(512, 0xFF);
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(erased.data(), ecc);
    for (u8 b : ecc) EXPECT_EQ(b, 0xFF);
}

}  // namespace

// The BCH encoder against the algebra of the code: textbook generators, a
// generator with the designed roots, codewords whose syndromes vanish, and
// the boot-ROM code's known answers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BCH.h"

namespace {

// GF(2^m) arithmetic of the test's own, by repeated shifting.
struct Field {
    int m;
    u32 poly;
    std::vector<u32> exp, log;
    Field(int m_, u32 poly_) : m(m_), poly(poly_), exp(2u << m_), log(1u << m_) {
        u32 order = (1u << m) - 1, v = 1;
        for (u32 e = 0; e < 2 * order; ++e) {
            exp[e] = v;
            if (e < order) log[v] = e;
            v <<= 1;
            if (v >> m) v ^= poly;
        }
    }
    u32 Order() const { return (1u << m) - 1; }
    u32 Mul(u32 a, u32 b) const { return a && b ? exp[log[a] + log[b]] : 0; }
    u32 Pow(u32 e) const { return exp[e % Order()]; }
    // A binary polynomial (index = power) evaluated at x.
    u32 Eval(const std::vector<int>& coeffs, u32 x) const {
        u32 acc = 0;
        for (size_t k = coeffs.size(); k-- > 0;) acc = Mul(acc, x) ^ static_cast<u32>(coeffs[k]);
        return acc;
    }
};

// Remainder of a binary polynomial by g, bit by bit.
std::vector<int> LongDivision(std::vector<int> dividend, const std::vector<int>& g) {
    const size_t r = g.size() - 1;
    for (size_t i = dividend.size(); i-- > r;)
        if (dividend[i])
            for (size_t j = 0; j <= r; ++j) dividend[i - r + j] ^= g[j];
    dividend.resize(r);
    return dividend;
}

std::vector<int> BitsOf(u64 v) {
    std::vector<int> c;
    for (; v; v >>= 1) c.push_back(static_cast<int>(v & 1));
    return c;
}

TEST(BCH, TextbookGenerators) {
    // The (15, 7) and (15, 5) codes over GF(16) with x^4 + x + 1.
    EXPECT_EQ(BCH(4, 0x13, 2, 7).Generator(), BitsOf(0x1D1));
    EXPECT_EQ(BCH(4, 0x13, 3, 5).Generator(), BitsOf(0x537));
}

TEST(BCH, BootRomGeneratorHasTheDesignedRoots) {
    BCH code;
    const auto& g = code.Generator();
    ASSERT_EQ(g.size(), 241u);
    EXPECT_EQ(code.ParityBits(), 240);
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[240], 1);
    for (int c : g) EXPECT_TRUE(c == 0 || c == 1);
    Field f(15, 0x8003);
    for (u32 j = 1; j <= 32; ++j) EXPECT_EQ(f.Eval(g, f.Pow(j)), 0u) << "alpha^" << j;
    // A binary monic polynomial of degree 240 with these roots is the least
    // common multiple of their minimal polynomials; its known value:
    const std::string hex = "1464a5f88435b6ff6eb11fabf673f6ae2f02bf3ecbe322a13b6f3e9ee7741";
    std::vector<int> known;
    for (size_t k = hex.size(); k-- > 0;) {
        int nibble = std::stoi(hex.substr(k, 1), nullptr, 16);
        for (int b = 0; b < 4; ++b) known.push_back((nibble >> b) & 1);
    }
    known.resize(241);
    EXPECT_EQ(g, known);
    EXPECT_EQ(code.Roots().size(), 240u);
    EXPECT_EQ(code.Roots().front(), 1);
}

std::vector<u8> Parity(const std::vector<u8>& data) {
    std::vector<u8> p(30, 0xEE);
    CalBootRomEcc(data.data(), p.data());
    return p;
}

std::vector<u8> Hex(const std::string& s) {
    std::vector<u8> v;
    for (size_t k = 0; k + 1 < s.size(); k += 2) v.push_back(static_cast<u8>(std::stoi(s.substr(k, 2), nullptr, 16)));
    return v;
}

// The codeword c(x) = M(x) x^240 + R(x) in the bit placement of the boot
// ROM: data byte i bit j is the power 16639 - 8i - j + 240, parity byte i
// bit j the power 8i + 7 - j.
std::vector<int> Codeword(const std::vector<u8>& data, const std::vector<u8>& parity) {
    std::vector<int> c(16880, 0);
    for (int i = 0; i < 2080; ++i)
        for (int j = 0; j < 8; ++j) c[16639 - 8 * i - j + 240] = (data[i] >> j) & 1;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 8; ++j) c[8 * i + 7 - j] = (parity[i] >> j) & 1;
    return c;
}

TEST(BCH, BootRomParityMakesCodewords) {
    Field f(15, 0x8003);
    std::mt19937 rng(5);
    std::vector<u8> random(2080);
    for (auto& b : random) b = static_cast<u8>(rng());
    std::vector<u8> firstBit(2080, 0);
    firstBit[0] = 0x01;
    for (const auto* data : {&random, &firstBit}) {
        auto c = Codeword(*data, Parity(*data));
        for (u32 j = 1; j <= 32; ++j) ASSERT_EQ(f.Eval(c, f.Pow(j)), 0u) << "syndrome " << j;
    }
}

TEST(BCH, BootRomKnownAnswers) {
    EXPECT_EQ(Parity(std::vector<u8>(2080, 0)), std::vector<u8>(30, 0));

    // x^0 of the message: the parity is x^240 mod g, g without its top term.
    std::vector<u8> last(2080, 0);
    last[2079] = 0x80;
    BCH code;
    std::vector<u8> fromG(30, 0);
    for (int k = 0; k < 240; ++k)
        if (code.Generator()[k]) fromG[k / 8] = static_cast<u8>(fromG[k / 8] | (0x80 >> (k % 8)));
    EXPECT_EQ(Parity(last), fromG);

    std::vector<u8> first(2080, 0);
    first[0] = 0x01;
    EXPECT_EQ(Parity(first), Hex("00550bae7836a75c39f8c5a79429b7fd80e01d5727edd6ae0431e1ede9f3"));
    EXPECT_EQ(Parity(std::vector<u8>(2080, 0xFF)),
              Hex("fc875c7f5da4ed539f0199e81412e8cfd71b5d58123ef8c16f6cbe08c4ed"));
}

TEST(BCH, BootRomParityIsLinear) {
    std::mt19937 rng(9);
    std::vector<u8> a(2080), b(2080), x(2080);
    for (int k = 0; k < 2080; ++k) {
        a[k] = static_cast<u8>(rng());
        b[k] = static_cast<u8>(rng());
        x[k] = a[k] ^ b[k];
    }
    auto pa = Parity(a), pb = Parity(b), px = Parity(x);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(px[k], pa[k] ^ pb[k]) << k;
}

// The table-driven remainder against plain long division by the generator,
// over a field of another size and a parity that is not whole bytes.
TEST(BCH, RemainderMatchesLongDivision) {
    BCH code(13, 0x201B, 4, 512 * 8);
    ASSERT_EQ(code.ParityBits(), 52);
    Field f(13, 0x201B);
    for (u32 j = 1; j <= 8; ++j) EXPECT_EQ(f.Eval(code.Generator(), f.Pow(j)), 0u) << j;

    std::mt19937 rng(3);
    std::vector<u8> data(64);
    for (auto& b : data) b = static_cast<u8>(rng());
    for (BCH::BitOrder order : {BCH::MSB_FIRST, BCH::LSB_FIRST}) {
        const int r = 52;
        std::vector<int> msg(data.size() * 8 + r, 0);
        int power = static_cast<int>(msg.size()) - 1;
        for (u8 byte : data)
            for (int j = 0; j < 8; ++j, --power)
                msg[power] = order == BCH::MSB_FIRST ? (byte >> (7 - j)) & 1 : (byte >> j) & 1;
        std::vector<int> rem = LongDivision(msg, code.Generator());
        std::vector<u8> want(7, 0);
        for (int k = 0; k < r; ++k) {
            int pos = r - 1 - k;
            if (rem[k]) want[pos / 8] = static_cast<u8>(want[pos / 8] | (0x80 >> (pos % 8)));
        }
        std::vector<u8> got(7, 0xEE);
        code.Remainder(data.data(), static_cast<u32>(data.size()), order, got.data());
        EXPECT_EQ(got, want) << (order == BCH::MSB_FIRST ? "msb first" : "lsb first");
    }
}

}  // namespace

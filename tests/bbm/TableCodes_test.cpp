// The table-page codes against the answers the formats are known by, and
// each against a second, bit-serial implementation on random data: the
// Reed-Solomon encoder and the NFC chunk code, the CRCs, the GF(2^13) BCH
// forms and the table Hamming codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BCH.h"
#include "Crc.h"
#include "HammingEcc.h"
#include "NfcEcc.h"
#include "ReedSolomon.h"

namespace {

using Bytes = std::vector<u8>;

// Turns hex text into bytes, two digits at a time. Spaces may stand between bytes but not inside
// one: "42627430 01" gives five bytes. Non-hex text makes std::stoi throw.
Bytes Hex(const std::string& s) {
    Bytes v;
    for (size_t k = 0; k < s.size();) {
        if (s[k] == ' ') {
            ++k;
            continue;
        }
        v.push_back(static_cast<u8>(std::stoi(s.substr(k, 2), nullptr, 16)));
        k += 2;
    }
    return v;
}

// The terminating zero is not included, so "abc" gives three bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Fill(size_t n, u8 v) { return Bytes(n, v); }

// The same seed gives the same bytes on each run, so a failure can be repeated from the seed in
// its message.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// Puts the most significant byte first, so that a CRC compares with its value as usually printed.
Bytes BE32(u32 v) { return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)}; }
Bytes BE16(u32 v) { return {static_cast<u8>(v >> 8), static_cast<u8>(v)}; }

// The NFC chunk's nine parity bytes.
Bytes Nfc(const Bytes& chunk519) {
    // Works on a copy extended to the full chunk size, because the callers pass only the 519 bytes
    // that the code covers.
    Bytes c = chunk519;
    c.resize(kNfcChunkBytes, 0x5A);
    // The 0xEE filling makes a parity byte that was not written show up in the comparison.
    Bytes p(kNfcParityBytes, 0xEE);
    NfcChunkParity(c.data(), p.data());
    return p;
}

// The GF(2^10) sector code: byte symbols, P = m mod g, the 80-bit number
// sum P_k 2^(10k) little-endian in ten bytes.
Bytes Rs10Sector(const Bytes& data512) {
    // Static, so the coder is built on the first call and shared by later ones.
    static const ReedSolomon rs(10, 0x409, 1, 8);
    // Each byte becomes one 10-bit symbol with its upper two bits zero; the bytes are not packed
    // into a continuous bit stream as in the NFC code.
    std::vector<u16> symbols(data512.begin(), data512.end());
    u16 parity[8];
    rs.Encode(symbols.data(), static_cast<u32>(symbols.size()), parity);
    Bytes out(10, 0);
    // Encode gives the highest power first, so P_k is parity[7 - k]. Its bit b becomes bit 10k + b
    // of the number: bit 0 of P_1 is bit 10, which is bit 2 of out[1]. Eight symbols of ten bits
    // fill the ten bytes exactly.
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 10; ++b)
            if ((parity[7 - k] >> b) & 1) out[(10 * k + b) / 8] |= static_cast<u8>(1u << ((10 * k + b) % 8));
    return out;
}

// Runs one of the BCH functions that take a data and a parity pointer; n must be the number of
// parity bytes that function writes.
Bytes Bch(void (*code)(const u8*, u8*), const Bytes& in, size_t n) {
    Bytes out(n, 0xEE);
    code(in.data(), out.data());
    return out;
}

struct Vector {
    const char* what;
    // A function rather than a finished value, so the code under test runs inside the checking
    // loop, where the answer is tied to its name.
    std::function<Bytes()> got;
    const char* want;
};

// Fixed inputs with fixed answers. They catch a mistake that the code and its bit-serial twin
// further down might have in common, which a comparison of the two could not show.
TEST(TableCodes, KnownAnswers) {
    const Bytes blank512 = Fill(512, 0xFF);
    // 512 data bytes and 7 spare bytes make up the 519 that the NFC code covers. The lambdas hold
    // these vectors by reference, which is sound because they run before the test returns.
    const Bytes mainSig = Concat(blank512, Hex("42627430 01 FFFF"));
    const Bytes mirrorSig = Concat(blank512, Hex("31746242 01 FFFF"));
    const Vector vectors[] = {
        {"NFC erased chunk", [] { return Nfc(Fill(519, 0xFF)); }, "FF FF FF FF FF FF FF FF FF"},
        {"NFC main signature chunk", [&] { return Nfc(mainSig); }, "C8 7C A1 AC F5 D9 62 B7 EB"},
        {"NFC mirror signature chunk", [&] { return Nfc(mirrorSig); }, "C8 2B 8B C6 30 9A EB 9B 35"},
        {"RS GF(2^10) 512 x FF", [&] { return Rs10Sector(blank512); }, "3F 27 56 F5 29 D8 61 D9 9D 14"},
        {"CRC-16 0x8005/0x4F4E abc", [] { auto t = Text("abc"); return BE16(Crc16_8005_4F4E(t.data(), 3)); }, "6B11"},
        {"CRC-16 0x8005/0x4F4E empty list page, stored 34 F7",
         [] { auto t = Hex("BADDB10C 0000"); return BE16(Crc16_8005_4F4E(t.data(), t.size())); }, "F734"},
        {"CRC-16/MCRF4XX check", [] { auto t = Text("123456789"); return BE16(Crc16Mcrf4xx(t.data(), 9)); }, "6F91"},
        {"CRC-32/MPEG-2 check", [] { auto t = Text("123456789"); return BE32(Crc32Mpeg2(t.data(), 9)); }, "0376E6E7"},
        {"CRC-32 check", [] { auto t = Text("123456789"); return BE32(Crc32Reflected(t.data(), 9)); }, "CBF43926"},
        {"CRC-32 without final XOR check",
         [] { auto t = Text("123456789"); return BE32(Crc32ReflectedNoFinal(t.data(), 9)); }, "340BC6D9"},
        {"crc32word abcd + zero word", [] { auto t = Hex("61626364 00000000"); return BE32(crc32word(t.data(), 8)); },
         "B7BAF840"},
        {"crc32word 2044 x FF", [] { auto t = Fill(2044, 0xFF); return BE32(crc32word(t.data(), 2044)); }, "AD352FE5"},
        {"crc32word one word is itself", [] { auto t = Hex("12345678"); return BE32(crc32word(t.data(), 4)); },
         "12345678"},
        {"crc32word odd length", [] { auto t = Fill(6, 0); return BE32(crc32word(t.data(), 6)); }, "FFFFFFFF"},
        {"crc32word empty", [] { auto t = Fill(4, 0); return BE32(crc32word(t.data(), 0)); }, "FFFFFFFF"},
        {"augmented CRC-32 empty list page",
         [] {
             // 12 bytes of heading and 2036 of 0xFF make a full page of 2048.
             auto t = Concat(Hex("CEFAADBA 00000000 AFDEFECA"), Fill(2036, 0xFF));
             return BE32(Crc32MpegAugmented(t.data(), t.size()));
         },
         "C56225A0"},
        {"augmented CRC-32 of 4 bytes is them",
         [] { auto t = Hex("DEADBEEF"); return BE32(Crc32MpegAugmented(t.data(), 4)); }, "DEADBEEF"},
        {"augmented CRC-32 too short", [] { auto t = Hex("DEAD"); return BE32(Crc32MpegAugmented(t.data(), 2)); },
         "FFFFFFFF"},
        {"BCH t=8 512 x FF", [&] { return Bch(BCH_8bits_m13, blank512, 13); }, "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
        {"BCH t=8 512 x 00", [] { return Bch(BCH_8bits_m13, Fill(512, 0), 13); }, "00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"BCH t=8 abc", [] { return Bch(BCH_8bits_m13, Concat(Text("abc"), Fill(509, 0)), 13); },
         "73 8D 2F 17 14 2E 8A 1C EA 1D 9C 56 AF"},
        {"BCH t=8 pair order 515 x FF",
         [] {
             // 515 bytes are the 512 of the chunk and the 3 spare bytes, handed over as two
             // pointers into one buffer.
             Bytes p(13, 0xEE), d = Fill(515, 0xFF);
             Ecc_13B_BCH(d.data(), d.data() + 512, p.data());
             return p;
         },
         "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43"},
        {"BCH t=8 pair order abc",
         [] {
             Bytes p(13, 0xEE), d = Concat(Text("abc"), Fill(512, 0));
             Ecc_13B_BCH(d.data(), d.data() + 512, p.data());
             return p;
         },
         "7B C0 07 DB 3E 0E 54 52 21 B0 7D 73 4D"},
        {"BCH t=4 0x2E91 zeros", [] { return Bch(BCH_4bits_m13, Fill(512, 0), 8); }, "00 00 00 00 00 00 00 00"},
        {"BCH t=4 0x2E91 abc", [] { return Bch(BCH_4bits_m13, Concat(Text("abc"), Fill(509, 0)), 8); },
         "C0 9E 4F 41 EE D2 50 00"},
        {"BCH t=4 0x2E91 512 x FF", [&] { return Bch(BCH_4bits_m13, blank512, 8); }, "E6 AB A8 AE 6F 98 90 00"},
        {"BCH t=4 i.MX51 all FF", [] { return Bch(ECC_Skip_iMX51_8BYTE, Fill(520, 0xFF), 8); }, "FF FF FF FF FF FF FF FF"},
        {"BCH t=4 i.MX51 zeros", [] { return Bch(ECC_Skip_iMX51_8BYTE, Fill(520, 0), 8); }, "FB 9B 27 E6 89 1E FF CF"},
        {"BCH t=4 i.MX51 blank main",
         [&] { return Bch(ECC_Skip_iMX51_8BYTE, Concat(blank512, Hex("42627430 01 FFFFFF")), 8); },
         "53 63 F5 8A C1 18 FF 8F"},
        {"BCH t=4 i.MX51 blank mirror",
         [&] { return Bch(ECC_Skip_iMX51_8BYTE, Concat(blank512, Hex("31746242 01 FFFFFF")), 8); },
         "25 50 13 AD 3D 2D FF 4F"},
        {"make_ecc_3byte Bbt", [] { auto t = Text("Bbt"); return BE16(static_cast<u32>(make_ecc_3byte(t.data()))); },
         "01AA"},
        {"make_ecc_512byte 512 x FF", [&] { return BE32(static_cast<u32>(make_ecc_512byte(blank512.data()))); },
         "00FFFFFF"},
        {"make_ecc_512byte byte 0 bit 0",
         [] {
             auto t = Fill(512, 0);
             // One set bit at address 0 flips the parities of the groups that contain it. Stored
             // inverted, those become 0 and their partners stay 1, which gives the alternating
             // 0xAAAAAA.
             t[0] = 1;
             return BE32(static_cast<u32>(make_ecc_512byte(t.data())));
         },
         "00AAAAAA"},
        {"ComputeECC_V1 512 x FF",
         [&] {
             Bytes e(4, 0xEE);
             ComputeECC_V1(blank512.data(), e.data(), 0);
             return e;
         },
         "FF FF FF FF"},
        {"ComputeECC_V1 byte 0 bit 0 at offset 528",
         [] {
             // Only the 512 bytes from 528 on are cleared. If the offset were ignored, the 0xA5
             // bytes at the start would be summed instead; their parities are even, and the answer
             // would be four bytes of FF.
             Bytes page = Fill(1056, 0xA5), e(4, 0xEE);
             std::fill(page.begin() + 528, page.begin() + 1040, 0);
             page[528] = 1;
             ComputeECC_V1(page.data(), e.data(), 528);
             return e;
         },
         "FF FF F0 00"},
    };
    // Uses EXPECT so that one wrong answer does not hide the vectors after it.
    for (const auto& v : vectors) EXPECT_EQ(v.got(), Hex(v.want)) << v.what;
}

// ---- Reed-Solomon ----------------------------------------------------------

// GF(2^m) by shifting, no tables.
struct SlowField {
    int m;
    // Includes the x^m term: for m = 9, 0x211 has bit 9 set. Mul depends on that to bring a
    // product back below 2^m.
    u32 poly;
    // Adds up shifted copies of a, one for each set bit of b, reducing after every shift. The
    // operand a must already be below 2^m.
    u32 Mul(u32 a, u32 b) const {
        u32 r = 0;
        for (; b; b >>= 1) {
            if (b & 1) r ^= a;
            a <<= 1;
            // The XOR removes bit m together with the overflow. In GF(2^9), 0x100 doubled is
            // 0x200, and 0x200 ^ 0x211 leaves 0x011.
            if (a >> m) a ^= poly;
        }
        return r;
    }
    // Power of the element 2, called a in the comments here, by e multiplications; e = 0 gives 1.
    u32 Pow(u32 e) const {
        u32 r = 1;
        while (e--) r = Mul(r, 2);
        return r;
    }
};

// Remainder of sum symbols[i] x^(n - 1 - i + roots) by prod (x + a^(first+i)),
// highest power first, by schoolbook long division.
std::vector<u16> SlowRsParity(const SlowField& f, int first, int roots, const std::vector<u16>& symbols) {
    // Starts as the constant 1 and is multiplied by one factor (x + root) per pass, ending with
    // roots + 1 coefficients of which the last is 1.
    std::vector<u32> g(1, 1);  // low first
    for (int i = 0; i < roots; ++i) {
        u32 root = f.Pow(static_cast<u32>(first + i));
        std::vector<u32> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            // The shifted copy is the product with x, and the next line adds the product with the
            // root. Adding is XOR in this field, so the sign of the root does not matter.
            next[k + 1] ^= g[k];
            next[k] ^= f.Mul(g[k], root);
        }
        g = next;
    }
    std::vector<u32> work(symbols.begin(), symbols.end());  // highest first
    // The zeros appended here multiply the message by x^roots and leave room for the remainder.
    work.resize(symbols.size() + roots, 0);
    for (size_t i = 0; i < symbols.size(); ++i) {
        // The generator's leading coefficient is 1, so the current top coefficient is itself the
        // quotient digit and no field inverse is needed.
        u32 q = work[i];
        if (!q) continue;
        // g is stored low first and work high first, hence roots - k. At k = 0 the factor is 1,
        // which clears work[i].
        for (int k = 0; k <= roots; ++k) work[i + k] ^= f.Mul(q, g[roots - k]);
    }
    // The last roots places hold the remainder, highest power first, the same order as Encode's
    // output.
    return std::vector<u16>(work.end() - roots, work.end());
}

// Two separate checks: the parity must equal that of long division, and message plus parity must
// be divisible by the generator, which is tested by evaluating at each of its roots.
TEST(TableCodes, ReedSolomonMatchesLongDivisionAndMakesCodewords) {
    struct Code {
        int m;
        u32 poly;
        int first, roots;
    };
    // The NFC and sector codes, a code from a^0, and register widths of
    // one to five words.
    const Code codes[] = {{9, 0x211, 1, 8}, {10, 0x409, 1, 8}, {10, 0x409, 0, 6}, {8, 0x11D, 0, 4},
                          {8, 0x11D, 1, 3}, {10, 0x409, 1, 16}, {12, 0x1053, 5, 19}};
    for (const auto& c : codes) {
        SCOPED_TRACE("m " + std::to_string(c.m) + " first " + std::to_string(c.first) + " roots " +
                     std::to_string(c.roots));
        SlowField f{c.m, c.poly};
        ReedSolomon rs(c.m, c.poly, c.first, c.roots);
        std::mt19937 rng(static_cast<unsigned>(c.m * 100 + c.roots));
        for (int round = 0; round < 4; ++round) {
            // Lengths run from 50 to 549 symbols. That exceeds the 255 of a natural GF(2^8) code
            // word, but both checks concern polynomial division and hold at any length.
            std::vector<u16> sym(50 + rng() % 500);
            // The mask keeps each symbol inside the field; larger values would not be elements of
            // it.
            for (auto& s : sym) s = static_cast<u16>(rng() & ((1u << c.m) - 1));
            // Filled with a value outside all the fields used here, so that a parity symbol left
            // unwritten cannot match.
            std::vector<u16> got(c.roots, 0xEEEE);
            rs.Encode(sym.data(), static_cast<u32>(sym.size()), got.data());
            ASSERT_EQ(got, SlowRsParity(f, c.first, c.roots, sym));
            // The code word vanishes at every root.
            std::vector<u16> word = sym;
            word.insert(word.end(), got.begin(), got.end());
            for (int i = 0; i < c.roots; ++i) {
                // Horner's scheme: multiply by x, add the next symbol, beginning with the highest
                // power. A result of 0 means that x is a root of the word.
                u32 x = f.Pow(static_cast<u32>(c.first + i)), acc = 0;
                for (u16 s : word) acc = f.Mul(acc, x) ^ s;
                ASSERT_EQ(acc, 0u) << "root " << i;
            }
        }
    }
}

TEST(TableCodes, NfcGeneratorIsTheKnownOne) {
    ReedSolomon rs(9, 0x211, 1, 8);
    // Exponents of a for g0 to g7, lowest power first. The constant term is the product of the
    // roots a^1 to a^8, thus a^(1 + 2 + ... + 8) = a^36, the first number here.
    const u32 logs[8] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(rs.Generator()[k], rs.Exp(logs[k])) << "g" << k;
    ReedSolomon rs10(10, 0x409, 1, 8);
    // Eight values for a generator of degree 8: the leading 1 is not part of what Generator
    // returns.
    EXPECT_EQ(rs10.Generator(), (std::vector<u16>{836, 587, 58, 928, 663, 323, 51, 510}));
}

// The NFC code from its text: complement, stream bit n = bit n % 8 of byte
// n / 8, symbol j = stream bits 9j .. 9j + 8, then the same packing back.
Bytes SlowNfc(const Bytes& chunk) {
    std::vector<int> bits;
    // Reads 519 bytes, 4152 bits, complemented before coding. An erased chunk of 0xFF thus becomes
    // all zero symbols.
    for (int i = 0; i < 519; ++i)
        for (int b = 0; b < 8; ++b) bits.push_back(((~chunk[i]) >> b) & 1);
    std::vector<u16> sym;
    for (size_t j = 0; 9 * j < bits.size(); ++j) {
        u16 s = 0;
        // 4152 is not a multiple of 9. Symbol 461 begins at bit 4149 and finds only three bits,
        // the top ones of byte 518; the bounds check leaves its upper six bits zero.
        for (int b = 0; b < 9 && 9 * j + b < bits.size(); ++b) s = static_cast<u16>(s | (bits[9 * j + b] << b));
        sym.push_back(s);
    }
    EXPECT_EQ(sym.size(), 462u);
    auto r = SlowRsParity(SlowField{9, 0x211}, 1, 8, sym);
    std::vector<int> out;
    // Parity symbols are unpacked highest power first but bit 0 first within a symbol, giving 8 x
    // 9 = 72 bits for nine bytes.
    for (u16 s : r)
        for (int b = 0; b < 9; ++b) out.push_back((s >> b) & 1);
    Bytes p(9, 0);
    for (int n = 0; n < 72; ++n) p[n / 8] = static_cast<u8>(p[n / 8] | (out[n] << (n % 8)));
    // The second complement turns the zero parity of an erased chunk into 0xFF, so erased flash is
    // a valid code word without anything being written.
    for (auto& b : p) b = static_cast<u8>(~b);
    return p;
}

TEST(TableCodes, NfcChunkCodeMatchesItsBitSerialForm) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Bytes chunk = Random(519, seed);
        ASSERT_EQ(Nfc(chunk), SlowNfc(chunk)) << "seed " << seed;
    }
    // Byte 518's high bits are the last symbol on their own; bytes 519 and
    // up never count.
    Bytes chunk = Fill(528, 0xFF);
    const Bytes blank = Nfc(chunk);
    for (int bit = 0; bit < 8; ++bit) {
        Bytes c = chunk;
        // Flips one bit at a time. Bits 5 to 7 fall into the short last symbol, which would be the
        // one lost if only whole symbols were coded.
        c[518] = static_cast<u8>(c[518] ^ (1u << bit));
        EXPECT_NE(Nfc(c), blank) << "byte 518 bit " << bit;
    }
    Bytes tail = chunk;
    // Changes the nine bytes behind the covered range from 0xFF to 0; the parity must stay that of
    // the blank chunk.
    for (int k = 519; k < 528; ++k) tail[k] = 0;
    Bytes p(9, 0xEE);
    NfcChunkParity(tail.data(), p.data());
    EXPECT_EQ(p, blank);
    // The parity may be written over the chunk's own parity bytes.
    Bytes self = Random(528, 9);
    // Input and output lie in the same buffer. SlowNfc reads only the first 519 bytes, so it can
    // still be run on the chunk afterwards.
    NfcChunkParity(self.data(), self.data() + 519);
    EXPECT_EQ(Bytes(self.begin() + 519, self.end()), SlowNfc(self));
}

// ---- CRCs -------------------------------------------------------------------

u32 ReflectBits(u32 v, int width) {
    u32 r = 0;
    // Bit k moves to width - 1 - k, so 0x01 at width 8 becomes 0x80; bits above the width are
    // dropped.
    for (int k = 0; k < width; ++k) r |= ((v >> k) & 1u) << (width - 1 - k);
    return r;
}

// The parameter model literally: each byte (reflected if so), bit 7 first,
// into a register of the width; the register reflected at the end if so.
u32 SlowCrc(int width, u32 poly, u32 init, bool reflected, u32 xorOut, const Bytes& data) {
    // 64-bit arithmetic is needed for width 32, where the mask is built from a shift by 32 that a
    // 32-bit value does not allow.
    const u64 top = u64(1) << (width - 1), mask = (u64(1) << width) - 1;
    // The initial value goes in as given, even for a reflected CRC. With an uneven value such as
    // 0xB2AA, reflecting it first would give a different result.
    u64 reg = init & mask;
    for (u8 byte : data) {
        u32 b = reflected ? ReflectBits(byte, 8) : byte;
        for (int k = 7; k >= 0; --k) {
            // The bit leaving the register is combined with the data bit, so no zero bits have to
            // be appended to the message. The test has to come before the shift discards the top
            // bit.
            bool bit = ((b >> k) & 1u) != ((reg & top) != 0);
            reg = (reg << 1) & mask;
            if (bit) reg ^= poly;
        }
    }
    u32 out = static_cast<u32>(reg);
    // Reflection comes before the final XOR; the other order would differ for an uneven xorOut
    // such as 0x1234.
    if (reflected) out = ReflectBits(out, width);
    return (out ^ xorOut) & static_cast<u32>(mask);
}

TEST(TableCodes, CrcsMatchTheBitSerialModel) {
    struct Params {
        int width;
        u32 poly, init;
        bool reflected;
        u32 xorOut;
    };
    // The presets' parameters, and uneven ones: an asymmetric initial
    // value reflected, odd widths.
    const Params params[] = {{16, 0x8005, 0x4F4E, false, 0},         {16, 0x1021, 0xFFFF, true, 0},
                             {32, 0x04C11DB7, 0xFFFFFFFF, false, 0}, {32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF},
                             {16, 0x8005, 0xB2AA, true, 0x1234},     {24, 0x864CFB, 0xB704CE, false, 0},
                             {12, 0x80F, 0x123, true, 0xFFF},        {8, 0x07, 0x5A, false, 0x55}};
    for (const auto& p : params) {
        Crc crc(p.width, p.poly, p.init, p.reflected, p.xorOut);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // Lengths of 37, 74 and 111 bytes, each longer than the 5 bytes taken off for the
            // split below.
            Bytes d = Random(seed * 37, seed);
            EXPECT_EQ(crc.Compute(d.data(), d.size()), SlowCrc(p.width, p.poly, p.init, p.reflected, p.xorOut, d))
                << "width " << p.width << " poly " << std::hex << p.poly;
            // Split over two buffers.
            u32 reg = crc.Update(crc.Start(), d.data(), 5);
            // The register handed from one Update to the next must be the unfinished one. Finish
            // is applied once, at the end.
            EXPECT_EQ(crc.Finish(crc.Update(reg, d.data() + 5, d.size() - 5)), crc.Compute(d.data(), d.size()));
        }
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        Bytes d = Random(100 + seed, seed);
        EXPECT_EQ(Crc16_8005_4F4E(d.data(), d.size()), SlowCrc(16, 0x8005, 0x4F4E, false, 0, d));
        EXPECT_EQ(Crc16Mcrf4xx(d.data(), d.size()), SlowCrc(16, 0x1021, 0xFFFF, true, 0, d));
        EXPECT_EQ(Crc32Mpeg2(d.data(), d.size()), SlowCrc(32, 0x04C11DB7, 0xFFFFFFFF, false, 0, d));
        EXPECT_EQ(Crc32Reflected(d.data(), d.size()), SlowCrc(32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF, d));
        EXPECT_EQ(Crc32ReflectedNoFinal(d.data(), d.size()), SlowCrc(32, 0x04C11DB7, 0xFFFFFFFF, true, 0, d));
        // Update on its own from register 0 corresponds to an initial value of 0 and no final XOR.
        EXPECT_EQ(Crc32ReflectedUpdate(0, d.data(), d.size()), SlowCrc(32, 0x04C11DB7, 0, true, 0, d));
    }
}

TEST(TableCodes, AugmentedCrcIsMpeg2OfAllButTheLastFourXorThem) {
    // A full list page: the last four bytes are data, not 0xFF, so the
    // shortcut (MPEG-2 of all but the last four) would differ.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Bytes d = Random(2048, seed);
        // Joins the last four bytes with the first of them most significant, matching the bit
        // order of this CRC.
        u32 last = (u32(d[2044]) << 24) | (u32(d[2045]) << 16) | (u32(d[2046]) << 8) | d[2047];
        // With four bytes in all, the CRC of the empty rest is 0xFFFFFFFF, and ~(0xFFFFFFFF ^
        // last) gives the bytes back, as in the known answer DEADBEEF. When the last four are
        // 0xFF, the two inversions cancel and the plain CRC of the rest remains.
        u32 want = ~(SlowCrc(32, 0x04C11DB7, 0xFFFFFFFF, false, 0, Bytes(d.begin(), d.end() - 4)) ^ last);
        EXPECT_EQ(Crc32MpegAugmented(d.data(), d.size()), want);
    }
}

// crc32word from its text, the table entries worked out bit by bit.
u32 SlowCrc32Word(const Bytes& d) {
    // One table entry: the index in the top byte, shifted left eight times with reduction by the
    // polynomial.
    auto entry = [](u32 i) {
        u32 r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        return r;
    };
    auto word = [&](size_t k) { return (u32(d[4 * k]) << 24) | (u32(d[4 * k + 1]) << 16) | (u32(d[4 * k + 2]) << 8) | d[4 * k + 3]; };
    // The first word is loaded inverted instead of being run through the table. A single word is
    // therefore inverted twice and comes out unchanged. The input must hold at least one word.
    u32 r = ~word(0);
    for (size_t k = 1; k < d.size() / 4; ++k) {
        // The index is the low byte and the register moves right, although the entries were built
        // by shifting left. This mixture defines the code and sets it apart from the ordinary
        // CRC-32 forms, so it must not be evened out.
        for (int j = 0; j < 4; ++j) r = entry(r & 0xFF) ^ (r >> 8);
        r ^= word(k);
    }
    return ~r;
}

TEST(TableCodes, Crc32WordMatchesItsText) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // Lengths are whole words, from 204 to 804 bytes, as SlowCrc32Word would leave out a
        // partial word at the end.
        Bytes d = Random(4 * (1 + seed * 50), seed);
        EXPECT_EQ(crc32word(d.data(), static_cast<u32>(d.size())), SlowCrc32Word(d));
    }
}

// ---- BCH ---------------------------------------------------------------------

std::vector<int> PolyBits(const std::string& hex) {
    // Coefficients come out lowest power first, so the text is read from its last digit. Leading
    // zeros are dropped, which makes size() - 1 the degree: "13" gives 1, 1, 0, 0, 1 and degree 4.
    std::vector<int> bits;
    for (size_t k = hex.size(); k-- > 0;) {
        int nibble = std::stoi(hex.substr(k, 1), nullptr, 16);
        for (int b = 0; b < 4; ++b) bits.push_back((nibble >> b) & 1);
    }
    while (!bits.empty() && !bits.back()) bits.pop_back();
    return bits;
}

// Remainder of m(x) x^r by g, bits given highest power first.
std::vector<int> SlowRemainder(const std::vector<int>& messageHighFirst, const std::vector<int>& g) {
    // The degree of g, which is also the number of parity bits.
    const size_t r = g.size() - 1;
    std::vector<int> w(messageHighFirst);
    w.resize(messageHighFirst.size() + r, 0);
    // Where the current top bit is set, g is added with its leading 1 on that bit, which clears
    // it. g is stored low first, hence the index r - j.
    for (size_t i = 0; i < messageHighFirst.size(); ++i)
        if (w[i])
            for (size_t j = 0; j <= r; ++j) w[i + j] ^= g[r - j];
    return std::vector<int>(w.end() - r, w.end());  // x^(r-1) first
}

std::vector<int> MsbFirstBits(const Bytes& d) {
    std::vector<int> bits;
    // Bit 7 of the first byte becomes the highest power of the message.
    for (u8 b : d)
        for (int k = 7; k >= 0; --k) bits.push_back((b >> k) & 1);
    return bits;
}

Bytes PackHighFirst(const std::vector<int>& bits, size_t bytes) {
    // Bit n goes to mask 0x80 >> (n % 8) of byte n / 8, and places without a bit stay zero. The 52
    // parity bits of a t=4 code fill six and a half of eight bytes, leaving the last twelve bits
    // 0.
    Bytes out(bytes, 0);
    for (size_t n = 0; n < bits.size(); ++n)
        if (bits[n]) out[n / 8] = static_cast<u8>(out[n / 8] | (0x80 >> (n % 8)));
    return out;
}

TEST(TableCodes, BchFormsHaveTheirGeneratorsAndBitOrders) {
    // The generators as the formats state them.
    EXPECT_EQ(BCH(13, 0x201B, 8, 4096).Generator(), PolyBits("115F914E07B0C138741C5C4FB23"));
    // The t=4 codes use two different field polynomials, 0x2E91 here and 0x201B below. Their
    // generators differ, so the two are not interchangeable.
    EXPECT_EQ(BCH(13, 0x2E91, 4, 4096).Generator(), PolyBits("1381A10BDA2D8F"));
    // 53 coefficients, lowest power first, so they can be compared with Generator without
    // reversing. The degree is 52, thirteen for each of the four correctable bits.
    const std::string text = "11010101011000011101010111000010000011000100101000101";
    std::vector<int> fromText;
    for (char c : text) fromText.push_back(c - '0');
    EXPECT_EQ(BCH(13, 0x201B, 4, 4096).Generator(), fromText);

    const auto g8 = PolyBits("115F914E07B0C138741C5C4FB23");
    const auto g4 = PolyBits("1381A10BDA2D8F");
    const auto g4imx = fromText;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // 520 bytes serve the longest form; the others use the first 512 or 515 of the same data.
        Bytes d = Random(520, seed);
        Bytes d512(d.begin(), d.begin() + 512);

        // The generator has degree 104, so the parity fills thirteen bytes with no bits left over.
        EXPECT_EQ(Bch(BCH_8bits_m13, d512, 13), PackHighFirst(SlowRemainder(MsbFirstBits(d512), g8), 13));

        Bytes want4 = PackHighFirst(SlowRemainder(MsbFirstBits(d512), g4), 8);
        EXPECT_EQ(Bch(BCH_4bits_m13, d512, 8), want4);

        // Pair order: chunk bytes 1, 0, 3, 2, ..., spare 2, 1, 0, each bit
        // 0 first; parity x^(8j + b) in bit b of byte j.
        std::vector<int> m;
        // Appends a byte with bit 0 as the higher power, the reverse of MsbFirstBits.
        auto lsb = [&](u8 b) {
            for (int k = 0; k < 8; ++k) m.push_back((b >> k) & 1);
        };
        // Exchanges the bytes of each pair, so the message opens with byte 1, bit 0.
        for (int k = 0; k < 512; k += 2) lsb(d[k + 1]), lsb(d[k]);
        lsb(d[514]), lsb(d[513]), lsb(d[512]);
        auto rem = SlowRemainder(m, g8);  // x^103 first
        Bytes want13(13, 0);
        // Power 0 goes to bit 0 of byte 0 and power 103 to bit 7 of byte 12, a complete reversal
        // of PackHighFirst's order.
        for (int power = 0; power < 104; ++power)
            if (rem[103 - power]) want13[power / 8] = static_cast<u8>(want13[power / 8] | (1u << (power % 8)));
        Bytes got13(13, 0xEE);
        Ecc_13B_BCH(d.data(), d.data() + 512, got13.data());
        EXPECT_EQ(got13, want13);

        // i.MX51: inverted little-endian words, bit 15 first; W = ~R << 12
        // with twelve ones, most significant byte first, pairs exchanged.
        std::vector<int> w;
        for (int k = 0; k < 520; k += 2) {
            // The inner casts cut the promoted ~ back to eight bits. Without the one on d[k], its
            // upper one bits would cover the second byte.
            u32 word = static_cast<u32>(static_cast<u8>(~d[k])) | (static_cast<u32>(static_cast<u8>(~d[k + 1])) << 8);
            for (int b = 15; b >= 0; --b) w.push_back((word >> b) & 1);
        }
        auto r4 = SlowRemainder(w, g4imx);
        u64 W = 0;
        // Collects the inverted remainder with x^51 first, so that x^51 ends up at the top of the
        // 64 bits.
        for (int k = 0; k < 52; ++k) W = (W << 1) | static_cast<u64>(!r4[k]);
        // 52 parity bits and twelve ones make up the 64 bits. The ones match the inverted form, in
        // which unused bits read like erased flash.
        W = (W << 12) | 0xFFF;
        Bytes wantImx(8);
        // k ^ 1 exchanges neighbours: the top byte of W lands at index 1 and the next at index 0.
        // The lowest byte, all ones, lands at index 6, which is why the known answers have FF
        // there.
        for (int k = 0; k < 8; ++k) wantImx[k ^ 1] = static_cast<u8>(W >> (56 - 8 * k));
        EXPECT_EQ(Bch(ECC_Skip_iMX51_8BYTE, d, 8), wantImx);
    }
}

// ---- Hamming ------------------------------------------------------------------

int Par(u32 v) {
    // Gives 1 for an odd number of set bits and 0 for an even one, including v = 0.
    int p = 0;
    for (; v; v >>= 1) p ^= static_cast<int>(v & 1);
    return p;
}

// Line parities from the bytes' own parities, column parities bit by bit:
// the definitions, not the word-parallel sums.
LineColumnParities SlowParities(const Bytes& d, u32 addrXor) {
    LineColumnParities p{0, 0, 0};
    // XOR of all bytes. The parity of a column group over the whole sector is the parity of that
    // group's mask in this one byte.
    u32 x = 0;
    for (u32 o = 0; o < d.size(); ++o) {
        // The XOR renumbers the bytes: with 3, the four bytes of each word count in reverse, 0 as
        // 3 and 1 as 2.
        u32 a = o ^ addrXor;
        // A byte of even parity cannot change a line parity. One of odd parity flips bit k of
        // lineOdd for each set bit k of its address.
        if (Par(d[o]))
            for (int k = 0; k < 32; ++k)
                if ((a >> k) & 1) p.lineOdd ^= 1u << k;
        x ^= d[o];
        p.all ^= static_cast<u32>(Par(d[o]));
    }
    // The six group parities take bits 7 to 2 and the overall parity bit 0; bit 1 stays 0.
    p.column = static_cast<u8>((Par(x & 0xF0) << 7) | (Par(x & 0x0F) << 6) | (Par(x & 0xCC) << 5) | (Par(x & 0x33) << 4) |
                               (Par(x & 0xAA) << 3) | (Par(x & 0x55) << 2) | Par(x));
    return p;
}

TEST(TableCodes, SectorParitiesMatchTheirDefinitionAtEverySize) {
    // Whole 64-byte blocks, 8-byte and 4-byte tails.
    for (u32 bytes : {4u, 8u, 12u, 60u, 64u, 68u, 100u, 256u, 512u, 516u, 2048u}) {
        for (u32 addrXor : {0u, 3u}) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                // The seed does not depend on addrXor, so both numberings are tried on the same
                // data.
                Bytes d = Random(bytes, seed * 7 + bytes);
                LineColumnParities got = SectorParities(d.data(), bytes, addrXor), want = SlowParities(d, addrXor);
                ASSERT_EQ(got.lineOdd, want.lineOdd) << bytes << " bytes, xor " << addrXor;
                ASSERT_EQ(got.all, want.all) << bytes;
                ASSERT_EQ(got.column, want.column) << bytes;
            }
        }
    }
}

// make_ecc_512byte, make_ecc_3byte and ComputeECC_V1 from their texts.
u32 SlowMake512(const Bytes& d) {
    // Starting from 1 instead of 0 makes these the inverted parities, so no inversion is needed
    // when they are placed in the result.
    u32 L[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, H[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    u32 x = 0;
    for (int i = 0; i < 512; ++i) {
        x ^= d[i];
        // Address bit k decides whether the byte counts in H[k] or L[k]. Each byte thus enters
        // exactly one of the two for every k.
        for (int k = 0; k < 9; ++k) ((i >> k) & 1 ? H : L)[k] ^= static_cast<u32>(Par(d[i]));
    }
    const u32 groups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    u32 v = 0;
    // Pairs for address bits 1 to 8 fill bits 0 to 15, L below H. The pair for address bit 0 is
    // placed apart, in bits 22 and 23, with the column groups in 16 to 21 between them.
    for (int k = 1; k <= 8; ++k) v |= (L[k] << (2 * (k - 1))) | (H[k] << (2 * (k - 1) + 1));
    for (int g = 0; g < 6; ++g) v |= static_cast<u32>(1 ^ Par(x & groups[g])) << (16 + g);
    return v | (L[0] << 22) | (H[0] << 23);
}

u32 SlowMake3(const Bytes& d) {
    const u32 groups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    u32 x = static_cast<u32>(d[0] ^ d[1] ^ d[2]);
    // Bits 0 and 1 are the halves by address bit 1, bytes 0 and 1 against byte 2. Bits 8 and 9
    // below are the halves by address bit 0, bytes 0 and 2 against byte 1. For 42 62 74 the column
    // XOR is 54, and the parts add up to 0x1AA.
    u32 v = static_cast<u32>(1 ^ Par(d[0] ^ d[1])) | static_cast<u32>(1 ^ Par(d[2])) << 1;
    for (int g = 0; g < 6; ++g) v |= static_cast<u32>(1 ^ Par(x & groups[g])) << (2 + g);
    return v | static_cast<u32>(1 ^ Par(d[0] ^ d[2])) << 8 | static_cast<u32>(1 ^ Par(d[1])) << 9;
}

Bytes SlowV1(const Bytes& d) {
    u32 x = 0, r[9] = {}, rr[9] = {};
    for (int i = 0; i < 512; ++i) {
        x ^= d[i];
        // Here r collects the bytes whose address bit k is clear and rr those where it is set,
        // both from 0 and inverted only at the end.
        for (int k = 0; k < 9; ++k) ((i >> k) & 1 ? rr : r)[k] ^= static_cast<u32>(Par(d[i]));
    }
    // Bits 0 to 2 of e take the column groups 0x55, 0x33 and 0x0F, and o takes their complements.
    // The nine line parities follow from bit 3, making twelve bits each.
    u32 e = static_cast<u32>(Par(x & 0x55) | Par(x & 0x33) << 1 | Par(x & 0x0F) << 2);
    u32 o = static_cast<u32>(Par(x & 0xAA) | Par(x & 0xCC) << 1 | Par(x & 0xF0) << 2);
    for (int k = 0; k < 9; ++k) e |= r[k] << (3 + k), o |= rr[k] << (3 + k);
    // High byte first, o before e, all inverted. A single bit 0 in byte 0 sets all twelve bits of
    // e and none of o, which gives FF FF F0 00. The unused top four bits come out as ones.
    return {static_cast<u8>(~(o >> 8)), static_cast<u8>(~o), static_cast<u8>(~(e >> 8)), static_cast<u8>(~e)};
}

TEST(TableCodes, TableHammingCodesMatchTheirTexts) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        Bytes d = Random(512, seed);
        EXPECT_EQ(static_cast<u32>(make_ecc_512byte(d.data())), SlowMake512(d)) << seed;
        // Only the first three of the 512 bytes enter this code.
        EXPECT_EQ(static_cast<u32>(make_ecc_3byte(d.data())), SlowMake3(d)) << seed;
        Bytes e(4, 0xEE);
        ComputeECC_V1(d.data(), e.data(), 0);
        EXPECT_EQ(e, SlowV1(d)) << seed;
    }
}

}  // namespace

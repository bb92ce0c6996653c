// The MTK spare codes against their definition and vectors, and the two
// spare layouts under the three small-page tests of the family.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bytes.h"
#include "image/MtkSpareArea.h"

namespace {

// The parities straight from their definition: LP(m, v) over the bytes
// whose index has bit m equal to v, CP(K) over the bits at positions K.
int Lp(const std::vector<u8>& d, int m, int v) {
    int x = 0;
    // Each byte folds to its own parity first, so x ends as the parity of all bits in the chosen
    // bytes. With m = 0 and v = 1 those are the bytes at odd indexes.
    for (size_t i = 0; i < d.size(); ++i)
        if (static_cast<int>((i >> m) & 1) == v) x ^= __builtin_parity(d[i]);
    return x;
}
int Cp(const std::vector<u8>& d, std::initializer_list<int> bits) {
    int x = 0;
    for (u8 b : d)
        for (int k : bits) x ^= (b >> k) & 1;
    return x;
}
// Equals Cp over all eight bit positions. Reference8 is the one code here that stores this overall
// parity.
int All(const std::vector<u8>& d) {
    int x = 0;
    for (u8 b : d) x ^= __builtin_parity(b);
    return x;
}
u8 Pack(std::initializer_list<int> bits) {  // bit 0 first
    u8 v = 0;
    int k = 0;
    // The shift binds tighter than the OR, so each value lands at its own bit: {1, 0, 1} gives 5.
    // A byte has room for eight entries; a ninth would be lost in the cast.
    for (int b : bits) v = static_cast<u8>(v | (b & 1) << k++);
    return v;
}

// Expects 512 bytes, hence the nine index bits 0 to 8. Bytes 0 and 1 hold the parities for index
// bit 0 and the CP sets with the low positions, bytes 2 and 3 their partners in the same bit
// order. Nothing is inverted, so data of even parity throughout gives zeros.
std::vector<u8> ReferenceGetECCVal(const std::vector<u8>& d) {
    return {Pack({Cp(d, {0, 2, 4, 6}), Cp(d, {0, 1, 4, 5}), Cp(d, {0, 1, 2, 3}), Lp(d, 0, 0), Lp(d, 1, 0), Lp(d, 2, 0),
                  Lp(d, 3, 0), Lp(d, 4, 0)}),
            Pack({Lp(d, 5, 0), Lp(d, 6, 0), Lp(d, 7, 0), Lp(d, 8, 0), 0, 0, 0, 0}),
            Pack({Cp(d, {1, 3, 5, 7}), Cp(d, {2, 3, 6, 7}), Cp(d, {4, 5, 6, 7}), Lp(d, 0, 1), Lp(d, 1, 1), Lp(d, 2, 1),
                  Lp(d, 3, 1), Lp(d, 4, 1)}),
            Pack({Lp(d, 5, 1), Lp(d, 6, 1), Lp(d, 7, 1), Lp(d, 8, 1), 0, 0, 0, 0})};
}
// Expects 256 bytes, so index bits 0 to 7 give 16 line parities beside the six CPs. These 22 bits
// are stored inverted, and the two left over, byte 0 bit 7 and byte 1 bit 3, stay 0. All-ones data
// therefore reads 7F F7 FF.
std::vector<u8> Reference256(const std::vector<u8>& d) {
    auto n = [](int v) { return v ^ 1; };
    return {Pack({n(Lp(d, 1, 0)), n(Lp(d, 2, 0)), n(Lp(d, 3, 0)), n(Lp(d, 4, 0)), n(Lp(d, 5, 0)), n(Lp(d, 6, 0)),
                  n(Lp(d, 7, 0)), 0}),
            Pack({n(Lp(d, 5, 1)), n(Lp(d, 6, 1)), n(Lp(d, 7, 1)), 0, n(Cp(d, {0, 2, 4, 6})), n(Cp(d, {0, 1, 4, 5})),
                  n(Cp(d, {0, 1, 2, 3})), n(Lp(d, 0, 0))}),
            Pack({n(Cp(d, {1, 3, 5, 7})), n(Cp(d, {2, 3, 6, 7})), n(Cp(d, {4, 5, 6, 7})), n(Lp(d, 0, 1)),
                  n(Lp(d, 1, 1)), n(Lp(d, 2, 1)), n(Lp(d, 3, 1)), n(Lp(d, 4, 1))})};
}
// Eight bytes need index bits 0 to 2 alone. The overall parity goes inverted into byte 0 bit 6,
// while bit 6 of byte 1 is a constant 1 and bit 7 of both bytes is 0. Eight 0xFF bytes would give
// 7F 7F.
std::vector<u8> Reference8(const std::vector<u8>& d) {
    auto n = [](int v) { return v ^ 1; };
    return {Pack({n(Cp(d, {0, 2, 4, 6})), n(Cp(d, {0, 1, 4, 5})), n(Cp(d, {0, 1, 2, 3})), n(Lp(d, 0, 0)),
                  n(Lp(d, 1, 0)), n(Lp(d, 2, 0)), n(All(d)), 0}),
            Pack({n(Cp(d, {1, 3, 5, 7})), n(Cp(d, {2, 3, 6, 7})), n(Cp(d, {4, 5, 6, 7})), n(Lp(d, 0, 1)),
                  n(Lp(d, 1, 1)), n(Lp(d, 2, 1)), 1, 0})};
}

// The seed fixes the whole sequence, so a failure reported with its seed can be repeated.
std::vector<u8> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

TEST(MtkSpareCodes, GiveTheVectorsAndTheirDefinitionOnRandomData) {
    u8 code[4];
    std::vector<u8> sector(512, 0xFF);
    GetECCVal(sector.data(), code);
    EXPECT_EQ(std::vector<u8>(code, code + 4), (std::vector<u8>{0, 0, 0, 0}));
    sector.assign(512, 0);
    // Index 0 has no bit set, so this one bit counts in LP(m, 0) for all nine m and in the three
    // CP sets that contain position 0. That fills byte 0 and the low half of byte 1 and leaves the
    // partner bytes at zero.
    sector[0] = 0x01;
    GetECCVal(sector.data(), code);
    EXPECT_EQ(std::vector<u8>(code, code + 4), (std::vector<u8>{0xFF, 0x0F, 0x00, 0x00}));
    std::vector<u8> half(256, 0xFF);
    make_ecc_256_ECC2(code, half.data());
    EXPECT_EQ(std::vector<u8>(code, code + 3), (std::vector<u8>{0x7F, 0xF7, 0xFF}));

    for (unsigned seed = 1; seed <= 40; ++seed) {
        auto d = Random(512, seed);
        GetECCVal(d.data(), code);
        EXPECT_EQ(std::vector<u8>(code, code + 4), ReferenceGetECCVal(d)) << seed;
        std::vector<u8> h(d.begin(), d.begin() + 256);
        make_ecc_256_ECC2(code, h.data());
        EXPECT_EQ(std::vector<u8>(code, code + 3), Reference256(h)) << seed;
        std::vector<u8> e(d.begin(), d.begin() + 8);
        make_ecc_8_ECC2(code, e.data());
        EXPECT_EQ(std::vector<u8>(code, code + 2), Reference8(e)) << seed;
    }
    // A single flipped bit changes the line parities of its byte address.
    auto d = Random(512, 99);
    u8 before[4], after[4];
    GetECCVal(d.data(), before);
    // Index 0x155 has bits 0, 2, 4, 6 and 8 set, and 0x10 is bit position 4. One parity of each
    // complementary pair flips, 12 of 24 bits: the code changes by 53 05 AC 0A.
    d[0x155] ^= 0x10;
    GetECCVal(d.data(), after);
    EXPECT_EQ(std::vector<u8>(after, after + 4), ReferenceGetECCVal(d));
    EXPECT_NE(std::vector<u8>(after, after + 4), std::vector<u8>(before, before + 4));
}

// Where each layout puts its codes, per page kind, and what it leaves.
TEST(MtkSpareLayouts, PlaceCodesSumAndValueWhereEachFamilyAndPageFormSays) {
    const MtkSpareFamily wct{false, false}, older{true, true};
    // The expectations below use the byte counts; mainWords is just handed to the function under
    // test, where it can decide the page form. The value flag chooses between a pointer and null
    // and has no effect on version 2 rows, whose function takes no value.
    struct Case {
        const char* name;
        MtkSpareFamily family;
        u32 mainBytes, mainWords, spareBytes;
        bool ver2, fs, value;
        // Spare offset -> sector whose code it holds (4 bytes standard, 6
        // bytes version 2, 8 with the spare code).
        std::vector<std::pair<u32, u32>> codes;
        bool sum;
        int valueAt;  // -1 none
    } cases[] = {
        {"standard small ordinary", wct, 512, 256, 16, false, false, false, {{8, 0}}, true, -1},
        {"standard small fs", wct, 512, 256, 16, false, true, true, {{0, 0}}, false, 12},
        {"standard large ordinary", wct, 2048, 1024, 64, false, false, false, {{44, 0}, {48, 1}, {52, 2}, {56, 3}},
         true, -1},
        {"standard large fs, all sectors", wct, 2048, 1024, 64, false, true, true,
         {{8, 0}, {24, 1}, {40, 2}, {56, 3}}, false, 4},
        {"standard large fs without value", wct, 2048, 2048, 64, false, true, false,
         {{8, 0}, {24, 1}, {40, 2}, {56, 3}}, false, -1},
        {"older large fs, two sectors", older, 2048, 2048, 64, false, true, true, {{8, 0}, {24, 1}}, false, 4},
        // 1024 x16 words: a large page by bytes, a small one by words.
        {"older x16 1024 words is small", older, 2048, 1024, 64, false, false, false, {{8, 0}}, true, -1},
        {"version 2 small ordinary", wct, 512, 512, 16, true, false, false, {{8, 0}}, false, -1},
        {"version 2 small fs", wct, 512, 512, 16, true, true, false, {{8, 0}}, false, -1},
        {"version 2 large ordinary", wct, 2048, 2048, 64, true, false, false, {{8, 0}, {24, 1}, {40, 2}, {56, 3}},
         false, -1},
        {"version 2 large fs", wct, 2048, 2048, 64, true, true, false, {{8, 0}, {24, 1}, {40, 2}, {56, 3}}, false, -1},
        {"version 2 older large fs, two sectors", older, 2048, 2048, 64, true, true, false, {{8, 0}, {24, 1}}, false,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Random spare bytes, rather than 0xFF, make a stray write or a missed one show up in the
        // comparison.
        std::vector<u8> page = Random(c.mainBytes + c.spareBytes, 7);
        const std::vector<u8> original = page;
        const u32 value = 0x12345678;
        if (c.ver2)
            SetSpareAreaValues_Ver2(c.family, page.data(), c.mainBytes, c.mainWords, c.spareBytes, c.fs);
        else
            SetSpareAreaValues(c.family, page.data(), c.mainBytes, c.mainWords, c.spareBytes, c.fs,
                               c.value ? &value : nullptr);
        // Starting from the original page means that main bytes and spare bytes outside the listed
        // places must come back unchanged.
        std::vector<u8> want = original;
        u8* spare = want.data() + c.mainBytes;
        for (const auto& code : c.codes) {
            const u8* sector = original.data() + 512 * code.second;
            if (!c.ver2) {
                GetECCVal(sector, spare + code.first);
                continue;
            }
            // Each 512-byte sector is coded as two halves of 256 bytes, three code bytes apiece.
            // Sector 1 with its codes at 24 fills 24 to 26 and 27 to 29.
            make_ecc_256_ECC2(spare + code.first, sector);
            make_ecc_256_ECC2(spare + code.first + 3, sector + 256);
            // The spare code covers the eight bytes before the sector's
            // codes, as they stand then.
            if (c.fs) make_ecc_8_ECC2(spare + code.first + 6, spare + code.first - 8);
        }
        if (c.valueAt >= 0) StoreLE32(spare + c.valueAt, value);
        if (c.sum) {
            // Runs after the codes are in place, because the sum includes them. It adds the
            // little-endian words before the last one, modulo 65536: with 16 spare bytes words 0
            // to 6, stored at 14; with 64 words 0 to 30, stored at 62.
            u16 sum = 0;
            for (u32 k = 0; k + 1 < c.spareBytes / 2; ++k) sum = static_cast<u16>(sum + LoadLE16(spare + 2 * k));
            StoreLE16(spare + c.spareBytes - 2, sum);
        }
        EXPECT_EQ(page, want);
    }
}

TEST(MtkSpareLayouts, NeedSixteenSpareBytesOnSmallPagesAndTheCodesAndSumOnLargeOnes) {
    const MtkSpareFamily wct{false, false}, older{true, true};
    EXPECT_EQ(MtkSpareBytesNeeded(wct, 512, 256, false), 16u);
    // The last large-page code at 56 ends at 60, and the two-byte sum makes 62. With the flag set
    // the need is 64, which fits eight bytes from 56. The older family counts 1024 words as a
    // small page and stays at 16.
    EXPECT_EQ(MtkSpareBytesNeeded(wct, 2048, 1024, false), 62u);
    EXPECT_EQ(MtkSpareBytesNeeded(wct, 2048, 1024, true), 64u);
    EXPECT_EQ(MtkSpareBytesNeeded(older, 2048, 1024, true), 16u);
}

}  // namespace

// Schemes 201, 230 and 233: scheme 108 with the two 3-byte codes, the
// on-chip ECC fill, or the 6-byte code on the first blocks only.
#include <gtest/gtest.h>

#include "NrHarness.h"

namespace {

using nrtest::NrExpect;
using schemetest::SchemeCase;
using schemetest::Step;

const char* const kReserved = "MON: Number of Reserved blocks";
const char* const kSpare = "Spare area";
const char* const kSwap = "ECC Byte Swap Enable";
const char* const kOmap = "OMAP ECC Block Cnt";

// The two inverted 3-byte codes of each sector, placed from spare byte 40.
void TwoThreeByteCodes(std::vector<u8>& page, bool pairSwap) {
    for (u32 k = 0; k < 4; ++k) {
        u8 ecc[6];
        for (int h = 0; h < 2; ++h) {
            std::vector<u8> half(page.begin() + 512 * k + 256 * h, page.begin() + 512 * k + 256 * (h + 1));
            for (size_t m = 0; m < 256; m += 2) std::swap(half[m], half[m + 1]);
            auto c = nrtest::RefCompute256(half.data());
            for (int n = 0; n < 3; ++n) ecc[3 * h + n] = c[n];
        }
        for (u32 n = 0; n < 6; ++n) page[2048 + 40 + 6 * k + n] = ecc[pairSwap ? n ^ 1 : n];
    }
}

void OnChipFill(std::vector<u8>& page) {
    for (u32 k = 0; k < 4; ++k)
        for (u32 n = 8; n < 16; ++n) page[2048 + 16 * k + n] = 0xFF;
}

class MonahansEcc : public nrtest::NrHarness {
protected:
    const schemetest::Outcome& RunScheme(u32 id, u8 width, std::map<std::string, u32> features) {
        SchemeCase sc;
        sc.name = std::to_string(id);
        sc.schemeId = id;
        sc.geometry = nrtest::LargePage(width);
        sc.features = std::move(features);
        sc.badBlocks = {{{3, 62}, {}, {7}, {1, 2}}};
        // Sectors 1 to 3 of the table page all ones.
        sc.editImage = [](std::vector<u8>& image) {
            std::fill(image.begin() + 3 * 2112 + 512, image.begin() + 3 * 2112 + 2048, 0xFF);
        };
        return Run(sc);
    }
    NrExpect Expect(std::function<void(std::vector<u8>&)> code) {
        NrExpect e;
        e.R = 6;
        e.top = 64;
        e.code = std::move(code);
        return e;
    }
    void Next() {
        m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

TEST_F(MonahansEcc, AtmelCodesInTheOrderTheSwapChooses) {
    struct Case {
        u8 width;
        int swap;  // -1: feature absent
        bool pairSwap;
    } cases[] = {{8, -1, false}, {8, 1, false}, {16, -1, true}, {16, 0, true}, {16, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " bits, swap " + std::to_string(c.swap));
        std::map<std::string, u32> f = {{kReserved, 6}, {kSpare, 1}};
        if (c.swap >= 0) f[kSwap] = static_cast<u32>(c.swap);
        const auto& out = RunScheme(201, c.width, f);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectNrLayout(Expect([&](std::vector<u8>& p) { TwoThreeByteCodes(p, c.pairSwap); }));
        // An all-ones sector codes as six 0xFF bytes in either order.
        auto page = TablePageOf(0);
        for (u32 k = 1; k < 4; ++k)
            EXPECT_EQ(std::vector<u8>(page.begin() + 2048 + 40 + 6 * k, page.begin() + 2048 + 46 + 6 * k),
                      std::vector<u8>(6, 0xFF))
                << k;
        EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #"));
        Next();
        EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans_AtmelECC: dtor\n"));
    }
    // Without "Spare area" the spare bytes are the image's.
    ASSERT_EQ(RunScheme(201, 16, {{kReserved, 6}, {kSwap, 1}}).errorStep, Step::None);
    ExpectNrLayout(Expect(nullptr));
    Next();
}

TEST_F(MonahansEcc, InternalEccFillAndOnChipAnswer) {
    for (bool spare : {true, false}) {
        SCOPED_TRACE(spare);
        std::map<std::string, u32> f = {{kReserved, 6}};
        if (spare) f[kSpare] = 1;
        const auto& out = RunScheme(230, 16, f);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectNrLayout(Expect(spare ? std::function<void(std::vector<u8>&)>(OnChipFill) : nullptr));
        for (int block : {0, 1, 57, 63}) EXPECT_EQ(m_scheme->QueryExpOnChipECCState(block), 15) << block;
        Next();
        EXPECT_TRUE(nrtest::TraceHas("BBMgr_Monahans_InternalECC: dtor\n"));
    }
}

TEST_F(MonahansEcc, InternalEccV2ByBlockCount) {
    struct Case {
        const char* name;
        bool present;
        u32 count;
        std::vector<int> zeroBlocks;
        bool sixByte;
    } cases[] = {
        {"count absent", false, 0, {0}, true},
        {"count 0", true, 0, {}, false},
        // Negative as a signed number.
        {"count 2^31", true, 0x80000000u, {}, false},
        {"count FFFFFFFF", true, 0xFFFFFFFFu, {}, false},
        {"count 3", true, 3, {0, 1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, u32> f = {{kReserved, 6}, {kSpare, 1}};
        if (c.present) f[kOmap] = c.count;
        const auto& out = RunScheme(233, 16, f);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        if (c.sixByte)
            ExpectNrLayout(Expect([](std::vector<u8>& p) { nrtest::SixByteCodes(p, 2); }));
        else
            ExpectNrLayout(Expect(OnChipFill));
        for (int block = 0; block < 6; ++block) {
            bool zero = std::find(c.zeroBlocks.begin(), c.zeroBlocks.end(), block) != c.zeroBlocks.end();
            EXPECT_EQ(m_scheme->QueryExpOnChipECCState(block), zero ? 0 : 15) << block;
        }
        Next();
    }
}

TEST_F(MonahansEcc, EachVariantKeepsTheTableChecksAndTexts) {
    for (u32 id : {201u, 230u, 233u}) {
        SCOPED_TRACE(id);
        const auto& out = RunScheme(id, 16, {{kReserved, 65}});
        EXPECT_EQ(out.errorStep, Step::Initialize);
        EXPECT_EQ(out.errorMessage, "the value of 'MON: Number of Reserved blocks' is over range!");
        ASSERT_FALSE(host().errors.empty());
        EXPECT_EQ(host().errors.back().file, std::string("bbm/reserved/") +
                                                 (id == 201   ? "BBMgr_Monahans_AtmelECC.cpp"
                                                  : id == 230 ? "BBMgr_Monahans_InternalECC.cpp"
                                                              : "BBMgr_Monahans_InternalECC_V2.cpp"));
        Next();
        // Six bytes a sector from spare byte 40, or the fill of 16k + 8,
        // would run past the spare area of a 4096-byte page.
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = nrtest::LargePage(16);
        sc.geometry.mainWords = 2048;
        sc.features = {{kReserved, 6}, {kSpare, 1}};
        EXPECT_EQ(Run(sc).errorMessage, "ECC field does not fit the spare area");
        Next();
        // Too many bad blocks: the same line as scheme 108.
        sc.geometry = nrtest::LargePage(16);
        sc.features = {{kReserved, 1}};
        sc.badBlocks = {{{}, {}, {}, {4, 5}}};
        EXPECT_EQ(Run(sc).errorStep, Step::None);
        EXPECT_TRUE(Logged("Found too many bad blocks: 2, on DUT1, max allowed is 1 \n"));
        ExpectFailures({{6, 0x8, 0, 1}});
        Next();
    }
}

}  // namespace

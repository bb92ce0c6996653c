// Scheme 166: the last page of logical block 0 is, per socket, an
// information page listing that socket's bad blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "BBMgr_Skip_HCC_EFFS.h"
#include "DebugTrace.h"
#include "HccInfoPage.h"
#include "SkipCases.h"
#include "bytes.h"

namespace {

using schemetest::At;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

using skiptest::HccInfoPage;

class HccEffs : public schemetest::SchemeHarness {
protected:
    static SchemeCase HccCase() {
        SchemeCase sc;
        sc.schemeId = 166;
        sc.geometry = skiptest::LargePage(16, 32, 4);  // this device's pages
        sc.imageBlocks = 8;
        sc.badBlocks = {{{}, {3, 40}, {1, 2, 3, 4, 5, 6, 7, 8}, {63}}};
        return sc;
    }
};

TEST_F(HccEffs, CodesOfThePage) {
    const u8 check[] = "123456789";
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(check, 9), 0x04FC6C0Au);
    std::vector<u8> data(2048);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<u8>(k * 73 + (k >> 5));
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(data.data(), 2040), skiptest::HccCrc(data.data(), 2040));

    struct Case {
        std::vector<u8> bytes;
        u32 code;
    } cases[] = {
        {{0, 0, 0, 0}, 0},
        {{1, 0, 0, 0}, 0x0000FFFFu},
        {{0, 0, 0, 0, 0, 0x80, 0, 0}, (47u << 16) | (0xFFFFu - 47)},
        {{1, 0, 0, 0, 0, 0x80, 0, 0}, 0x0000FFFFu ^ ((47u << 16) | (0xFFFFu - 47))},
    };
    for (const auto& c : cases) {
        u8 out[4];
        BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(out, c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_EQ(LoadLE32(out), c.code);
    }
    u8 out[4];
    BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(out, data.data(), 2048);
    EXPECT_EQ(LoadLE32(out), skiptest::HccPositionCode(data.data(), 2048));
}

TEST_F(HccEffs, EachSocketGetsItsOwnInformationPage) {
    SchemeCase sc = HccCase();
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 8u);
    EXPECT_EQ(out.readBlocks, 8u);
    const u32 pageBytes = sc.geometry.PageBytes();
    std::vector<schemetest::Expected> table;
    for (int i = 0; i < 4; ++i) {
        for (u32 page = 0; page < 3; ++page)
            table.push_back(At(i, 0, static_cast<int>(page), 0, PageData::ImagePage(0, page)));
        table.push_back(At(i, 0, 3, 0, PageData::Data(HccInfoPage(sc.badBlocks[i], pageBytes))));
        for (u32 logical = 1; logical < 8; ++logical)
            table.push_back(At(i, logical, schemetest::NthGoodBlock(sc.badBlocks[i], logical)));
        // Read takes the device's page back into the image.
        table.push_back(schemetest::ReadAt(i, 0, 0));
    }
    ExpectPlacements(table);
}

TEST_F(HccEffs, ThePageFollowsTheLatestScan) {
    SchemeCase sc = HccCase();
    Build(sc);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    m_case.badBlocks[0] = {9, 10};
    m_case.badBlocks[1] = {};
    ASSERT_EQ(PowerUp(), 0);
    ProgramPass();
    const u32 pageBytes = sc.geometry.PageBytes();
    ExpectPlacements({At(0, 0, 3, 0, PageData::Data(HccInfoPage({9, 10}, pageBytes))),
                      At(1, 0, 3, 0, PageData::Data(HccInfoPage({}, pageBytes)))});
    const size_t live = host().MemBufLive();
    trace().Clear();
    Destroy();
    EXPECT_EQ(host().MemBufLive(), live - 4);
    EXPECT_EQ(trace().Text(), "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace

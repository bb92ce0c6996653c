// What the schemes do when the host has no memory to give, and the edges
// where a page or table would not fit.
#include <gtest/gtest.h>

#include "BBMgr_Skip_HCC_EFFS.h"
#include "SkipCases.h"
#include "bytes.h"

namespace {

using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;
using skiptest::LargePage;

// A host that gives only so many buffers.
class StingyHost : public sim::SimHost {
public:
    StingyHost(sim::Fpga& fpga, sim::JobConfig job, int buffers) : SimHost(fpga, std::move(job)), m_left(buffers) {}
    void* MemBufGet(u32 bytes) override { return m_left-- > 0 ? SimHost::MemBufGet(bytes) : nullptr; }

private:
    int m_left;
};

class HostMemory : public skiptest::SkipHarness {
protected:
    // The scheme built and initialised with a host that gives `buffers`
    // buffers; the error's message, or "" when Initialize passes.
    std::string InitializeWith(u32 id, schemetest::Geometry g, std::map<std::string, u32> features, int buffers) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = g;
        sc.features = features;
        Build(sc);
        Destroy();
        sim::JobConfig job = host().Config();
        m_stingy = std::make_unique<StingyHost>(fpga(), job, buffers);
        BadBlockMgr::BB_SCHEME_PARAMS params = Params();
        params.flashapi_p = m_stingy.get();
        m_scheme = BadBlockMgr::Construct(&params, nullptr);
        try {
            m_scheme->Initialize();
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 553u);
            return e.message;
        }
        return "";
    }
    void TearDown() override {
        if (m_scheme) Destroy();
        m_stingy.reset();
        SchemeHarness::TearDown();
    }
    std::unique_ptr<StingyHost> m_stingy;
};

TEST_F(HostMemory, SchemesThatCannotGoOnWithoutTheirBuffersStop) {
    struct Case {
        const char* name;
        u32 id;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        int buffers;
        const char* message;
    } cases[] = {
        {"84 mark table", 84, LargePage(8), {}, 0, "Allocation of DPS Failed."},
        {"84 page", 84, LargePage(8), {}, 3, "Allocation of DPS Failed."},
        {"140 mark table", 140, LargePage(8), {{"BBM RB: BB Mark Style", 1}, {"BBM RB: BB Mark Location", 0}}, 0,
         "Allocation of BB mark table Failed."},
        {"166 page", 166, LargePage(16, 32), {}, 2, "Allocation of HCC EFFS page Failed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InitializeWith(c.id, c.geometry, c.features, c.buffers), c.message) << c.name;
        Destroy();
    }
}

TEST_F(HostMemory, MarkTableSchemesGoOnWithoutATable) {
    struct Case {
        u32 id;
        u8 width;  // 150 refuses a 16-bit bus only when it has a table to fill
    } cases[] = {{60, 16}, {88, 8}, {94, 16}, {150, 8}, {150, 16}};
    for (const auto& c : cases) {
        std::map<std::string, u32> features = {{"Bad Block Marker Offset", 8},
                                               {"Required good block area: Start block", 40},
                                               {"Required good block area: Number of blocks", 2}};
        EXPECT_EQ(InitializeWith(c.id, LargePage(c.width), features, 0), "") << c.id;
        EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr) << c.id;
        Destroy();
    }
}

TEST_F(HostMemory, InformationPageOnASmallPageStaysInsideItsBuffer) {
    SchemeCase sc;
    sc.schemeId = 166;
    sc.geometry = LargePage(16, 8, 2);
    sc.geometry.mainWords = 256;  // 528-byte pages: the layout is cut at the page's end
    sc.imageBlocks = 4;
    sc.badBlocks = {{{3}, {}, {7, 9}, {}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const auto* p = out.Find(schemetest::Pass::Program, 2, 0, 1);
    ASSERT_NE(p, nullptr);
    std::vector<u8> want(528, 0xFF);
    const u8 head[] = {0x42, 0x23, 0x1A, 0xBB, 0, 0, 0, 0, 2, 0, 7, 0, 9, 0};
    std::copy(std::begin(head), std::end(head), want.begin());
    std::vector<u8> all(2048, 0xFF);
    std::copy(std::begin(head), std::end(head), all.begin());
    StoreLE32(&want[4], BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(&all[8], 2040));
    EXPECT_EQ(p->data, PageData::Data(want));
}

TEST_F(HostMemory, DescriptorSchemeWithFewerThanFourImageBlocks) {
    SchemeCase sc;
    sc.schemeId = 84;
    sc.geometry = LargePage(8);
    sc.imageBlocks = 3;
    sc.badBlocks[1] = {63};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 3u);
    EXPECT_EQ(out.readBlocks, 0u);  // not a count below zero
    ExpectPlacements({schemetest::At(0, 0, 1, 61, PageData::ImagePage(0, 1)),
                      schemetest::At(1, 2, 1, 62, PageData::ImagePage(2, 1))});
    // Past the program count the end blocks would leave the device.
    u32 physical[4];
    EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(3, physical), 40);
}

}  // namespace

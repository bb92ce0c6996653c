// Scheme 141: the two boot images in their padded ranges, the FlashFX area
// from the FS image start with entries counted from it, the padding and
// walk reports, and the refusals of Initialize.
#include <gtest/gtest.h>

#include "FlashFxModel.h"
#include "SchemeHarness.h"

namespace {

using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;
using Strings = std::vector<std::string>;

const char* const kS1 = "TI Parition: 1st Image Start Block";
const char* const kS2 = "TI Partition: 2nd Image Start Block";
const char* const kF = "TI Partition: FS Image Start Block";
const char* const kN1 = "TI Partition: 1st Image Code Size (blocks)";
const char* const kN2 = "TI Partition: 2nd Image Code Size (blocks)";

// The device of this system in blocks, 2048 + 64-byte pages of 2 per block;
// R = 8 from the job.
schemetest::Geometry Ti(u8 width = 16, u32 devBlocks = 4096, u32 maxBad = 8) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = 2;
    g.maxBad = maxBad;
    g.mainWords = 2048 * 8 / width;
    g.spareWords = 64 * 8 / width;
    g.dataWidth = width;
    return g;
}

// Entry k of a built page, from the bytes as the device holds them.
u32 LoadEntry(const Bytes& page, u32 k, u8 width) {
    u32 v = 0;
    for (u32 i = 0; i < 4; ++i) {
        u32 at = 32 + 4 * k + i;
        v |= static_cast<u32>(page[width == 16 ? at ^ 1 : at]) << (8 * i);
    }
    return v;
}

class TiXLoader : public schemetest::SchemeHarness {
protected:
    Strings Posts(const std::string& prefix) const {
        Strings out;
        for (const auto& line : EventLog())
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        return out;
    }
    // Logical b of [first, first + count) on the (i + 1)-th good block from
    // start, the listed blocks passed.
    void ExpectRange(int s, u32 first, u32 count, u32 start) {
        const auto& bad = m_case.badBlocks[s];
        u32 c = start;
        for (u32 i = 0; i < count; ++i, ++c) {
            while (std::count(bad.begin(), bad.end(), c)) ++c;
            ExpectPlacements({schemetest::At(s, first + i, c), schemetest::ReadAt(s, first + i, c)});
        }
    }
    void ExpectFlashFx(int s, u32 F, const ffxmodel::Layout& model, const ffxmodel::Header& h) {
        SCOPED_TRACE(s);
        const u32 U = m_outcome.progBlocks - 2;
        for (u32 b = F; b < U; ++b) {
            auto it = model.replacement.find(b);
            ExpectPlacements({schemetest::At(s, b, it == model.replacement.end() ? b : it->second)});
        }
        const int w = m_case.geometry.dataWidth / 8;
        for (int copy = 0; copy < 2; ++copy) {
            const auto* p = m_outcome.Find(Pass::Program, s, U + static_cast<u32>(copy), 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->physical, model.copy0 + static_cast<u32>(copy));
            EXPECT_EQ(p->data.bytes, ffxmodel::Page(2048, 64, h, copy, model.entries, w));
        }
    }
};

TEST(FlashFx, TiXLoaderRegistryEntry) {
    schemetest::ExpectRegistryEntry(141, "TI X-Loader and FFX3.0", "bbm/filesystem/BBMgr_TI_XL_FFX3.cpp");
}

TEST_F(TiXLoader, DefaultsPlaceTheImagesAndTheFieldsOnEachSocket) {
    for (u8 width : {16, 8}) {
        SCOPED_TRACE(int(width));
        SchemeCase sc;
        sc.schemeId = 141;
        sc.geometry = Ti(width);
        sc.imageBlocks = 220;  // U = 212
        sc.badBlocks = {{
            {52, 201},  // padding 1 absorbs 52; 201 -> 0x80000024
            {53},       // counted for the second image
            {10},       // the first image uses the padding block
            {10, 200},  // 10 takes no reserve block: 200 -> D - 3, entry 2 = 0x23
        }};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_TRUE(host().failures.empty());
        EXPECT_EQ(out.progBlocks, 214u);
        EXPECT_EQ(Posts("1st ptn"), Strings{"1st ptn, start at blk #0, total #52 blks\n"});
        EXPECT_EQ(Posts("2nd ptn"), Strings{"2nd ptn, start at blk #53, total #56 blks\n"});
        EXPECT_EQ(Posts("FFX ptn"), Strings{"FFX ptn, start at blk #165\n"});
        for (u32 b : {52u, 109u, 140u, 164u}) EXPECT_EQ(host().BlockEnableGet(1, b), 0) << b;
        for (u32 b : {51u, 53u, 108u, 165u, 212u, 213u}) EXPECT_EQ(host().BlockEnableGet(1, b), 1) << b;
        for (u32 b = 109; b < 165; ++b) EXPECT_EQ(out.Find(Pass::Program, 0, b, 0), nullptr) << b;

        // A = 3931, Q = 92: A - Q = 0x00000EFF, Q = 0x805C.
        const ffxmodel::Header h{3931 - 92, 0x1000, 92};
        for (int s = 0; s < 4; ++s) {
            ExpectRange(s, 0, 52, 0);
            ExpectRange(s, 53, 56, 53);
            ExpectFlashFx(s, 165, ffxmodel::WalkDown(4096, 8, sc.badBlocks[s], true, 165), h);
        }
        const auto* p = out.Find(Pass::Program, 3, 212, 0);
        ASSERT_NE(p, nullptr);
        const Bytes& page = p->data.bytes;
        auto at = [&](u32 k) { return page[width == 16 ? k ^ 1 : k]; };
        EXPECT_EQ((Bytes{at(8), at(9), at(10), at(11)}), (Bytes{0xFF, 0x0E, 0x00, 0x00}));
        EXPECT_EQ((Bytes{at(26), at(27)}), (Bytes{0x5C, 0x80}));
        EXPECT_EQ((Bytes{at(40), at(41), at(42), at(43)}), (Bytes{0x23, 0x00, 0x00, 0x00}));
        ExpectPlacements({schemetest::At(3, 200, 4093)});
        const auto* q = out.Find(Pass::Program, 0, 212, 0);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(LoadEntry(q->data.bytes, 2, width), 0x80000024u);
        Destroy();
    }
}

TEST_F(TiXLoader, SocketsWithTooManyBadBlocksAreReported) {
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        std::vector<u32> bad;  // on socket index 1
        std::string post;      // empty: served
    } cases[] = {
        {"10 and 11 in image 1", {}, {10, 11},
         "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
        {"four in image 2 with padding 3", {{kF, 112}}, {60, 61, 62, 63},
         "There are too many bad blocks in Image 2 on the device need:4 blocks of padding on DUT3 \n"},
        // Both too many: the second text is not posted.
        {"both images", {{kF, 112}}, {10, 11, 60, 61, 62, 63},
         "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
        {"below a first image at 2", {{kS1, 2}, {kN1, 50}}, {1},
         "There are 1 bad blocks below Image 1 on the device, it would be overlapped on DUT3 \n"},
        // Alternating top blocks: the pair would fall below D - R.
        {"walk leaves the reserve", {}, {4089, 4091, 4093, 4095},
         "Reserved block array too small, need:4 blocks on DUT2 \n"},
        {"L = R - 1", {}, {170, 171, 172, 173, 174, 175, 176},
         "Reserved block array too small, need:7 blocks on DUT2 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 141;
        sc.geometry = Ti();
        sc.imageBlocks = 200;
        sc.features = c.features;
        sc.badBlocks = {{{}, c.bad, {}, {170}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectFailures({{6, 0x2, 0, 1}});
        Strings posts = Posts("There are");
        for (const auto& l : Posts("Reserved")) posts.push_back(l);
        EXPECT_EQ(posts, Strings{c.post});
        // The others are still served.
        const u32 F = c.features.count(kF) ? c.features.at(kF) : 165;
        ExpectFlashFx(3, F, ffxmodel::WalkDown(4096, 8, {170}, true, F),
                      {4096 - F - (4096 - F) * 3 / 128, 0x1000, (4096 - F) * 3 / 128});
        Destroy();
    }
}

TEST_F(TiXLoader, InitializeRefusals) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        u32 imageBlocks;
        const char* message;
    } cases[] = {
        {"second start before the first", Ti(), {{kS1, 60}}, 200, "Image 1 followed by 2 then File System"},
        {"FS start on the second", Ti(), {{kF, 53}}, 200, "Image 1 followed by 2 then File System"},
        // The padding would wrap.
        {"first image past its range", Ti(), {{kN1, 54}}, 200, "Image 1 followed by 2 then File System"},
        {"second image past its range", Ti(), {{kN2, 113}}, 200, "Image 1 followed by 2 then File System"},
        {"reserve over the device", Ti(16, 256, 257), {}, 200, "RBA area exceeds device size."},
        {"FS start past the user blocks", Ti(), {{kF, 193}}, 200, "FS Image Start Block 193 is beyond the 192 user blocks"},
        {"reserve past the map", Ti(8, 4096, 505), {}, 700, "RBA area of 505 blocks exceeds the block map of 504 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = 141;
        sc.geometry = c.geometry;
        sc.features = c.features;
        sc.imageBlocks = c.imageBlocks;
        Build(sc);
        try {
            Initialize();
            ADD_FAILURE() << "accepted";
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, "bbm/filesystem/BBMgr_TI_XL_FFX3.cpp");
        }
        Destroy();
    }
}

// The host supplies only some of the four per-socket maps.
TEST_F(TiXLoader, MapsTheHostCannotSupply) {
    SchemeCase sc;
    sc.schemeId = 141;
    sc.geometry = Ti();
    sc.imageBlocks = 200;
    Build(sc);
    Destroy();
    schemetest::HostWithBuffers poor(fpga(), host().Config(), 2);
    auto params = Params();
    params.flashapi_p = &poor;
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(scheme, nullptr);
    auto e = EXPECT_HOST_ERROR(scheme->Initialize(), 553);
    EXPECT_EQ(e.message, "Malloc is not successful.");
    scheme->DeleteObj();
    EXPECT_EQ(poor.MemBufLive(), 0u);
}

}  // namespace

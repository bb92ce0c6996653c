// Scheme 28: both UPCB blocks name each other, the large metadata pages keep
// the image's sectors 2 and 3, the LPCB block's image part from the block
// after the second UPCB block or from the image's last block, and read and
// verify over the metadata blocks.
#include "XsrCases.h"
#include "xsr/BBMgr_GBBM2_UPCB.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// D = 40, RBA 32-39 (N = 8), unlocked part from 16; 1024-word pages.
SchemeCase UpcbCase(u32 location, u32 imageBlocks = 40, schemetest::Geometry g = Large16(40, 4)) {
    SchemeCase sc;
    sc.schemeId = 28;
    sc.geometry = g;
    sc.imageBlocks = imageBlocks;
    sc.features = AreaFeatures(0, 16, 32, 8);
    sc.features["LPCB location in image file"] = location;
    return sc;
}

class Gbbm2Upcb : public schemetest::SchemeHarness {
protected:
    Bytes ImageBytes(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Bytes(p, p + m_case.geometry.PageBytes());
    }
    BBMgr_GBBM2_UPCB* Scheme() { return static_cast<BBMgr_GBBM2_UPCB*>(m_scheme); }
};

TEST_F(Gbbm2Upcb, LpcbLocationChoosesTheImagePartOfTheLpcbBlock) {
    struct Case {
        u32 value;
        const char* line;
        u32 sourceBlock;  // of the LPCB block's sectors 2 and 3
    } cases[] = {
        {0, "m_LPCB_Location=0, Next block after UPCB#2", 34},
        {1, "m_LPCB_Location=1, Last block of device image", 39},
        {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 34},
        {5, "Error: m_LPCB_Location = 5 is larger than 2", 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto& out = Run(UpcbCase(c.value));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        ExpectEventLog({"Bad blocking scheme = Samsung GBBM2_UPCB", "m_usRBAStartNo=32, m_usRBABlkAmount=8",
                        "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=16", c.line, "Skt4 bad blocks= < 0>",
                        "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"});
        Bytes lpcb = Got(out, 0, 34, 0);
        Bytes source = ImageBytes(c.sourceBlock, 0);
        for (u32 n : {2u, 3u}) {
            EXPECT_EQ(Sector(lpcb, n), Sector(source, n));
            EXPECT_EQ(Group(lpcb, n), Group(source, n));
        }
        // Read and verify cover the three metadata blocks; with location 1
        // a read of the LPCB block is stored at the image's last block.
        EXPECT_EQ(out.readBlocks, 35u);
        for (u32 p = 0; p < 4; ++p) {
            EXPECT_EQ(out.Find(Pass::Read, 0, 33, p)->data, PageData::ImagePage(33, p));
            EXPECT_EQ(out.Find(Pass::Read, 0, 34, p)->data, PageData::ImagePage(c.value == 1 ? 39 : 34, p));
        }
        Destroy();
    }
}

TEST_F(Gbbm2Upcb, BothUpcbBlocksNameEachOtherInThePagesByteOrder) {
    for (bool option8 : {false, true}) {
        SCOPED_TRACE(option8);
        SchemeCase sc = UpcbCase(0);
        sc.byteSwapped = option8;
        sc.badBlocks[1] = {33};  // socket 1: UPCB blocks 32 and 34
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        for (int s : {0, 1}) {
            const u32 first = 32, second = s == 0 ? 33 : 34;
            for (u32 k : {0u, 1u}) {
                SCOPED_TRACE(::testing::Message() << "socket " << s << " block " << k);
                EXPECT_EQ(Physical(out, s, 32 + k), k == 0 ? first : second);
                Bytes t0 = ControlPage(shape, "ULOCKPCH", k == 0 ? second : first);
                PutSpareLarge(t0, shape);
                if (!option8) t0 = Swap16(t0);
                Bytes image = ImageBytes(32 + k, 0);
                EXPECT_EQ(Got(out, s, 32 + k, 0), Composite(shape.pageBytes, {{Sector(t0, 0), Group(t0, 0)},
                                                                               {Sector(t0, 0), Group(t0, 0)},
                                                                               {Sector(image, 2), Group(image, 2)},
                                                                               {Sector(image, 3), Group(image, 3)}}));
                Bytes t3 = MapPage(shape, kHeader, {}, 32);
                PutSpareLarge(t3, shape);
                if (!option8) t3 = Swap16(t3);
                EXPECT_EQ(Got(out, s, 32 + k, 1), Composite(shape.pageBytes, {{Sector(t3, 0), Group(t3, 0)},
                                                                               {Sector(t3, 0), Group(t3, 0)},
                                                                               {HeaderSector(t3), Group(t3, 0)},
                                                                               {HeaderSector(t3), Group(t3, 0)}}));
            }
        }
        // The block field literally: R = 32 = 0x20, pair-swapped 00 20.
        Bytes second = Got(out, 0, 33, 0);
        EXPECT_EQ(Slice(second, 10, 2), option8 ? (Bytes{0x20, 0x00}) : (Bytes{0x00, 0x20}));
        EXPECT_EQ(Slice(second, 522, 2), Slice(second, 10, 2));
        // Blank pages go out to all sockets as one.
        EXPECT_EQ(out.Find(Pass::Program, 2, 33, 2)->data, PageData::Data(shape.Blank()));
        Destroy();
    }
}

TEST_F(Gbbm2Upcb, LastImageBlockOutsideTheImageOrTheWindow) {
    // An image two blocks short of the device: its last block is not the
    // device's, and location 1 finds no page there.
    const auto& out = Run(UpcbCase(1, 38));
    EXPECT_EQ(out.errorStep, Step::Program);
    EXPECT_EQ(out.errorCode, 40u);
    Destroy();

    // A request window of the user blocks: the page comes from the host.
    SchemeCase sc = UpcbCase(1);
    sc.requestBlocks = 32;
    Build(sc);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    ImagePageInfo window = Request();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m_scheme->PageDataGet(34, 0, mode, data, window);
    EXPECT_EQ(host().LastCallArgs("ImageBufGet"), (std::vector<u64>{39u * 4 * 2112, 2112}));
    Bytes source = ImageBytes(39, 0);
    EXPECT_EQ(Sector(Bytes(data[2], data[2] + 2112), 3), Sector(source, 3));
}

TEST_F(Gbbm2Upcb, PageDataGetExtraWindowAndHostPaths) {
    Build(UpcbCase(1));
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    const u32 P = 2112, blockBytes = 4 * P;
    auto& image = host().Config().image;
    auto extra = [&](u32 block, u32 page, ImagePageInfo info) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        Scheme()->PageDataGetExtra(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_TRUE(data[0] == data[1] && data[0] == data[2] && data[0] == data[3]);
        return data[0];
    };
    auto window = [&](u64 from, u64 bytes) {
        ImagePageInfo info = WholeImage();
        info.beg_data_p = image.data() + from;
        info.end_data_p = image.data() + from + bytes - 1;
        info.beg_addr_lo = static_cast<u32>(from);
        return info;
    };
    const u64 at = 39ull * blockBytes + 2 * P;
    // Wholly inside: the window's page, no host call.
    EXPECT_EQ(extra(39, 2, window(at - 100, P + 100)), image.data() + at);
    EXPECT_EQ(host().CallCount("ImageBufGet"), 0u);
    // One byte short, or starting after the page: the host's buffer.
    EXPECT_EQ(extra(39, 2, window(at, P - 1)), image.data() + at);
    EXPECT_EQ(extra(39, 2, window(at + 2, P)), image.data() + at);
    EXPECT_EQ(host().CallCount("ImageBufGet"), 2u);
    // Out of range: the page count, the image's end.
    EXPECT_HOST_ERROR(extra(39, 4, WholeImage()), 40);
    EXPECT_HOST_ERROR(extra(40, 0, WholeImage()), 40);
    // The host delivering less than a page, or nothing.
    image.resize(at + P - 1);
    EXPECT_HOST_ERROR(extra(39, 2, window(0, P)), 40);
    image.resize(at - 10);
    EXPECT_HOST_ERROR(extra(39, 2, window(0, P)), 40);
}

TEST_F(Gbbm2Upcb, SmallAndTwoKiloWordPages) {
    // 512 words: as the reference scheme; the second UPCB block blank, the
    // LPCB block's image pages from the block after it whatever the location.
    {
        const auto& out = Run(UpcbCase(1, 40, Small16(40)));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(m_case.geometry);
        for (u32 p = 0; p < 8; ++p) EXPECT_EQ(Got(out, 0, 33, p), shape.Blank()) << p;
        EXPECT_EQ(out.Find(Pass::Program, 0, 34, 2)->data, PageData::ImagePage(34, 2));
        Bytes t2 = ControlPage(shape, "LOCKPCHD", 39);
        PutSpare512(t2, shape, 2, 32, 40, 8);
        EXPECT_EQ(Got(out, 3, 34, 1), Swap16(t2));
        Destroy();
    }
    // 2048 words on 8 bits are 2048 bytes: composite pages.
    {
        const auto& out = Run(UpcbCase(0, 40, Device(40, 2048, 64, 8, 2)));
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        Bytes first = Got(out, 0, 32, 0);
        ASSERT_EQ(first.size(), 2112u);
        EXPECT_EQ(Slice(first, 512, 8), (Bytes{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H'}));
        EXPECT_EQ(Sector(first, 2), Sector(ImageBytes(32, 0), 2));
        Destroy();
    }
    // 2048 words on 16 bits do not fit the composite page.
    {
        const auto& out = Run(UpcbCase(0, 40, Device(40, 2048, 64, 16, 2)));
        EXPECT_EQ(out.errorStep, Step::PowerUp);
        EXPECT_EQ(out.errorMessage, "Not defined spare area.");
    }
}

TEST_F(Gbbm2Upcb, InitializeEnablesNothingAndCommits) {
    Build(UpcbCase(0));
    Initialize();
    EXPECT_EQ(host().CallCount("BlockEnableSet"), 0u);
    EXPECT_EQ(host().CallCount("BlockEnableCommit"), 1u);
    EXPECT_EQ(m_scheme->NumBlocksReadGet(), 35u);
    Destroy();
    EXPECT_NE(trace().Text().find("BBMgr_GBBM2_UPCB: dtor\nBadBlockMgr: dtor\n"), std::string::npos);

    SchemeCase sc = UpcbCase(0);
    sc.features.erase("LPCB location in image file");
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Initialize);
    EXPECT_EQ(out.errorMessage, "Missing parameter: LPCB location in image file");
    EXPECT_EQ(host().errors.back().file, "bbm/xsr/BBMgr_GBBM2_UPCB.cpp");
}

}  // namespace

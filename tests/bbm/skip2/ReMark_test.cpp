// The re-mark block scheme (238) and its sibling with one block more (242).
#include <gtest/gtest.h>

#include <cstring>

#include "Skip2Cases.h"
#include "bytes.h"

namespace {

using schemetest::At;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;
using skip2test::TraceHas;

// The text has 40 characters. sizeof counts the terminator too, so 41 bytes are copied into the
// page.
const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// 16 blocks of 64 pages, 64 main and 64 spare bytes a page, reserve 4.
schemetest::Geometry ReMarkDevice(u8 width) {
    schemetest::Geometry g;
    g.devBlocks = 16;
    g.pagesPerBlock = 64;
    g.maxBad = 4;
    // Sizes are in words of the bus width. 64 one-byte words and 32 two-byte words both give 64
    // bytes, so a page has 128 bytes either way and the helpers below can use fixed offsets.
    g.mainWords = width == 8 ? 64 : 32;
    g.spareWords = width == 8 ? 64 : 32;
    g.dataWidth = width;
    return g;
}

// Reference page that the scheme's own output is compared with. markByte is a byte offset into the
// whole page and has to lie behind the first 42 bytes, as the swap for the 16-bit bus would
// otherwise move the mark.
std::vector<u8> MarkPage(u8 width, u32 markByte) {
    std::vector<u8> p(128, 0xFF);
    std::memcpy(p.data(), kMark, sizeof kMark);
    p[markByte] = 0x00;
    if (width == 16)
        for (size_t k = 0; k < 42; k += 2) std::swap(p[k], p[k + 1]);
    return p;
}

// Each bad block takes four bytes, high byte first, and the rest of the page is zero. The list
// does not say how many entries it has.
std::vector<u8> ListPage(const std::vector<u32>& bad) {
    std::vector<u8> p(128, 0x00);
    for (size_t k = 0; k < bad.size(); ++k) StoreBE32(p.data() + 4 * k, bad[k]);
    return p;
}

class ReMark : public schemetest::SchemeHarness {
protected:
    // Copies a page out of the image buffer. The scheme builds its text pages for block 12 in that
    // same buffer, so after a run this returns what was built there, not what the image held.
    std::vector<u8> PageBytes(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return std::vector<u8>(p, p + 128);
    }
    // The default image of 20 blocks reaches past logical block 12, which gives the re-mark block
    // pages to be built in.
    SchemeCase MakeCase(u8 width, u32 imageBlocks = 20) {
        SchemeCase sc;
        sc.name = width == 8 ? "8-bit" : "16-bit";
        sc.schemeId = 238;
        sc.geometry = ReMarkDevice(width);
        sc.imageBlocks = imageBlocks;
        return sc;
    }
};

TEST_F(ReMark, TheLastProgrammedBlockCarriesTheTextAndEachSocketsList) {
    for (u8 width : {u8(8), u8(16)}) {
        SchemeCase sc = MakeCase(width);
        sc.badBlocks = {{{7, 9}, {}, {2, 15}, {3}}};  // socket 2's last block is bad
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << sc.name << ": " << out.errorMessage;
        // 12 image blocks plus the re-mark block.
        EXPECT_EQ(out.progBlocks, 13u);
        EXPECT_EQ(out.readBlocks, 13u);
        std::vector<schemetest::Expected> table;
        for (int s = 0; s < 4; ++s) {
            for (u32 logical = 0; logical < 12; ++logical)
                table.push_back(At(s, logical, schemetest::NthGoodBlock(sc.badBlocks[s], logical)));
            // The text pages are built in the request buffer's page.
            for (int page : {0, 1, 60, 62}) table.push_back(At(s, 12, page, 15, PageData::ImagePage(12, page)));
            // Page 63 differs between the sockets, so its bytes are compared directly instead of
            // by their place in the image. Socket 2's list includes block 15, the very block it is
            // written to.
            table.push_back(At(s, 12, 63, 15, PageData::Data(ListPage(sc.badBlocks[s]))));
        }
        ExpectPlacements(table);
        // Mark byte: spare byte 2 x 24 behind the 64 main bytes.
        for (u32 page : {0u, 1u, 60u, 62u})
            EXPECT_EQ(PageBytes(12, page), MarkPage(width, 112)) << sc.name << " page " << page;
        const auto& list = out.Find(schemetest::Pass::Program, 0, 12, 63)->data.bytes;
        ASSERT_EQ(list.size(), 128u);
        // Socket 0 has bad blocks 7 and 9, which fill the first eight bytes. The ninth is already
        // filler.
        EXPECT_EQ(std::vector<u8>(list.begin(), list.begin() + 9), (std::vector<u8>{0, 0, 0, 7, 0, 0, 0, 9, 0}));
        // Every other page of the block is erased-looking, built in the
        // request buffer's page of block 12.
        for (u32 page : {2u, 30u, 59u, 61u}) {
            const auto* p = out.Find(schemetest::Pass::Program, 1, 12, page);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->data, PageData::ImagePage(12, page)) << sc.name << " page " << page;
            EXPECT_EQ(PageBytes(12, page), std::vector<u8>(128, 0xFF)) << sc.name << " page " << page;
        }
        EXPECT_EQ(m_scheme->NeedBBMStyleErase(), 1);
        Destroy();
    }
}

TEST_F(ReMark, SixteenBitTextIsByteSwappedUpToTheTerminator) {
    auto p = MarkPage(16, 112);
    // The text starts with the bytes of "RE-MAR", and each pair changes places, so E comes before
    // R and M before the hyphen.
    EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 6), (std::vector<u8>{0x45, 0x52, 0x4D, 0x2D, 0x52, 0x41}));
    // The terminator sits at offset 40 and the swap takes it to 41. The 0xFF behind it moves to
    // 40, which is why the swap has to cover 42 bytes and not 41.
    EXPECT_EQ(p[40], 0xFF);
    EXPECT_EQ(p[41], 0x00);
    // The scheme's own page against that reference.
    SchemeCase sc = MakeCase(16);
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(PageBytes(12, 0), p);
}

TEST_F(ReMark, MarkPositionSettings) {
    // The position counts byte pairs in the spare area, so markByte is 64 + 2 x value. Position 5
    // gives 74 and position 31 gives 126. The two unset cases fall back to position 24, which
    // gives 112.
    struct Case {
        const char* name;
        bool set;
        u32 value;
        u32 markByte;
    } cases[] = {
        {"absent", false, 0, 112},
        {"host's not-set value", true, 0x0FFFFFFF, 112},
        {"position 5", true, 5, 74},
        {"last spare word pair", true, 31, 126},
    };
    for (const auto& c : cases) {
        SchemeCase sc = MakeCase(8);
        sc.name = c.name;
        if (c.set) sc.features["BB: mark position"] = c.value;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorMessage;
        EXPECT_EQ(PageBytes(12, 1), MarkPage(8, c.markByte)) << c.name;
        Destroy();
    }
    // A mark that would fall past the page is refused at Initialize.
    SchemeCase sc = MakeCase(8);
    // Position 32 gives 64 + 64 = 128, one past the last byte of the page.
    sc.features["BB: mark position"] = 32;
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Initialize);
    EXPECT_EQ(out.errorCode, 552u);
}

TEST_F(ReMark, InitializeEnablesTheReMarkBlockAndTraces) {
    SchemeCase sc = MakeCase(16);
    Build(sc);
    // The job disables the block that will carry the marks. Initialize has to switch it back on,
    // or the re-mark block would be left out of programming.
    host().Config().disabledBlocks[1].insert(12);
    Initialize();
    EXPECT_EQ(host().LastCallArgs("BlockEnableSet"), (std::vector<u64>{1, 12, 1}));
    EXPECT_EQ(host().BlockEnableGet(1, 12), 1);
    EXPECT_TRUE(TraceHas("BBMgr_MTK6516::Initialize\n"));
    // The mark text and the table flag are looked for after PowerUp, the step that scans the bad
    // blocks.
    PowerUp();
    EXPECT_TRUE(TraceHas("MARK = RE-MARK BAD BLOCK MECHANISM IS ENABLED!!\n"));
    EXPECT_TRUE(TraceHas("m_bSetBBTable = 1\n"));
    Destroy();
    EXPECT_TRUE(TraceHas("BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"));
    EXPECT_EQ(host().MemBufLive(), 0u);
}

TEST_F(ReMark, BeforeTheFirstScanTheLastPageIsTheImages) {
    SchemeCase sc = MakeCase(8);
    sc.badBlocks[0] = {5};
    Build(sc);
    Initialize();
    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    // No list exists until PowerUp has scanned the sockets. Until then page 63 is handed out like
    // an image page, one pointer shared by all sockets.
    m_scheme->PageDataGet(12, 63, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(data[0], ImagePagePtr(12, 63));
    PowerUp();
    m_scheme->PageDataGet(12, 63, mode, data, info);
    // After the scan each socket needs its own data, so the mode changes and data[0] now points to
    // socket 0's list.
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(std::vector<u8>(data[0], data[0] + 128), ListPage({5}));
}

TEST_F(ReMark, ASecondScanLeavesNothingOfTheFirstList) {
    SchemeCase sc = MakeCase(8);
    sc.badBlocks[1] = {1, 2, 3};
    Build(sc);
    Initialize();
    PowerUp();
    // The second list is shorter on purpose. If the page were not cleared between scans, the old
    // entries 2 and 3 would still stand behind the 6.
    m_case.badBlocks[1] = {6};
    PowerUp();
    ProgramPass();
    EXPECT_EQ(m_outcome.Find(schemetest::Pass::Program, 1, 12, 63)->data, PageData::Data(ListPage({6})));
}

TEST_F(ReMark, ReMarkBlockGoesToTheLastBlockEvenWhenItIsBad) {
    SchemeCase sc = MakeCase(8, 100);
    // With block 15 bad on all sockets, the 12 image blocks still fit on 0 to 11, and the re-mark
    // block keeps its fixed place without being moved to a good block.
    sc.badBlocks = {{{15}, {15}, {15}, {15}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 13u);
    for (int s = 0; s < 4; ++s) ExpectPlacements({At(s, 12, 0, 15, PageData::ImagePage(12, 0))});
    EXPECT_EQ(PageBytes(12, 0), MarkPage(8, 112));
}

TEST_F(ReMark, ASmallImageHasNoPageForTheReMarkBlock) {
    // With the image inside the skip range, block R is the first block past
    // the image and its pages cannot be supplied.
    SchemeCase sc = MakeCase(8, 10);
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Program);
    EXPECT_EQ(out.errorCode, 40u);
}

TEST_F(ReMark, AnImageBlockNeverLandsOnTheReMarkBlock) {
    // Four bad blocks push logical 11 onto block 15, the re-mark block's.
    SchemeCase sc = MakeCase(8);
    // Logical 10 goes to 10 + 4 = 14 and is still allowed. The next one would share block 15 with
    // the marks, so the translation raises an error instead of writing over either.
    sc.badBlocks[2] = {1, 2, 3, 4};
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Program);
    EXPECT_EQ(out.errorCode, 40u);
    u32 physical[4];
    m_scheme->BlockNumTranslate(10, physical);
    EXPECT_EQ(physical[2], 14u);
    EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(11, physical), 40);
}

TEST_F(ReMark, ReedSolomonSiblingSkipsOneBlockMoreWithTheImagesPages) {
    SchemeCase sc = MakeCase(16);
    sc.schemeId = 242;
    sc.badBlocks = {{{7}, {}, {3, 9}, {}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    // Here the thirteenth block is an ordinary image block that follows the skip rule. On socket
    // 2, with 3 and 9 bad, logical 12 goes to 14 and not to the fixed block 15.
    EXPECT_EQ(out.progBlocks, 13u);
    EXPECT_EQ(out.readBlocks, 13u);
    ExpectSkipPlacements();
    EXPECT_TRUE(TraceHas("BBMgr_Skip_With_Hamming_ECC::Initialize\n"));
    EXPECT_TRUE(TraceHas("m_bSetBBTable = 1\n"));
    EXPECT_EQ(m_scheme->NeedBBMStyleErase(), 0);
    Destroy();
    EXPECT_TRUE(TraceHas("BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"));

    // A socket with the whole reserve bad runs its last block off the device.
    sc.badBlocks = {{{}, {}, {}, {1, 2, 3, 4}}};
    const auto& full = Run(sc);
    EXPECT_EQ(full.errorStep, Step::Program);
    EXPECT_EQ(full.errorCode, 40u);
}

}  // namespace

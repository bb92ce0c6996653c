// Skip translation, the default page supply and the byte-order helpers.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "BBMgr_Skip.h"
#include "SchemeHarness.h"
#include "bytes.h"

namespace {

using schemetest::NthGoodBlock;
using schemetest::SchemeCase;

class Translate : public schemetest::SchemeHarness {
protected:
    BBMgr_Skip* Skip(const SchemeCase& c) {
        Build(c);
        Initialize();
        PowerUp();
        return static_cast<BBMgr_Skip*>(m_scheme);
    }
};

struct SkipCase {
    const char* name;
    std::array<std::vector<u32>, 4> bad;
    u32 start;
    u32 logical;
    std::array<u32, 4> physical;
};

TEST_F(Translate, SkipRule) {
    const SkipCase cases[] = {
        {"before the bad blocks", {{{3, 4}, {}, {}, {}}}, 0, 2, {2, 2, 2, 2}},
        {"onto a bad run, socket index 0 only", {{{3, 4}, {}, {}, {}}}, 0, 3, {5, 3, 3, 3}},
        {"after the bad run", {{{3, 4}, {}, {}, {}}}, 0, 4, {6, 4, 4, 4}},
        {"bad block below the start", {{{5}, {5}, {5}, {5}}}, 6, 5, {5, 5, 5, 5}},
        {"at the start past a lower bad block", {{{5}, {}, {}, {}}}, 6, 6, {6, 6, 6, 6}},
        {"a run found over three passes", {{{10, 11, 12}, {}, {}, {}}}, 0, 10, {13, 10, 10, 10}},
        {"the same run listed out of order", {{{12, 10, 11}, {}, {}, {}}}, 0, 10, {13, 10, 10, 10}},
        {"each socket its own", {{{0, 1}, {2}, {1, 3, 5}, {6}}}, 0, 2, {4, 3, 4, 2}},
        {"below the start untouched", {{{2, 8}, {}, {}, {}}}, 4, 2, {2, 2, 2, 2}},
    };
    for (const auto& sc : cases) {
        SchemeCase c;
        c.name = sc.name;
        c.badBlocks = sc.bad;
        BBMgr_Skip* s = Skip(c);
        std::array<u32, 4> viaBase{}, viaSkip{};
        s->BlockNumTranslate_Skip(sc.logical, viaBase.data(), sc.start);
        s->BlockNumTranslate(sc.logical, viaSkip.data(), sc.start);
        EXPECT_EQ(viaBase, sc.physical) << sc.name;
        EXPECT_EQ(viaSkip, sc.physical) << sc.name;
        Destroy();
    }
}

TEST_F(Translate, SkipRuleAgreesWithCountingGoodBlocks) {
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round) {
        SchemeCase c;
        c.geometry.devBlocks = 128;
        c.geometry.maxBad = 20;
        for (auto& list : c.badBlocks) {
            for (u32 b = 0; b < 128; ++b)
                if (rng() % 8 == 0 && list.size() < 20) list.push_back(b);
        }
        BBMgr_Skip* s = Skip(c);
        u32 start = rng() % 16;
        for (u32 logical = 0; logical < 100; ++logical) {
            u32 phys[4];
            s->BlockNumTranslate_Skip(logical, phys, start);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(phys[i], NthGoodBlock(c.badBlocks[i], logical, start))
                    << "round " << round << " socket " << i << " logical " << logical << " start " << start;
        }
        Destroy();
    }
}

TEST_F(Translate, PastTheDeviceFailsOnActiveSocketsOrOnAny) {
    SchemeCase c;
    c.geometry.devBlocks = 4096;
    c.imageBlocks = 1;
    c.badBlocks[2] = {10, 20, 30, 40, 50};
    c.disabledSockets = 0x4;  // socket index 2
    BBMgr_Skip* s = Skip(c);
    u32 phys[4] = {};
    s->BlockNumTranslate_Skip(4093, phys, 0);
    EXPECT_EQ(phys[2], 4098u);
    EXPECT_EQ(phys[0], 4093u);
    auto e = EXPECT_HOST_ERROR(s->BlockNumTranslate(4093, phys, 0), 40);
    EXPECT_FALSE(e.hasMessage);
    e = EXPECT_HOST_ERROR(s->BlockNumTranslate(4093, phys), 40);
    EXPECT_EQ(e.file, "bbm/BBMgr_Skip.cpp");

    // An active socket fails the base translation too.
    Destroy();
    c.disabledSockets = 0;
    s = Skip(c);
    e = EXPECT_HOST_ERROR(s->BlockNumTranslate_Skip(4093, phys, 0), 40);
    EXPECT_FALSE(e.hasMessage);
}

class PageSupply : public schemetest::SchemeHarness {
protected:
    void SetUp() override {
        SchemeCase c;
        c.geometry.devBlocks = 64;
        c.geometry.pagesPerBlock = 4;
        c.geometry.maxBad = 8;
        c.imageBlocks = 10;  // Prog = Read = 10
        Build(c);
        Initialize();
        PowerUp();
        pageBytes = c.geometry.PageBytes();
    }
    u8* Get(u32 block, u32 page, ImagePageInfo info) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        m_scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        for (u8* d : data) EXPECT_EQ(d, data[0]);
        return data[0];
    }
    u32 pageBytes = 0;
};

TEST_F(PageSupply, ImagePagesOfTheRequest) {
    ImagePageInfo all = WholeImage();
    EXPECT_EQ(Get(0, 0, all), ImagePagePtr(0, 0));
    EXPECT_EQ(Get(3, 2, all), ImagePagePtr(3, 2));
    EXPECT_EQ(Get(9, 3, all), ImagePagePtr(9, 3));
    // Page one past the block is the next block's first page, as the
    // bounds only refuse pages beyond it.
    EXPECT_EQ(Get(2, 4, all), ImagePagePtr(3, 0));

    // A request of blocks 4 and 5: the pages are found relative to it.
    ImagePageInfo part = all;
    part.beg_data_p = ImagePagePtr(4, 0);
    part.beg_addr_lo = 4 * 4 * pageBytes;
    part.end_data_p = ImagePagePtr(6, 0) - 1;
    EXPECT_EQ(Get(4, 0, part), ImagePagePtr(4, 0));
    EXPECT_EQ(Get(5, 3, part), ImagePagePtr(5, 3));

    u8* read = nullptr;
    m_scheme->PageDataGetRead(5, 1, read, part);
    EXPECT_EQ(read, ImagePagePtr(5, 1));
}

TEST_F(PageSupply, RangeErrors) {
    ImagePageInfo all = WholeImage();
    EXPECT_HOST_ERROR(Get(10, 0, all), 40);  // the first page beyond the image
    EXPECT_HOST_ERROR(Get(1, 5, all), 40);   // beyond the block
    ImagePageInfo shortBuffer = all;
    shortBuffer.end_data_p = ImagePagePtr(9, 3) + pageBytes - 2;
    EXPECT_EQ(Get(9, 2, shortBuffer), ImagePagePtr(9, 2));
    auto e = EXPECT_HOST_ERROR(Get(9, 3, shortBuffer), 40);
    EXPECT_FALSE(e.hasMessage);
    // A page before the request buffer is outside it as well.
    ImagePageInfo part = all;
    part.beg_data_p = ImagePagePtr(4, 0);
    part.beg_addr_lo = 4 * 4 * pageBytes;
    EXPECT_HOST_ERROR(Get(3, 3, part), 40);
    u8* read = nullptr;
    EXPECT_HOST_ERROR(m_scheme->PageDataGetRead(3, 3, read, part), 40);
}

// A scheme's own page supply does not change where read pages go.
class OwnPages : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    void PageDataGet(u32, u32, DATA_MODE_E& mode, u8** data, ImagePageInfo&) override {
        mode = DATA_MODE_PER_SOCKET;
        for (int i = 0; i < 4; ++i) data[i] = nullptr;
    }
};

TEST_F(PageSupply, ReadPagesComeFromTheBaseSupply) {
    Destroy();
    BadBlockMgr::BB_SCHEME_PARAMS p = Params();
    m_scheme = BadBlockMgr::ConstructScheme<OwnPages>(&p);
    Initialize();
    PowerUp();
    u8* read = nullptr;
    ImagePageInfo all = WholeImage();
    m_scheme->PageDataGetRead(2, 1, read, all);
    EXPECT_EQ(read, ImagePagePtr(2, 1));
}

class ByteOrder : public schemetest::SchemeHarness {
protected:
    BadBlockMgr* Scheme(u8 width) {
        SchemeCase c;
        c.geometry.dataWidth = width;
        c.geometry.mainWords = 4;
        c.geometry.spareWords = 2;
        c.imageBlocks = 1;
        Build(c);
        return m_scheme;
    }
};

TEST_F(ByteOrder, SwapEndian) {
    BadBlockMgr* s = Scheme(16);
    std::vector<u8> src = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
    std::vector<u8> dst(12, 0);
    s->BBMgr_SwapEndian(src.data(), 6, dst.data(), 16);
    EXPECT_EQ(dst, (std::vector<u8>{0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0, 0, 0, 0, 0, 0}));
    s->BBMgr_SwapEndian(src.data(), 8, dst.data(), 32);
    EXPECT_EQ(std::vector<u8>(dst.begin(), dst.begin() + 8),
              (std::vector<u8>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
    s->BBMgr_SwapEndian(src.data(), 3, dst.data(), 8);
    EXPECT_EQ(std::vector<u8>(dst.begin(), dst.begin() + 3), (std::vector<u8>{0x11, 0x22, 0x33}));
    // In place, with the bus width and one page (12 bytes) by default.
    auto inPlace = src;
    s->BBMgr_SwapEndian(inPlace.data(), 0, nullptr, 0);
    EXPECT_EQ(inPlace, (std::vector<u8>{0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77, 0xAA, 0x99, 0xCC, 0xBB}));

    auto e = EXPECT_HOST_ERROR(s->BBMgr_SwapEndian(src.data(), 5, dst.data(), 16), 553);
    EXPECT_EQ(e.message, "wrong parameters A\n");
    e = EXPECT_HOST_ERROR(s->BBMgr_SwapEndian(src.data(), 6, dst.data(), 32), 553);
    EXPECT_EQ(e.message, "wrong parameters A\n");
    e = EXPECT_HOST_ERROR(s->BBMgr_SwapEndian(src.data(), 6, dst.data(), 12), 553);
    EXPECT_EQ(e.message, "wrong parameters 2\n");
    e = EXPECT_HOST_ERROR(s->BBMgr_SwapEndian(nullptr, 6, nullptr, 16), 553);
    EXPECT_EQ(e.message, "wrong parameters 1\n");
    Destroy();

    // On an 8-bit bus the default width copies.
    s = Scheme(8);
    inPlace = src;
    s->BBMgr_SwapEndian(inPlace.data(), 0, nullptr, 0);
    EXPECT_EQ(inPlace, src);
}

TEST_F(ByteOrder, TableCopyTakesTheLowByteOfEachBigEndianWord) {
    BadBlockMgr* s = Scheme(8);
    std::vector<u8> src = {0x00, 0xAA, 0x00, 0xBB, 0x00, 0xCC};
    std::vector<u8> dst(4, 0xEE);
    s->BBTable_Flexmemcpy(dst.data(), src.data(), 3, 0);
    EXPECT_EQ(dst, (std::vector<u8>{0xAA, 0xBB, 0xCC, 0xEE}));

    // A table built with big-endian stores, one page of words by default.
    std::vector<u8> table(12);
    for (u16 k = 0; k < 6; ++k) StoreBE16(&table[2 * k], static_cast<u16>(0x1200 + k));
    std::vector<u8> out(12, 0xEE);
    s->BBTable_Flexmemcpy(out.data(), table.data(), 0, 0);
    EXPECT_EQ(out, (std::vector<u8>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    s->BBTable_Flexmemcpy(out.data(), table.data(), 0, 16);
    EXPECT_EQ(out, table);
    auto e = EXPECT_HOST_ERROR(s->BBTable_Flexmemcpy(out.data(), table.data(), 2, 4), 553);
    EXPECT_EQ(e.message, "BBTable_Flexmemcpy Error\n");
    Destroy();

    s = Scheme(16);
    std::fill(out.begin(), out.end(), 0xEE);
    s->BBTable_Flexmemcpy(out.data(), table.data(), 3, 0);
    EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 7),
              (std::vector<u8>{0x12, 0x00, 0x12, 0x01, 0x12, 0x02, 0xEE}));
}

}  // namespace

// Scheme 261: page 0 of logical block 0 carries, per socket, the table of
// the physical blocks of logical blocks 1 to 32 and the SmartMedia codes of
// its first 2048 main bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "HammingEcc.h"
#include "PartitionHarness.h"

namespace {

using partitiontest::Part;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

const u32 kMain = 2048, kSpare = 64;

SchemeCase BootCase(const std::vector<Part>& layout, u32 devBlocks = 512) {
    SchemeCase sc = partitiontest::TargetCase(261, layout, 2);
    sc.geometry = partitiontest::ByteGeometry(kMain, kSpare, 2);
    sc.geometry.devBlocks = devBlocks;
    sc.geometry.maxBad = devBlocks > 400 ? 300 : 4;
    return sc;
}

// The page the format gives for an image page and a socket's table.
Bytes BootPage(const u8* image, const Bytes& table) {
    Bytes page(image, image + kMain);
    page.resize(kMain + kSpare, 0xFF);
    std::memcpy(page.data() + 8, table.data(), 32);
    for (u32 c = 0; c < 8; ++c) {
        u8 e0, e1, e2;
        SmartMediaEcc21(page.data() + 256 * c, &e0, &e1, &e2);
        page[kMain + 4 * c] = e1;
        page[kMain + 4 * c + 1] = e0;
        page[kMain + 4 * c + 2] = e2;
    }
    return page;
}

// Logical blocks 1..32 on the socket's map.
Bytes TableOf(const std::vector<u32>& map) {
    Bytes t;
    for (u32 k = 1; k <= 32; ++k) t.push_back(k < map.size() ? static_cast<u8>(map[k]) : 0xFF);
    return t;
}

class BootPageTable : public partitiontest::PartitionHarness {
protected:
    Bytes Table(int s) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* p = ProgramPages(0, 0, mode)[s];
        return Bytes(p + 8, p + 40);
    }
};

TEST_F(BootPageTable, EachSocketGetsItsTableAndItsCodes) {
    schemetest::ExpectRegistryEntry(261, "Skip ECC BL", "bbm/partition/BBMgr_Skip_ECC_BL.cpp");
    SchemeCase sc = BootCase({{0, 299, 30}, {300, 511, 100}});
    sc.badBlocks[0] = {3};
    for (u32 b = 1; b < 256; ++b) sc.badBlocks[2].push_back(b);
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    ExpectFailures({});

    Bytes plain;
    for (u8 k = 1; k <= 32; ++k) plain.push_back(k);
    Bytes skipped = plain;
    for (u32 k = 2; k < 32; ++k) skipped[k] = static_cast<u8>(k + 2);
    EXPECT_EQ(Bytes(skipped.begin(), skipped.begin() + 4), (Bytes{1, 2, 4, 5}));
    Bytes low;  // blocks 256 .. 287
    for (u8 k = 0; k < 32; ++k) low.push_back(k);
    const Bytes want[4] = {skipped, plain, low, plain};

    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    auto pages = ProgramPages(0, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const u8* image = ImagePagePtr(0, 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ASSERT_NE(pages[s], nullptr);
        EXPECT_NE(pages[s], image);
        EXPECT_EQ(TableOf(MapOf(s)), want[s]);
        EXPECT_EQ(Bytes(pages[s], pages[s] + kMain + kSpare), BootPage(image, want[s]));
    }
    // The table lies in chunk 0: its codes differ between the tables.
    EXPECT_NE(Bytes(pages[0] + kMain, pages[0] + kMain + 4), Bytes(pages[1] + kMain, pages[1] + kMain + 4));
    EXPECT_EQ(Bytes(pages[1] + kMain, pages[1] + kMain + kSpare), Bytes(pages[3] + kMain, pages[3] + kMain + kSpare));

    // Every other page is the image's, one buffer for all sockets.
    for (auto at : {std::pair<u32, u32>{0, 1}, {1, 0}}) {
        pages = ProgramPages(at.first, at.second, mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(pages[s], ImagePagePtr(at.first, at.second));
    }
    // The mark table is kept from the engine.
    EXPECT_EQ(m_scheme->HasSpecialBBmark(), 0);
    EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr);

    // A later power-up rewrites the tables.
    EXPECT_EQ(Rescan({{{}, {1}, {}, {}}}), 0);
    EXPECT_EQ(Table(0), plain);
    const Bytes moved = Table(1);
    EXPECT_EQ(Bytes(moved.begin(), moved.begin() + 3), (Bytes{2, 3, 4}));
    Destroy();
    EXPECT_NE(trace().Text().find("BBMgr_Skip_ECC_BL: dtor\n"), std::string::npos);
    EXPECT_EQ(HostBuffers(), 0u);
}

TEST_F(BootPageTable, UnmappedAndMissingBlocksKeepFF) {
    // Logical blocks 1..32 outside every partition, an erased image page:
    // the whole page is FF, codes included.
    SchemeCase sc = BootCase({{0, 0, 1}, {40, 511, 400}});
    sc.editImage = [](Bytes& image) { std::fill(image.begin(), image.begin() + kMain + kSpare, 0xFF); };
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    BadBlockMgr::DATA_MODE_E mode;
    for (u8* p : ProgramPages(0, 0, mode)) EXPECT_EQ(Bytes(p, p + kMain + kSpare), Bytes(kMain + kSpare, 0xFF));
    Destroy();
    // A device of 20 blocks has no logical blocks 20..32.
    ASSERT_EQ(Scan(BootCase({{0, 19, 15}}, 20)).errorStep, Step::None) << m_outcome.errorMessage;
    Bytes t = Table(2);
    EXPECT_EQ(t[18], 19);
    for (u32 k = 19; k < 32; ++k) EXPECT_EQ(t[k], 0xFF) << k;
}

TEST_F(BootPageTable, DevicesTheBootPageDoesNotFitAreRefused) {
    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        const char* message;
    } cases[] = {
        {"16-bit bus", partitiontest::TargetGeometry(2), "Boot page block table needs an 8-bit device."},
        {"512-byte main area", partitiontest::ByteGeometry(512, 64, 2),
         "Boot page block table needs a main area of 2048 bytes or more."},
        {"16-byte spare area", partitiontest::ByteGeometry(2048, 16, 2),
         "Boot page block table needs a spare area of 32 bytes or more."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = BootCase({{0, 99, 90}});
        sc.geometry = c.geometry;
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(m_outcome.errorCode, 553u) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
        EXPECT_EQ(HostBuffers(), 0u) << c.name;
    }
    // No memory for the boot pages stops the job too.
    EXPECT_EQ(InitializeWithBuffers(BootCase({{0, 99, 90}}), 6), "Allocation of boot pages Failed.");
}

}  // namespace

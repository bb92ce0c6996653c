// Scheme 249: in-place U-Boot groups up to the boundary partition, skipped
// partitions after it, must-be-good blocks, and the per-socket BCH-4 table
// pages in two of the reserved blocks, reused with their version counted up.
#include <gtest/gtest.h>

#include "BCH.h"
#include "TableHarness.h"

namespace {

using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;

struct Part {
    u32 start, length, size;
};

// The table page in its logical form: entries, each chunk's BCH-4 code in
// spare 8k, the signature at spare 56, the version at 60.
Bytes LogicalPage(const std::vector<u32>& bad, bool mirror, u8 version, u32 spare = 64) {
    Bytes page(2048 + spare, 0xFF);
    for (u32 b : bad) tabletest::ClearEntry(page, b / 4, b);
    std::copy_n(mirror ? "1tbB" : "Bbt0", 4, page.begin() + 2048 + 56);
    page[2048 + 60] = version;
    for (u32 k = 0; k < 4; ++k) BCH_4bits_m13(&page[512 * k], &page[2048 + 8 * k]);
    return page;
}

// As programmed: chunk, its code, chunk, ...; then spare 32 on.
Bytes Physical(const Bytes& logical) {
    Bytes out;
    for (u32 k = 0; k < 4; ++k) {
        out.insert(out.end(), logical.begin() + 512 * k, logical.begin() + 512 * (k + 1));
        out.insert(out.end(), logical.begin() + 2048 + 8 * k, logical.begin() + 2048 + 8 * (k + 1));
    }
    out.insert(out.end(), logical.begin() + 2048 + 32, logical.end());
    return out;
}

class MbbsBch4 : public tabletest::TableHarness {
protected:
    // The 16-bit target device, 4096 blocks of 2 pages.
    SchemeCase Case(const std::vector<Part>& parts, const std::map<std::string, u32>& more = {}) {
        SchemeCase sc;
        sc.schemeId = 249;
        sc.geometry = partitiontest::TargetGeometry(2);
        sc.imageBlocks = 64;
        for (size_t j = 0; j < parts.size(); ++j) {
            const std::string n = "ALG_MBBS: Partition " + std::to_string(j) + " ";
            if (parts[j].start == partitiontest::kAllOnes) continue;
            sc.features[n + "Start"] = parts[j].start;
            sc.features[n + "Length"] = parts[j].length;
            sc.features[n + "Size"] = parts[j].size;
        }
        for (const auto& f : more) sc.features[f.first] = f.second;
        return sc;
    }
    std::array<u32, 4> PhysicalOf(u32 logical) {
        std::array<u32, 4> out{};
        m_scheme->BlockNumTranslate(logical, out.data());
        return out;
    }
    // The table page socket s gets for logical block `block`, in logical form.
    Bytes TableOf(int s, u32 block) {
        Bytes page = TablePage(s, block, 0);
        if (page.empty()) return page;
        page = tabletest::Swapped(page);
        Bytes logical(page.begin(), page.begin() + 2048);
        Bytes spare(64, 0xFF);
        for (u32 k = 0; k < 4; ++k) {
            std::copy_n(page.begin() + 520 * k, 512, logical.begin() + 512 * k);
            std::copy_n(page.begin() + 520 * k + 512, 8, spare.begin() + 8 * k);
        }
        std::copy(page.begin() + 2080, page.end(), spare.begin() + 32);
        logical.insert(logical.end(), spare.begin(), spare.end());
        return logical;
    }
    void ExpectScanned() { ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage; }
};

const std::vector<Part> kLayout = {{0, 6, 9}, {9, 20, 30}};

TEST_F(MbbsBch4, RegistryEntry) {
    schemetest::ExpectRegistryEntry(249, "Multi bad block scheme multi partition style",
                                    "bbm/table/BBMgr_MBBS_MPF_BCH4.cpp");
}

// U-Boot groups in place, the later partition skipped, the tables on the
// first two good reserved blocks from the top.
TEST_F(MbbsBch4, MapsAndFreshTablePages) {
    SchemeCase sc = Case(kLayout);
    sc.badBlocks[1] = {4};
    sc.badBlocks[2] = {4095};
    sc.badBlocks[3] = {10, 4094, 4095};
    Scan(sc);
    ExpectScanned();
    // Groups 0..2, 3..5, 6..8: the middle block of the second one bad on socket index 1.
    EXPECT_EQ(PhysicalOf(4), (std::array<u32, 4>{4, partitiontest::kAllOnes, 4, 4}));
    EXPECT_EQ(PhysicalOf(5), (std::array<u32, 4>{5, 5, 5, 5}));
    EXPECT_EQ(PhysicalOf(3), (std::array<u32, 4>{3, 3, 3, 3}));
    EXPECT_EQ(SocketsWithData(4, 0), 0xD);
    EXPECT_EQ(PhysicalOf(10), (std::array<u32, 4>{10, 10, 10, 11}));
    EXPECT_EQ(PhysicalOf(4095), (std::array<u32, 4>{4095, 4095, 4094, 4093}));
    EXPECT_EQ(PhysicalOf(4094), (std::array<u32, 4>{4094, 4094, 4093, 4092}));
    // Enables: the spare blocks of each partition and the rest of the
    // device off, the two table blocks on.
    EXPECT_EQ(EnabledRuns(), (partitiontest::Strings{"0..5", "9..28", "4094..4095"}));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        BadBlockMgr::DATA_MODE_E mode;
        Bytes main = TablePage(s, 4095, 0, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        // A rebuilt table has the version 0xFF.
        EXPECT_EQ(main, tabletest::Swapped(Physical(LogicalPage(sc.badBlocks[s], false, 0xFF))));
        EXPECT_EQ(TableOf(s, 4094), LogicalPage(sc.badBlocks[s], true, 0xFF));
        EXPECT_EQ(std::string(main.begin() + 2104, main.begin() + 2108), "bB0t");  // exchanged pairs
        // Other pages of the table blocks are written on no socket.
        EXPECT_EQ(SocketsWithData(4095, 1), 0);
    }
}

TEST_F(MbbsBch4, BchCodeVectors) {
    Bytes d(512, 0), p(8);
    BCH_4bits_m13(d.data(), p.data());
    EXPECT_EQ(p, Bytes(8, 0));
    std::copy_n("abc", 3, d.begin());
    BCH_4bits_m13(d.data(), p.data());
    EXPECT_EQ(p, (Bytes{0xC0, 0x9E, 0x4F, 0x41, 0xEE, 0xD2, 0x50, 0x00}));
    d.assign(512, 0xFF);
    BCH_4bits_m13(d.data(), p.data());
    EXPECT_EQ(p, (Bytes{0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}));
}

// A table found on the device is kept as read, one version up, whatever the
// new scan says; the init version resets it.
TEST_F(MbbsBch4, FoundTableIsReusedWithItsVersionUp) {
    for (u32 init : {0u, 9u}) {
        SCOPED_TRACE(init);
        SchemeCase sc = Case(kLayout, {{"MBBS BCH4: BB-Table Init Version", init}});
        Scan(sc);
        ExpectScanned();
        // Sockets 0-2 hold a table of version 5 with block 7 bad; socket 3's
        // table is found in its mirror block only.
        tabletest::ReadBack rb = ReadTables([&](int index, int s) {
            if (s == 3) return index == 1 ? tabletest::Swapped(Physical(LogicalPage({8}, true, 0x20))) : Bytes();
            return index == 0 ? tabletest::Swapped(Physical(LogicalPage({7}, false, 5))) : Bytes();
        });
        EXPECT_EQ(rb.queried, (std::vector<int>{4095, 4094}));
        EXPECT_EQ(rb.answers, (std::vector<int>{1, 0}));
        ASSERT_EQ(rb.infoAnswer, 1);
        EXPECT_EQ(rb.info[7], 0x7);
        EXPECT_EQ(rb.info[8], 0x8);
        EXPECT_EQ(std::count(rb.info.begin(), rb.info.end(), 0), 4094);
        ASSERT_EQ(Rescan({{{9}, {}, {}, {}}}), 0);
        EXPECT_EQ(TableOf(0, 4095), LogicalPage({7}, false, init ? init : 6));
        EXPECT_EQ(TableOf(3, 4094), LogicalPage({8}, true, init ? init : 0x21));
        Destroy();
    }
    // A fresh device with an init version.
    Scan(Case(kLayout, {{"MBBS BCH4: BB-Table Init Version", 9}}));
    EXPECT_EQ(TableOf(1, 4095), LogicalPage({}, false, 9));
}

TEST_F(MbbsBch4, MalformedTablePagesAreNotTaken) {
    Scan(Case(kLayout));
    ExpectScanned();
    const Bytes good = tabletest::Swapped(Physical(LogicalPage({7}, false, 5)));
    Bytes badSignature = good;
    badSignature[2105] ^= 0x01;
    const Bytes pages[] = {Bytes(good.begin(), good.begin() + 1000), badSignature, Filled(0x00), Erased()};
    for (const Bytes& page : pages) {
        tabletest::ReadBack rb = ReadTables([&](int, int) { return page; });
        EXPECT_EQ(rb.answers, (std::vector<int>{1, 1, 1, 1}));
        EXPECT_EQ(rb.infoAnswer, 0);
    }
}

TEST_F(MbbsBch4, MustBeGoodBlocks) {
    SchemeCase sc = Case(kLayout, {{"Good Block 0 number", 0}, {"Good Block 1 number", 7}});
    sc.badBlocks[1] = {0};
    sc.badBlocks[2] = {3, 7};
    Scan(sc);
    ExpectScanned();
    EXPECT_TRUE(Posted("0. block 0 must be good"));
    EXPECT_TRUE(Posted("1. block 7 must be good"));
    EXPECT_TRUE(Posted("Dut 1 found bad block at 0"));
    EXPECT_TRUE(Posted("Dut 2 found bad block at 7"));
    // The base's block-0 report, then one report of both sockets.
    ExpectFailures({FailureExpect{6, 0x2, 0, 1}, FailureExpect{6, 0x6, 0, 255}});
    Destroy();

    sc.badBlocks[1] = {};
    sc.refuseFailures = true;
    Scan(sc);
    EXPECT_EQ(m_outcome.readNotifyResult, 1);
    ExpectFailures({FailureExpect{6, 0x4, 0, 255}});
    Destroy();

    // More than twenty are read, twenty listed.
    SchemeCase many = Case(kLayout);
    for (u32 n = 0; n < 22; ++n) many.features["Good Block " + std::to_string(n) + " number"] = 100 + n;
    Scan(many);
    EXPECT_TRUE(Posted("19. block 119 must be good"));
    EXPECT_TRUE(Posted("Only 20 items listed"));
    EXPECT_FALSE(Posted("20. block 120 must be good"));
    EXPECT_TRUE(Posted("Good block information end"));
}

TEST_F(MbbsBch4, ShortOfGoodBlocks) {
    SchemeCase sc = Case(kLayout, {{"BB-Table reserved block number", 2}});
    sc.badBlocks[1] = {3, 4, 5};
    sc.badBlocks[2] = {4094, 4095};
    Scan(sc);
    ExpectScanned();
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
    EXPECT_TRUE(Posted("Not enough blocks in partition 0 on SKT 3 \n"));
    EXPECT_TRUE(Posted("Not enough blocks to store BBTable on SKT 2 \n"));
    ExpectFailures({FailureExpect{6, 0x2, 0, 1}, FailureExpect{6, 0x4, 0, 1}});
    // Without a table block the socket gets no table page.
    EXPECT_EQ(SocketsWithData(4095, 0), 0xB);
}

TEST_F(MbbsBch4, LayoutErrors) {
    const Part unused{partitiontest::kAllOnes, 0, 0};
    struct Row {
        const char* name;
        std::vector<Part> parts;
        std::map<std::string, u32> more;
        std::string message;
    } rows[] = {
        {"group of 0", kLayout, {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
         "U-Boot Size must be multiple of Blocks Group."},
        {"group not dividing", kLayout, {{"MBBS BCH4: Blocks Group for U-Boot", 4}},
         "U-Boot Size must be multiple of Blocks Group."},
        {"boundary 16", kLayout, {{"ALG_MBBS: BBS 0 partition", 16}}, "BBS Partition index error."},
        {"end at the device size", {{0, 6, 9}, {4091, 2, 6}}, {}, "Partition End Address exceeds device size."},
        {"size below length", {{0, 6, 5}}, {}, "Partition size too small for data."},
        {"overlap", {{0, 6, 9}, {9, 20, 30}, {30, 1, 1}}, {}, "Partition overlap."},
        {"location past the device", kLayout, {{"BB-Table location", 4096}},
         "BB-Table location or reserved block number error."},
        {"one reserved block", kLayout, {{"BB-Table reserved block number", 1}},
         "BB-Table location or reserved block number error."},
        {"reserve below block 0", kLayout, {{"BB-Table location", 2}},
         "BB-Table location or reserved block number error."},
        {"unused boundary: no group check", {{0, 6, 9}, unused}, {{"ALG_MBBS: BBS 0 partition", 1},
                                                                {"MBBS BCH4: Blocks Group for U-Boot", 4}}, ""},
        {"last block in a partition", {{0, 6, 9}, {4090, 2, 6}}, {}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SchemeCase sc = Case(r.parts, r.more);
        Scan(sc);
        if (r.message.empty()) {
            ExpectScanned();
        } else {
            EXPECT_EQ(m_outcome.errorStep, Step::Initialize);
            EXPECT_EQ(m_outcome.errorCode, 553u);
            EXPECT_EQ(m_outcome.errorMessage, r.message);
        }
        Destroy();
    }
    // The table blocks inside a partition's data.
    Scan(Case({{0, 6, 9}, {4088, 8, 8}}));
    ExpectScanned();
    EXPECT_TRUE(Posted("Warning: BBT reserved block 4095 may be replaced with BBT information!\n"));
    EXPECT_TRUE(Posted("Warning: BBT reserved block 4094 may be replaced with BBT information!\n"));
    Destroy();
    // The page geometry.
    SchemeCase small = Case(kLayout);
    small.geometry = partitiontest::ByteGeometry(512, 16, 2);
    Scan(small);
    EXPECT_EQ(m_outcome.errorMessage, "This BBM only support large page device.");
    Destroy();
    SchemeCase big = Case(kLayout);
    big.geometry.devBlocks = 8193;
    Scan(big);
    EXPECT_EQ(m_outcome.errorMessage, "BBTable format is wrong.");
}

}  // namespace

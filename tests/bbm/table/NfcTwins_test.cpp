// The twins of the NFC table scheme: 234 with its Hamming-coded pages and
// 252 with its fixed table area, blank table-block pages and its own mark
// table.
#include <gtest/gtest.h>

#include "TableHarness.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;
using tabletest::ReadBack;

const u32 kD = 2304;
const std::vector<Part> kLayout = {{0, 99, 90}, {100, 2303, 3}};

class NfcTwins : public tabletest::TableHarness {
protected:
    SchemeCase TwinCase(u32 id, const std::vector<Part>& parts = kLayout, u8 width = 16, u32 devBlocks = kD) {
        SchemeCase sc = TargetCase(id, parts, devBlocks);
        if (width == 8) sc.geometry = partitiontest::ByteGeometry(2048, 64);
        sc.geometry.devBlocks = devBlocks;
        sc.geometry.pagesPerBlock = 2;
        sc.features["Debug Messages in Eventlog"] = 0;
        return sc;
    }
    std::vector<u32> Bad(const ReadBack& r) {
        std::vector<u32> out;
        for (u32 b = 0; b < r.info.size(); ++b)
            if (r.info[b]) out.push_back(b);
        return out;
    }
};

TEST_F(NfcTwins, RegistryEntries) {
    schemetest::ExpectRegistryEntry(234, "MPF MECC", "bbm/table/BBMgr_MPF_MECC.cpp");
    schemetest::ExpectRegistryEntry(252, "Generic MPF NFC IMX25 BBT", "bbm/table/BBMgr_GMPF_NFC_IMX25_BBT.cpp");
}

TEST_F(NfcTwins, TablePagesAndTheirReadBack) {
    struct Case {
        const char* name;
        u32 id;
        u8 width;
        u32 devBlocks;
        std::vector<u32> bad;
        u32 block;
    } cases[] = {
        {"234", 234, 8, kD, {5, 2047, 2048}, 2303},
        {"234 mirror, 16-bit", 234, 16, kD, {5, 2048, 2200}, 2302},
        {"252 with chunk 1", 252, 8, kD, {5, 2048}, 2303},
        {"252 chunk 0 only", 252, 16, 2048, {5, 2000}, 2047},
        {"252 mirror", 252, 16, kD, {7, 2100}, 2302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Part> layout = {{0, 99, 90}, {100, c.devBlocks - 1, 3}};
        SchemeCase sc = TwinCase(c.id, layout, c.width, c.devBlocks);
        sc.badBlocks[2] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        const bool mirror = c.block == c.devBlocks - 2, wide = c.width == 16;
        Bytes want = c.id == 234 ? tabletest::MeccReferencePage(c.bad, mirror, wide)
                                 : tabletest::Imx25ReferencePage(c.bad, mirror, wide, c.devBlocks);
        Bytes page = TablePage(2, c.block);
        EXPECT_EQ(page, want);
        // Page 1: the image's on 234, blank on 252.
        BadBlockMgr::DATA_MODE_E mode;
        Bytes one = TablePage(2, c.block, 1, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        if (c.id == 234)
            EXPECT_EQ(one, Bytes(ImagePagePtr(c.block, 1), ImagePagePtr(c.block, 1) + 2112));
        else
            EXPECT_EQ(one, Erased());
        if (!mirror) {
            ReadBack r = ReadTables([&](int index, int s) { return index == 3 && s == 2 ? page : Bytes(); });
            EXPECT_EQ(r.infoAnswer, 1);
            EXPECT_EQ(Bad(r), c.bad);
            EXPECT_EQ(host().failures.size(), 3u);  // the three fresh sockets
        }
        Destroy();
    }
    // The format's bytes: 234 codes chunks 0 and 1 in four bytes, 0xFF after.
    Bytes mecc = tabletest::MeccReferencePage({2048}, false, false);
    EXPECT_EQ(mecc[528], 0xFC);
    EXPECT_EQ(Bytes(mecc.begin() + 519, mecc.begin() + 528), Bytes(9, 0xFF));
    EXPECT_EQ(Bytes(mecc.begin() + 1051, mecc.begin() + 1056), Bytes(5, 0xFF));
    EXPECT_NE(Bytes(mecc.begin() + 1047, mecc.begin() + 1051), Bytes(4, 0xFF));
}

TEST_F(NfcTwins, Imx25TableAreaWalksDownFromTheLastBlock) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::vector<u32> bad;
        std::vector<u32> maps;  // logical D - 1 down to D - 4
        u32 tooMany;            // bad count reported, 0: none
    } cases[] = {
        {"all good", {{0, 99, 90}, {2200, 2303, 2}}, {}, {2303, 2302, 2301, 2300}, 0},
        {"D - 2 bad", {{0, 99, 90}, {2200, 2303, 2}}, {2302}, {2303, 2301, 2300, 2299}, 0},
        {"five bad at the top", {{0, 99, 90}, {2200, 2303, 2}}, {2299, 2300, 2301, 2302, 2303}, {}, 5},
        {"the floor at Start", {{0, 99, 90}, {2299, 2303, 2}}, {2300, 2302}, {}, 2},
        {"fewer than four blocks from Start", {{0, 99, 90}, {2301, 2303, 1}}, {}, {}, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TwinCase(252, c.parts);
        sc.badBlocks[0] = c.bad;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
        const Part& t = c.parts.back();
        Strings runs = {"0..89", std::to_string(t.end - 3 < t.start ? t.start : t.end - 3) + ".." + std::to_string(t.end)};
        EXPECT_EQ(EnabledRuns(), runs) << c.name;
        if (c.tooMany == 0) {
            ExpectFailures({});
            for (u32 k = 0; k < 4; ++k) EXPECT_EQ(MapOf(0)[kD - 1 - k], c.maps[k]) << c.name << " " << k;
        } else if (c.tooMany == 0xFFFFFFFF) {
            EXPECT_EQ(host().failures.size(), 4u) << c.name;
            EXPECT_EQ(host().failures[0].expected, 0x4444) << c.name;
        } else {
            ExpectFailures({FailureExpect{6, 0x1, c.tooMany, 0x4444}});
            char line[80];
            snprintf(line, sizeof line, "Too many bad (%d) blocks in part %d on DUT%d", static_cast<int>(c.tooMany), 1, 4);
            EXPECT_TRUE(Posted(line)) << c.name;
        }
        EXPECT_EQ(m_scheme->GetNumBlocksPreProg(), 0) << c.name;
        Destroy();
    }
}

TEST_F(NfcTwins, OwnBlockRules) {
    struct Case {
        u32 id;
        u32 level;
        int index;  // where the table that marks its own block is read
        Strings calls;
        const char* line;
    } cases[] = {
        {234, 0, 3, {}, nullptr},
        {234, 1, 3, {"set 0 2303 1", "set 1 2303 1", "commit"}, "BBmark found: s:4 b:2303 i:3, Enabling Erase & Program for BBTABLE block."},
        {234, 2, 2, {"set 0 2303 1", "set 1 2303 1", "commit"}, "BBmark found: s:4 b:2302 i:2, Enabling Erase & Program for BBTABLE block."},
        {252, 0, 2, {"set 0 2302 1", "set 1 2302 1", "commit"}, nullptr},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TwinCase(c.id);
        sc.features["Debug Messages in Eventlog"] = c.level;
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        const u32 own = kD - 4 + static_cast<u32>(c.index);
        Bytes page = c.id == 234 ? tabletest::MeccReferencePage({9, own}, false, true)
                                 : tabletest::Imx25ReferencePage({9, own}, false, true, kD);
        const size_t mark = CallMark();
        ReadBack r = ReadTables([&](int i, int s) { return i == c.index && s == 0 ? page : Bytes(); });
        EXPECT_EQ(EnableCallsSince(mark), c.calls) << c.id << " " << c.level;
        EXPECT_EQ(r.info[own], 0);
        EXPECT_EQ(r.info[9], 1);
        if (c.line) {
            EXPECT_TRUE(Posted(c.line)) << c.id << " " << c.level;
        }
        Destroy();
    }
}

TEST_F(NfcTwins, Imx25MarkTable) {
    struct Case {
        const char* name;
        u8 width;
        int offset;  // -1: absent
        const char* message;
        std::vector<u16> table;
    } cases[] = {
        {"8-bit default", 8, -1, nullptr, partitiontest::MarkTableOf(64, {{0, 3}})},
        {"8-bit offset 10", 8, 10, nullptr, partitiontest::MarkTableOf(64, {{0, 3}, {10, 3}})},
        {"16-bit offset 10: word 5", 16, 10, nullptr, partitiontest::MarkTableOf(64, {{0, 1}, {5, 1}})},
        {"8-bit offset 63", 8, 63, "Bad Block Marker Offset exceeds the mark table.", {}},
        {"16-bit offset 126", 16, 126, "Bad Block Marker Offset exceeds the mark table.", {}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TwinCase(252, kLayout, c.width);
        if (c.offset >= 0) sc.features["Bad Block Marker Offset"] = static_cast<u32>(c.offset);
        sc.features["Special BB Mark Valid"] = 0;  // not read by 252
        Scan(sc);
        if (c.message) {
            EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        } else {
            ASSERT_EQ(m_outcome.errorStep, Step::None) << c.name << ": " << m_outcome.errorMessage;
            EXPECT_EQ(MarkTable(64), c.table) << c.name;
        }
        Destroy();
    }
}

TEST_F(NfcTwins, OwnTextsAndLimits) {
    struct Case {
        u32 id;
        std::vector<Part> parts;
        u32 devBlocks;
        const char* message;
    } cases[] = {
        {252, {{0, 9, 11}, {10, 2303, 1}}, kD, "Partition length exceeds part size."},
        {234, {{0, 9, 11}, {10, 2303, 1}}, kD, "Partition length exceeds partition size."},
        {234, {{0, 9, 1}, {10, 4124, 1}}, 4125, "Bad block manager does not support tables of more than 4124 blocks."},
        {252, {{0, 9, 1}, {10, 4124, 1}}, 4125, "Bad block manager does not support tables of more than 4124 blocks."},
        {252, {{0, 9, 1}, {10, 2304, 1}}, kD, "Partition End Address exceeds device size."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TwinCase(c.id, c.parts, 16, c.devBlocks);
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.id;
        EXPECT_EQ(m_outcome.errorCode, 553u) << c.id;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.id;
        Destroy();
    }
    // 252's short partition message; 234's mapped-block lines.
    SchemeCase sc = TwinCase(252, {{0, 9, 9}, {10, 2303, 4}});
    sc.badBlocks[1] = {1, 2};
    Scan(sc);
    EXPECT_TRUE(Posted(ShortMessage("Not enough blocks in part %d on DUT%d \n", 0, 1)));
    Destroy();
    sc = TwinCase(234, {{0, 9, 5}, {10, 2303, 1}});
    sc.badBlocks[1] = {1, 500};
    Scan(sc);
    EXPECT_TRUE(Posted("SKT:3, Blocks mapped 1 --> 2"));
    EXPECT_TRUE(Posted("SKT:3, Blocks mapped 500 --> 500"));
}

}  // namespace

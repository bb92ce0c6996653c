// The skip schemes with a per-socket list of bad blocks: 53 and 72 with a
// list block in the first good block, 39 with a list page in block 0 and
// a CRC-32 of it.
#include <gtest/gtest.h>

#include "TableHarness.h"

namespace {

using partitiontest::Strings;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;

// CRC-32/MPEG-2 bit by bit: 0x04C11DB7, initial all ones, no reflection.
u32 Mpeg2(const u8* data, size_t n) {
    u32 r = 0xFFFFFFFF;
    for (size_t k = 0; k < n; ++k) {
        r ^= static_cast<u32>(data[k]) << 24;
        for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
    }
    return r;
}
u32 LE32(const Bytes& b, size_t at) {
    return static_cast<u32>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24);
}

class SkipLists : public tabletest::TableHarness {
protected:
    SchemeCase ListCase(u32 id, u32 devBlocks = 64, u32 maxBad = 8, u32 imageBlocks = 64) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.name = "id " + std::to_string(id);
        sc.geometry = partitiontest::ByteGeometry(2048, 64, 16);
        sc.geometry.devBlocks = devBlocks;
        sc.geometry.maxBad = maxBad;
        sc.imageBlocks = imageBlocks;
        return sc;
    }
    u32 Physical(int s, u32 logical) {
        u32 physical[4];
        m_scheme->BlockNumTranslate(logical, physical);
        return physical[s];
    }
};

TEST_F(SkipLists, RegistryEntries) {
    schemetest::ExpectRegistryEntry(53, "Techsonic Mode4 style", "bbm/table/BBMgr_MODE4.cpp");
    schemetest::ExpectRegistryEntry(72, "Techsonic Mode5 style", "bbm/table/BBMgr_MODE5.cpp");
    schemetest::ExpectRegistryEntry(39, "Skip PalmOne", "bbm/table/BBMgr_Skip_PalmOne.cpp");
    schemetest::ExpectRegistryEntry(197, "Skip_iMX51_2Kpage", "bbm/table/BBMgr_Skip_iMX51_2Kpage.cpp");
}

TEST_F(SkipLists, ListBlockPagesAndPlaces) {
    struct Case {
        u32 id;
        std::vector<u32> bad;
        Bytes head;  // bytes 13 on
        u32 tableAt, block0At, block4At;
    } cases[] = {
        {53, {5, 300}, {0, 0xFF, 0xFF, 3, 0, 0, 5, 0, 0x2C, 1, 0xFF}, 0, 1, 6},
        {72, {5, 300}, {0, 0xFF, 0xFF, 3, 0, 0, 0, 5, 0, 0x2C, 1, 0xFF}, 0, 1, 6},
        {53, {0}, {0, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0xFF}, 1, 2, 6},
        {72, {}, {0, 0xFF, 0xFF, 1, 0, 0, 0, 0xFF}, 0, 1, 5},
    };
    for (const auto& c : cases) {
        SchemeCase sc = ListCase(c.id, 400, 8, 64);
        sc.badBlocks[2] = c.bad;
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        const u32 table = m_scheme->NumBlocksProgGet() - 1;
        EXPECT_EQ(table, c.id == 53 ? 64u : 63u) << c.id;  // 72: in place of the image's last block
        BadBlockMgr::DATA_MODE_E mode;
        for (u32 page : {0u, 15u}) {
            Bytes p = TablePage(2, table, page, &mode);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            EXPECT_EQ(std::string(p.begin(), p.begin() + 13), c.id == 53 ? "NAND128MMODE4" : "NAND002GMODE5");
            EXPECT_EQ(Bytes(p.begin() + 13, p.begin() + 13 + c.head.size()), c.head) << c.id;
            EXPECT_EQ(std::count(p.begin() + 13 + c.head.size(), p.end(), 0xFF), static_cast<long>(p.size() - 13 - c.head.size()));
        }
        EXPECT_EQ(Physical(2, table), c.tableAt) << c.id;
        EXPECT_EQ(Physical(2, 0), c.block0At) << c.id;
        EXPECT_EQ(Physical(2, 4), c.block4At) << c.id;
        EXPECT_EQ(TablePage(2, 3, 1), Bytes(ImagePagePtr(3, 1), ImagePagePtr(3, 1) + 2112));
        Destroy();
    }
}

TEST_F(SkipLists, CountsOffsetAndEnables) {
    struct Case {
        u32 id;
        u32 offset;  // 0xFFFFFFFF: absent
        u32 image;
        u32 prog, read;
        Strings enables;
    } cases[] = {
        {53, 0xFFFFFFFF, 100, 101, 100, {}},
        {72, 0xFFFFFFFF, 100, 100, 100, {"on 99", "kind 0 on 99", "commit"}},
        {72, 0, 3000, 2009, 2008, {"on 2008", "kind 0 on 2008", "commit"}},
        {53, 10, 100, 100, 100, {}},
        {72, 10, 3000, 1998, 1998, {"on 1997", "kind 0 on 1997", "commit"}},
    };
    for (const auto& c : cases) {
        SchemeCase sc = ListCase(c.id, 2048, 40, c.image);
        sc.geometry.pagesPerBlock = 1;
        if (c.offset != 0xFFFFFFFF) sc.features["device blocks offset"] = c.offset;
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), c.prog) << c.id << " " << c.image;
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), c.read) << c.id << " " << c.image;
        EXPECT_EQ(EnableLog(), c.enables) << c.id << " " << c.image;
        if (c.offset == 10) {
            // No table: image block 0 on the 12th good block.
            EXPECT_EQ(Physical(0, 0), 11u);
            BadBlockMgr::DATA_MODE_E mode;
            TablePage(0, c.prog - 1, 0, &mode);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        } else if (c.id == 72 && c.image == 100) {
            EXPECT_EQ(Physical(0, 99), 0u);  // the table takes the image's last block
        }
        Destroy();
    }
}

TEST_F(SkipLists, ListsThatDoNotFit) {
    // Id 53's one-byte count holds 254 bad blocks.
    for (u32 n : {254u, 255u}) {
        SchemeCase sc = ListCase(53, 1024, 300, 64);
        sc.geometry.pagesPerBlock = 1;
        for (u32 k = 0; k < n; ++k) sc.badBlocks[1].push_back(700 + k);
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        Bytes page = TablePage(1, m_scheme->NumBlocksProgGet() - 1);
        if (n == 254) {
            EXPECT_EQ(page[16], 255);
            ExpectFailures({});
        } else {
            EXPECT_TRUE(page.empty());
            ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
            EXPECT_TRUE(Posted("Bad block list of 255 blocks does not fit the table page on DUT3"));
        }
        Destroy();
    }
    SchemeCase sc = ListCase(72, 64, 8, 16);
    Scan(sc);
    try {
        TablePage(0, m_scheme->NumBlocksProgGet() + 1);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 40u);
    }
}

TEST_F(SkipLists, PalmOneListPageAndCrc) {
    struct Case {
        const char* name;
        u32 mainBytes, spareBytes;
        std::vector<u32> bad;
        u32 crcAt;
    } cases[] = {
        {"no bad block", 2048, 64, {}, 2049},
        {"1 and 700", 2048, 64, {1, 700}, 2049},
        {"small pages", 512, 16, {9}, 512},
    };
    for (const auto& c : cases) {
        SchemeCase sc = ListCase(39, 1024, 40, 32);
        sc.geometry = partitiontest::ByteGeometry(c.mainBytes, c.spareBytes, 16);
        sc.geometry.devBlocks = 1024;
        sc.geometry.maxBad = 40;
        sc.badBlocks[0] = c.bad;
        Build(sc);
        EXPECT_EQ(m_markOffset, c.mainBytes == 2048 ? 0u : 5u) << c.name;
        Initialize();
        PowerUp();
        BadBlockMgr::DATA_MODE_E mode;
        Bytes p = TablePage(0, 0, 15, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        Bytes want(c.mainBytes + c.spareBytes, 0xFF);
        const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA, static_cast<u8>(c.bad.size()), 0, 0, 0};
        std::copy(head.begin(), head.end(), want.begin());
        size_t at = 8;
        for (u32 b : c.bad) {
            const Bytes e = {static_cast<u8>(b), static_cast<u8>(b >> 8), 0, 0};
            std::copy(e.begin(), e.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
            at += 4;
        }
        const Bytes tail = {0xAF, 0xDE, 0xFE, 0xCA};
        std::copy(tail.begin(), tail.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
        const u32 crc = Mpeg2(want.data(), c.mainBytes - 4);  // the main area ends in 0xFF
        for (int k = 0; k < 4; ++k) want[c.crcAt + k] = static_cast<u8>(crc >> (8 * k));
        EXPECT_EQ(p, want) << c.name;
        if (c.bad.empty() && c.mainBytes == 2048) {
            EXPECT_EQ(crc, 0xC56225A0u);
        }
        if (c.bad.size() == 2) {
            EXPECT_EQ(Physical(0, 0), 0u);
            EXPECT_EQ(Physical(0, 1), 2u);
        }
        EXPECT_EQ(TablePage(0, 0, 14), Bytes(ImagePagePtr(0, 14), ImagePagePtr(0, 14) + p.size())) << c.name;
        Destroy();
    }
}

TEST_F(SkipLists, PalmOneFullListAndEarlyBadBlocks) {
    // 509 entries fill the 2048 main bytes: the tail magic ends them.
    for (u32 n : {509u, 510u}) {
        SchemeCase sc = ListCase(39, 2048, 600, 32);
        for (u32 k = 0; k < n; ++k) sc.badBlocks[3].push_back(1000 + k);
        Scan(sc);
        ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
        Bytes p = TablePage(3, 0, 15);
        if (n == 509) {
            ASSERT_FALSE(p.empty());
            const u32 lastFour = static_cast<u32>(p[2044] << 24 | p[2045] << 16 | p[2046] << 8 | p[2047]);
            EXPECT_EQ(lastFour, 0xAFDEFECAu);
            EXPECT_EQ(LE32(p, 2049), ~(Mpeg2(p.data(), 2044) ^ lastFour));
            ExpectFailures({});
        } else {
            EXPECT_TRUE(p.empty());
            ExpectFailures({FailureExpect{6, 0x8, 0, 1}});
        }
        Destroy();
    }
    for (u32 early : {3u, 4u}) {
        SchemeCase sc = ListCase(39, 1024, 40, 32);
        for (u32 b = 4 - early; b < 4; ++b) sc.badBlocks[1].push_back(b);
        Scan(sc);
        auto log = EventLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Too many early bad blocks on Skt1"), early - 2) << early;
        size_t reports = 0;
        for (const auto& f : host().failures) reports += f.operation == 6 && f.sockets == 0x2 && f.address == 0 && f.expected == 1;
        EXPECT_GE(reports, early - 2) << early;
        Destroy();
    }
}

// 197: byte-addressed partitions; two table pages per socket for the top
// logical blocks.
SchemeCase Imx51Case(u32 devBlocks, u32 pages, std::map<std::string, u32> parts, u32 maxBad = 8) {
    SchemeCase sc;
    sc.schemeId = 197;
    sc.name = "id 197";
    sc.geometry = partitiontest::ByteGeometry(2048, 64, pages);
    sc.geometry.devBlocks = devBlocks;
    sc.geometry.maxBad = maxBad;
    sc.imageBlocks = 8;
    sc.features = std::move(parts);
    return sc;
}
std::map<std::string, u32> OnePartition(u32 start, u32 end, u32 length) {
    return {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", start}, {"SMP Partition 1 End", end},
            {"SMP Partition 1 Length", length}};
}

TEST_F(SkipLists, Imx51TablePages) {
    const u32 k = 2 * 2048;  // bytes of a 2-page block
    SchemeCase sc = Imx51Case(2304, 2, OnePartition(0, 100 * k - 1, 50 * k));
    sc.badBlocks = {{{}, {4, 6}, {2048, 2303}, {}}};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    const Bytes mainCode = {0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F};
    const Bytes mirrorCode = {0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F};
    for (int s : {0, 2}) {
        // No entry below 2048: the blank tables' codes.
        Bytes main = TablePage(s, 2303), mirror = TablePage(s, 2302);
        EXPECT_EQ(Bytes(main.begin() + 512, main.begin() + 520), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Bytes(main.begin() + 520, main.begin() + 528), mainCode) << s;
        EXPECT_EQ(Bytes(mirror.begin() + 512, mirror.begin() + 520), (Bytes{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Bytes(mirror.begin() + 520, mirror.begin() + 528), mirrorCode) << s;
        EXPECT_EQ(std::count(main.begin(), main.end(), 0xFF), static_cast<long>(2112 - 16 + 3 + std::count(mainCode.begin(), mainCode.end(), 0xFF)));
    }
    Bytes main = TablePage(1, 2303), mirror = TablePage(1, 2302);
    EXPECT_EQ(main[1], 0xCC);
    EXPECT_EQ(mirror[1], 0xCC);
    EXPECT_EQ(Bytes(main.begin() + 2, main.begin() + 512), Bytes(510, 0xFF));
    EXPECT_NE(Bytes(main.begin() + 520, main.begin() + 528), mainCode);
    // Socket 2's last block is bad: main copy on 2302, mirror on 2301.
    EXPECT_EQ(Physical(2, 2303), 2302u);
    EXPECT_EQ(Physical(2, 2302), 2301u);
    EXPECT_EQ(Physical(0, 2303), 2303u);
    EXPECT_EQ(Physical(1, 5), 7u);
    EXPECT_TRUE(TablePage(0, 2303, 1).empty());  // past the image
    ExpectFailures({});
}

TEST_F(SkipLists, Imx51PartitionsAndEnables) {
    // 64 pages of 2048 main bytes: 0x20000 bytes a block.
    SchemeCase sc = Imx51Case(64, 64, OnePartition(0x20000, 0x3FFFF, 1));
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    EXPECT_EQ(EnableLog(), (Strings{"on 1", "off 2..61", "on 62..63", "commit"}));
    EXPECT_EQ(m_scheme->NumBlocksProgGet(), 64u);
    Destroy();
    struct Case {
        const char* name;
        std::map<std::string, u32> parts;
        u32 code;
        const char* message;
    } cases[] = {
        {"17 partitions", {{"SMP Partition Number", 17}}, 553, "SMP Partition Number exceeds 16."},
        {"End of all ones", OnePartition(0, 0xFFFFFFFF, 1), 553, "Partition End Address exceeds device size."},
        {"End past the device", OnePartition(0, 65 * 0x20000 - 1, 1), 553, "Partition End Address exceeds device size."},
        {"Length past End", OnePartition(0x20000, 0x3FFFF, 0x20001), 553, "Partition Start or Length exceeds its End."},
        {"Start past End", OnePartition(0x40000, 0x3FFFF, 0), 553, "Partition Start or Length exceeds its End."},
        {"missing feature", {{"SMP Partition Number", 1}}, 553, "Missing parameter: SMP Partition 1 Start"},
    };
    for (const auto& c : cases) {
        Scan(Imx51Case(64, 64, c.parts));
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
    SchemeCase small = Imx51Case(64, 2, OnePartition(0, 4095, 1));
    small.geometry = partitiontest::ByteGeometry(512, 16, 2);
    small.geometry.devBlocks = 64;
    Scan(small);
    EXPECT_EQ(m_outcome.errorCode, 40u);
}

TEST_F(SkipLists, Imx51DataOnATableBlockFailsTheSocket) {
    // M = 2: data blocks 0 .. 61; two bad blocks push block 61 onto 63.
    const u32 k = 2 * 2048;
    SchemeCase sc = Imx51Case(64, 2, OnePartition(0, 62 * k - 1, 62 * k), 2);
    sc.badBlocks[3] = {10, 11};
    Scan(sc);
    ASSERT_EQ(m_outcome.errorStep, Step::None) << m_outcome.errorMessage;
    ExpectFailures({FailureExpect{6, 0x8, 0, 0x4444}});
    EXPECT_TRUE(Posted("No free blocks for the BB-tables on DUT1"));
    EXPECT_TRUE(TablePage(3, 63).empty());
    EXPECT_FALSE(TablePage(0, 63).empty());
    EXPECT_EQ(Physical(3, 61), 63u);
}

}  // namespace

// Scheme 184 (the partitions of 116 with a boot-loader table in the last
// two blocks and a page check at power-up) and scheme 160 (a linear table
// in page 0 of every block of the last used partition, never read back).
#include <gtest/gtest.h>

#include "NfcEcc.h"
#include "TableHarness.h"

namespace {

using partitiontest::Part;
using partitiontest::Strings;
using partitiontest::TargetCase;
using schemetest::FailureExpect;
using schemetest::SchemeCase;
using schemetest::Step;
using tabletest::Bytes;

// Checks the bad-block tables that schemes 184 and 160 put into the programmed data, together with
// block mapping, enables, socket failures and refused partitions. A case is made by TableCase and
// run by Scan; TablePage then gives the page a socket receives, which is compared with a reference
// page or with the image. With 2304 blocks and four 2-bit entries to a byte, a full table takes
// 576 bytes and so runs past the first 512-byte chunk.
const u32 kD = 2304;

class BootAndLinear : public tabletest::TableHarness {
protected:
    SchemeCase TableCase(u32 id, const std::vector<Part>& parts, u8 width = 8) {
        SchemeCase sc = TargetCase(id, parts, kD);
        if (width == 8) sc.geometry = partitiontest::ByteGeometry(2048, 64);
        // These two are set after the 8-bit geometry may have replaced the whole structure, which
        // would otherwise discard them.
        sc.geometry.devBlocks = kD;
        sc.geometry.pagesPerBlock = 2;
        return sc;
    }
    Bytes ImagePage(u32 block, u32 page) {
        return Bytes(ImagePagePtr(block, page), ImagePagePtr(block, page) + m_case.geometry.PageBytes());
    }
};

// Each part gives Start, End and the number of blocks in use, so the first one enables 0 to 89 out
// of 0 to 99. Blocks 2300 to 2303 belong to no partition and are the table area of 184.
const std::vector<Part> kLayout = {{0, 99, 90}, {100, 2299, 2000}};

TEST_F(BootAndLinear, RegistryEntries) {
    schemetest::ExpectRegistryEntry(184, "Multiple Partition Uboot", "bbm/table/BBMgr_MPF_Uboot.cpp");
    schemetest::ExpectRegistryEntry(160, "Multi-Partition w NFC an BBT", "bbm/table/BBMgr_NFC_GMPF_LinBBT.cpp");
}

TEST_F(BootAndLinear, UbootTablePagesInTheLastTwoBlocks) {
    SchemeCase sc = TableCase(184, kLayout);
    // Blocks 2047 and 2048 have their entries in table bytes 511 and 512, on either side of the
    // chunk border.
    sc.badBlocks = {{{}, {5}, {2048, 3}, {2047, 2300}}};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        BadBlockMgr::DATA_MODE_E mode;
        // Page 0 of both table blocks lists the socket's own bad blocks, so it is delivered per
        // socket. Page 1 is erased and the same for all, hence the common mode further down.
        EXPECT_EQ(TablePage(s, kD - 1, 0, &mode), tabletest::NfcReferencePage(sc.badBlocks[s], false, false));
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(TablePage(s, kD - 2), tabletest::NfcReferencePage(sc.badBlocks[s], true, false));
        EXPECT_EQ(TablePage(s, kD - 1, 1, &mode), Erased());
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(TablePage(s, 50), ImagePage(50, 0));
    }
    // Block 5 is the second entry of byte 1: bits 2 and 3 are cleared and 0xFF becomes 0xF3.
    EXPECT_EQ(TablePage(1, kD - 1)[1], 0xF3);
    // Block 2048 belongs to table byte 512, but 16 spare bytes follow the first 512 main bytes on
    // this page, so its entry is at 528. It is the lowest entry there, giving 0xFC.
    EXPECT_EQ(TablePage(2, kD - 1)[528], 0xFC);
    // The table blocks are never moved; the rest follows 116's walk.
    EXPECT_EQ(MapOf(3)[kD - 1], kD - 1);
    EXPECT_EQ(MapOf(3)[kD - 2], kD - 2);
    EXPECT_EQ(MapOf(2)[3], 4u);
    // The whole device is switched off before the used parts of the partitions are opened with one
    // commit. Each table block then gets a commit of its own.
    EXPECT_EQ(EnableLog(), (Strings{"off 0..2303", "on 0..89", "on 100..2099", "commit", "on 2302", "commit", "on 2303", "commit"}));
    // Socket 3's bad block 2300 lies in the table area.
    ExpectFailures({FailureExpect{7, 0x8, 0, 0}});
    EXPECT_TRUE(Posted("Device failed due to bad block in table area: skt:3 blkNum:2300"));
}

TEST_F(BootAndLinear, UbootTableAreaFailsOncePerSocket) {
    SchemeCase sc = TableCase(184, kLayout);
    sc.badBlocks = {{{2301}, {}, {2300, 2303}, {}}};
    ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
    // Socket 2 has two bad blocks in the area, 2300 and 2303, yet raises one failure. The mask
    // holds one bit per socket index, and the message prints that index unchanged.
    ExpectFailures({FailureExpect{7, 0x1, 0, 0}, FailureExpect{7, 0x4, 0, 0}});
    EXPECT_TRUE(Posted("Device failed due to bad block in table area: skt:0 blkNum:2301"));
    EXPECT_TRUE(Posted("Device failed due to bad block in table area: skt:2 blkNum:2300"));
    EXPECT_EQ(m_outcome.readNotifyResult, 0);
}

TEST_F(BootAndLinear, UbootPageCheck) {
    Scan(TableCase(184, kLayout));
    EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(m_scheme->BB_MarkGetNumPages(7), 1);
    std::vector<u16> data(2112), mask(2112);
    int page = -1;
    EXPECT_EQ(m_scheme->BB_MarkQueryPage(0, 7, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(std::vector<u16>(data), std::vector<u16>(2112, 0x00FF));
    // The zero mask words pick out the three bytes that the analysis below evaluates: 512, 517 and
    // 2048.
    for (u32 k = 0; k < 2112; ++k) EXPECT_EQ(mask[k], (k == 512 || k == 517 || k == 2048) ? 0 : 0x00FF) << k;

    EXPECT_EQ(m_scheme->BB_InitialHandleBBMark(), 1);
    struct Case {
        int block;
        // Each result word has one bit per socket, set where the byte read differs from 0xFF. The
        // block's info is the AND of the three: 0xF & 0xF & 0xB = 0xB, and 0x1 & 0x2 & 0x4 = 0, so
        // one byte reading 0xFF is enough to keep a block good.
        u16 r512, r517, r2048;
        u8 info;
    } cases[] = {
        {10, 0x9, 0x9, 0x9, 0x9},  // sockets 0 and 3: all three bytes differ
        {11, 0xF, 0xF, 0xB, 0xB},  // socket 2 reads 0xFF at 2048
        {12, 0x1, 0x2, 0x4, 0x0},
    };
    for (const auto& c : cases) {
        std::vector<u16> result(2112, 0);
        result[512] = c.r512;
        result[517] = c.r517;
        result[2048] = c.r2048;
        EXPECT_EQ(m_scheme->BB_MarkAnalyzePageResult(0, c.block, result.data()), 0);
    }
    // Filled with 0xEE so that an entry the scheme leaves unwritten shows up: the count of zeros
    // must reach all blocks but 10 and 11.
    Bytes info(kD, 0xEE);
    EXPECT_EQ(m_scheme->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[10], 0x09);
    EXPECT_EQ(info[11], 0x0B);
    EXPECT_EQ(info[12], 0x00);
    EXPECT_EQ(std::count(info.begin(), info.end(), 0), static_cast<long>(kD - 2));
}

TEST_F(BootAndLinear, UbootGeometries) {
    struct Case {
        const char* name;
        // At four entries to a byte, 8192 blocks fill the 2048-byte main area exactly; the 8196 of
        // the last case need 2049 bytes.
        schemetest::Geometry geometry;
        const char* message;
    } cases[] = {
        {"16-bit", partitiontest::TargetGeometry(), "Bad block manager supports only 8-bit pages of 2048 + 64 bytes."},
        {"small pages", partitiontest::ByteGeometry(512, 16), "Bad block manager supports only 8-bit pages of 2048 + 64 bytes."},
        {"a table past one page", [] { auto g = partitiontest::ByteGeometry(2048, 64); g.devBlocks = 8196; return g; }(),
         "Bad block manager does not support creating tables larger than 1 page."},
    };
    for (const auto& c : cases) {
        SchemeCase sc = TableCase(184, {{0, 99, 90}});
        sc.geometry = c.geometry;
        sc.geometry.pagesPerBlock = 1;
        sc.imageBlocks = 16;
        Scan(sc);
        EXPECT_EQ(m_outcome.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(m_outcome.errorCode, 553u) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
}

// 160's page: 0xFF, the signature at 512 (its bytes exchanged on a 16-bit
// bus), the linear entries, chunk 0's parity.
Bytes LinearPage(const std::vector<u32>& bad, bool wide) {
    Bytes page(2112, 0xFF);
    const Bytes sig = wide ? Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01} : Bytes{0x42, 0x62, 0x74, 0x30, 0x01};
    std::copy(sig.begin(), sig.end(), page.begin() + 512);
    for (u32 b : bad) tabletest::ClearEntry(page, b / 4, b);
    // Must come after the entries are cleared, because the parity is computed from the chunk that
    // holds them.
    NfcChunkParity(page.data(), &page[519]);
    return page;
}

TEST_F(BootAndLinear, LinearTableInEveryBlockOfTheLastPartition) {
    for (u8 width : {8, 16}) {
        SCOPED_TRACE(width);
        // The unused part in the middle does not end the search for the last used one. Its table
        // goes into 200 to 299, including 250 and 299, which lie past the 50 blocks in use.
        const std::vector<Part> layout = {{0, 99, 90}, partitiontest::Unused(), {200, 299, 50}};
        SchemeCase sc = TableCase(160, layout, width);
        sc.badBlocks = {{{5, 6, 7}, {10}, {}, {210}}};
        ASSERT_EQ(Scan(sc).errorStep, Step::None) << m_outcome.errorMessage;
        const bool wide = width == 16;
        for (u32 block : {200u, 250u, 299u})
            for (int s = 0; s < 4; ++s) EXPECT_EQ(TablePage(s, block), LinearPage(sc.badBlocks[s], wide)) << block << " " << s;
        // Blocks 5, 6 and 7 clear the upper three entries of byte 1 and leave 0x03. On socket 1,
        // block 10 clears bits 4 and 5 of byte 2, giving 0xCF.
        EXPECT_EQ(TablePage(0, 200)[1], 0x03);
        EXPECT_EQ(TablePage(1, 250)[2], 0xCF);
        EXPECT_EQ(TablePage(0, 199), ImagePage(199, 0));
        EXPECT_EQ(TablePage(0, 200, 1), ImagePage(200, 1));
        // The read pass checks against the image everywhere.
        u8* read = nullptr;
        ImagePageInfo info = WholeImage();
        m_scheme->PageDataGetRead(200, 0, read, info);
        // Comparing pointers shows that the read pass gets the image's own page, without a table
        // built for the socket.
        EXPECT_EQ(read, ImagePagePtr(200, 0));
        EXPECT_EQ(EnableLog(), (Strings{"off 0..2303", "on 0..89", "on 200..249", "commit"}));
        u32 physical[4];
        m_scheme->BlockNumTranslate(7, physical);
        // Socket 0 loses 5, 6 and 7, so logical 5 goes to 8, 6 to 9 and 7 to 10.
        EXPECT_EQ(physical[0], 10u);
        m_scheme->BlockNumTranslate(210, physical);
        EXPECT_EQ(physical[3], 211u);
        EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
        EXPECT_EQ(m_scheme->FillBadBlocksWithZeros(), 1);
        std::vector<u16> marks = wide ? partitiontest::MarkTableOf(7, {{0, 1}, {5, 1}})
                                      : partitiontest::MarkTableOf(55, {{0, 3}, {53, 3}});
        marks.resize(64, 0);
        EXPECT_EQ(MarkTable(64), marks);
        Destroy();
    }
    // Partition 1 alone: no table anywhere.
    Scan(TableCase(160, {{0, 2303, 2000}}));
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(TablePage(0, 2000, 0, &mode), ImagePage(2000, 0));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(BootAndLinear, LinearErrors) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        u32 code;
        const char* message;
        // The step separates two limits: End 2305 is refused at Initialize, while End 2304, equal
        // to the device size, passes there and stops at the power-up assertion.
        Step step;
    } cases[] = {
        {"End past the device", {{0, 2305, 1}}, 553, "Partition End Address exceeds device size.", Step::Initialize},
        {"Start past the device", {{0, 9, 1}, {2305, 2305, 1}}, 553, "Partition End Address exceeds device size.", Step::Initialize},
        {"negative Start", {{0x80000000u, 9, 1}}, 553, "Partition Start Address is invalid value.", Step::Initialize},
        {"Length past the device", {{0, 9, 1}, {2300, 2303, 5}}, 553, "Partition Length is invalid value.", Step::Initialize},
        {"End at the device size", {{0, 9, 1}, {10, 2304, 1}}, 32, "assert failed: endPart<m_dev_blocks", Step::PowerUp},
    };
    for (const auto& c : cases) {
        Scan(TableCase(160, c.parts));
        EXPECT_EQ(m_outcome.errorStep, c.step) << c.name;
        EXPECT_EQ(m_outcome.errorCode, c.code) << c.name;
        EXPECT_EQ(m_outcome.errorMessage, c.message) << c.name;
        Destroy();
    }
    // Blocks outside every partition have no physical block.
    Scan(TableCase(160, {{0, 99, 90}}));
    u32 physical[4];
    // The first block after the partition's End of 99, and the first one past the device.
    for (u32 block : {100u, 2304u}) {
        try {
            m_scheme->BlockNumTranslate(block, physical);
            ADD_FAILURE() << block;
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 40u) << block;
        }
    }
    Destroy();
    EXPECT_EQ(InitializeWithBuffers(TableCase(160, {{0, 99, 90}}), 4), "No Enough memory allocated\n");
}

}  // namespace

// The MTK schemes on the stand-in programmer through nandjob: a job file
// with an MTK image, factory bad blocks on several sockets, power up, erase,
// program, verify and power down, then each socket's device dump: image
// blocks where the scheme placed them, generated pages and their codes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "MtkCases.h"
#include "MtkV310Cases.h"
#include "image/SectorBch.h"
#include "Runner.h"
#include "SAM_KA300U013A_FBGA137.h"

namespace {

namespace fs = std::filesystem;
using namespace mtktest;

std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The device's own page form (x16, 2048 + 64 bytes) with four pages a
// block, so the devices stay small.
class MtkJobs : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = alg_params;
        // Each test and process its own folder: ctest runs them side by
        // side, and other checkouts' runs share the temporary folder.
        m_dir = fs::path(::testing::TempDir()) /
                (std::string("mtk_jobs_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                 std::to_string(static_cast<long>(getpid())));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        alg_params = m_saved;
        fs::remove_all(m_dir);
    }
    // The image: patterned main bytes, an erased spare (the engine takes a
    // spare word 0 other than all ones for a bad-block mark).
    void Use(u32 blocks, u32 maxBad, u32 mainWords = 1024) {
        alg_params.dev_blocks = alg_params.img_blocks = blocks;
        alg_params.blk_bad_max = maxBad;
        alg_params.pages_per_blk = 4;
        alg_params.mainarea_sz = mainWords;
        alg_params.spare_sz = mainWords / 32;
        const u32 bytes = (blocks - maxBad) * B();
        m_image.resize(bytes);
        for (u32 k = 0; k < bytes; ++k)
            m_image[k] = k % P() < M() ? static_cast<u8>((k * 131u + (k >> 8) * 7u + 1u) & 0xFF) : 0xFF;
    }
    static u32 M() { return alg_params.mainarea_sz * 2; }
    static u32 S() { return alg_params.spare_sz * 2; }
    static u32 P() { return M() + S(); }
    static u32 B() { return 4 * P(); }

    // Runs the job; bad blocks by socket index (user socket 4 - index).
    int Run(const std::map<std::string, u32>& features, const std::array<std::vector<u32>, 4>& bad,
            const char* operations = "\"power_up\", \"erase\", \"program\", \"verify\", \"power_down\"") {
        {
            std::ofstream f(m_dir / "image.bin", std::ios::binary);
            f.write(reinterpret_cast<const char*>(m_image.data()), static_cast<std::streamsize>(m_image.size()));
        }
        std::ostringstream job;
        job << "image = \"image.bin\"\n"
            << "operations = [" << operations << "]\n[features]\n";
        for (const auto& f : features) job << "\"" << f.first << "\" = " << f.second << "\n";
        job << "[parameters]\nfpga = \"standard\"\n";
        for (int i = 0; i < 4; ++i) {
            job << "[sockets." << 4 - i << "]\nbad_blocks = [";
            for (size_t k = 0; k < bad[i].size(); ++k) job << (k ? ", " : "") << bad[i][k];
            job << "]\n";
        }
        {
            std::ofstream f(m_dir / "job.toml", std::ios::binary);
            f << job.str();
        }
        std::ostringstream err;
        m_summary.str("");
        const int rc = nandjob::NandjobMain({"run", (m_dir / "job.toml").string(), "--out", (m_dir / "out").string()},
                                            m_summary, err);
        for (int i = 0; i < 4; ++i)
            m_dump[i] = ReadText(m_dir / "out" / ("socket" + std::to_string(4 - i) + ".bin"));
        m_log = ReadText(m_dir / "out" / "eventlog.txt");
        return rc;
    }
    // A page of a socket's device as the dump holds it (in image order).
    std::vector<u8> Dumped(int socket, u32 block, u32 page) const {
        const size_t at = static_cast<size_t>(block) * B() + static_cast<size_t>(page) * P();
        if (at + P() > m_dump[socket].size()) return std::vector<u8>(P(), 0xFF);
        return std::vector<u8>(m_dump[socket].begin() + at, m_dump[socket].begin() + at + P());
    }
    std::vector<u8> Image(u32 block, u32 page) const {
        const size_t at = static_cast<size_t>(block) * B() + static_cast<size_t>(page) * P();
        return std::vector<u8>(m_image.begin() + at, m_image.begin() + at + P());
    }
    // Every page of image block `logical` in the socket's device block.
    void ExpectImageBlock(int socket, u32 logical, u32 physical, const std::vector<u32>& generatedPages = {}) {
        for (u32 p = 0; p < 4; ++p) {
            if (std::find(generatedPages.begin(), generatedPages.end(), p) != generatedPages.end()) continue;
            EXPECT_TRUE(Dumped(socket, physical, p) == Image(logical, p))
                << "socket " << socket << " image block " << logical << " page " << p << " in block " << physical;
        }
    }
    // A generated page as the handset reads it (byte pairs exchanged when
    // exchanged), after checking that its spare holds the MTK layout.
    std::vector<u8> Handset(int socket, u32 block, u32 page, const MtkSpareFamily& family, bool fs, const u32* value,
                            bool exchanged = true) {
        std::vector<u8> got = Dumped(socket, block, page);
        if (exchanged) SwapPairs(got);
        std::vector<u8> want = got;
        SetSpareAreaValues(family, want.data(), M(), alg_params.mainarea_sz, S(), fs, value);
        EXPECT_TRUE(got == want) << "socket " << socket << " block " << block << " page " << page
                                 << ": spare not coded";
        return got;
    }

    std::vector<u8> m_image;
    std::string m_dump[4];
    std::string m_log;
    std::ostringstream m_summary;

private:
    StdNandParamsPins m_saved;
    fs::path m_dir;
};

// The FMD5 image of the harness cases, on this device: map table at image
// block 60 (four entries on page 0, the rest after its spare), regions at
// 16 and 22.
void PutFmd5Image(std::vector<u8>& image, u32 M, u32 P, u32 B) {
    std::vector<u32> entries;
    for (u32 i = 0; i < 40; ++i) entries.push_back(i);
    const auto bytes = BE32s(entries);
    PutSeen(image, 60 * B + M - 16, std::vector<u8>(bytes.begin(), bytes.begin() + 16), true);
    PutSeen(image, 60 * B + P, std::vector<u8>(bytes.begin() + 16, bytes.end()), true);
    const Fmd5Image img;
    PutSeen(image, 16 * B, BE32s(img.header0), true);
    PutSeen(image, 16 * B + 48, BE32s(img.list0), true);
    PutSeen(image, 22 * B, BE32s(img.header1), true);
    PutSeen(image, 22 * B + 48, BE32s(img.list1), true);
}
std::map<std::string, u32> Fmd5Job(u32 id, const std::vector<Part>& parts) {
    auto f = WctFeatures(1, parts,
                         {{"Bad block handling type", id},
                          {"FMD Version", 0x500},
                          {"Map Table Offset", 60 * 4 * 2048 + 2028},
                          {"Ex-Header Block", 3 | (8u << 16)},
                          {"Ex-Header Addr", 2000}});
    return f;
}

TEST_F(MtkJobs, WctFmd5JobProgramsAndVerifiesEachSocketsLayout) {
    Use(80, 8);
    PutFmd5Image(m_image, M(), P(), B());
    const int rc = Run(Fmd5Job(178, Fmd5Parts()), {{{}, {1, 2}, {41}, {12, 41, 45}}});
    ASSERT_EQ(rc, 0) << m_summary.str() << m_log;
    const std::vector<std::vector<u32>> code = {{0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 20, 21},
                                                {0, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 22, 23},
                                                {0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 20, 21},
                                                {0, 1, 2, 3, 4, 5, 11, 13, 14, 15, 16, 17, 21, 22}};
    const std::vector<u32> replaced = {41, 41, 45, 47};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (u32 l = 1; l <= 14; ++l) {
            // Generated: the boot header, the ex-header pages of blocks 3 and
            // 8, the FOTA pages, partition 4's map page 1.
            const std::vector<u32> gen = l == 1             ? std::vector<u32>{0}
                                         : l == 3 || l == 8 ? std::vector<u32>{0, 1}
                                         : l == 5           ? std::vector<u32>{0, 1, 2}
                                         : l == 10          ? std::vector<u32>{1}
                                                            : std::vector<u32>{};
            ExpectImageBlock(s, l, code[s][l - 1], gen);
        }
        ExpectImageBlock(s, 18, 40);
        ExpectImageBlock(s, 19, replaced[s]);
        ExpectImageBlock(s, 35, 62);
        // The boot header names the socket's block of logical 2.
        auto boot = Handset(s, 0, 0, kWctFamily, false, nullptr);
        for (u32 r = 0; r < 8; ++r) EXPECT_EQ(LoadLE16(&boot[64 * r + 50]), code[s][1]) << r;
        auto list = Handset(s, code[s][4], 2, kWctFamily, false, nullptr);
        EXPECT_EQ(LoadLE32(&list[16 + 8]), code[s][6]);
        EXPECT_EQ(LoadLE32(&list[160]), 3u);
        // Region 0's mapping table on the highest good group-0 entry, 48.
        auto table = Handset(s, 48, 0, kWctFamily, true, nullptr);
        auto imageTable = Image(17, 0);
        SwapPairs(imageTable);
        EXPECT_EQ(LoadLE16(&table[2]), s == 3 ? 4 : s == 2 ? 3 : LoadLE16(&imageTable[2]));
    }
    // Two records on socket 3: the data slot holds ordinal 4, the group
    // slot next ordinal 5.
    auto table = Handset(3, 48, 0, kWctFamily, true, nullptr);
    EXPECT_EQ(LoadLE16(&table[986]), 5);
}

// The revision on the same image: partition 4 rotated by one, a U-Image
// and a B-Image last.
TEST_F(MtkJobs, WctV306JobPlacesTheRotatedPartition) {
    Use(80, 8);
    PutFmd5Image(m_image, M(), P(), B());
    const int rc = Run(Fmd5Job(185, {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x01, 0}, {10, 3, 0x40, 6},
                                     {13, 1, 0x10, 0}, {14, 2, 0x80, 0}, {16, 20, 0x04, 0}}),
                       {{{}, {1, 2}, {41}, {15}}});
    ASSERT_EQ(rc, 0) << m_summary.str() << m_log;
    // Entries 14, 15, 16 (socket 1: 16, 17, 18; socket 3: 14, 16, 17) hold
    // logical 12, 10, 11.
    const std::vector<std::vector<u32>> p4 = {{15, 16, 14}, {17, 18, 16}, {15, 16, 14}, {16, 17, 14}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ExpectImageBlock(s, 10, p4[s][0], {0});  // page 0 holds the partition's block map
        ExpectImageBlock(s, 11, p4[s][1]);
        ExpectImageBlock(s, 12, p4[s][2]);
        auto space = Handset(s, s == 1 ? 6 : 4, 1, kWctFamily, false, nullptr);
        EXPECT_EQ(LoadLE32(&space[4]), 2u);
        // The U-Image at partition 4's first index + 6, the B-Image after it.
        EXPECT_EQ(LoadLE32(&space[128]), p4[s][0] + 6);
        EXPECT_EQ(LoadLE32(&space[136]), p4[s][0] + 7);
    }
}

// 99 with a file system of 240 logical blocks in one region: a socket with
// five bad blocks there is over the region's limit and dropped. On 1024-word
// pages the scheme would count its pages small and put the file-system
// pages' code into spare word 0, the bad-block mark; 2048-word pages keep it
// clear.
TEST_F(MtkJobs, FileTransJobDropsASocketOverItsFsLimit) {
    Use(340, 8, 2048);
    std::vector<u32> table;
    for (u32 j = 0; j < 240; ++j) table.push_back(j);
    PutSeen(m_image, 271 * B(), BE32s(table), false);
    auto f = OlderFeatures(false, {{0, 3, 1, 0, 0}, {3, 2, 1, 1, 0}, {5, 10, 1, 1, 0}, {20, 3, 1, 0, 0},
                                   {30, 256, 0, 240, 0}});
    f["Bad block handling type"] = 99;
    const std::array<std::vector<u32>, 4> sockets = {{{}, {1, 2}, {31}, {31, 32, 33, 34, 35}}};
    const int rc = Run(f, sockets);
    EXPECT_EQ(rc, nandjob::kExitFail) << m_summary.str();
    EXPECT_NE(m_log.find("Found too many bad blocks in FS area: 5, on DUT4, max allowed is 4 \n"), std::string::npos)
        << m_log;
    EXPECT_NE(m_summary.str().find("socket 1: fail"), std::string::npos) << m_summary.str();
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_NE(m_summary.str().find("socket " + std::to_string(4 - s) + ": pass"), std::string::npos);
        const std::vector<u32>& bad = sockets[s];
        auto skip = [&](u32 l) { return schemetest::NthGoodBlock(bad, l); };
        ExpectImageBlock(s, 4, skip(4));
        ExpectImageBlock(s, 22, skip(22));
        // The pattern block is the region's first good block; the file
        // system follows on the next good blocks.
        const u32 fs0 = s == 2 ? 32 : 31;
        ExpectImageBlock(s, 30, fs0);
        ExpectImageBlock(s, 269, fs0 + 239);
        const u32 value = 12 + (s == 2 ? 1 : 0);
        auto pattern = Handset(s, 30, 0, kOlderFamily, true, &value, false);
        EXPECT_EQ(LoadLE32(&pattern[0x40]), value);
        auto boot = Handset(s, 0, 0, kOlderFamily, false, nullptr, false);
        EXPECT_EQ(LoadLE16(&boot[50]), skip(1));
        EXPECT_EQ(LoadLE16(&boot[52]), skip(2));
        auto list = Handset(s, skip(3), 3, kOlderFamily, false, nullptr, false);
        EXPECT_EQ(LoadLE32(&list[8]), skip(3));
        EXPECT_EQ(LoadLE16(&list[160]), 3);
    }
}

// 157's full form: the FOTA pages on partition 1 and a partition placed
// forty blocks after its predecessor's start.
TEST_F(MtkJobs, FdmJobPlacesPartitionsFromSlots) {
    Use(64, 8);
    auto f = OlderFeatures(true,
                           {{0, 2, 1, 0, 0}, {2, 2, 1, 2, 0}, {4, 3, 1, 1, 0}, {7, 3, 1, 0, 0}, {10, 5, 1, 0, 40},
                            {15, 4, 1, 2, 0}},
                           {{"Feature set", 0}, {"Bad block handling type", 157}});
    const std::array<std::vector<u32>, 4> sockets = {{{}, {1, 2}, {11}, {50}}};
    const int rc = Run(f, sockets);
    ASSERT_EQ(rc, 0) << m_summary.str() << m_log;
    const std::vector<u32> p4 = {10, 12, 10, 10}, p5 = {50, 52, 50, 51};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const std::vector<u32>& bad = sockets[s];
        auto skip = [&](u32 l) { return schemetest::NthGoodBlock(bad, l); };
        ExpectImageBlock(s, 7, skip(7));
        ExpectImageBlock(s, 10, p4[s]);
        ExpectImageBlock(s, 15, p5[s]);
        ExpectImageBlock(s, 18, p5[s] + 3);
        // Never exchanged: the pages carry the image's byte order.
        std::vector<u8> header = Dumped(s, skip(2), 0);
        EXPECT_EQ(std::string(header.begin(), header.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
        auto space = Handset(s, skip(2), 1, kOlderFamily, false, nullptr, false);
        EXPECT_EQ(LoadLE32(&space[4]), 4u);
        EXPECT_EQ(LoadLE32(&space[8 + 24]), p4[s]);
        EXPECT_EQ(LoadLE32(&space[8 + 32]), p4[s] + 39);
        u32 sum = 0;
        for (u32 w = 0; w < 67; ++w) sum += LoadLE32(&space[4 * w]);
        EXPECT_EQ(LoadLE32(&space[268]), sum);
        auto list = Handset(s, skip(2), 2, kOlderFamily, false, nullptr, false);
        EXPECT_EQ(std::string(list.begin() + 12, list.begin() + 16), "ENFB");
        EXPECT_EQ(LoadLE32(&list[48 + 8]), p5[s]);
        EXPECT_EQ(std::string(list.begin() + 60, list.begin() + 64), "RESB");
    }
}

// 232 on an x16 device of 512 + 16-byte pages (so a factory mark lies at
// the re-mark indicator): each socket's own placement and pages, then a
// second power-up that reads the programmed devices back by their re-mark
// blocks instead of their factory marks. The re-mark indicator lies where the
// engine's image check looks for a bad-block mark, so that check is off.
TEST_F(MtkJobs, V310JobProgramsEachSocketAndReadsItsDevicesBack) {
    Use(64, 8, 256);
    v310test::ImFile im;
    im.ioWidth = 16;
    v310test::WriteIm(m_image, im, P(), 4, true);
    const int rc = Run({{"Bad block handling type", 232}, {"bad block detection", 2}, {"Check BB Marker In DataFile", 0}}, {{{1}, {6}, {41}, {63}}},
                       "\"power_up\", \"erase\", \"program\", \"verify\", \"power_down\", \"power_up\", "
                       "\"power_down\"");
    ASSERT_EQ(rc, 0) << m_summary.str() << m_log;
    // Socket 0 passes its bad block 1 in boot region 0 (the code area moves
    // up one index), socket 1 takes the backup 9 for its bad CBR block 6,
    // socket 2 the reserve 45 for its bad data block 41, socket 3's re-mark
    // block is 62 below its bad last block.
    const std::vector<std::vector<u32>> code = {{6, 7, 8, 9, 12, 13, 14}, {5, 9, 7, 8, 11, 12, 13},
                                                {5, 6, 7, 8, 11, 12, 13}, {5, 6, 7, 8, 11, 12, 13}};
    const u32 a[4] = {6, 5, 5, 5};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ExpectImageBlock(s, 6, code[s][1]);
        ExpectImageBlock(s, 10, code[s][5]);
        ExpectImageBlock(s, 22, 40);
        ExpectImageBlock(s, 23, s == 2 ? 45 : 41);
        // The CBR page names the code area start, its sector coded.
        std::vector<u8> cbr = Dumped(s, code[s][0], 0);
        SwapPairs(cbr);
        EXPECT_EQ(LoadLE32(&cbr[64]), a[s]);
        std::vector<u8> coded = cbr;
        make_ecc_512_4bit_v31(coded.data());
        EXPECT_TRUE(coded == cbr);
        // Image 1's mapping table: the indexes of logical 10 to 12.
        std::vector<u8> map = Dumped(s, code[s][4], 0);
        SwapPairs(map);
        const std::vector<std::vector<u32>> entries = {{13, 14, 17}, {12, 13, 16}, {12, 13, 16}, {12, 13, 16}};
        for (u32 t = 0; t < 3; ++t) EXPECT_EQ(LoadLE32(&map[4 * t]), entries[s][t]) << t;
        // The re-mark page: the text, and 0x1234 in device word 256.
        std::vector<u8> remark = Dumped(s, s == 3 ? 62 : 63, 0);
        SwapPairs(remark);
        EXPECT_EQ(std::string(remark.begin(), remark.begin() + 14), "REMARKED BLOCK");
        EXPECT_EQ(LoadLE16(&remark[512]), 0x1234);
    }
    // Only the first power-up, over fresh devices, falls back to the
    // factory marks.
    size_t fallbacks = 0;
    for (size_t at = 0; (at = m_log.find("Use BBMARK_DEFAULT BB mark style As error met", at)) != std::string::npos; ++at)
        ++fallbacks;
    EXPECT_EQ(fallbacks, 1u) << m_log;
    EXPECT_EQ(m_log.find("will to disable re-program ones"), std::string::npos) << m_log;
}

}  // namespace

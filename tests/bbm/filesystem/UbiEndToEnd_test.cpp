// The UBI partition-image schemes end to end on the stand-in programmer: an
// image built from real ubinize volumes (each 32-bit word stored reversed,
// a blank spare area, the partition header in image block 0), factory bad
// blocks on several sockets, erase, program and verify through the engine,
// then each device's blocks, the generated pages, the failure reports and
// the event log.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "UbiCases.h"
#include "bytes.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using ubitest::Bytes;
using ubitest::Record;

const u32 kMain = 2048, kSpare = 64, kPages = 64;

#if defined(UBI_VOLUME_A) && defined(UBI_VOLUME_B)
const char* const kVolumeA = UBI_VOLUME_A;
const char* const kVolumeB = UBI_VOLUME_B;
#else
const char* const kVolumeA = nullptr;
const char* const kVolumeB = nullptr;
#endif

Bytes ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The erase blocks of a ubinize output as the image holds them: each
// 2048-byte page with its words reversed and 64 spare bytes of 0xFF.
Bytes StoredBlocks(const Bytes& ubi) {
    Bytes out;
    for (size_t at = 0; at + kMain <= ubi.size(); at += kMain) {
        Bytes page = ubitest::WordsReversed(&ubi[at], kMain);
        out.insert(out.end(), page.begin(), page.end());
        out.insert(out.end(), kSpare, 0xFF);
    }
    return out;
}

class UbiEndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        if (!kVolumeA) GTEST_SKIP() << "ubinize (mtd-utils) was not found when the build was configured";
        m_a = ReadFile(kVolumeA);
        m_b = ReadFile(kVolumeB);
        ASSERT_EQ(m_a.size(), 4u * kPages * kMain) << kVolumeA;
        ASSERT_EQ(m_b.size(), 3u * kPages * kMain) << kVolumeB;
        // An 8-bit device of 2048 + 64-byte pages, 64 to a block, as ubinize's.
        _parms.data_width = 8;
        alg_params.mainarea_sz = kMain;
        alg_params.spare_sz = kSpare;
        alg_params.pages_per_blk = kPages;
        alg_params.dev_blocks = 20;
        alg_params.blk_bad_max = 8;
    }

    // Block 0 the header, 1 - 4 volume a (UBI partition 0 on device blocks
    // 1 - 7), 5 a plain partition (8 - 9), 6 - 8 volume b (UBI partition 2
    // on 10 - 15), then blank blocks up to I.
    void MakeUbiImage(u32 imageBlocks) {
        alg_params.img_blocks = imageBlocks;
        MakeImage(imageBlocks);
        const u32 block = BlockBytes();
        std::fill(image.begin(), image.begin() + block, 0xFF);
        ubitest::WriteHeader(image, 3, m_records, false);
        const Bytes a = StoredBlocks(m_a), b = StoredBlocks(m_b);
        std::copy(a.begin(), a.end(), image.begin() + block);
        std::copy(b.begin(), b.end(), image.begin() + 6 * block);
        std::fill(image.begin() + 9 * block, image.end(), 0xFF);
    }
    // The EC header ubinize wrote for every erase block of a volume.
    static Bytes UbinizeHeader(const Bytes& ubi) { return Bytes(ubi.begin(), ubi.begin() + 64); }
    // Page 0 of a padding block: that header as written, 0xFF, the code.
    static Bytes PaddingPage(const Bytes& ubi) {
        const Bytes header = ubitest::WordsReversed(ubi.data(), 64);
        return ubitest::EcPage(header, kMain, kSpare, false);
    }
    // Page 0 of a padding block: reversed back, its header is ubinize's own,
    // CRC included; then the page expected (by default 0xFF and the code).
    // No other page programmed.
    void ExpectPaddingBlock(int s, u32 device, const Bytes& ubi, const Bytes& expected = {}) {
        const Bytes page0 = ReadPage(s, device, 0);
        EXPECT_EQ(ubitest::WordsReversed(page0.data(), 64), UbinizeHeader(ubi)) << "device block " << device;
        EXPECT_EQ(page0, expected.empty() ? PaddingPage(ubi) : expected) << "device block " << device;
        for (u32 p = 1; p < kPages; ++p) EXPECT_EQ(ReadPage(s, device, p), Bytes(kMain + kSpare, 0xFF)) << p;
    }
    void ProgramAndVerify(u32 scheme, const std::vector<std::vector<u32>>& bad) {
        sim::JobConfig job = Job(scheme);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = bad[s];
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
    }

    const std::vector<Record> m_records = {{0, 4, 1, 7, 1}, {4, 1, 8, 2, 0}, {5, 3, 10, 6, 1}};
    Bytes m_a, m_b;
};

// Socket index 1: block 2 bad, so partition 0 moves up and its last padding
// block has no block; index 2: four bad blocks in partition 2's six, its
// line and report, and the host drops it; index 3: the plain partition's
// first block bad.
const std::vector<std::vector<u32>> kBad = {{}, {2}, {11, 12, 13, 14}, {8}};

TEST_F(UbiEndToEnd, HumaxUbiGeneratesEraseCounterHeaders) {
    MakeUbiImage(16);
    ProgramAndVerify(250, kBad);
    EXPECT_EQ(PostsStartingWith("Not enough"), Strings{"Not enough blocks in partition 2 on SKT 2 \n"});
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x4, 0, 1)});
    struct Expect {
        int socket;
        std::vector<std::pair<u32, u32>> images;  // image block -> device block
        std::vector<u32> padA, padB;              // device blocks of the padding
        std::vector<u32> erased;
    } expects[] = {
        {0,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {6, 10}, {7, 11}, {8, 12}},
         {5, 6, 7},
         {13, 14, 15},
         {0, 9, 16, 17, 18, 19}},
        {1, {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {6, 10}, {7, 11}, {8, 12}}, {6, 7}, {13, 14, 15}, {0, 9, 16, 19}},
        {3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}, {6, 10}, {7, 11}, {8, 12}}, {5, 6, 7}, {13, 14, 15}, {0, 16, 19}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        for (const auto& m : e.images)
            EXPECT_TRUE(HoldsImageBlock(e.socket, m.second, m.first)) << m.first << " on " << m.second;
        for (u32 d : e.padA) ExpectPaddingBlock(e.socket, d, m_a);
        for (u32 d : e.padB) ExpectPaddingBlock(e.socket, d, m_b);
        for (u32 d : e.erased) EXPECT_TRUE(BlockErased(e.socket, d)) << d;
    }
    // The dropped socket keeps its erased blocks.
    for (u32 d = 0; d < 20; ++d) {
        if (d < 11 || d > 14) {
            EXPECT_TRUE(BlockErased(2, d)) << d;
        }
    }
}

// The same image with page 0 of each volume, as stored, for the template of
// its partition (pages 1 and 3 of block 0), and I = 14: partition 2's
// padding is cut after two blocks and logical block 0 becomes its third, on
// the last device block of the socket without bad blocks.
TEST_F(UbiEndToEnd, UbifsWritesTemplatePages) {
    MakeUbiImage(14);
    const Bytes a = StoredBlocks(m_a), b = StoredBlocks(m_b);
    const Bytes templateA(a.begin(), a.begin() + PageBytes()), templateB(b.begin(), b.begin() + PageBytes());
    std::copy(templateA.begin(), templateA.end(), ImagePage(0, 1));
    std::copy(templateB.begin(), templateB.end(), ImagePage(0, 3));
    ProgramAndVerify(282, kBad);
    EXPECT_EQ(PostsStartingWith("Not enough"), Strings{"Not enough blocks in partition 2 on SKT 2 \n"});
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x4, 0, 1)});
    struct Expect {
        int socket;
        std::vector<std::pair<u32, u32>> images;
        std::vector<u32> padA, padB;
        std::vector<u32> erased;
    } expects[] = {
        {0,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {6, 10}, {7, 11}, {8, 12}},
         {5, 6, 7},
         {13, 14, 19},
         {0, 9, 15, 16, 17, 18}},
        {1, {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {6, 10}, {7, 11}, {8, 12}}, {6, 7}, {13, 14}, {0, 9, 15, 16, 19}},
        {3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}, {6, 10}, {7, 11}, {8, 12}}, {5, 6, 7}, {13, 14}, {0, 15, 16, 19}},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.socket);
        for (const auto& m : e.images)
            EXPECT_TRUE(HoldsImageBlock(e.socket, m.second, m.first)) << m.first << " on " << m.second;
        for (u32 d : e.padA) ExpectPaddingBlock(e.socket, d, m_a, templateA);
        for (u32 d : e.padB) ExpectPaddingBlock(e.socket, d, m_b, templateB);
        for (u32 d : e.erased) EXPECT_TRUE(BlockErased(e.socket, d)) << d;
    }
}

}  // namespace
}  // namespace enginetest

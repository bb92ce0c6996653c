// The boot-structure schemes on the stand-in programmer: four sockets with
// their own factory bad blocks, program and verify through the engine, then
// each socket's device; devices programmed before read back at power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DebugTrace.h"
#include "HammingEcc.h"
#include "IceraModel.h"
#include "BCH.h"
#include "bytes.h"
#include "engine/OperationFixture.h"
#include "image/BBMgr_Skip_MX51.h"

namespace {

using Strings = std::vector<std::string>;

class BootEndToEnd : public enginetest::OperationFixture {
protected:
    std::vector<u8> ImagePageBytes(u32 block, u32 page) {
        return std::vector<u8>(ImagePage(block, page), ImagePage(block, page) + PageBytes());
    }
    const std::vector<u32>& Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }
    // The k-th good block at or after start (the skip rule from start).
    u32 SkipFrom(int s, u32 logical, u32 start) {
        std::set<u32> bad(Bad(s).begin(), Bad(s).end());
        u32 p = start;
        for (u32 k = start;; ++p)
            if (!bad.count(p) && k++ == logical) return p;
    }
    void SetFeatures(sim::JobConfig& job, const std::map<std::string, u32>& features) {
        for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
    }
    // A second device set on the same devices; the event log from the
    // power-down on.
    int PowerCycle() {
        trace().Clear();
        m_logFrom = prog->host.eventLog.size();
        kv->PowerDown();
        return kv->PowerUp();
    }
    bool PostedSinceCycle(const std::string& line) const {
        const auto& log = prog->host.eventLog;
        return std::find(log.begin() + static_cast<std::ptrdiff_t>(m_logFrom), log.end(), line) != log.end();
    }
    size_t m_logFrom = 0;
};

// Two header copies, two boot copies, a boot spare of 2 and the file system
// from block 6: eight image blocks.
const std::map<std::string, u32> kIceraSmall = {{"ICERA: Header Copies", 2},
                                                {"ICERA: Boot Code Copies", 2},
                                                {"ICERA: Filesystem Start Block", 6},
                                                {"bad block detection", 2}};

TEST_F(BootEndToEnd, IceraHeaderPagesPerSocketAndTheirReadBack) {
    for (u32 id : {152u, 240u}) {
        SCOPED_TRACE(id);
        MakeImage(8);
        sim::JobConfig job = Job(id);
        SetFeatures(job, kIceraSmall);
        Device(job, 1).badBlocks = {2};
        Device(job, 2).badBlocks = {4, 7};
        Device(job, 3).badBlocks = {3, 6};
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        const u32 mainBytes = alg_params.mainarea_sz * 2;
        for (int s = 0; s < 4; ++s) {
            std::vector<u32> records;
            for (u32 k = 0; k < 4; ++k) records.push_back(SkipFrom(s, 2 + k, 2));
            records.push_back(SkipFrom(s, 5, 2));
            for (u32 h = 0; h < 2; ++h) {
                EXPECT_EQ(ReadPage(s, h, 0), boottest::IceraHeader(id, ImagePageBytes(h, 0), alg_params.dev_blocks, h,
                                                                   records, mainBytes))
                    << "socket " << s << " copy " << h;
                EXPECT_EQ(ReadPage(s, h, 1), boottest::IceraBitmap(id, Bad(s), mainBytes, PageBytes())) << s;
                EXPECT_EQ(ReadPage(s, h, 2), ImagePageBytes(h, 2)) << s;
            }
            for (u32 l = 2; l < 4; ++l) EXPECT_TRUE(HoldsImageBlock(s, SkipFrom(s, l, 2), l)) << s << " " << l;
            for (u32 l = 6; l < 8; ++l) EXPECT_TRUE(HoldsImageBlock(s, SkipFrom(s, l, 6), l)) << s << " " << l;
        }
        // The boot spare is not written: socket 0's blocks 4 and 5.
        EXPECT_TRUE(BlockErased(0, 4));
        EXPECT_TRUE(BlockErased(0, 5));

        // Programmed before: the bitmaps give the bad blocks.
        EXPECT_EQ(PowerCycle(), 0);
        EXPECT_TRUE(trace().Contains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
        EXPECT_FALSE(PostedSinceCycle("BB_TableAnalyzeResult ECC mismatch!\n"));
        EXPECT_TRUE(PostedSinceCycle("Skt2 bad blocks= < 2> 4, 7,"));
        // A damaged copy on one socket (block 4's bit cleared in its bitmap):
        // the engine falls back to the marks.
        std::vector<u8> page = ReadPage(2, 1, 1);
        page[1] = static_cast<u8>(page[1] & ~0x10);
        Dev(2).WritePage(1, 1, page.data());
        EXPECT_EQ(PowerCycle(), 0);
        EXPECT_TRUE(PostedSinceCycle("BB_TableAnalyzeResult ECC mismatch!\n"));
        EXPECT_TRUE(PostedSinceCycle("Use BBMARK_DEFAULT BB mark style As error met\n"));
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(BootEndToEnd, IceraBootAreaOverItsSpareDropsTheSocket) {
    MakeImage(8);
    sim::JobConfig job = Job(240);
    SetFeatures(job, kIceraSmall);
    Device(job, 0).badBlocks = {2, 3, 4};  // three bad blocks, a spare of two
    StartErased(job);
    EXPECT_TRUE(Posted("There are too many bad blocks(3) within boot code copy area on DUT4, only #2 BB allowed\n"));
    EXPECT_EQ(Failures(), Strings{enginetest::Failure(6, 1, 0, 1)});
    ASSERT_EQ(Program(), 0);
    EXPECT_TRUE(BlockErased(0, 0));
    EXPECT_TRUE(HoldsImageBlock(1, 6, 6));
}

// i.MX31 and i.MX51 on 32 blocks of 8 pages (at most 4 bad): data 0 .. 23,
// reserve 24 .. 27, the DPS in image block 28 and the boot area on each
// socket's four top good blocks. Entries: a data block, the reserve's
// first block, a boot block, and past structure offset 512 the block that
// becomes the i.MX51 BADT block (7, the last used entry before a zero one).
struct MxForm {
    u32 id, mainWords, spareWords, chunkSpare, copyPages;
};
const MxForm kMxForms[] = {{134, 1024, 32, 16, 8}, {177, 2048, 112, 26, 4}};
const u32 kMxEntries[16] = {5, 24, 30, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0};

class MxEndToEnd : public BootEndToEnd {
protected:
    void SetUpForm(const MxForm& f, bool badtTag) {
        alg_params.mainarea_sz = f.mainWords;
        alg_params.spare_sz = f.spareWords;
        alg_params.pages_per_blk = 8;
        MakeImage(32);
        u8* dps = ImagePage(28, 0);
        StoreLE32(dps, 0x400DB1B1u);
        for (u32 j = 0; j < 16; ++j) {
            u8* e = dps + Struct(f, 96 + 48 * j);
            StoreLE32(e + 4, kMxEntries[j] ? j + 1 : 0xFF);
            StoreLE32(e + 8, kMxEntries[j]);
        }
        if (badtTag) std::copy_n("BADT", 4, ImagePage(7, 0));
    }
    static u32 Struct(const MxForm& f, u32 x) { return x <= 512 ? x : x + f.chunkSpare; }
    // The boot area: each block on the next good block below the one above.
    std::vector<u32> BootBlocks(int s) {
        std::set<u32> bad(Bad(s).begin(), Bad(s).end());
        std::vector<u32> top;
        for (u32 p = 32; top.size() < 4;)
            if (!bad.count(--p)) top.insert(top.begin(), p);
        return top;
    }
    u32 Physical(int s, u32 logical) { return logical >= 28 ? BootBlocks(s)[logical - 28] : SkipFrom(s, logical, 0); }
};

TEST_F(MxEndToEnd, BootAreaOnTheTopGoodBlocksWithEachSocketsDps) {
    for (const MxForm& f : kMxForms) {
        SCOPED_TRACE(f.id);
        SetUpForm(f, true);
        sim::JobConfig job = Job(f.id);
        Device(job, 1).badBlocks = {2};
        Device(job, 2).badBlocks = {29, 31};
        Device(job, 3).badBlocks = {6, 20, 28};
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const bool badt = f.id == 177 && !Bad(s).empty();
            for (u32 l = 0; l < 24; ++l)
                EXPECT_TRUE((badt && l == 7) || HoldsImageBlock(s, SkipFrom(s, l, 0), l)) << l;
            // The reserve is not written.
            const std::vector<u32> boot = BootBlocks(s);
            for (u32 l = 24; l < 28; ++l) {
                const u32 p = SkipFrom(s, l, 0);
                EXPECT_TRUE(std::find(boot.begin(), boot.end(), p) != boot.end() || BlockErased(s, p)) << l;
            }
            // Every boot block: the socket's DPS copy, then the image pages.
            std::vector<u8> copy;
            for (u32 pg = 0; pg < f.copyPages; ++pg) {
                std::vector<u8> page = ReadPage(s, boot[0], pg);
                copy.insert(copy.end(), page.begin(), page.end());
            }
            for (u32 b = 28; b < 32; ++b) {
                const u32 p = boot[b - 28];
                for (u32 pg = 0; pg < 8; ++pg)
                    if (pg < f.copyPages)
                        EXPECT_EQ(ReadPage(s, p, pg), std::vector<u8>(copy.begin() + pg * PageBytes(),
                                                                     copy.begin() + (pg + 1) * PageBytes()));
                    else
                        EXPECT_EQ(ReadPage(s, p, pg), ImagePageBytes(b, pg)) << b << " " << pg;
            }
            EXPECT_EQ(LoadLE32(&copy[0]), 0x400DB1B1u);
            EXPECT_EQ(LoadLE32(&copy[52]), Physical(s, 24));
            EXPECT_EQ(LoadLE32(&copy[68]), Bad(s).size());
            for (u32 j = 0; j < 16; ++j)
                EXPECT_EQ(LoadLE32(&copy[Struct(f, 96 + 48 * j) + 8]),
                          kMxEntries[j] ? Physical(s, kMxEntries[j]) : 0u)
                    << j;
            if (f.id == 134) {
                for (u32 n = 0; n < 12; ++n) {
                    const u8* c = &copy[528 * n];
                    const u32 code = make_ecc_512byte(c);
                    EXPECT_EQ(std::vector<u8>(c + 518, c + 523),
                              (std::vector<u8>{u8(code), u8(code >> 8), u8(code >> 16), u8(make_ecc_3byte(c + 512)),
                                               u8(make_ecc_3byte(c + 512) >> 8)}))
                        << n;
                }
                continue;
            }
            EXPECT_EQ(LoadLE32(&copy[40]), 0xCB000002u);
            EXPECT_EQ(LoadLE32(&copy[56]), 1u);
            EXPECT_EQ(LoadLE32(&copy[60]), 1u);
            u8 parity[14];
            for (u32 c = 0; c < 2; ++c) {
                BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(&copy[538 * c], parity);
                EXPECT_EQ(std::vector<u8>(&copy[538 * c + 524], &copy[538 * c + 538]), std::vector<u8>(parity, parity + 14));
            }
            // The BADT page: the socket's list and its parity, the rest the
            // image's; a socket without bad blocks gets the image page.
            std::vector<u8> want = ImagePageBytes(7, 0);
            if (badt) {
                StoreLE32(&want[4], static_cast<u32>(Bad(s).size()));
                for (size_t i = 0; i < Bad(s).size(); ++i) StoreLE32(&want[8 + 4 * i], Bad(s)[i]);
                BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(want.data(), &want[524]);
            }
            EXPECT_EQ(ReadPage(s, SkipFrom(s, 7, 0), 0), want);
            for (u32 pg = 1; pg < 8; ++pg) EXPECT_EQ(ReadPage(s, SkipFrom(s, 7, 0), pg), ImagePageBytes(7, pg));
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(MxEndToEnd, Mx51BadtPageWithoutItsTagFailsTheSocketsWithBadBlocks) {
    SetUpForm(kMxForms[1], false);
    sim::JobConfig job = Job(177);
    Device(job, 2).badBlocks = {3};
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    // Each of the four tag bytes differs.
    EXPECT_EQ(PostsStartingWith("BBT Signature"), Strings(4, "BBT Signature is not correct in SKT2"));
    EXPECT_EQ(Failures(), Strings(4, enginetest::Failure(6, 4, 0, 1)));
    EXPECT_EQ(ReadPage(0, 7, 0), ImagePageBytes(7, 0));
}

TEST_F(MxEndToEnd, ImageWithoutDpsSignatureIsRefused) {
    for (const MxForm& f : kMxForms) {
        SCOPED_TRACE(f.id);
        SetUpForm(f, true);
        ImagePage(28, 0)[3] = 0x41;
        sim::JobConfig job = Job(f.id);
        job.image = image;
        Start(job);
        sim::HostError e = EXPECT_HOST_ERROR(kv->Initialize(), 40);
        EXPECT_EQ(Posted("Wrong DPS Signature in data file"), f.id == 177);
        prog->Disconnect();
        kv = nullptr;
    }
}

// Voicemate2 on 2048 blocks of two 512 + 16-byte pages (block address =
// block x 1024). The image leaves empty the logical blocks that share a
// physical block (the run area's tail, the last blocks of the areas a bad
// block pushes up); table words name blocks the sockets move.
struct Vm2Form {
    u32 id, e0, fixedTable, areaEnd;
};
const Vm2Form kVm2Forms[] = {{51, 2048 - 1524, 79, 448}, {65, 2048 - 398 * 4, 80, 384}};
const u32 kVm2Address = 1024;

class Voicemate2EndToEnd : public BootEndToEnd {
protected:
    void SetUpForm(const Vm2Form& f) {
        alg_params.mainarea_sz = 256;
        alg_params.spare_sz = 8;
        alg_params.pages_per_blk = 2;
        UseBlocks(2048);
        MakeImage(2048);
        const u32 runEnd = f.id == 51 ? 192 : 128, runTail = f.id == 51 ? 82 : 88;
        for (u32 b = runTail; b <= runEnd; ++b) Erase(b);
        for (u32 b : {f.areaEnd - 1, f.areaEnd, f.e0 + 66, f.e0 + 67}) Erase(b);
        // Every table block empty but for the words below.
        const std::vector<u32> tables = f.id == 51 ? std::vector<u32>{79} : std::vector<u32>{80, 84};
        for (u32 b : tables) Erase(b);
        const u32 groups = f.id == 51 ? 3 : 4;
        for (u32 g = 0; g < groups; ++g)
            for (u32 i : {0u, 1u, 68u}) Erase(f.e0 + 398 * g + i);
        // Group 0's first table: a word in the group's area, one in the run
        // area's tail, one below the groups, an empty one; codes 0x11.
        u8* words = ImagePage(f.e0, 0);
        StoreBE32(words, (f.e0 + 10) * kVm2Address + 0x20);
        StoreBE32(words + 4, 100 * kVm2Address);
        StoreBE32(words + 8, 350 * kVm2Address + 4);
        std::fill_n(ImagePage(f.e0 + 2, 0), 16, 0x11);
        StoreBE32(ImagePage(f.fixedTable, 0), f.fixedTable * kVm2Address + 0x40);
    }
    void Erase(u32 b) { std::fill_n(ImagePage(b, 0), BlockBytes(), 0xFF); }
    static u32 Slot(const std::vector<u8>& page, u32 r) { return LoadBE32(&page[r < 100 ? 10 + 4 * r : 128 + 4 * (r - 100)]); }
};

TEST_F(Voicemate2EndToEnd, ManagementPagesRunsAndTablesPerSocket) {
    for (const Vm2Form& f : kVm2Forms) {
        SCOPED_TRACE(f.id);
        SetUpForm(f);
        sim::JobConfig job = Job(f.id);
        if (f.id == 65) SetFeatures(job, {{"Voicemate2 - language cnt", 4}});
        Device(job, 1).badBlocks = {66};
        Device(job, 2).badBlocks = {f.e0 + 5};
        Device(job, 3).badBlocks = {300};
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        // Pair 1 (and for 65 the single block before it) on each socket.
        const u32 pair1[4] = {f.id == 51 ? 65u : 66u, 67, f.id == 51 ? 65u : 66u, f.id == 51 ? 65u : 66u};
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const u32 block65 = f.id == 51 ? pair1[s] : 65;
            for (u32 block : {0u, block65}) {
                std::vector<u8> page = ReadPage(s, block, 0);
                EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Voicemate2");
                EXPECT_EQ(Slot(page, 1), 65 * kVm2Address);
                EXPECT_EQ(Slot(page, f.id == 51 ? 2 : 3), pair1[s] * kVm2Address);
                EXPECT_EQ(Slot(page, 100), f.e0 * kVm2Address);
                for (size_t m = 0; m < Bad(s).size(); ++m) EXPECT_EQ(LoadBE32(&page[256 + 4 * m]), Bad(s)[m] * kVm2Address);
                EXPECT_EQ(LoadBE32(&page[256 + 4 * Bad(s).size()]), 0xFFFFFFFFu);
                std::vector<u8> half(page.begin(), page.begin() + 128);
                std::fill_n(&half[124], 4, 0xFF);
                EXPECT_EQ(LoadBE32(&page[124]), tools_calculate_ecc(half.data(), 128));
                std::copy_n(&page[128], 128, half.begin());
                std::fill_n(&half[124], 4, 0xFF);
                EXPECT_EQ(LoadBE32(&page[252]), tools_calculate_ecc(half.data(), 128));
                EXPECT_EQ(ReadPage(s, block, 1), ImagePageBytes(block == 0 ? 0 : 65, 1));
            }
        }
        // Socket 1: the pairs two blocks up; socket 2: group 0's area one up
        // past its bad block; socket 3: the area below one up past 300.
        EXPECT_TRUE(HoldsImageBlock(1, f.id == 51 ? 68 : 67, 66));
        EXPECT_TRUE(HoldsImageBlock(2, f.e0 + 4, f.e0 + 4));
        EXPECT_TRUE(HoldsImageBlock(2, f.e0 + 6, f.e0 + 5));
        EXPECT_TRUE(HoldsImageBlock(2, f.e0 + 66, f.e0 + 65));
        EXPECT_TRUE(HoldsImageBlock(3, 299, 299));
        EXPECT_TRUE(HoldsImageBlock(3, 351, 350));
        EXPECT_TRUE(HoldsImageBlock(0, 350, 350));
        // Group 0's table words and their codes, per socket.
        const u32 target10[4] = {f.e0 + 10, f.e0 + 10, f.e0 + 11, f.e0 + 10};
        const u32 target350[4] = {350, 350, 350, 351};
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const std::vector<u8> words = ReadPage(s, f.e0, 0), codes = ReadPage(s, f.e0 + 2, 0);
            const u32 want[4] = {target10[s] * kVm2Address + 0x20, (f.id == 51 ? 192 : 128) * kVm2Address, target350[s] * kVm2Address + 4,
                                 0xFFFFFFFFu};
            for (u32 k = 0; k < 4; ++k) {
                EXPECT_EQ(LoadBE32(&words[4 * k]), want[k]) << k;
                const bool moved = k == 1 || (k == 0 && s == 2) || (k == 2 && s == 3);
                EXPECT_EQ(LoadBE32(&codes[4 * k]), moved ? tools_calculate_ecc(&words[4 * k], 4) : 0x11111111u) << k;
            }
        }
        // The fixed table names the third block of its run.
        const u32 run[4] = {f.id == 51 ? 79u : 80u, 81, f.id == 51 ? 79u : 80u, f.id == 51 ? 79u : 80u};
        for (int s = 0; s < 4; ++s) {
            const std::vector<u8> words = ReadPage(s, run[s], 0), codes = ReadPage(s, run[s] + 1, 0);
            EXPECT_EQ(LoadBE32(&words[0]), (run[s] + 2) * kVm2Address + 0x40) << s;
            EXPECT_EQ(LoadBE32(&codes[0]), tools_calculate_ecc(&words[0], 4)) << s;
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// i.MX28 on 32 blocks of 8 pages: partition 0 = 0 .. 7 (FCB copies 0 .. 3,
// DBBT copies 4 .. 7), partition 1 = 8 .. 19 with 10 blocks of data (kept
// in place while DBBT pages are made), partition 2 = 20 .. 31 with 8 blocks
// of data, skipping bad blocks.
class Imx28EndToEnd : public BootEndToEnd {
protected:
    void SetUpImage() {
        alg_params.pages_per_blk = 8;
        MakeImage(32);
        for (u32 b = 4; b < 8; ++b) std::copy_n("DBBT", 4, ImagePage(b, 0) + 14);
    }
    sim::JobConfig Imx28Job() {
        sim::JobConfig job = Job(281);
        const u32 parts[3][3] = {{0, 7, 8}, {8, 19, 10}, {20, 31, 8}};
        for (u32 j = 0; j < 16; ++j) {
            const std::string n = "QMP Partition " + std::to_string(j + 1);
            SetFeatures(job, {{n + " Start", j < 3 ? parts[j][0] : 0xFFFFFFFFu},
                              {n + " End", j < 3 ? parts[j][1] : 0xFFFFFFFFu},
                              {n + " Length", j < 3 ? parts[j][2] : 0xFFFFFFFFu}});
        }
        SetFeatures(job, {{"BBT Enabled", 1}, {"iMX DBBT Create?", 1}, {"bad block detection", 2}});
        return job;
    }
    // A generated page in the order it was built (the 16-bit bus swaps it).
    std::vector<u8> Built(int s, u32 block, u32 page) {
        std::vector<u8> p = ReadPage(s, block, page);
        for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
        return p;
    }
    // Chunk j's parity: chunk 0 with the ten metadata bytes in front.
    static std::vector<u8> Parity(const std::vector<u8>& page, u32 j) {
        static const BCH code(13, 0x201B, 8, 8 * 522);
        u8 r[13];
        code.Remainder(&page[j ? 10 + 525 * j : 0], j ? 512 : 522, BCH::LSB_FIRST, r);
        std::vector<u8> p;
        for (u8 b : r) p.push_back(BCH::ReverseBits(b));
        return p;
    }
    void ExpectCoded(const std::vector<u8>& page) {
        for (u32 j = 0; j < 4; ++j)
            EXPECT_EQ(std::vector<u8>(&page[10 + 525 * j + 512], &page[10 + 525 * j + 525]), Parity(page, j)) << j;
    }
};

TEST_F(Imx28EndToEnd, DbbtPagesPerSocketMapsAndTheirReadBack) {
    SetUpImage();
    sim::JobConfig job = Imx28Job();
    Device(job, 0).badBlocks = {30};
    Device(job, 1).badBlocks = {5};
    Device(job, 2).badBlocks = {2, 22};
    Device(job, 3).badBlocks = {6, 21, 25};
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(Posted("PageDataGet-Device bad block igored DUT 3 block: 5"));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::set<u32> bad(Bad(s).begin(), Bad(s).end());
        for (u32 b = 0; b < 4; ++b) EXPECT_TRUE(bad.count(b) || HoldsImageBlock(s, b, b)) << b;
        for (u32 b = 4; b < 8; ++b) {
            if (bad.count(b)) continue;
            std::vector<u8> h = Built(s, b, 0), image = ImagePageBytes(b, 0);
            EXPECT_EQ(std::string(&h[14], &h[18]), "DBBT");
            EXPECT_EQ(LoadLE32(&h[22]), Bad(s).size());
            EXPECT_EQ(LoadLE32(&h[26]), 1u);
            u32 sum = 0;
            for (u32 i = 14; i < 522; ++i) sum += h[i];
            EXPECT_EQ(LoadLE32(&h[10]), ~sum);
            EXPECT_TRUE(std::equal(h.begin(), h.begin() + 10, image.begin()));
            EXPECT_TRUE(std::equal(h.begin() + 30, h.begin() + 522, image.begin() + 30));
            ExpectCoded(h);
            std::vector<u8> l = Built(s, b, 4);
            EXPECT_EQ(l[0], 0x00);
            EXPECT_EQ(std::vector<u8>(&l[1], &l[10]), std::vector<u8>(9, 0xFF));
            EXPECT_EQ(LoadLE32(&l[14]), Bad(s).size());
            for (size_t k = 0; k < Bad(s).size(); ++k) EXPECT_EQ(LoadLE32(&l[18 + 4 * k]), Bad(s)[k]);
            ExpectCoded(l);
            for (u32 pg : {1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_EQ(ReadPage(s, b, pg), ImagePageBytes(b, pg)) << b;
        }
        for (u32 b = 8; b < 18; ++b) EXPECT_TRUE(HoldsImageBlock(s, b, b)) << b;
        for (u32 b : {18u, 19u}) EXPECT_TRUE(BlockErased(s, b)) << b;
        for (u32 l = 20; l < 28; ++l) EXPECT_TRUE(HoldsImageBlock(s, SkipFrom(s, l, 20), l)) << l;
    }
    // The bad blocks of partition 2 moved the data up.
    EXPECT_TRUE(Posted("SKT:2, Blocks mapped 22 --> 23"));
    EXPECT_TRUE(Posted("SKT:1, Blocks mapped 25 --> 27"));

    // Programmed before: the DBBT lists give the bad blocks.
    EXPECT_EQ(PowerCycle(), 0);
    EXPECT_TRUE(trace().Contains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
    EXPECT_TRUE(PostedSinceCycle("DBBT-Table found in Dut: 1  indx: 4  BB Count: 3"));
    EXPECT_TRUE(PostedSinceCycle("Skt1 bad blocks= < 3> 6, 21, 25,"));
    EXPECT_TRUE(Failures().empty());
    // One device fresh again among programmed ones.
    for (u32 b : {4u, 6u, 7u}) Dev(1).EraseBlock(b);
    EXPECT_EQ(PowerCycle(), 0);
    EXPECT_TRUE(PostedSinceCycle("Fresh and Reprogram devices are mixed  skt:3 badDUT:2 2"));
    EXPECT_EQ(Failures(), Strings{enginetest::Failure(6, 2, 0x4242, 1)});
}

}  // namespace

// Erased-looking image pages left unprogrammed, and on-chip ECC blocks.
#include "EngineFixture.h"

namespace enginetest {
namespace {

// Each test fills an image of kBlocks blocks with 0xFF, writes single bytes into it and asks the
// engine which pages it would leave unprogrammed. StartWith has to run first: it starts the engine
// with the wanted features and sizes the image that Page points into. CheckBlockFreePages or
// CheckPageFree then records what is free, and SkipPageAsFree, collected per block by Skipped,
// reads the result back.
class FreePagesTest : public EngineFixture {
protected:
    static const u32 kBlocks = 4;
    void StartWith(std::map<std::string, u32> features) {
        sim::JobConfig job = Job(kTestSchemeId);
        for (const auto& f : features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        kv->Initialize();
        pageBytes = Dev(0).Geometry().PageBytes();
        pages = Dev(0).Geometry().pagesPerBlock;
        image.assign(kBlocks * pages * pageBytes, 0xFF);
        info = ImagePageInfo{};
        info.beg_data_p = image.data();
        // The end pointer is inclusive, so it addresses the last byte of the image.
        info.end_data_p = image.data() + image.size() - 1;
        info.num_sectors = kBlocks;
        info.data_source = ImagePageInfo::DATA_SOURCE_BUFFER;
        info.stream_pos_hi = info.stream_pos_lo = 0xFFFFFFFF;
    }
    // Pages are counted through the whole image: with 64 pages per block, Page(1, 5) is image page
    // 69.
    u8* Page(u32 block, u32 page) { return &image[(block * pages + page) * pageBytes]; }
    std::vector<u32> Skipped(u32 block) {
        std::vector<u32> out;
        for (u32 p = 0; p < pages; ++p)
            if (nand()->SkipPageAsFree(block, p)) out.push_back(p);
        return out;
    }
    std::vector<u32> Range(u32 from, u32 to) {
        std::vector<u32> out;
        for (u32 p = from; p < to; ++p) out.push_back(p);
        return out;
    }

    std::vector<u8> image;
    ImagePageInfo info;
    u32 pageBytes = 0, pages = 0;
};

// Block 1: data in pages 0 and 63, one byte in page 5. Block 2: data in
// pages 0 to 9 only.
TEST_F(FreePagesTest, FreeAndTrailingPages) {
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        std::vector<u32> block1, block2;
    } cases[] = {
        {"neither", {}, {}, {}},
        {"free pages", {{"Skip Free Pages", 1}}, {}, {}},
        {"last free space", {{"Skip Last Free Space", 1}}, {}, {}},
    };
    // Range leaves out its upper end, so this is pages 1 to 62; index 4 of a list that starts at 1
    // is page 5.
    cases[1].block1 = Range(1, 63);
    cases[1].block1.erase(cases[1].block1.begin() + 4);  // page 5 holds a byte
    cases[1].block2 = Range(10, 64);
    // Only a free run reaching the block's end counts here. Block 1 has data in page 63, so its
    // list stays empty.
    cases[2].block2 = Range(10, 64);
    for (const auto& c : cases) {
        StartWith(c.features);
        Page(1, 0)[0] = 0;
        Page(1, 63)[100] = 0x12;
        // One cleared bit in the very last byte is enough to keep the page.
        Page(1, 5)[pageBytes - 1] = 0xFE;
        for (u32 p = 0; p < 10; ++p) Page(2, p)[7] = 0x55;
        for (u32 b = 0; b < kBlocks; ++b) EXPECT_EQ(nand()->CheckBlockFreePages(info, b), 1);
        EXPECT_EQ(Skipped(1), c.block1) << c.name;
        EXPECT_EQ(Skipped(2), c.block2) << c.name;
        // A later pass over earlier blocks keeps what the first one found.
        Page(2, 20)[0] = 0;
        // Page 20 now holds data, yet the expected list is unchanged.
        EXPECT_EQ(nand()->CheckBlockFreePages(info, 2), 1);
        EXPECT_EQ(Skipped(2), c.block2) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(FreePagesTest, SinglePagesAndSectors) {
    StartWith({{"Skip Free Pages", 1}});
    std::vector<u8> ff(pageBytes, 0xFF);
    EXPECT_EQ(nand()->CheckPageFree(ff.data(), 3, 7, static_cast<u16>(pageBytes / 2)), 1);
    ff[9] = 0;
    // The call returns 1 for a page with data too; only SkipPageAsFree tells the two apart.
    EXPECT_EQ(nand()->CheckPageFree(ff.data(), 3, 8, static_cast<u16>(pageBytes / 2)), 1);
    // A block beyond the image has no bits.
    EXPECT_EQ(nand()->CheckPageFree(ff.data(), kSmallBlocks, 0, 0), 1);
    EXPECT_TRUE(nand()->SkipPageAsFree(3, 7));
    EXPECT_FALSE(nand()->SkipPageAsFree(3, 8));
    EXPECT_FALSE(nand()->SkipPageAsFree(kSmallBlocks, 0));
    EXPECT_EQ(StdNand::GetNum512bPages(0), 0);
    EXPECT_EQ(StdNand::GetNum512bPages(1024), 2);
    // A started 512-byte unit counts as a whole one: 1025 is two units and one byte, hence 3.
    EXPECT_EQ(StdNand::GetNum512bPages(1025), 3);
}

TEST_F(FreePagesTest, OnChipEcc) {
    SchemeSetup().onChipEcc = 0x2;
    StartWith({});
    EXPECT_EQ(nand()->QueryExpOnChipECCState(5), 0x2);
    prog->Disconnect();
    kv = nullptr;
    // With the feature on, the answer is 0x0F instead of the scheme's 0x2.
    StartWith({{"Hardware ECC", 1}});
    EXPECT_EQ(nand()->QueryExpOnChipECCState(5), 0x0F);
}

}  // namespace
}  // namespace enginetest

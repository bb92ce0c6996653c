// Program, verify and blank check through the FPGA state machine.
#include "PathFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// Calls Program_SM and Verify_SM directly on the object from nand(), so the tests compare the
// engine's own results: 0 for a run that went to its end, even with failed sockets, and 6, 11 or 3
// once the host refuses a program, verify or blank check failure.
class SmPathTest : public PathTest {
protected:
    int ProgramSm(u32 first, u32 count) {
        ImagePageInfo info = Request(first, count);
        return nand()->Program_SM(info);
    }
    int VerifySm(u32 first, u32 count) {
        ImagePageInfo info = Request(first, count);
        return nand()->Verify_SM(info);
    }
    // Blocks from the given one on are left out of the job.
    void DisableFrom(u32 block) {
        // Changes the running host's configuration, so it is called after StartPath.
        // DisableFrom(4) leaves blocks 0 to 3 in the job.
        for (u32 b = block; b < kSmallBlocks; ++b) host().Config().disabledBlocks[1].insert(b);
    }
};

TEST_F(SmPathTest, AddressWordsCarryEachSocketsRowOnItsLane) {
    StartPath(Path::StateMachine, 1);
    u32 inDie[4] = {1, 2, 0x1234, 0};
    // The 9s are there to be overwritten: the first two words must come back as 0, which an
    // untouched array would not show.
    u32 words[5] = {9, 9, 9, 9, 9};
    nand()->GenerateDevAddr(inDie, 5, words);
    // Two column cycles on this device: the row from the third word on.
    const u32 rows[4] = {64 + 5, 128 + 5, 0x1234 * 64 + 5, 5};
    u32 expected[5] = {};
    // Byte k of socket i's row belongs in bits 8i to 8i+7 of word 2+k. Block 0x1234, page 5 is row
    // 0x48D05, so socket 2's lane carries 0x05, 0x8D and 0x04 in words 2, 3 and 4.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) expected[2 + k] |= ((rows[i] >> (8 * k)) & 0xFF) << (8 * i);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(words[k], expected[k]) << k;
}

TEST_F(SmPathTest, MachineProgramsAndComparesEverySocketsOwnBlocks) {
    sim::JobConfig job = PathJob(Path::StateMachine, 3);
    // The device list is indexed by user socket number less one, not by socket index. With block 1
    // bad on a single device, the same image block can have a different row there than on the
    // other sockets.
    job.devices[sim::UserSocketOfIndex(2) - 1].badBlocks = {1};
    StartJob(job);
    const u64 gangWrites = fpga().counters.gangWrites;
    EXPECT_EQ(ProgramSm(0, 3), 0);
    EXPECT_EQ(ContentsDiffer(0, 3), "");
    EXPECT_EQ(fpga().counters.smPrograms, 3u * Pages());
    // The processor sent commands and addresses, no page data.
    EXPECT_LT(fpga().counters.gangWrites - gangWrites, 3u * Pages());
    EXPECT_TRUE(trace().Contains("StdNand::Program_SM() blk 0 to 2\n"));

    EXPECT_EQ(VerifySm(0, 3), 0);
    EXPECT_EQ(fpga().counters.smCompares, 3u * Pages());
    EXPECT_TRUE(host().failures.empty());
}

TEST_F(SmPathTest, ProgramFailureIsReportedWithTheNextPage) {
    // Only the page number is counted up: a failure in page 63 is reported as 64, still in block 0
    // because the block number starts at bit 12. A refusal changes the result from 0 to 6, not the
    // reported address.
    struct Case {
        u32 page;
        bool refuse;
        u32 reportedPage;
        int result;
    } cases[] = {{10, false, 11, 0}, {10, true, 11, 6}, {63, false, 64, 0}, {63, true, 64, 6}};
    for (const auto& c : cases) {
        StartPath(Path::StateMachine, 2);
        FailProgram(1, 0, c.page);
        if (c.refuse) Refuse();
        EXPECT_EQ(ProgramSm(0, 2), c.result) << c.page;
        // Socket bits only: the machine's own marks in bits 4-7 are not sockets.
        EXPECT_EQ(Failures(), Strings{Failure(3, 0x2, c.reportedPage, 0xC0)}) << c.page;
        if (c.refuse) {
            // The page behind the failure was started; the block ends there.
            if (c.page + 2 < Pages()) {
                // With page 10 failing, page 11 is programmed and page 12 still erased. Page 63
                // has no page behind it in its block, so that case skips both reads.
                EXPECT_EQ(ReadPage(0, 0, c.page + 1), Expected(0, 0, c.page + 1));
                EXPECT_EQ(ReadPage(0, 0, c.page + 2), std::vector<u8>(PageBytes(), 0xFF));
            }
            EXPECT_EQ(ReadPage(0, 1, 0), std::vector<u8>(PageBytes(), 0xFF));
        } else {
            // Mask 0x0D compares sockets 0, 2 and 3. Socket 1 failed in block 0, so its contents
            // are left out here, and the next line checks that its block 1 stayed erased.
            EXPECT_EQ(ContentsDiffer(0, 2, 0x0D), "") << c.page;
            EXPECT_EQ(ReadPage(1, 1, 0), std::vector<u8>(PageBytes(), 0xFF)) << "dropped socket programmed";
        }
        // Each case starts its own session, so this one has to end first. Clearing kv keeps the
        // next case from using this session's pointer.
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(SmPathTest, EmptyRequestTouchesNoDevice) {
    StartPath(Path::StateMachine, 1);
    const u64 commands = Dev(0).counters.commandCycles;
    EXPECT_EQ(ProgramSm(0, 0), 0);
    // The range starts just past the last block, so a count of 2 still leaves nothing to do, and
    // that is a success, not an error.
    EXPECT_EQ(ProgramSm(kSmallBlocks, 2), 0);
    EXPECT_EQ(Dev(0).counters.commandCycles, commands);
}

// A per-socket page between common pages goes through the processor: it
// takes its half, and its status is checked for pass or fail.
TEST_F(SmPathTest, PerSocketPageBetweenCommonPages) {
    for (bool refuse : {false, true}) {
        StartPath(Path::StateMachine, 1);
        PathScheme().perSocketPages = {{0, 5}};
        FailProgram(2, 0, 5);
        if (refuse) Refuse();
        EXPECT_EQ(ProgramSm(0, 1), refuse ? 6 : 0);
        EXPECT_EQ(Failures(), Strings{Failure(3, 0x4, 6, 0xC0)});
        if (!refuse) {
            EXPECT_EQ(ContentsDiffer(0, 1, 0x0B), "");
            // 63 pages by the machine, the last of them from the second half.
            EXPECT_EQ(fpga().counters.smPrograms, Pages() - 1);
            EXPECT_NE(fpga().smCount & (1u << 29), 0u);
        } else {
            // Page 6 stays erased here, unlike the page behind a failure in a run of common pages:
            // the status of the processor's page 5 is judged before the machine starts again.
            EXPECT_EQ(ReadPage(0, 0, 6), std::vector<u8>(PageBytes(), 0xFF));
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// The page before a page that leaves a socket out is collected with every
// socket in: the host's refusal still ends the request.
TEST_F(SmPathTest, RefusalOfThePageBeforeAPartialPageCounts) {
    StartPath(Path::StateMachine, 1);
    PathScheme().perSocketPages = {{0, 5}};
    // Page 4 is the machine's last page before per-socket page 5, so its result is collected at
    // the change from one to the other.
    FailProgram(0, 0, 4);
    Refuse();
    EXPECT_EQ(ProgramSm(0, 1), 6);
    EXPECT_EQ(Failures(), Strings{Failure(3, 0x1, 5, 0xC0)});

    prog->Disconnect();
    kv = nullptr;
    StartPath(Path::StateMachine, 1);
    PathScheme().perSocketPages = {{0, 5}};
    ASSERT_EQ(ProgramSm(0, 1), 0);
    FlipBits(0, 0, 4, 0, 1);
    // Refuse comes after the programming, so it meets the verify's failure. A compare is reported
    // with its own page, 4, where the program failure above was reported as 5.
    Refuse();
    EXPECT_EQ(VerifySm(0, 1), 11);
    EXPECT_EQ(Failures(), Strings{Failure(5, 0x1, 4, 0x40)});
}

TEST_F(SmPathTest, BlockOfFreePagesOnlyCollectsAResult) {
    sim::JobConfig job = PathJob(Path::StateMachine, 3);
    job.features["Skip Free Pages"] = sim::FeatureValue::Number(1);
    const size_t blockBytes = job.image.size() / 3;
    // The blank block is the middle one, so block 2 must still get its own data after the skip.
    // The contents check can include block 1, since an erased block reads as the 0xFF of the
    // image.
    std::fill(job.image.begin() + blockBytes, job.image.begin() + 2 * blockBytes, 0xFF);
    StartJob(job);
    EXPECT_EQ(ProgramSm(0, 3), 0);
    EXPECT_EQ(fpga().counters.smPrograms, 2u * Pages());
    EXPECT_EQ(ContentsDiffer(0, 3), "");
    EXPECT_TRUE(host().failures.empty());
}

TEST_F(SmPathTest, BitErrorsAgainstPageAndBlockBudgets) {
    // In the block budget case page 3 uses 2 of the 3 bits, leaving 1. Page 4 has 2 errors, which
    // its page budget of 2 would allow, but only 1 is left for the block, so it fails and posts a
    // second line.
    struct Case {
        const char* name;
        u32 pageBudget;  // "Error bits allowed in one page"; 0: absent
        int blockBudget;
        std::vector<std::pair<u32, u32>> flips;  // page, bits on socket index 1
        Strings failures;
        Strings posts;
    } cases[] = {
        {"exact compare", 0, -1, {{3, 1}}, {Failure(5, 0x2, 3, 0x40)},
         {"Verify blk 0 page 3 - fail Skt3 (1 bit-errors)\n"}},
        {"within the page budget", 2, -1, {{3, 2}}, {}, {}},
        {"beyond the page budget", 2, -1, {{3, 3}}, {Failure(5, 0x2, 3, 0x40)},
         {"Verify blk 0 page 3 - fail Skt3 (3 bit-errors)\n"}},
        {"beyond the block budget", 2, 3, {{3, 2}, {4, 2}}, {Failure(5, 0x2, 4, 0x40)},
         {"Verify blk 0 page 4 - fail Skt3 (2 bit-errors)\n",
          "Verify blk 0 page 4 - fail Skt3 (2 bit-errors, only 1 bit-errors left allowed in this block)\n"}},
        // More errors than the machine counts: no budget excuses them.
        {"not excusable", 14, -1, {{3, 300}}, {Failure(5, 0x2, 3, 0x40)}, {}},
    };
    for (const auto& c : cases) {
        std::map<std::string, u32> features;
        if (c.pageBudget) features["Error bits allowed in one page"] = c.pageBudget;
        StartPath(Path::StateMachine, 1, features);
        PathScheme().blockBudget = c.blockBudget;
        ASSERT_EQ(ProgramSm(0, 1), 0);
        for (const auto& f : c.flips) FlipBits(1, 0, f.first, 100, f.second);
        // Drops what was logged up to here, so the posts compared below come from the verify
        // alone.
        host().eventLog.clear();
        EXPECT_EQ(VerifySm(0, 1), 0) << c.name;
        EXPECT_EQ(Failures(), c.failures) << c.name;
        Strings posts = PostsStartingWith("Verify blk");
        EXPECT_EQ(posts, c.posts) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(SmPathTest, RefusedCompareEndsTheVerify) {
    StartPath(Path::StateMachine, 2);
    ASSERT_EQ(ProgramSm(0, 2), 0);
    FlipBits(3, 0, 7, 0, 1);
    // The second flip would add another failure if the verify went on to block 1. Page 7 is the
    // eighth compare, so a count below 10 leaves room for just one more page after it.
    FlipBits(3, 1, 0, 0, 1);
    Refuse();
    EXPECT_EQ(VerifySm(0, 2), 11);
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_LT(fpga().counters.smCompares, 10u);
}

// A failing compare is reported with its own page, also when the page
// after it is skipped.
TEST_F(SmPathTest, CompareBeforeASkippedPageKeepsItsPage) {
    StartPath(Path::StateMachine, 1);
    PathScheme().nullPages = {{0, 5}, {0, 63}};
    ASSERT_EQ(ProgramSm(0, 1), 0);
    EXPECT_EQ(ContentsDiffer(0, 1), "");
    FlipBits(2, 0, 4, 0, 1);
    // Page 62 is followed only by the skipped page 63, so its result has to be collected at the
    // end of the block with no later compare to trigger it.
    FlipBits(3, 0, 62, 0, 1);
    EXPECT_EQ(VerifySm(0, 1), 0);
    EXPECT_EQ(Failures(), (Strings{Failure(5, 0x4, 4, 0x40), Failure(5, 0x8, 62, 0x40)}));
}

TEST_F(SmPathTest, VerifyLevelChecksTheFirstPagesOfEachBlock) {
    StartPath(Path::StateMachine, 1, {{"Verify Level", 25}});
    ASSERT_EQ(ProgramSm(0, 1), 0);
    // Level 25 covers 16 of 64 pages, 0 to 15. Page 20 lies outside and goes unnoticed; page 15,
    // flipped further down, is the last one inside.
    FlipBits(0, 0, 20, 0, 1);
    EXPECT_EQ(VerifySm(0, 1), 0);
    EXPECT_TRUE(host().failures.empty());
    EXPECT_EQ(fpga().counters.smCompares, 16u);
    EXPECT_TRUE(trace().Contains("StdNand::Verify_SM() - Verifying 16 device pages per device block\n"));
    FlipBits(0, 0, 15, 0, 1);
    EXPECT_EQ(VerifySm(0, 1), 0);
    EXPECT_EQ(Failures(), Strings{Failure(5, 0x1, 15, 0x40)});
}

TEST_F(SmPathTest, ProgramJobsVerifyStepLeftToTheInterleavedCompare) {
    StartPath(Path::StateMachine, 1, {{"Verify After Programming", 1}});
    ASSERT_EQ(ProgramSm(0, 1), 0);
    host().Config().jobStep = 10;
    // Both counters are read after programming, which does compares of its own with this feature
    // on. Neither may move during the separate verify, so the processor does not read the pages
    // instead.
    const u64 compares = fpga().counters.smCompares;
    const u64 reads = Dev(0).counters.pagesRead;
    EXPECT_EQ(VerifySm(0, 1), 0);
    EXPECT_EQ(fpga().counters.smCompares, compares);
    EXPECT_EQ(Dev(0).counters.pagesRead, reads);
    EXPECT_TRUE(trace().Contains("Verify After Programming - Skip separate Verify\n"));
}

TEST_F(SmPathTest, BlankCheckFindsADirtyPage) {
    struct Case {
        u32 level;  // "Verify Level"; 0: absent
        u32 page;
        bool refuse;
        Strings failures;
        int result;
    } cases[] = {
        {0, 7, false, {Failure(1, 0x8, 2u << 12 | 7, 0xFFFF)}, 0},
        {0, 7, true, {Failure(1, 0x8, 2u << 12 | 7, 0xFFFF)}, 3},
        {10, 7, false, {}, 0},  // six pages in each block
        {10, 5, false, {Failure(1, 0x8, 2u << 12 | 5, 0xFFFF)}, 0},
    };
    for (const auto& c : cases) {
        std::map<std::string, u32> features;
        if (c.level) features["Verify Level"] = c.level;
        StartPath(Path::StateMachine, 1, features);
        DisableFrom(4);
        // The dirty word is in the spare area of block 2 on socket 3, so a check of the main area
        // alone would miss it.
        WriteSpareWords(3, 2, c.page, {{5, 0x1234}});
        if (c.refuse) Refuse();
        EXPECT_EQ(nand()->BlankCheck_SM(), c.result) << c.page;
        EXPECT_EQ(Failures(), c.failures) << c.page;
        // Without a refusal all four blocks are checked: 4 * 64 = 256 compares, or 4 * 6 = 24 at
        // level 10. A refusal at page 7 of block 2 stops after two whole blocks and eight pages, 2
        // * 64 + 8 = 136.
        EXPECT_EQ(fpga().counters.smCompares, (c.refuse ? 2u : 4u) * (c.level ? 6 : 64) + (c.refuse ? c.page + 1 : 0))
            << c.page;
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

// Program and verify on the CPU-driven path: device contents per socket,
// the page status collected one page late, per-socket pages, the image's
// bad-block marks, bit-error budgets and the host's stop.
#include "OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class ProgramCpuTest : public OperationFixture {
protected:
    static const u32 kBlocks = 4;
    void SetUp() override {
        OperationFixture::SetUp();
        MakeImage(kBlocks);
    }
};

TEST_F(ProgramCpuTest, SkipPutsEachImageBlockOnTheNextGoodBlock) {
    sim::JobConfig job = Job(1);
    Device(job, 1).badBlocks = {1};
    Device(job, 2).badBlocks = {2, 5};
    Device(job, 3).badBlocks = {3, 6};
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(trace().Contains("StdNand::Program() blk 0 to 3\n"));
    EXPECT_TRUE(trace().Contains("StdNand::Verify() blk 0 to 3\n"));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (u32 k = 0; k < kBlocks; ++k) EXPECT_TRUE(HoldsImageBlock(s, KthGoodBlock(s, k), k)) << k;
        const auto& bad = Device(prog->host.Config(), s).badBlocks;
        for (u32 b : bad) EXPECT_TRUE(HasFactoryMark(s, b)) << b;
        // Nothing else on the device: the bad blocks hold only their marks.
        EXPECT_EQ(Dev(s).PagesStored(), kBlocks * Pages() + 2 * bad.size());
    }
}

TEST_F(ProgramCpuTest, NoneWithoutBadBlocksDumpsBackItsImage) {
    StartErased(Job(0));
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    for (int s = 0; s < 4; ++s) {
        std::vector<u8> dump;
        ASSERT_TRUE(prog->DumpSocket(sim::UserSocketOfIndex(s), dump));
        EXPECT_EQ(dump, image) << s;
        for (u32 b = kBlocks; b < kSmallBlocks; ++b) EXPECT_TRUE(BlockErased(s, b)) << b;
    }
}

// A request past the scheme's blocks is cut there; the trace names the
// request as the host gave it.
TEST_F(ProgramCpuTest, RequestIsCutAtTheSchemesBlocks) {
    UseBlocks(8);  // the skip scheme programs 4 blocks
    StartErased(Job(1));
    ImagePageInfo r = Request(0, 6);
    EXPECT_EQ(nand()->Program(r), 0);
    EXPECT_EQ(nand()->Verify(r), 0);
    EXPECT_TRUE(trace().Contains("StdNand::Program() blk 0 to 5\n"));
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(HoldsImageBlock(s, 3, 3)) << s;
        EXPECT_TRUE(BlockErased(s, 4)) << s;
    }
}

// The status of a page is collected before the next page starts: a failure
// is reported with the address of the page after it, page 0 of the next
// block for a block's last page, and 0 after the request's last page.
TEST_F(ProgramCpuTest, ProgramFailureAddresses) {
    struct Case {
        u32 block, page;
        u32 address;
        bool everyPage;
    } cases[] = {
        {1, 10, 11 | 1 << 12, false},
        {1, 63, 0 | 2 << 12, false},
        {3, 63, 0, false},
        {1, 10, 10 | 1 << 12, true},
    };
    for (const auto& c : cases) {
        for (auto policy : {sim::JobConfig::OnFailure::Drop, sim::JobConfig::OnFailure::Refuse}) {
            const bool drop = policy == sim::JobConfig::OnFailure::Drop;
            SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.page) + (c.everyPage ? " every page" : "") +
                         (drop ? " drop" : " refuse"));
            if (c.everyPage) _parms.nand_opt_a |= NOA_STATUS_EVERY_PAGE;
            sim::JobConfig job = Job(1);
            job.onFailure = policy;
            Device(job, 2).programFail = {{c.block, c.page}};
            StartErased(job);
            EXPECT_EQ(Program(), drop ? 0 : 6);
            EXPECT_EQ(Failures(), Strings{Failure(3, 0x4, c.address, 0xC0)});
            if (c.address) {
                std::string line = "Program fail, log_blk " + std::to_string(c.address >> 12) + ", page " +
                                   std::to_string(c.address & 0xFFF) + "\n";
                EXPECT_TRUE(trace().Contains(line)) << line;
            }
            if (drop) {
                for (int s : {0, 1, 3})
                    for (u32 k = 0; k < kBlocks; ++k) EXPECT_TRUE(HoldsImageBlock(s, k, k)) << s << " " << k;
                EXPECT_TRUE(host().SocketDropped(sim::UserSocketOfIndex(2)));
                EXPECT_EQ(Verify(), 0);
            }
            prog->Disconnect();
            kv = nullptr;
            _parms.nand_opt_a &= ~NOA_STATUS_EVERY_PAGE;
        }
    }
}

TEST_F(ProgramCpuTest, HostEventStopsBeforeTheNextBlock) {
    StartErased(Job(1));
    host().Config().sysEvtAtCall = host().sysEvtCalls + 3;
    EXPECT_EQ(Program(), 1);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(HoldsImageBlock(s, 0, 0));
        EXPECT_TRUE(HoldsImageBlock(s, 1, 1));
        EXPECT_TRUE(BlockErased(s, 2));
    }
    host().Config().sysEvtAtCall = host().sysEvtCalls + 2;
    EXPECT_EQ(Verify(), 1);
}

// Per-socket pages: a null entry leaves that socket out of the page, all
// four null skip it, and the sockets taken out come back afterwards.
TEST_F(ProgramCpuTest, PerSocketPages) {
    auto& ops = OpsSetup();
    ops.perSocket[{1, 5}] = {{0, OpsSchemeSetup::kOwn}, {1, OpsSchemeSetup::kNull}, {3, OpsSchemeSetup::kOwn}};
    ops.perSocket[{1, 6}] = {{0, OpsSchemeSetup::kNull}, {1, OpsSchemeSetup::kNull}, {2, OpsSchemeSetup::kNull},
                             {3, OpsSchemeSetup::kNull}};
    StartErased(Job(kOpsSchemeId));
    host().calls.clear();
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Calls({"SocketStateSet"}), (Strings{"SocketStateSet(4,3)", "SocketStateSet(1,3)"}));
    std::vector<u8> page(ImagePage(1, 5), ImagePage(1, 5) + PageBytes());
    EXPECT_EQ(ReadPage(0, 1, 5), OwnPage(page, 0));
    EXPECT_TRUE(Dev(1).PageErased(1, 5));
    EXPECT_EQ(ReadPage(2, 1, 5), page);
    EXPECT_EQ(ReadPage(3, 1, 5), OwnPage(page, 3));
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Dev(s).PageErased(1, 6)) << s;
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());

    // A wrong word of a per-socket page is reported at its word.
    Dev(3).faults.bitFlips[1 * Pages() + 5].push_back({9, 0});
    EXPECT_EQ(Verify(), 0);
    EXPECT_EQ(Failures(), Strings{Failure(5, 0x8, (5 | 1 << 12) + 4, 0)});
}

// A page whose only data belong to sockets out of the job is skipped.
TEST_F(ProgramCpuTest, PerSocketPageOfInactiveSocketsOnly) {
    OpsSetup().perSocket[{0, 3}] = {{0, OpsSchemeSetup::kNull}, {1, OpsSchemeSetup::kNull}, {2, OpsSchemeSetup::kNull}};
    sim::JobConfig job = Job(kOpsSchemeId);
    job.socketEnabled[sim::UserSocketOfIndex(3) - 1] = false;
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(Dev(s).PageErased(0, 3)) << s;
    EXPECT_TRUE(Dev(3).PageErased(0, 3));
    EXPECT_FALSE(Dev(0).PageErased(0, 4));
}

// A socket left out of a per-socket page still has its previous page's
// status collected, with the address of the page that follows.
TEST_F(ProgramCpuTest, StatusOfASocketLeftOutOfTheNextPage) {
    OpsSetup().perSocket[{1, 5}] = {{1, OpsSchemeSetup::kNull}};
    sim::JobConfig job = Job(kOpsSchemeId);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    Device(job, 1).programFail = {{1, 4}};
    StartErased(job);
    EXPECT_EQ(Program(), 6);
    EXPECT_EQ(Failures(), Strings{Failure(3, 0x2, 5 | 1 << 12, 0xC0)});
}

TEST_F(ProgramCpuTest, ImageBadBlockMarks) {
    struct Case {
        const char* name;
        std::vector<u16> table;
        u16 word0, word1;
        bool checkOff;
        std::string line;  // empty: programmed
    } cases[] = {
        {"default mark", {}, 0x0000, 0xFFFF, false,
         "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n"},
        {"check off", {}, 0x0000, 0xFFFF, true, ""},
        {"clean", {}, 0xFFFF, 0x0000, false, ""},
        {"sufficient then required", {1, 2, 15}, 0xFFFF, 0x0000, false, ""},
        {"required fails", {2, 1, 15}, 0x00FF, 0xFFFF, false,
         "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  0\n"},
        {"required low byte", {4, 15}, 0xFF00, 0xFFFF, false,
         "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  0\n"},
        {"only sufficient, none holds", {0, 1, 15}, 0xFFFF, 0x1234, false,
         "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  2\n"},
        // Fails the first mark page it sees.
        {"empty table", {15}, 0xFFFF, 0xFFFF, false,
         "Datafile has invalid bad block mark: blk=0, page=0 BBmark != NULL i =  0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeSetup().table = c.table;
        MakeImage(kBlocks);
        u8* spare = ImagePage(1, 0) + alg_params.mainarea_sz * 2;
        spare[0] = static_cast<u8>(c.word0 >> 8);
        spare[1] = static_cast<u8>(c.word0);
        spare[2] = static_cast<u8>(c.word1 >> 8);
        spare[3] = static_cast<u8>(c.word1);
        sim::JobConfig job = Job(kTestSchemeId);
        if (c.checkOff) job.features["Check BB Marker In DataFile"] = sim::FeatureValue::Number(0);
        StartErased(job);
        if (c.line.empty()) {
            EXPECT_EQ(Program(), 0);
            EXPECT_TRUE(HoldsImageBlock(0, 1, 1));
        } else {
            sim::HostError e = EXPECT_HOST_ERROR(Program(), 553);
            EXPECT_EQ(e.message, c.line);
            EXPECT_EQ(prog->host.eventLog.back(), c.line);
            if (c.table.empty()) {
                EXPECT_EQ(PostsStartingWith("Datafile has invalid bad block mark"),
                          Strings{"Datafile has invalid bad block mark: blk=1, page=0\n"});
            }
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// Per-socket pages are checked socket by socket, null entries passed over.
TEST_F(ProgramCpuTest, ImageMarkOfAPerSocketPageNamesTheSocket) {
    OpsSetup().perSocket[{2, 1}] = {{0, OpsSchemeSetup::kNull}, {2, OpsSchemeSetup::kOwn}};
    OpsSetup().table = {2, 15};
    u8* spare = ImagePage(2, 1) + alg_params.mainarea_sz * 2;
    spare[0] = spare[1] = 0;
    StartErased(Job(kOpsSchemeId));
    sim::HostError e = EXPECT_HOST_ERROR(Program(), 553);
    EXPECT_EQ(e.message, "Datafile has invalid bad block mark: blk=2, page=1 skt=1 BBmark != NULL i =  0\n");
}

TEST_F(ProgramCpuTest, BitErrorBudgets) {
    struct Case {
        const char* name;
        u32 budget;
        std::vector<std::pair<u32, u32>> flips;  // byte, bit of page 2 in block 1, socket index 1
        Strings failures;
        Strings posts;
    } cases[] = {
        // The expected value is the compare register's last word, the
        // page's last spare word.
        {"exact", 0, {{100, 3}}, {Failure(5, 0x2, 2 | 1 << 12, 0xFFFF)}, {}},
        {"two of two", 2, {{100, 3}, {300, 0}}, {}, {}},
        {"three of two",
         2,
         {{100, 3}, {300, 0}, {301, 7}},
         {Failure(5, 0x2, 2 | 1 << 12, 0xFFFF)},
         {"Verify blk 1 page 2 - fail Skt3 (3 bit-errors)\n",
          "Dut#1 found ErrorBits#3 till byte#150 (in one page), block=#1, page=#2\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::JobConfig job = Job(1);
        if (c.budget) job.features["Error bits allowed in one page"] = sim::FeatureValue::Number(c.budget);
        job.onFailure = sim::JobConfig::OnFailure::Refuse;
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        for (const auto& f : c.flips) Dev(1).faults.bitFlips[1 * Pages() + 2].push_back(f);
        EXPECT_EQ(Verify(), c.failures.empty() ? 0 : 11);
        EXPECT_EQ(Failures(), c.failures);
        Strings posts = PostsStartingWith("Verify blk");
        for (const auto& p : PostsStartingWith("Dut#")) posts.push_back(p);
        EXPECT_EQ(posts, c.posts);
        prog->Disconnect();
        kv = nullptr;
    }
}

// Access to the budgets and the read set-up that the FPGA paths use with
// per-socket pages.
struct VerifyAccess : StdNand {
    static constexpr auto kPageBudget = &VerifyAccess::m_ErrBitsPerPage;
    static constexpr auto kBlockBudgets = &VerifyAccess::m_BlockErrBitsLeft;
    static constexpr auto kReadSetUp = &VerifyAccess::ReadSetUp;
};

// A per-socket compare takes each bit error from the block's budget once,
// however many words of the page differ after it.
TEST_F(ProgramCpuTest, PerSocketCompareChargesEachBitErrorOnce) {
    StartErased(Job(1));
    ASSERT_EQ(Program(), 0);
    for (u32 byte : {10u, 400u, 2000u}) Dev(1).faults.bitFlips[1 * Pages() + 2].push_back({byte, 4});
    (nand()->*VerifyAccess::kPageBudget)[0] = 4;
    (nand()->*VerifyAccess::kBlockBudgets)[1] = 5;
    u32 blocks[4] = {1, 1, 1, 1};
    ASSERT_EQ((nand()->*VerifyAccess::kReadSetUp)(1, blocks, 2, false, true), 0);
    u8* data[4] = {ImagePage(1, 2), ImagePage(1, 2), ImagePage(1, 2), ImagePage(1, 2)};
    EXPECT_EQ(nand()->PageVerifySet(1, 2, data, alg_params.mainarea_sz + alg_params.spare_sz), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(PostsStartingWith("Verify blk").empty());
    EXPECT_EQ((nand()->*VerifyAccess::kBlockBudgets)[1], 2u);
    EXPECT_TRUE(trace().Contains("Verify blk 1 page 2 - pass Skt3 (3 bit-errors)\n"));
}

TEST_F(ProgramCpuTest, DroppedSocketLetsTheOthersVerify) {
    sim::JobConfig job = Job(1);
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    Dev(0).faults.bitFlips[2 * Pages() + 7].push_back({5, 1});
    Dev(3).faults.bitFlips[0 * Pages() + 0].push_back({2000, 6});
    EXPECT_EQ(Verify(), 0);
    ASSERT_EQ(prog->host.failures.size(), 2u);
    EXPECT_EQ(prog->host.failures[0].sockets, 0x8);
    EXPECT_EQ(prog->host.failures[0].address, 0u);
    EXPECT_EQ(prog->host.failures[1].sockets, 0x1);
    EXPECT_EQ(prog->host.failures[1].address, 7u | 2u << 12);
}

TEST_F(ProgramCpuTest, SchemeBlockLimitNeedsTheFpga) {
    OpsSetup().blockLimit = 100;
    StartErased(Job(kOpsSchemeId));
    ASSERT_EQ(Program(), 0);
    sim::HostError e = EXPECT_HOST_ERROR(Verify(), 552);
    EXPECT_EQ(e.message, "TotallyErrorBitsAllowedInBlock not supported on QKI");
    EXPECT_TRUE(trace().Contains("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n"));
}

// The free-page scan of one device does not carry over to the next: a page
// that was erased in the image then holds data now.
TEST_F(ProgramCpuTest, FreePagesAreFoundAgainForEachDevice) {
    u8* page = ImagePage(1, 5);
    std::fill(page, page + PageBytes(), 0xFF);
    sim::JobConfig job = Job(1);
    job.features["Skip Free Pages"] = sim::FeatureValue::Number(1);
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    EXPECT_TRUE(Dev(0).PageErased(1, 5));
    kv->PowerDown();
    page[0] = 0x12;
    host().Config().image = image;
    kv->PowerUp();
    ASSERT_EQ(alg()->Erase(), 0);
    ASSERT_EQ(Program(), 0);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImageBlock(s, 1, 1)) << s;
}

}  // namespace
}  // namespace enginetest

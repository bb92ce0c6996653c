// Erase, blank check and read: which blocks each touches on which socket,
// the failures they report and the host's notices.
#include "OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class EraseReadTest : public OperationFixture {
protected:
    // A page of data on one socket's device.
    void Fill(int index, u32 block, u32 page) {
        std::vector<u8> data(PageBytes(), 0xFF);
        data[0] = 0x12;
        Dev(index).WritePage(block, page, data.data());
    }
    void FillAll(u32 block, u32 page) {
        for (int s = 0; s < 4; ++s) Fill(s, block, page);
    }
    void ExpectErased(u32 block, std::vector<bool> erased) {
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Dev(s).PageErased(block, 5), erased[s]) << "block " << block << " socket " << s;
    }
};

// A block bad on one socket is left alone there: that socket sits the block
// out and comes back before the next.
TEST_F(EraseReadTest, FullEraseLeavesEachSocketsBadBlocks) {
    sim::JobConfig job = Job(1);
    Device(job, 2).badBlocks = {7};
    StartPowered(job);
    FillAll(7, 5);
    FillAll(8, 5);
    host().calls.clear();
    EXPECT_EQ(alg()->Erase(), 0);
    EXPECT_TRUE(trace().Contains("StdNand::EraseFullDevice()\n"));
    EXPECT_EQ(Calls({"SocketStateSet"}), (Strings{"SocketStateSet(4,2)", "SocketStateSet(1,2)"}));
    ExpectErased(7, {true, true, false, true});
    EXPECT_TRUE(HasFactoryMark(2, 7));
    ExpectErased(8, {true, true, true, true});
}

TEST_F(EraseReadTest, NoHandlingErasesBadBlocksToo) {
    sim::JobConfig job = Job(0);
    Device(job, 2).badBlocks = {7};
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    Device(job, 0).eraseFail = {12};
    StartPowered(job);
    FillAll(7, 5);
    host().calls.clear();
    EXPECT_EQ(alg()->Erase(), 10);
    EXPECT_TRUE(Calls({"SocketStateSet"}).empty());
    ExpectErased(7, {true, true, true, true});
    EXPECT_FALSE(HasFactoryMark(2, 7));
    EXPECT_EQ(Failures(), Strings{Failure(2, 0x1, 12 << 12, 0xC0)});
}

// A socket whose erase fails is reported; dropped, it takes no part in the
// later blocks, refused, the erase ends with 10, also on a block that
// another socket sits out.
TEST_F(EraseReadTest, EraseFailure) {
    struct Case {
        const char* name;
        sim::JobConfig::OnFailure policy;
        bool alsoBadElsewhere;
        int result;
    } cases[] = {
        {"drop", sim::JobConfig::OnFailure::Drop, false, 0},
        {"refuse", sim::JobConfig::OnFailure::Refuse, false, 10},
        {"refuse, bad on another socket", sim::JobConfig::OnFailure::Refuse, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::JobConfig job = Job(1);
        job.onFailure = c.policy;
        Device(job, 1).eraseFail = {4};
        if (c.alsoBadElsewhere) Device(job, 3).badBlocks = {4};
        StartPowered(job);
        FillAll(4, 5);
        FillAll(5, 5);
        EXPECT_EQ(alg()->Erase(), c.result);
        EXPECT_EQ(Failures(), Strings{Failure(2, 0x2, 4 << 12, 0xC0)});
        EXPECT_TRUE(trace().Contains("StdNand::EraseBlock(): Erase fail on logblock = #4, die blocks num: DUT1=#4, "
                                     "DUT2=#4, DUT3=#4, DUT4=#4\n"));
        if (c.result == 0) ExpectErased(5, {true, false, true, true});
        if (c.result == 10) ExpectErased(5, {false, false, false, false});
        prog->Disconnect();
        kv = nullptr;
    }
}

// The host's erase enables count below the scheme's block count only.
TEST_F(EraseReadTest, EnablesBelowTheSchemesBlocks) {
    sim::JobConfig job = Job(1);
    job.disabledBlocks[0] = {5, 30};  // the scheme programs 28 blocks
    StartPowered(job);
    FillAll(5, 5);
    FillAll(30, 5);
    EXPECT_EQ(alg()->Erase(), 0);
    ExpectErased(5, {false, false, false, false});
    ExpectErased(30, {true, true, true, true});
}

// The scheme's erase: only the image's blocks, each where the scheme puts it.
TEST_F(EraseReadTest, SchemeStyleErase) {
    for (bool byOption : {true, false}) {
        SCOPED_TRACE(byOption ? "option bit" : "scheme");
        if (byOption) _parms.nand_opt_c |= NOC_SCHEME_ERASE;
        OpsSetup().needBBMErase = byOption ? 0 : 1;
        sim::JobConfig job = Job(kOpsSchemeId);
        Device(job, 0).badBlocks = {1};
        StartPowered(job);
        for (u32 b : {0u, 1u, 2u, 27u, 28u, 29u}) FillAll(b, 5);
        EXPECT_EQ(alg()->Erase(), 0);
        EXPECT_TRUE(trace().Contains("StdNand::EraseUsingBBM()\n"));
        ExpectErased(0, {true, true, true, true});
        ExpectErased(1, {false, true, true, true});
        EXPECT_TRUE(HasFactoryMark(0, 1));
        ExpectErased(27, {true, true, true, true});
        ExpectErased(28, {true, false, false, false});
        ExpectErased(29, {false, false, false, false});
        prog->Disconnect();
        kv = nullptr;
        _parms.nand_opt_c &= ~NOC_SCHEME_ERASE;
    }
}

TEST_F(EraseReadTest, HostEventStopsTheErase) {
    StartPowered(Job(1));
    FillAll(1, 5);
    FillAll(2, 5);
    host().Config().sysEvtAtCall = host().sysEvtCalls + 3;
    EXPECT_EQ(alg()->Erase(), 1);
    ExpectErased(1, {true, true, true, true});
    ExpectErased(2, {false, false, false, false});
}

class BlankCheckTest : public EraseReadTest {
protected:
    void SetUp() override {
        EraseReadTest::SetUp();
        UseBlocks(8);  // the scheme programs 4 blocks; every word of them is read
    }
    // One word of a page not erased on a socket.
    void Dirty(int index, u32 block, u32 page, u32 word) {
        std::vector<u8> data(PageBytes(), 0xFF);
        data[2 * word] = 0x12;
        Dev(index).WritePage(block, page, data.data());
    }
};

TEST_F(BlankCheckTest, FindsOneWordThatIsNotErased) {
    for (auto policy : {sim::JobConfig::OnFailure::Refuse, sim::JobConfig::OnFailure::Drop}) {
        const bool refuse = policy == sim::JobConfig::OnFailure::Refuse;
        SCOPED_TRACE(refuse ? "refuse" : "drop");
        sim::JobConfig job = Job(1);
        job.onFailure = policy;
        StartPowered(job);
        EXPECT_EQ(alg()->BlankCheck(), 0);
        EXPECT_TRUE(trace().Contains("StdNand::BlankCheck_Std()\n"));
        Dirty(2, 1, 3, 1040);  // a spare word
        Dirty(1, 5, 0, 0);     // beyond the scheme's blocks
        EXPECT_EQ(alg()->BlankCheck(), refuse ? 3 : 0);
        EXPECT_EQ(Failures(), Strings{Failure(1, 0x4, (3 | 1 << 12) + 1040, 0xFFFF)});
        prog->Disconnect();
        kv = nullptr;
    }
}

// A scheme that disturbs the blank check chooses the sockets of each block
// by its page 0.
TEST_F(BlankCheckTest, DisturbingScheme) {
    auto& ops = OpsSetup();
    ops.disturbBlankCheck = true;
    ops.perSocket[{1, 0}] = {{0, OpsSchemeSetup::kNull}, {1, OpsSchemeSetup::kNull}, {2, OpsSchemeSetup::kNull},
                             {3, OpsSchemeSetup::kNull}};
    ops.perSocket[{2, 0}] = {{3, OpsSchemeSetup::kNull}};
    StartPowered(Job(kOpsSchemeId));
    Dirty(0, 1, 9, 4);
    Dirty(3, 2, 9, 4);
    Dirty(2, 2, 9, 5);
    host().calls.clear();
    const size_t buffers = host().MemBufLive();
    EXPECT_EQ(alg()->BlankCheck(), 0);
    EXPECT_EQ(Failures(), Strings{Failure(1, 0x4, (9 | 2 << 12) + 5, 0xFFFF)});
    EXPECT_EQ(Calls({"SocketStateSet"}), (Strings{"SocketStateSet(4,1)", "SocketStateSet(1,1)"}));
    EXPECT_EQ(host().MemBufLive(), buffers);  // the pseudo request's buffer is back
}

class ReadTest : public EraseReadTest {
protected:
    void SetUp() override {
        EraseReadTest::SetUp();
        UseBlocks(8);
        MakeImage(4);
    }
    void SelectReadSocket(int index) { fpga().SetReg(6, (fpga().Reg32(6) & ~0x300u) | static_cast<u32>(index) << 8); }
    // A read request over a buffer of `blocks` blocks of 0x5A.
    ImagePageInfo ReadRequest(u32 count) {
        readBack.assign(static_cast<size_t>(4) * BlockBytes(), 0x5A);
        ImagePageInfo r{};
        r.beg_data_p = readBack.data();
        r.end_data_p = readBack.data() + readBack.size() - 1;
        r.num_sectors = count;
        r.stream_pos_hi = r.stream_pos_lo = 0xFFFFFFFF;
        return r;
    }
    std::vector<u8> readBack;
};

TEST_F(ReadTest, SelectedSocketsDataWhereTheSchemeSays) {
    sim::JobConfig job = Job(1);
    Device(job, 2).badBlocks = {1};
    StartErased(job);
    ASSERT_EQ(Program(), 0);
    SelectReadSocket(2);
    host().calls.clear();
    ImagePageInfo r = ReadRequest(6);  // cut at the scheme's 4 blocks
    EXPECT_EQ(nand()->Read(r), 0);
    EXPECT_TRUE(trace().Contains("StdNand::Read()  blk 0 to 3\n"));
    EXPECT_EQ(readBack, image);
    Strings notices = Calls({"ReadAccessNotify"});
    ASSERT_EQ(notices.size(), 4 * Pages() * 2 + 2);
    for (size_t i = 0; i < notices.size(); ++i)
        EXPECT_EQ(notices[i], i % 2 ? "ReadAccessNotify(2)" : "ReadAccessNotify(1)") << i;
}

TEST_F(ReadTest, PagesTheSchemeDoesNotWantAreNotRead) {
    OpsSetup().readNullBlocks = {1};
    StartErased(Job(kOpsSchemeId));
    ASSERT_EQ(Program(), 0);
    host().calls.clear();
    ImagePageInfo r = ReadRequest(4);
    EXPECT_EQ(nand()->Read(r), 0);
    EXPECT_EQ(Calls({"ReadAccessNotify"}).size(), 3 * Pages() * 2 + 2);
    EXPECT_EQ(std::vector<u8>(readBack.begin() + BlockBytes(), readBack.begin() + 2 * BlockBytes()),
              std::vector<u8>(BlockBytes(), 0x5A));
    EXPECT_TRUE(std::equal(readBack.begin(), readBack.begin() + BlockBytes(), image.begin()));
}

// A busy time-out in the read set-up: the access had its "before" notice
// but gets no "after"; the closing reset gets both.
TEST_F(ReadTest, BusyTimeOut) {
    sim::JobConfig job = Job(1);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    Device(job, 0).stuckBusy = {{1, 2}};
    StartPowered(job);
    SelectReadSocket(0);
    host().calls.clear();
    ImagePageInfo r = ReadRequest(4);
    EXPECT_EQ(nand()->Read(r), 12);
    ASSERT_FALSE(Failures().empty());
    EXPECT_EQ(Failures()[0], Failure(6, 0x1, 2 | 1 << 12, 0));
    Strings notices = Calls({"ReadAccessNotify"});
    ASSERT_EQ(notices.size(), (Pages() + 2) * 2 + 1 + 2);
    EXPECT_EQ(Strings(notices.end() - 4, notices.end()),
              (Strings{"ReadAccessNotify(2)", "ReadAccessNotify(1)", "ReadAccessNotify(1)", "ReadAccessNotify(2)"}));
}

}  // namespace
}  // namespace enginetest

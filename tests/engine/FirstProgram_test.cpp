// What the first program of a device cycle writes before the image: the
// scheme's new bad-block marks, zeros into bad blocks, the blocks the scheme
// pre-programs; and the OTP areas after the image.
#include <algorithm>
#include <cstring>

#include "OperationFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class FirstProgramTest : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        MakeImage(4);
    }
};

TEST_F(FirstProgramTest, NewBadBlockMarks) {
    auto& ops = OpsSetup();
    ops.markResult = 0;
    ops.markBlocks[1] = {20, 9};  // 9 is factory-bad on that socket already
    ops.markPages = 2;
    ops.markPage.assign(PageBytes(), 0xFF);
    ops.markPage[0] = 0x12;
    ops.markPage[alg_params.mainarea_sz * 2] = ops.markPage[alg_params.mainarea_sz * 2 + 1] = 0;
    sim::JobConfig job = Job(kOpsSchemeId);
    Device(job, 1).badBlocks = {9};
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    EXPECT_TRUE(trace().Contains("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:"));
    EXPECT_TRUE(trace().Contains("DUT1-20, "));
    EXPECT_FALSE(trace().Contains("DUT1-9, "));
    for (u32 p = 0; p < 2; ++p) EXPECT_EQ(ReadPage(1, 20, p), ops.markPage) << p;
    EXPECT_TRUE(Dev(1).PageErased(20, 2));
    EXPECT_EQ(ReadPage(1, 9, 0)[0], 0xFF);
    for (int s : {0, 2, 3}) EXPECT_TRUE(BlockErased(s, 20)) << s;
    // The marks the scan will find are the ones the scheme added.
    kv->PowerDown();
    EXPECT_TRUE(PostsStartingWith("Inconsistent").empty());
    EXPECT_TRUE(Failures().empty());

    // The next cycle marks again, but only at its first program.
    kv->PowerUp();
    EXPECT_EQ(Program(), 0);
    EXPECT_FALSE(BlockErased(1, 20));
    Dev(1).EraseBlock(20);
    EXPECT_EQ(Program(), 0);
    EXPECT_TRUE(BlockErased(1, 20));
}

TEST_F(FirstProgramTest, ZerosIntoBadBlocks) {
    sim::JobConfig job = Job(1);
    job.features["Fill bad block with zero"] = sim::FeatureValue::Number(1);
    Device(job, 2).badBlocks = {6};
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    for (u32 p = 0; p < 2; ++p) EXPECT_EQ(ReadPage(2, 6, p), std::vector<u8>(PageBytes(), 0)) << p;
    EXPECT_TRUE(Dev(2).PageErased(6, 2));
    for (int s : {0, 1, 3}) EXPECT_TRUE(BlockErased(s, 6)) << s;
}

// Scheme 88's own set-up already refuses this device; the engine's pattern
// writer refuses it as well.
TEST_F(FirstProgramTest, MarkPatternNeedsALargePage) {
    StartErased(Job(1));
    sim::HostError e = EXPECT_HOST_ERROR(nand()->MarkBadBlock(), 552);
    EXPECT_EQ(e.message, "MarkBadBlock() can only run with large page device!");
}

// A block inside the image is copied from the host's image, programmed,
// verified and taken from the host's program step until the next power-up;
// a block beyond the image is programmed erased and keeps its enable.
TEST_F(FirstProgramTest, PreProgrammedBlocks) {
    struct Case {
        const char* name;
        u32 block;
        std::set<u32> disabled;
        Strings enables;
        bool programmed;
    } cases[] = {
        {"inside", 3, {}, {"BlockEnableSet(1,3,0)"}, true},
        {"beyond the image", 6, {}, {}, true},
        {"host enable off", 3, {3}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpsSetup().preProg = {{c.block, {{c.block + 1, c.block, c.block, c.block}}}};
        sim::JobConfig job = Job(kOpsSchemeId);
        job.disabledBlocks[1] = c.disabled;
        StartErased(job);
        host().calls.clear();
        const u64 before = Dev(0).counters.pagesProgrammed;
        ImagePageInfo none = Request(0, 0);
        EXPECT_EQ(nand()->Program(none), 0);
        EXPECT_EQ(Calls({"BlockEnableSet"}), c.enables);
        EXPECT_EQ(PostsStartingWith("PreProgVeriBlocks()"),
                  Strings{"PreProgVeriBlocks() LogicBlock " + std::to_string(c.block) + ", ImageSize 0x84000"});
        EXPECT_EQ(Dev(0).counters.pagesProgrammed - before, c.programmed ? Pages() : 0);
        if (c.block < 4 && c.programmed) {
            EXPECT_TRUE(HoldsImageBlock(0, c.block + 1, c.block));
            EXPECT_TRUE(HoldsImageBlock(1, c.block, c.block));
        }
        // Only the first program of a cycle pre-programs.
        EXPECT_EQ(nand()->Program(none), 0);
        EXPECT_EQ(PostsStartingWith("PreProgVeriBlocks()").size(), 1u);
        kv->PowerDown();
        host().calls.clear();
        kv->PowerUp();
        EXPECT_EQ(Calls({"BlockEnableSet"}), c.enables.empty() ? Strings{} : Strings{"BlockEnableSet(1,3,1)"});
        prog->Disconnect();
        kv = nullptr;
    }
}

// Access to the engine's OTP record, which this device does not have.
struct OtpAccess : StdNand {
    static NAND_OTP_Info* StdNand::*Member() { return &OtpAccess::m_pOTPInfo; }
};

class OtpTest : public FirstProgramTest {
protected:
    void SetUp() override {
        FirstProgramTest::SetUp();
        UseBlocks(8);  // the scheme programs the image's 4 blocks; the area is in block 6
        m_savedSector = _sects[kSector];
        // A 16-word area in the sector table.
        _sects[kSector].last = _sects[kSector].first + kWords - 1;
        otp.count = 1;
        otp.cmd_count = 2;
        otp.entry_cmds[0] = 0x29;
        otp.entry_cmds[1] = 0x17;
        otp.flags = 3;
        otp.read_cmd = 0x30;
        otp.prog_cmd = 0x10;
        otp.items = &item;
    }
    void TearDown() override {
        _sects[kSector] = m_savedSector;
        FirstProgramTest::TearDown();
    }
    void StartWithOtp(sim::JobConfig job) {
        StartErased(job);
        nand()->*OtpAccess::Member() = &otp;
    }
    std::vector<u8> Area(int index) {
        std::vector<u8> page = ReadPage(index, kBlock, kPage);
        return std::vector<u8>(page.begin(), page.begin() + 2 * kWords);
    }
    std::vector<u8> ImageArea() { return std::vector<u8>(ImagePage(kSector, 0), ImagePage(kSector, 0) + 2 * kWords); }

    static const u32 kSector = 2, kBlock = 6, kPage = 3, kWords = 16;
    NAND_OTP_Item item{kSector, kBlock, kPage, 0};
    NAND_OTP_Info otp{};

private:
    DEVSECTORS m_savedSector;
};

TEST_F(OtpTest, ProgramVerifyReadAnArea) {
    StartWithOtp(Job(1));
    std::vector<sim::NandCycle> log;
    Dev(0).SetLog(&log);
    EXPECT_EQ(Program(), 0);
    Dev(0).SetLog(nullptr);
    EXPECT_TRUE(trace().Contains("StdNand::ProgramOTP() sector #0\n"));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Area(s), ImageArea()) << s;
    // The entry commands, then the program of the area at its page.
    std::vector<sim::NandCycle> expected = {{sim::NandCycle::Command, 0x29}, {sim::NandCycle::Command, 0x17},
                                            {sim::NandCycle::Command, 0x80}, {sim::NandCycle::Address, 0},
                                            {sim::NandCycle::Address, 0},    {sim::NandCycle::Address, 0x83},
                                            {sim::NandCycle::Address, 0x01}, {sim::NandCycle::Address, 0}};
    auto at = std::search(log.begin(), log.end(), expected.begin(), expected.end());
    ASSERT_NE(at, log.end());
    EXPECT_EQ(at[8 + kWords], (sim::NandCycle{sim::NandCycle::Command, 0x10}));

    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(trace().Contains("StdNand_MT29FOTP::VerifyOTP() sector #0\n"));
    std::vector<u8> readBack(image.size(), 0x5A);
    ImagePageInfo r = WholeRequest();
    r.beg_data_p = readBack.data();
    r.end_data_p = readBack.data() + readBack.size() - 1;
    EXPECT_EQ(nand()->Read(r), 0);
    EXPECT_TRUE(trace().Contains("StdNand::ReadOTP() sector #0\n"));
    EXPECT_EQ(readBack, image);

    // A wrong word of the area on one socket.
    host().Config().onFailure = sim::JobConfig::OnFailure::Refuse;
    Dev(3).faults.bitFlips[kBlock * Pages() + kPage].push_back({6, 2});
    EXPECT_EQ(Verify(), 11);
    const u16 word = static_cast<u16>(ImageArea()[6] << 8 | ImageArea()[7]);
    EXPECT_EQ(Failures(), Strings{Failure(5, 0x8, (kBlock << 12 | kPage) + 3, word)});
}

TEST_F(OtpTest, AreasOutsideTheRequestOrWithoutItems) {
    StartWithOtp(Job(1));
    ImagePageInfo r = Request(0, 2);
    EXPECT_EQ(nand()->Program(r), 0);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockErased(s, kBlock)) << s;
    ASSERT_EQ(alg()->Erase(), 0);
    otp.count = 0;
    EXPECT_EQ(alg()->BlankCheck(), 0);
    EXPECT_TRUE(trace().Contains("StdNand::BlankCheckOTP()\n"));
    EXPECT_TRUE(trace().Contains("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"));
    EXPECT_EQ(Program(), 0);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockErased(s, kBlock)) << s;
}

// An area the request's buffer does not hold is not read past its end.
TEST_F(OtpTest, AreaBeyondTheRequestsBuffer) {
    StartWithOtp(Job(1));
    ImagePageInfo r = WholeRequest();
    r.end_data_p = ImagePage(kSector, 0) + 2 * kWords - 2;  // one byte short of the area
    std::vector<u8> page(ImagePage(kSector, 0), ImagePage(kSector, 0) + PageBytes());
    EXPECT_HOST_ERROR(nand()->ReadOTP(r), 40);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), ImagePage(kSector, 0)));
}

// The blank check of an area the host leaves out, when the job forces it.
TEST_F(OtpTest, ForcedBlankCheck) {
    sim::JobConfig job = Job(1);
    job.features["Force OTP Blank Check"] = sim::FeatureValue::Number(1);
    job.disabledBlocks[1] = {kSector};
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    StartWithOtp(job);
    std::vector<u8> page(PageBytes(), 0xFF);
    page[2 * 5 + 1] = 0x7F;
    Dev(1).WritePage(kBlock, kPage, page.data());
    EXPECT_EQ(alg()->BlankCheck(), 3);
    EXPECT_EQ(Failures(), Strings{Failure(1, 0x2, (kBlock << 12 | kPage) + 5, 0xFFFF)});
    EXPECT_FALSE(trace().Contains("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"));
}

// The device's status after an area's program is read like a page's.
TEST_F(OtpTest, FailedProgramOfAnArea) {
    sim::JobConfig job = Job(1);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    Device(job, 1).programFail = {{kBlock, kPage}};
    StartWithOtp(job);
    EXPECT_EQ(Program(), 6);
    EXPECT_EQ(Failures(), Strings{Failure(3, 0x2, kBlock << 12 | kPage, 0xC0)});
}

}  // namespace
}  // namespace enginetest

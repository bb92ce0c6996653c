// Addressing, sockets, busy waits and failure reports; the ID check; the
// page writers and single-socket programming.
#include "EngineFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using sim::NandCycle;

class DeviceControlTest : public EngineFixture {
protected:
    // Keeps the bus order and drops the other kinds of cycle, so commands, addresses and data can
    // be checked apart.
    static std::vector<u16> Cycles(const std::vector<NandCycle>& log, NandCycle::Kind kind) {
        std::vector<u16> out;
        for (const auto& c : log)
            if (c.kind == kind) out.push_back(c.value);
        return out;
    }
};

// The row 0x143 goes out low byte first, as 0x43, 0x01, and forms 1 and 3 add a third row cycle,
// 0x00. The column is 0 and takes one cycle in forms 0 and 1, two in forms 2 and 3. So form 3
// sends five address cycles, or three when rowOnly drops the column.
TEST_F(DeviceControlTest, AddressCyclesOfEachForm) {
    struct Case {
        u32 form;
        bool rowOnly;
        std::vector<u16> cycles;
    } cases[] = {
        {0, false, {0x00, 0x43, 0x01}},
        {1, false, {0x00, 0x43, 0x01, 0x00}},
        {2, false, {0x00, 0x00, 0x43, 0x01}},
        {3, false, {0x00, 0x00, 0x43, 0x01, 0x00}},
        {3, true, {0x43, 0x01, 0x00}},
        {0, true, {0x43, 0x01}},
    };
    for (const auto& c : cases) {
        alg_params.ale_style = c.form;
        Start(Job(0));
        kv->Initialize();
        std::vector<NandCycle> log;
        Dev(2).SetLog(&log);
        // Block 5, page 3: row 5 * 64 + 3 = 0x143.
        EXPECT_EQ(nand()->BlkAddSet(0x60, false, 5, 3, 70, c.rowOnly), 0);
        Dev(2).SetLog(nullptr);
        EXPECT_EQ(Cycles(log, NandCycle::Command), (std::vector<u16>{0x70, 0x60})) << c.form;
        EXPECT_EQ(Cycles(log, NandCycle::Address), c.cycles) << c.form << " " << c.rowOnly;
        // Clearing kv after the disconnect keeps TearDown from disconnecting a second time; the
        // next round's Start sets it again.
        prog->Disconnect();
        kv = nullptr;
    }
}

// Logical block 3 moves to 4 on socket index 1, whose own block 3 is bad, and stays 3 on the other
// sockets. The nines in dies show that the call writes all four entries.
TEST_F(DeviceControlTest, BlockTranslation) {
    SchemeSetup().recordTranslations = true;
    sim::JobConfig job = Job(kTestSchemeId);
    // Job devices are listed by user socket number, which starts at 1, while masks and Dev use the
    // index. The two run opposite ways: index 1 is user socket 3.
    job.devices[sim::UserSocketOfIndex(1) - 1].badBlocks = {3};
    StartPowered(job);
    SchemeLog().calls.clear();
    u32 phys[4], inDie[4], dies[4] = {9, 9, 9, 9};
    nand()->BlockNumTranslate(3, phys, inDie, dies);
    EXPECT_EQ(std::vector<u32>(phys, phys + 4), (std::vector<u32>{3, 4, 3, 3}));
    EXPECT_EQ(std::vector<u32>(inDie, inDie + 4), (std::vector<u32>{3, 4, 3, 3}));
    EXPECT_EQ(std::vector<u32>(dies, dies + 4), (std::vector<u32>{0, 0, 0, 0}));
    EXPECT_EQ(SchemeLog().calls, Strings{"BlockNumTranslate 3"});

    // Beyond both of the scheme's counts the caller's blocks stand.
    SchemeLog().calls.clear();
    // Four different values, none equal to the logical block 31, show that each socket keeps its
    // own block and that inDie takes it over.
    u32 given[4] = {7, 8, 9, 10};
    nand()->BlockNumTranslate(kSmallBlocks - 1, given, inDie, nullptr);
    EXPECT_EQ(std::vector<u32>(given, given + 4), (std::vector<u32>{7, 8, 9, 10}));
    EXPECT_EQ(std::vector<u32>(inDie, inDie + 4), (std::vector<u32>{7, 8, 9, 10}));
    // Without per-socket blocks the logical block is used as it is.
    nand()->BlockNumTranslate(3, nullptr, inDie, nullptr);
    EXPECT_EQ(std::vector<u32>(inDie, inDie + 4), (std::vector<u32>{3, 3, 3, 3}));
    EXPECT_TRUE(SchemeLog().calls.empty());
    EXPECT_EQ(nand()->SwitchToDie(1, nullptr), 1);  // one die
    EXPECT_EQ(nand()->CheckDieExist(1, dies), 1);
}

// Without report a stuck socket gives 0 and no entry; with report it is entered under both
// policies. The answer is then 1 under Refuse and 0 under Drop. The mask 0x2 is the bit of socket
// index 1.
TEST_F(DeviceControlTest, BusyWaitReportsOnlyWhenAsked) {
    struct Case {
        sim::JobConfig::OnFailure policy;
        bool report;
        int answer;
        Strings failures;
    } cases[] = {
        {sim::JobConfig::OnFailure::Refuse, false, 0, {}},
        {sim::JobConfig::OnFailure::Refuse, true, 1, {Failure(6, 0x2, 0x1234, 0)}},
        {sim::JobConfig::OnFailure::Drop, true, 0, {Failure(6, 0x2, 0x1234, 0)}},
    };
    for (const auto& c : cases) {
        sim::JobConfig job = Job(0);
        job.onFailure = c.policy;
        job.devices[sim::UserSocketOfIndex(1) - 1].stuckBusy = {{2, 0}};
        Start(job);
        kv->Initialize();
        // Programming the stuck row leaves socket index 1 busy; the page
        // writer itself waits without reporting.
        u32 blocks[4] = {2, 2, 2, 2};
        std::vector<u8> data(Dev(1).Geometry().PageBytes(), 0);
        EXPECT_EQ(nand()->PageProgramDut(1, 2, blocks, 0, data.data(), Dev(1).Geometry().PageWords()), 0);
        // With 0 as the first argument the call answers 0 and reports nothing although socket
        // index 1 is still busy, so the failure expected below comes from the next call alone.
        EXPECT_EQ(nand()->BusyWait(0, AlgorithmTypes::READ, 0x1234, true), 0);
        EXPECT_TRUE(host().failures.empty());
        EXPECT_EQ(nand()->BusyWait(5, AlgorithmTypes::READ, 0x1234, c.report), c.answer);
        EXPECT_EQ(Failures(), c.failures);
        if (c.report) {
            AlgorithmTypes::DEV_OP_E op;
            u64 address = 0;
            theLM_Phapi.SocketFailStatusGet(1, op, address);
            EXPECT_EQ(op, AlgorithmTypes::READ);
            EXPECT_EQ(address, 0x1234u);
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// The engine's own take-out: sockets it holds off come back, and while any
// is held off a failure never stops the operation.
TEST_F(DeviceControlTest, SocketsTheEngineTakesOut) {
    sim::JobConfig job = Job(0);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    job.socketEnabled[sim::UserSocketOfIndex(3) - 1] = false;
    Start(job);
    kv->Initialize();
    host().calls.clear();
    EXPECT_FALSE(nand()->SetDutsState(0x8));  // only a socket the job leaves out
    EXPECT_EQ(fpga().ActiveDutMask(), 0);
    // An answer of 1 lets the operation go on. With the sockets held off it is 1 despite the
    // Refuse policy, yet the failure is still entered.
    EXPECT_EQ(nand()->MisCompare(AlgorithmTypes::PROGRAM, 0x1, 0x42, 0xC0), 1);
    EXPECT_EQ(nand()->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0), 1);
    // Asking for all four does not bring back index 3, which the job leaves out, so the active
    // mask is 0x7 and not 0xF.
    EXPECT_TRUE(nand()->SetDutsState(0xFF));
    EXPECT_EQ(fpga().ActiveDutMask(), 0x7);
    // The first argument 4 takes a socket out and 1 brings it back; the second is the user socket,
    // so 4, 3, 2 stand for indexes 0, 1, 2.
    EXPECT_EQ(Calls({"SocketStateSet"}), (Strings{"SocketStateSet(4,4)", "SocketStateSet(4,3)", "SocketStateSet(4,2)",
                                                 "SocketStateSet(1,4)", "SocketStateSet(1,3)", "SocketStateSet(1,2)"}));
    EXPECT_EQ(nand()->MisCompare(AlgorithmTypes::PROGRAM, 0x1, 0x42, 0xC0), 0);
    // No socket fails in this call, yet the answer is 0 now that the sockets are back. It adds no
    // entry to the failures.
    EXPECT_EQ(nand()->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0), 0);
    EXPECT_EQ(Failures(), (Strings{Failure(3, 0x1, 0x42, 0xC0), Failure(3, 0x1, 0x42, 0xC0)}));
}

// IDCheck answers 1 when the job may go on, which includes a wrong maker ID under Drop. A failure
// carries the expected value, not the one read: 0xEC for the maker, or 0x96 from the feature where
// the device gives 0x95.
TEST_F(DeviceControlTest, IdCheck) {
    struct Case {
        const char* name;
        int badIndex;  // -1: none
        u16 mfr;
        std::map<std::string, u32> features;
        sim::JobConfig::OnFailure policy;
        int answer;
        Strings failures;
    } cases[] = {
        {"all match", -1, 0, {}, sim::JobConfig::OnFailure::Refuse, 1, {}},
        {"maker dropped", 2, 0x98, {}, sim::JobConfig::OnFailure::Drop, 1, {Failure(0, 0x4, 0, 0xEC)}},
        {"maker refused", 2, 0x98, {}, sim::JobConfig::OnFailure::Refuse, 0, {Failure(0, 0x4, 0, 0xEC)}},
        {"extra IDs match",
         -1,
         0,
         {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x10}, {"extra ID: 2th ID value", 0x95}},
         sim::JobConfig::OnFailure::Refuse,
         1,
         {}},
        {"second extra ID",
         -1,
         0,
         {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x10}, {"extra ID: 2th ID value", 0x96}},
         sim::JobConfig::OnFailure::Refuse,
         0,
         {Failure(0, 0xF, 0xED01, 0x96)}},
    };
    for (const auto& c : cases) {
        sim::JobConfig job = Job(0);
        job.onFailure = c.policy;
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        if (c.badIndex >= 0) {
            auto& d = job.devices[sim::UserSocketOfIndex(c.badIndex) - 1];
            d.idSet = true;
            d.mfrId = c.mfr;
            d.devId = 0xBC;
        }
        Start(job);
        kv->Initialize();
        EXPECT_EQ(alg()->IDCheck(), c.answer) << c.name;
        EXPECT_EQ(Failures(), c.failures) << c.name;
        EXPECT_TRUE(trace().Contains("StdNand::IDCheck()\n"));
        prog->Disconnect();
        kv = nullptr;
    }
}

// One socket alone: the others that take part are switched out for the page
// and back afterwards; one the job leaves out stays out.
TEST_F(DeviceControlTest, SingleSocketProgramming) {
    sim::JobConfig job = Job(0);
    job.socketEnabled[sim::UserSocketOfIndex(1) - 1] = false;
    Start(job);
    kv->Initialize();
    host().calls.clear();
    std::vector<u8> data(Dev(2).Geometry().PageBytes(), 0xA5);
    u32 blocks[4] = {6, 6, 6, 6};
    EXPECT_EQ(nand()->PageProgramDut(2, 6, blocks, 4, data.data(), Dev(2).Geometry().PageWords()), 0);
    // Index 2 is the target and index 1 is left out by the job, so just indexes 0 and 3, user
    // sockets 4 and 1, go out and come back.
    EXPECT_EQ(Calls({"SocketStateSet"}),
              (Strings{"SocketStateSet(4,4)", "SocketStateSet(4,1)", "SocketStateSet(1,4)", "SocketStateSet(1,1)"}));
    EXPECT_EQ(ReadPage(2, 6, 4), data);
    for (int i : {0, 1, 3}) EXPECT_TRUE(Dev(i).PageErased(6, 4)) << i;
    EXPECT_EQ(fpga().ActiveDutMask(), 0xD);

    // Makes the next event poll report a host event. PageProgramDut then answers 1 and page 5
    // stays erased.
    host().Config().sysEvtAtCall = host().sysEvtCalls + 1;
    EXPECT_EQ(nand()->PageProgramDut(2, 6, blocks, 5, data.data(), Dev(2).Geometry().PageWords()), 1);
    EXPECT_TRUE(Dev(2).PageErased(6, 5));
}

// Per-socket page data: each socket's words on its own lane; a socket
// without data gets all ones.
TEST_F(DeviceControlTest, PerSocketPageData) {
    Start(Job(0));
    kv->Initialize();
    std::vector<NandCycle> logs[4];
    for (int i = 0; i < 4; ++i) Dev(i).SetLog(&logs[i]);
    u8 a[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    u8 b[6] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
    u8* data[4] = {a, nullptr, b, a};
    // The address goes out first, and the logs hold those cycles too, so the check at the end
    // picks the data-in ones.
    EXPECT_EQ(nand()->BlkAddSet(StdNand::PAGE_PROGRAM, false, 7, 0, 500, false), 0);
    nand()->PageProgramSet(data, 3);
    for (int i = 0; i < 4; ++i) Dev(i).SetLog(nullptr);
    // Bytes pair up high byte first, 0x12, 0x34 giving 0x1234, so six bytes make the three words
    // asked for.
    std::vector<u16> expected[4] = {{0x1234, 0x5678, 0x9ABC}, {0xFFFF, 0xFFFF, 0xFFFF}, {1, 2, 3},
                                    {0x1234, 0x5678, 0x9ABC}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Cycles(logs[i], NandCycle::DataIn), expected[i]) << i;
}

}  // namespace
}  // namespace enginetest

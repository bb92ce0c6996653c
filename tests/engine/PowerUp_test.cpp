// Power-up: supplies, the bad-block scan of every socket, and the hand-off of
// the result to the scheme.
#include "EngineFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class PowerUpTest : public EngineFixture {
protected:
    // The job's socket settings are by user socket; index i is socket 4 - i.
    static sim::SocketDeviceConfig& Socket(sim::JobConfig& job, int index) {
        // Index 1 is user socket 3 and so devices[2]. Changes count only if made before the job is
        // handed to Start.
        return job.devices[sim::UserSocketOfIndex(index) - 1];
    }
    // Merges supply, notice and pin calls into one list in the order they were logged, so a test
    // can compare the sequence across the different kinds.
    Strings PowerCalls() const {
        Strings out;
        // A prefix test; the comma after the 8 keeps pins such as 80 from being dropped as well.
        for (const auto& c : Calls({"Supply1Set", "Supply2Set", "Supply3Set", "PowerStateNotify", "BBScanNotify",
                                    "PinLevelSet"}))
            if (c.rfind("PinLevelSet(8,", 0) != 0) out.push_back(c);  // chip enable comes and goes
        return out;
    }
};

// Runs a full power cycle for each supply order and compares the entire call sequence, so an added
// or moved call fails the test.
TEST_F(PowerUpTest, SuppliesNoticesAndScanInOrder) {
    struct Case {
        u32 optC;
        Strings supplies;
    } cases[] = {
        {0, {"Supply1Set(180,0)", "Supply3Set(160,0)", "Supply2Set(800,1)"}},
        {NOC_SWAP_SUPPLY_ORDER, {"Supply3Set(160,0)", "Supply1Set(180,0)", "Supply2Set(800,1)"}},
    };
    for (const auto& c : cases) {
        _parms.nand_opt_c = c.optC;
        Start(Job());
        kv->Initialize();
        // Cleared after Initialize, so the lists below hold only what PowerUp does.
        host().calls.clear();
        host().eventLog.clear();
        EXPECT_EQ(kv->PowerUp(), 0);
        Strings expected = {"PinLevelSet(0,0,0,0)", "PinLevelSet(12,0,0,0)", "PinLevelSet(179,0,0,0)"};
        // Only this middle part depends on the option: supplies 1 and 3 change places, supply 2
        // comes last either way. The pin calls before and after it are the same in both cases.
        expected.insert(expected.end(), c.supplies.begin(), c.supplies.end());
        expected.insert(expected.end(), {"PinLevelSet(12,1,0,0)", "PinLevelSet(179,0,0,0)", "PowerStateNotify(1)",
                                         "BBScanNotify(0)", "BBScanNotify(1)"});
        EXPECT_EQ(PowerCalls(), expected) << c.optC;
        ASSERT_FALSE(host().eventLog.empty());
        EXPECT_EQ(host().eventLog[0], "StdNand::IDCheckLoop: count = 256");
        EXPECT_TRUE(trace().Contains("StdNand::PowerUp\n"));
        EXPECT_TRUE(trace().Contains("StdNand::SetUpPrePowerUp\n"));
        EXPECT_TRUE(trace().Contains("StdNand::SetUpPostPowerUp\n"));

        host().calls.clear();
        EXPECT_EQ(kv->PowerDown(), 0);
        // Power-down scans the marks again while the device still has power, and only then
        // switches the supplies off. Here the order 1, 2, 3 does not depend on the option.
        EXPECT_EQ(PowerCalls(), (Strings{"BBScanNotify(0)", "BBScanNotify(1)", "PinLevelSet(12,0,0,0)",
                                         "PowerStateNotify(0)", "Supply1Set(0,0)", "Supply2Set(0,0)",
                                         "Supply3Set(0,1)"}));
        // Each case starts a session of its own, so the pointer from the finished one is cleared
        // and not carried into the next Start.
        prog->Disconnect();
        kv = nullptr;
    }
}

// The device as defined, through a whole cycle: the skip scheme's summary
// with the user's socket numbers.
TEST_F(PowerUpTest, WholeDevice) {
    UseDeviceTables();
    sim::JobConfig job = Job(1);
    // Bad blocks from the job are in place when the device starts; index 2 gets its mark by hand
    // below, so both ways of marking go through the same scan.
    Socket(job, 0).badBlocks = {4095};
    Socket(job, 1).badBlocks = {1, 2048};
    Socket(job, 3).badBlocks = {77};
    Start(job);
    // Needs the started device and must come before PowerUp, which does the scan. The mark sits on
    // page 1 only, the second of the two default mark pages.
    WriteSpareWords(2, 300, 1, {{0, 0x0000}});
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    // Index 0 is reported first, as Skt4, and index 3 last, as Skt1. The number in brackets is the
    // count of the blocks listed after it.
    EXPECT_EQ(PostsStartingWith("Skt"), (Strings{"Skt4 bad blocks= < 1> 4095,", "Skt3 bad blocks= < 2> 1, 2048,",
                                                 "Skt2 bad blocks= < 1> 300,", "Skt1 bad blocks= < 1> 77,"}));
    // The marks have not changed since power-up, so the second scan finds no difference and no
    // socket fails.
    EXPECT_EQ(kv->PowerDown(), 0);
    EXPECT_TRUE(host().failures.empty());
    EXPECT_TRUE(host().errors.empty());
}

// Marks on different sockets: the last block, the second mark page only, a
// word with one bit cleared; the scheme hears of them in block order.
TEST_F(PowerUpTest, PerSocketMapReachesTheSchemeInOrder) {
    sim::JobConfig job = Job(kTestSchemeId);
    // The highest block number, 31, set on the first socket: a scan that reported socket by socket
    // would name it before blocks 5 and 9.
    Socket(job, 0).badBlocks = {kSmallBlocks - 1};
    Socket(job, 2).badBlocks = {5, 9};
    Start(job);
    WriteSpareWords(1, 5, 1, {{0, 0x0000}});  // second mark page only
    // One cleared bit out of sixteen is enough to make the block bad under the default rule.
    WriteSpareWords(3, 9, 0, {{0, 0xFFFE}});
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);

    // One report per block with a mask of socket indexes: block 5 is bad on 1 and 2, 0x2 + 0x4 =
    // 0x6; block 9 on 2 and 3, 0x4 + 0x8 = 0xC; block 31 on 0, 0x1.
    EXPECT_EQ(SchemeLog().calls, (Strings{"BB_InitialHandleBBMark", "GetBlocksToMarkBad", "NewDevicesNotify",
                                          "ReportBadBlock 0x6 5", "ReportBadBlock 0xC 9", "ReportBadBlock 0x1 31",
                                          "ReportBackBadBlock", "PostBadBlockInfo", "BadBlocksReadNotify"}));
    EXPECT_EQ(PostsStartingWith("Skt"), (Strings{"Skt4 bad blocks= < 1> 31,", "Skt3 bad blocks= < 1> 5,",
                                                 "Skt2 bad blocks= < 2> 5, 9,", "Skt1 bad blocks= < 1> 9,"}));
    EXPECT_TRUE(host().failures.empty());
    // The trace counts sockets as index + 1, so index 3 is DUT4 here although the summary above
    // calls it Skt1.
    EXPECT_TRUE(trace().Contains("StdNand::BadBlockMemUpdate(): read 0xFFFE on blk 9, page 0 on DUT4\n"));
    // IsBlockBad goes by socket index: block 9 is bad on index 2 but not on index 1, so the map is
    // kept per socket.
    EXPECT_EQ(nand()->IsBlockBad(2, 9), 1);
    EXPECT_EQ(nand()->IsBlockBad(1, 9), 0);
}

// Block 0: the None scheme lets it pass, the skip scheme fails the socket.
TEST_F(PowerUpTest, BadBlockZeroFollowsTheScheme) {
    // The same two bad blocks, 0 and 3, meet both schemes and both host answers. The failure mask
    // 0x2 is the bit of index 1, and error 0 stands for a power-up that returns normally.
    struct Case {
        u32 scheme;
        sim::JobConfig::OnFailure policy;
        Strings failures;
        u32 error;
    } cases[] = {
        {0, sim::JobConfig::OnFailure::Refuse, {}, 0},
        {1, sim::JobConfig::OnFailure::Drop, {Failure(6, 0x2, 0, 1)}, 0},
        {1, sim::JobConfig::OnFailure::Refuse, {Failure(6, 0x2, 0, 1)}, 553},
    };
    for (const auto& c : cases) {
        sim::JobConfig job = Job(c.scheme);
        job.onFailure = c.policy;
        Socket(job, 1).badBlocks = {0, 3};
        Start(job);
        kv->Initialize();
        if (c.error) {
            sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), c.error);
            EXPECT_EQ(e.message, "unexpected number or position of bad blocks see eventlog");
        } else {
            EXPECT_EQ(kv->PowerUp(), 0);
        }
        EXPECT_EQ(Failures(), c.failures) << c.scheme;
        // The list is posted in every case, also when the job is then stopped, so the user can see
        // why.
        EXPECT_EQ(PostsStartingWith("Skt3 bad blocks="), Strings{"Skt3 bad blocks= < 2> 0, 3,"});
        EXPECT_EQ(Posted("Block 0 is bad on Skt3"), c.scheme == 1);
        // SocketDropped takes the user's number: index 1 is socket 3. The scheme 0 case refuses
        // failures too, but it has none to refuse.
        EXPECT_EQ(host().SocketDropped(3), c.policy == sim::JobConfig::OnFailure::Drop);
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerUpTest, TooManyBadBlocksStopTheJob) {
    sim::JobConfig job = Job(1);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    // Five bad blocks are over the limit that applies when the job does not set one.
    Socket(job, 0).badBlocks = {3, 4, 5, 6, 7};
    Start(job);
    kv->Initialize();
    // The refused failure ends the job through a thrown host error, so PowerUp does not return
    // here.
    sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 553);
    EXPECT_EQ(e.message, "unexpected number or position of bad blocks see eventlog");
    EXPECT_EQ(PostsStartingWith("To many bad blocks on Skt4").size(), 1u);
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x1, 0, 1)});

    // A host that returns from the error hears of it in the answer.
    prog->Disconnect();
    kv = nullptr;
    job.exceptionReturns = true;
    Start(job);
    kv->Initialize();
    // With exceptionReturns set, the same error 553 is recorded and PowerUp goes on to return 1.
    EXPECT_EQ(kv->PowerUp(), 1);
    ASSERT_EQ(host().errors.size(), 1u);
    EXPECT_EQ(host().errors[0].code, 553u);
}

TEST_F(PowerUpTest, BadBlockMaximumFromTheJob) {
    sim::JobConfig job = Job(1);
    job.onFailure = sim::JobConfig::OnFailure::Refuse;
    // Three bad blocks against a limit of 2. Together with the five-block test above this shows
    // the job's value replacing the default.
    job.features["BB: max allowed"] = sim::FeatureValue::Number(2);
    Socket(job, 2).badBlocks = {3, 4, 5};
    Start(job);
    kv->Initialize();
    EXPECT_HOST_ERROR(kv->PowerUp(), 553);
    EXPECT_EQ(PostsStartingWith("To many bad blocks on Skt2").size(), 1u);
}

// The repeated ID check before the scan meets a wrong device first; a host
// that drops it lets the rest go on, a host that refuses sees it again at
// the scan's first block and the second refusal stops the job.
TEST_F(PowerUpTest, IdMismatchOnOneSocket) {
    struct Case {
        const char* name;
        u16 mfr, dev;
        sim::JobConfig::OnFailure policy;
        // The ID byte the failure reports as expected. It shows which half mismatched: 0xEC for a
        // wrong maker, 0xBC for a wrong device.
        u16 expected;
    } cases[] = {
        {"maker dropped", 0x98, 0xBC, sim::JobConfig::OnFailure::Drop, 0xEC},
        {"device dropped", 0xEC, 0xBD, sim::JobConfig::OnFailure::Drop, 0xBC},
        {"maker refused", 0x98, 0xBC, sim::JobConfig::OnFailure::Refuse, 0xEC},
    };
    for (const auto& c : cases) {
        sim::JobConfig job = Job(1);
        job.onFailure = c.policy;
        // Marks the two IDs that follow as given by the job for this socket alone; the other three
        // sockets keep the right ones.
        Socket(job, 2).idSet = true;
        Socket(job, 2).mfrId = c.mfr;
        Socket(job, 2).devId = c.dev;
        // A bad block on a healthy socket, there to show that its scan still works after socket 2
        // is dropped.
        Socket(job, 0).badBlocks = {7};
        Start(job);
        kv->Initialize();
        std::string loopLine = "StdNand::IDCheckLoop(): failed on socket(s): 2, ";
        std::string scanLine = "StdNand::BadBlockMemUpdate(): ID read failed at blk=0 on socket(s): 2, ";
        if (c.policy == sim::JobConfig::OnFailure::Drop) {
            EXPECT_EQ(kv->PowerUp(), 0) << c.name;
            // Failed once only: after the drop the scan no longer looks at this socket, so its own
            // ID message must be missing.
            EXPECT_EQ(Failures(), Strings{Failure(0, 0x4, 0, c.expected)}) << c.name;
            EXPECT_EQ(PostsStartingWith("StdNand::IDCheckLoop(): failed"), Strings{loopLine}) << c.name;
            EXPECT_TRUE(PostsStartingWith("StdNand::BadBlockMemUpdate(): ID read failed").empty()) << c.name;
            EXPECT_TRUE(host().SocketDropped(2)) << c.name;
            // The dropped socket appears as disabled rather than with a count of 0, while Skt4
            // still finds its block 7.
            EXPECT_EQ(PostsStartingWith("Skt"),
                      (Strings{"Skt4 bad blocks= < 1> 7,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= <disabled> ",
                               "Skt1 bad blocks= < 0>"}))
                << c.name;
        } else {
            sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 553);
            EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
            // Two equal failures, the first from the ID loop and the second from the scan at block
            // 0. The checks below tell them apart by their posts.
            EXPECT_EQ(Failures(), (Strings{Failure(0, 0x4, 0, c.expected), Failure(0, 0x4, 0, c.expected)}));
            EXPECT_EQ(PostsStartingWith("StdNand::IDCheckLoop(): failed"), Strings{loopLine});
            EXPECT_EQ(PostsStartingWith("StdNand::BadBlockMemUpdate(): ID read failed"), Strings{scanLine});
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerUpTest, AbsentDeviceFailsItsSocket) {
    sim::JobConfig job = Job(1);
    Socket(job, 3).absent = true;
    Start(job);
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    ASSERT_FALSE(host().failures.empty());
    // Looks at the first failure only, so later ones for the empty socket would not break the
    // test. Mask 0x8 is index 3, which is user socket 1.
    EXPECT_EQ(host().failures[0].operation, 0u);
    EXPECT_EQ(host().failures[0].sockets, 0x8);
    EXPECT_TRUE(host().SocketDropped(1));
    EXPECT_EQ(PostsStartingWith("Skt1 bad blocks="), Strings{"Skt1 bad blocks= <disabled> "});
}

// A mark page that never gets ready is reported with its address (the
// column of the mark included); dropped, the scan goes on.
TEST_F(PowerUpTest, StuckMarkPage) {
    // Both host answers share the setup and the expected first failure; they differ in whether the
    // scan carries on behind it.
    for (auto policy : {sim::JobConfig::OnFailure::Drop, sim::JobConfig::OnFailure::Refuse}) {
        sim::JobConfig job = Job(1);
        job.onFailure = policy;
        Socket(job, 1).stuckBusy = {{7, 0}};
        // Block 20 lies after the stuck block 7, so finding it proves that the scan went on.
        Socket(job, 0).badBlocks = {20};
        Start(job);
        kv->Initialize();
        // The reported address is 7 << 12 = 28672 plus 1024, which makes 29696.
        std::string first = Failure(6, 0x2, (7u << 12) + 1024, 0);
        if (policy == sim::JobConfig::OnFailure::Drop) {
            EXPECT_EQ(kv->PowerUp(), 0);
            EXPECT_EQ(Failures(), Strings{first});
            EXPECT_EQ(PostsStartingWith("Skt4 bad blocks="), Strings{"Skt4 bad blocks= < 1> 20,"});
            // Index 1 was dropped during the scan, so its summary says disabled even though blocks
            // before 7 had been read.
            EXPECT_EQ(PostsStartingWith("Skt3 bad blocks="), Strings{"Skt3 bad blocks= <disabled> "});
        } else {
            sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 553);
            EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
            ASSERT_FALSE(host().failures.empty());
            // Only the first entry is compared; the refused failure may be followed by others
            // before the job ends.
            EXPECT_EQ(Failures()[0], first);
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerUpTest, SecondPowerUpWithoutPowerDown) {
    // With 2 the scheme's lists are not used, and a second power-up simply scans again. With 1
    // they are still held from the first power-up, as PowerDown is what releases them, and the
    // second call stops with an error.
    for (int markResult : {2, 1}) {
        SchemeSetup().markResult = markResult;
        sim::JobConfig job = Job(kTestSchemeId);
        Socket(job, 1).badBlocks = {6};
        Start(job);
        kv->Initialize();
        EXPECT_EQ(kv->PowerUp(), 0);
        // Drops the first power-up's calls, so the list below shows that the second one goes
        // through the whole hand-off again.
        SchemeLog().calls.clear();
        if (markResult == 2) {
            EXPECT_EQ(kv->PowerUp(), 0);
            EXPECT_EQ(SchemeLog().calls,
                      (Strings{"BB_InitialHandleBBMark", "GetBlocksToMarkBad", "NewDevicesNotify",
                               "ReportBadBlock 0x2 6", "ReportBackBadBlock", "PostBadBlockInfo",
                               "BadBlocksReadNotify"}));
        } else {
            sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 553);
            EXPECT_EQ(e.message, "Memory Leak Detected");
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

// The scheme's own blocks join the map for the active sockets; a block
// beyond the device is left out.
TEST_F(PowerUpTest, SchemeBlocksToMarkBad) {
    // Three lists, of which one block survives: 132 on index 0 is beyond the 32 blocks, index 2 is
    // switched off below, and block 10 on index 1 remains.
    SchemeSetup().markResult = 0;
    SchemeSetup().markBlocks[1] = {10};
    SchemeSetup().markBlocks[0] = {kSmallBlocks + 100};
    SchemeSetup().markBlocks[2] = {11};
    sim::JobConfig job = Job(kTestSchemeId);
    // Enabled flags are ordered by user socket, hence the same conversion as for the devices.
    job.socketEnabled[sim::UserSocketOfIndex(2) - 1] = false;
    Start(job);
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    Strings reports;
    for (const auto& c : SchemeLog().calls)
        if (c.rfind("ReportBadBlock", 0) == 0) reports.push_back(c);
    EXPECT_EQ(reports, Strings{"ReportBadBlock 0x2 10"});
}

TEST_F(PowerUpTest, ZeroFilledMarkPages) {
    sim::JobConfig job = Job(1);
    // Makes power-up write to the devices: the mark pages of blocks found bad are filled with
    // zeros.
    job.features["Fill00 to Initial BB"] = sim::FeatureValue::Number(1);
    Socket(job, 1).badBlocks = {6};
    Start(job);
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    std::vector<u8> zeros(ReadPage(1, 6, 0).size(), 0);
    // Both default mark pages are zero over their full length, spare area included, and not just
    // in the mark word.
    EXPECT_EQ(ReadPage(1, 6, 0), zeros);
    EXPECT_EQ(ReadPage(1, 6, 1), zeros);
    // Page 2 is still erased, so the fill stops at the mark pages.
    EXPECT_TRUE(Dev(1).PageErased(6, 2));
    // Block 6 is good on these sockets. They must not be written along with index 1, although all
    // four share the operation.
    for (int i : {0, 2, 3}) EXPECT_TRUE(Dev(i).BlockErased(6)) << i;
    // Every socket is back in the operation.
    EXPECT_EQ(fpga().ActiveDutMask(), 0xF);
}

// Special mark tables: sufficient kinds (odd) need every listed word marked,
// required kinds (even) any; the walk stops once a sufficient check finds a
// socket good everywhere.
TEST_F(PowerUpTest, SpecialMarkTables) {
    // Each row marks spare words of block 3 on up to three sockets and gives the mask of those
    // that must come out bad. The kind at position n of the table is for spare word n.
    struct Case {
        const char* name;
        std::vector<u16> table;
        std::map<u32, u16> words[4];  // spare words of block 3, page 0, by socket index
        u8 bad;
        std::map<std::string, u32> features;
    } cases[] = {
        {"sufficient pair", {1, 0, 0, 0, 0, 1, 15}, {{{0, 0}}, {{0, 0}, {5, 0}}, {{5, 0}}, {}}, 0x2, {}},
        {"required pair", {2, 0, 0, 0, 0, 2, 15}, {{{0, 0}}, {{0, 0}, {5, 0}}, {{5, 0}}, {}}, 0x7, {}},
        {"clean first word stops the walk", {1, 2, 15}, {{{1, 0}}, {{1, 0}}, {}, {}}, 0x0, {}},
        {"low byte only", {4, 15}, {{{0, 0xFF00}}, {{0, 0x00FF}}, {}, {}}, 0x1, {}},
        {"special flag", {1, 15}, {{{0, 0x1234}}, {{0, 0x0000}}, {}, {}}, 0x1,
         {{"Bad Block Flag Type", 1}, {"Special BB flag", 0x1234}}},
        {"from the first spare word whatever the mark position", {2, 15}, {{{0, 0}}, {{2, 0}}, {}, {}}, 0x1,
         {{"BB: mark position", 2}}},
    };
    for (const auto& c : cases) {
        SchemeSetup().table = c.table;
        sim::JobConfig job = Job(kTestSchemeId);
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        for (int i = 0; i < 4; ++i)
            if (!c.words[i].empty()) WriteSpareWords(i, 3, 0, c.words[i]);
        kv->Initialize();
        SchemeLog().calls.clear();
        EXPECT_EQ(kv->PowerUp(), 0) << c.name;
        Strings reports;
        for (const auto& call : SchemeLog().calls)
            if (call.rfind("ReportBadBlock", 0) == 0) reports.push_back(call);
        Strings expected;
        // Turns the mask into one hex digit: 0x7 gives "ReportBadBlock 0x7 3". With mask 0 no
        // report at all is expected.
        if (c.bad) expected.push_back("ReportBadBlock 0x" + std::string(1, "0123456789ABCDEF"[c.bad]) + " 3");
        EXPECT_EQ(reports, expected) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerUpTest, SpecialFlagModeNeedsTheFlag) {
    SchemeSetup().table = {1, 15};
    sim::JobConfig job = Job(kTestSchemeId);
    // Selects the flag mode but leaves out the flag's value, which the special flag case above
    // supplies. The job must stop with error 552 rather than scan without a value to compare.
    job.features["Bad Block Flag Type"] = sim::FeatureValue::Number(1);
    Start(job);
    kv->Initialize();
    sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 552);
    EXPECT_EQ(e.message, "Cannot find Special BB mark");
}

// A 16-bit device with small pages is read by the default table, which the
// mark position and mask rewrite. The table counts from the mark position
// the device definition gives, and from the first spare word once the job's
// mark position is written into it.
TEST_F(PowerUpTest, DefaultTableOfSmallPages) {
    // Set on the shared device record, so it holds for every case below and must precede their
    // Start calls.
    alg_params.mainarea_sz = 256;
    struct Case {
        const char* name;
        u32 spare;
        u32 markPos;
        std::map<std::string, u32> features;
        std::map<u32, u16> words[4];
        u8 bad;
    } cases[] = {
        {"first word", 8, 0x8000, {}, {{{0, 0}}, {{1, 0}}, {}, {}}, 0x1},
        {"definition's position", 8, 0x8002, {}, {{{0, 0}}, {{2, 0}}, {{4, 0}}, {}}, 0x2},
        {"job's position", 8, 0x8000, {{"BB: mark position", 3}}, {{{0, 0}}, {{3, 0}}, {{6, 0}}, {}}, 0x2},
        {"position beyond the table", 40, 0x8000, {{"BB: mark position", 35}}, {{{35, 0}}, {{0, 0}}, {}, {}}, 0x1},
        {"mark mask", 8, 0x8000, {{"BB: mark mask", 0xFF00}}, {{{0, 0xFF00}}, {{0, 0x00FF}}, {}, {}}, 0x1},
    };
    for (const auto& c : cases) {
        alg_params.spare_sz = c.spare;
        _parms.bbmark_pos = c.markPos;
        sim::JobConfig job = Job(1);
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        for (int i = 0; i < 4; ++i)
            if (!c.words[i].empty()) WriteSpareWords(i, 3, 1, c.words[i]);
        kv->Initialize();
        EXPECT_EQ(kv->PowerUp(), 0) << c.name;
        u8 bad = 0;
        // Collects the answers for block 3 into a mask: bad on index 1 only gives 1 << 1 = 0x2.
        for (u32 i = 0; i < 4; ++i) bad = static_cast<u8>(bad | (nand()->IsBlockBad(i, 3) << i));
        EXPECT_EQ(bad, c.bad) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(PowerUpTest, ZeroMeansBad) {
    _parms.nand_opt_c = NOC_BBMARK_ZERO_MEANS_BAD;
    sim::JobConfig job = Job(1);
    Socket(job, 0).badBlocks = {4};
    Start(job);
    // Half of the word is cleared. By the default rule that would be a bad block; with this option
    // the word must be all zero, so Skt3 lists none.
    WriteSpareWords(1, 4, 0, {{0, 0x00FF}});
    // A full zero on the second mark page still counts, which gives Skt2 its block 5.
    WriteSpareWords(2, 5, 1, {{0, 0x0000}});
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    EXPECT_EQ(PostsStartingWith("Skt"), (Strings{"Skt4 bad blocks= < 1> 4,", "Skt3 bad blocks= < 0>",
                                                 "Skt2 bad blocks= < 1> 5,", "Skt1 bad blocks= < 0>"}));
}

TEST_F(PowerUpTest, MarkPagesByOptionBits) {
    // The device has 64 pages per block, so the last page is 63 and the one chosen by PAGE_MINUS2
    // is 62. Without an option bit the marks are on pages 0 and 1.
    struct Case {
        u32 optC;
        std::vector<int> pages;
    } cases[] = {
        {0, {0, 1}},
        {NOC_BBMARK_FIRST_PAGE, {0}},
        {NOC_BBMARK_LAST_PAGE, {63}},
        {NOC_BBMARK_PAGE_MINUS2, {62}},
        {NOC_BBMARK_FIRST_PAGE | NOC_BBMARK_LAST_PAGE, {0, 63}},
        {NOC_BBMARK_FIRST_PAGE | NOC_BBMARK_PAGE_MINUS2 | NOC_BBMARK_LAST_PAGE, {0, 62, 63}},
    };
    for (const auto& c : cases) {
        _parms.nand_opt_c = c.optC;
        Start(Job(1));
        std::vector<int> pages;
        // The first call gives the number of mark pages and the second turns each position into a
        // page number. Neither needs a power-up, so the cases stop after Start.
        for (int n = 0; n < nand()->GetBBMarkPages(0); ++n) pages.push_back(nand()->GetRealBBMarkPage(0, n));
        EXPECT_EQ(pages, c.pages) << c.optC;
        prog->Disconnect();
        kv = nullptr;
    }
    // The scan reads the last page only when told so.
    _parms.nand_opt_c = NOC_BBMARK_LAST_PAGE;
    Start(Job(1));
    // Two marks on different pages: index 0 has one on page 63, which must be found, and index 1
    // has one on page 0, which must be passed over.
    WriteSpareWords(0, 2, 63, {{0, 0}});
    WriteSpareWords(1, 3, 0, {{0, 0}});
    kv->Initialize();
    kv->PowerUp();
    EXPECT_EQ(PostsStartingWith("Skt4 bad blocks="), Strings{"Skt4 bad blocks= < 1> 2,"});
    EXPECT_EQ(PostsStartingWith("Skt3 bad blocks="), Strings{"Skt3 bad blocks= < 0>"});
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Adds a filter on the scheme's call log to the power-up helpers, since these tests look at what
// the scheme was asked and told.
class DetectionStyleTest : public PowerUpTest {
protected:
    Strings SchemeCalls(const std::string& prefix) const {
        Strings out;
        for (const auto& c : SchemeLog().calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

// Table style: the engine reads the pages the scheme names into one buffer
// per socket; the scheme's map replaces the engine's own read.
TEST_F(DetectionStyleTest, TablePagesReadForTheScheme) {
    SchemeSetup().style = BadBlockMgr::BBMARK_TABLE;
    SchemeSetup().tablePages = {{4, 0}, {4, 1}};
    SchemeSetup().badBlockInfo = 1;
    // The scheme's own answer, block 5 bad on index 1. No device has a mark there, so a report of
    // it can only come from this map.
    SchemeSetup().infoFill = {{5, 0x2}};
    sim::JobConfig job = Job(kTestSchemeId);
    job.features["bad block detection"] = sim::FeatureValue::Number(1);
    Socket(job, 0).badBlocks = {9};  // not read: the scheme's map stands
    Start(job);
    // A different word on each socket, so the logged call shows whether every buffer reached the
    // scheme in its own place.
    for (int i = 0; i < 4; ++i) WritePageWords(i, 4, 0, {{0, static_cast<u16>(0x1000 + i)}});
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    EXPECT_EQ(SchemeCalls("TableAnalyze"),
              (Strings{"TableAnalyze 0 0x1000 0x1001 0x1002 0x1003", "TableAnalyze 1 0xFFFF 0xFFFF 0xFFFF 0xFFFF"}));
    // Block 9 is absent although index 0 has it marked, so the two sources are not merged.
    EXPECT_EQ(SchemeCalls("ReportBadBlock"), Strings{"ReportBadBlock 0x2 5"});
    EXPECT_TRUE(trace().Contains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
    EXPECT_TRUE(Posted("BBM Use BBMARK_TABLE BB mark style\n"));
}

// Page-check style: the scheme's patterns are compared word by word; its
// answer may end the pass.
TEST_F(DetectionStyleTest, PageCheckJudgedByTheScheme) {
    SchemeSetup().style = BadBlockMgr::BBMARK_PAGECHECK;
    SchemeSetup().markPagesPerBlock = 1;
    // Ends the pass after block 10, between the two marked blocks 7 and 12.
    SchemeSetup().stopAfterBlock = 10;
    SchemeSetup().badBlockInfo = 1;
    sim::JobConfig job = Job(kTestSchemeId);
    job.features["bad block detection"] = sim::FeatureValue::Number(1);
    Socket(job, 1).badBlocks = {7};
    Socket(job, 2).badBlocks = {12};  // after the pass ended
    Start(job);
    kv->Initialize();
    EXPECT_EQ(kv->PowerUp(), 0);
    // Called for the mismatching block only, with the mask of sockets that differ; the blocks
    // without marks leave no entry.
    EXPECT_EQ(SchemeCalls("MarkAnalyze"), Strings{"MarkAnalyze 7 0x2"});
    EXPECT_EQ(SchemeCalls("ReportBadBlock"), Strings{"ReportBadBlock 0x2 7"});
}

// A scheme that cannot tell: with detection 1 every socket fails, with 2
// the engine reads the marks itself.
TEST_F(DetectionStyleTest, SchemeWithoutAnAnswer) {
    // The style is chosen but badBlockInfo is left alone, so the scheme has no map to offer after
    // the page check.
    for (u32 detection : {1u, 2u}) {
        SchemeSetup().style = BadBlockMgr::BBMARK_PAGECHECK;
        sim::JobConfig job = Job(kTestSchemeId);
        job.features["bad block detection"] = sim::FeatureValue::Number(detection);
        Socket(job, 3).badBlocks = {6};
        Start(job);
        kv->Initialize();
        if (detection == 1) {
            sim::HostError e = EXPECT_HOST_ERROR(kv->PowerUp(), 553);
            EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
            EXPECT_TRUE(Posted("BB mark style As error met\n"));
            // The mask 0xF fails all four sockets, although only index 3 has a bad block, because
            // no socket's marks could be judged.
            EXPECT_EQ(Failures(), Strings{Failure(7, 0xF, 0, 0)});
        } else {
            EXPECT_EQ(kv->PowerUp(), 0);
            EXPECT_TRUE(Posted("Use BBMARK_DEFAULT BB mark style As error met\n"));
            // The engine's own scan finds the mark on index 3, whose bit is 0x8, and the job goes
            // on.
            EXPECT_EQ(SchemeCalls("ReportBadBlock"), Strings{"ReportBadBlock 0x8 6"});
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

// Programming and verification from the host's stream: positions, the ring
// of sectors, repositioned runs, early stops and the schemes the stream
// cannot serve.
#include "PathFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class StreamTest : public PathTest {
protected:
    int Run(u32 first, u32 count, AlgorithmTypes::DEV_OP_E op) {
        ImagePageInfo info = Request(first, count);
        return nand()->PV_VC(info, op);
    }
    u32 BlockBytes() const { return Pages() * PageBytes(); }
    // The host's stream commands since the last call, as "get", "seek(P)" and "update(P)".
    Strings StreamCommands() {
        Strings out;
        for (; m_seen < host().calls.size(); ++m_seen) {
            const sim::HostCall& c = host().calls[m_seen];
            if (c.name != "MassStorageCtl") continue;
            if (c.args[0] == 1) out.push_back("get");
            if (c.args[0] == 2) out.push_back("update(" + std::to_string(c.args[1]) + ")");
            if (c.args[0] == 3) out.push_back("seek(" + std::to_string(c.args[1]) + ")");
        }
        return out;
    }
    // Sectors the host loaded into the ring.
    u64 Sectors() const { return prog->fpga.counters.vcSectorsLoaded; }

    size_t m_seen = 0;
};

TEST_F(StreamTest, RunsSeekWhereTheHostIsElsewhereAndReportWhatTheyUsed) {
    StartPath(Path::Stream, 4);
    EXPECT_EQ(Run(0, 2, AlgorithmTypes::PROGRAM), 0);
    EXPECT_EQ(ContentsDiffer(0, 2), "");
    // The host preloads a half at the seek; the run loads the rest.
    const u64 loaded = 2 * BlockBytes() - 8192;
    EXPECT_EQ(Sectors() * 512, loaded);
    EXPECT_EQ(StreamCommands(), (Strings{"get", "seek(0)", "update(" + std::to_string(loaded) + ")"}));
    EXPECT_TRUE(trace().Contains("StdNand::Program_VC() blk 0 to 1\n"));

    // The next blocks follow where the stream is: no seek.
    EXPECT_EQ(Run(2, 2, AlgorithmTypes::PROGRAM), 0);
    EXPECT_EQ(ContentsDiffer(2, 2), "");
    EXPECT_EQ(StreamCommands().size(), 2u);

    // The same range again starts where the last run did: not repositioned,
    // but the host is elsewhere and seeks.
    fpga().vcCounterA = 0;
    EXPECT_EQ(Run(2, 2, AlgorithmTypes::VERIFY), 0);
    EXPECT_EQ(StreamCommands()[1], "seek(" + std::to_string(2 * BlockBytes()) + ")");
    EXPECT_EQ(fpga().vcCounterA, 0u) << "a run that is not repositioned sets no byte counters";
    EXPECT_TRUE(host().failures.empty());
    EXPECT_EQ(fpga().counters.cpuCyclesWhileSmOwnsBus, 0u);
}

TEST_F(StreamTest, RepositionedRunStoppedEarlyPullsTheRestThroughTheRing) {
    struct Case {
        const char* name;
        bool hostEvent;  // else a refused failure in block 0
        int result;
        Strings failures;
    } cases[] = {
        {"host event", true, 1, {}},
        // A refusal stops a repositioned run as any other, inside a block
        // whose sectors are not all loaded yet.
        {"refused failure", false, 6, {Failure(3, 0x2, 4, 0)}},
    };
    for (const auto& c : cases) {
        StartPath(Path::Stream, 3);
        const std::vector<u8> image = host().Config().image;
        if (c.hostEvent) {
            HostEventAfter(3);  // the run's own check, block 0, then block 1
        } else {
            FailProgram(1, 0, 4);
            Refuse();
        }
        EXPECT_EQ(Run(0, 3, AlgorithmTypes::PROGRAM), c.result) << c.name;
        EXPECT_EQ(Failures(), c.failures) << c.name;
        EXPECT_EQ(Sectors() * 512, 3 * BlockBytes() - 8192) << c.name;
        EXPECT_TRUE(trace().Contains(c.hostEvent ? "StdNand::Program_VC() blk 1 to 2 - Calc CRC\n"
                                                 : "StdNand::Program_VC() blk 0 to 2 - Calc CRC\n"))
            << c.name;
        // The pages pulled through went nowhere but their own place.
        EXPECT_TRUE(host().Config().image == image) << c.name;
        if (c.hostEvent) {
            EXPECT_EQ(ContentsDiffer(0, 1), "");
        } else {
            // Page 5 was started behind the failure; nothing after it.
            EXPECT_EQ(ReadPage(0, 0, 5), Expected(0, 0, 5));
            EXPECT_EQ(ReadPage(0, 0, 6), std::vector<u8>(PageBytes(), 0xFF));
        }
        EXPECT_EQ(ReadPage(0, 1, 0), std::vector<u8>(PageBytes(), 0xFF)) << c.name;
        prog->Disconnect();
        kv = nullptr;
        m_seen = 0;
    }
}

TEST_F(StreamTest, RunThatIsNotRepositionedEndsAtARefusal) {
    StartPath(Path::Stream, 3);
    ASSERT_EQ(Run(0, 3, AlgorithmTypes::PROGRAM), 0);
    FlipBits(2, 1, 3, 0, 1);
    FlipBits(2, 2, 3, 0, 1);
    Refuse();
    const u64 sectors = Sectors();
    EXPECT_EQ(Run(0, 3, AlgorithmTypes::VERIFY), 11);
    EXPECT_EQ(Failures(), Strings{Failure(5, 0x4, 1u << 12 | 3, 0)});
    EXPECT_LT((Sectors() - sectors) * 512, 2 * BlockBytes());
    EXPECT_FALSE(trace().Contains("Calc CRC"));
}

TEST_F(StreamTest, BlockTheJobLeavesOutStillHasItsBytesInTheStream) {
    StartPath(Path::Stream, 3);
    host().Config().disabledBlocks[1].insert(1);
    EXPECT_EQ(Run(0, 3, AlgorithmTypes::PROGRAM), 0);
    EXPECT_EQ(ContentsDiffer(0, 1), "");
    EXPECT_EQ(ContentsDiffer(2, 1), "");
    EXPECT_TRUE(Dev(0).BlockErased(1));
    EXPECT_EQ(Run(0, 3, AlgorithmTypes::VERIFY), 0);
    EXPECT_TRUE(host().failures.empty());
}

TEST_F(StreamTest, PerSocketPagesAndTheirFailures) {
    StartPath(Path::Stream, 1);
    PathScheme().perSocketPages = {{0, 5}, {0, 63}};
    FailProgram(3, 0, 5);
    EXPECT_EQ(Run(0, 1, AlgorithmTypes::PROGRAM), 0);
    EXPECT_EQ(Failures(), Strings{Failure(3, 0x8, 5, 0xC0)});
    EXPECT_EQ(ContentsDiffer(0, 1, 0x07), "");
    EXPECT_EQ(fpga().counters.smPrograms, Pages() - 2);
    EXPECT_EQ(Run(0, 1, AlgorithmTypes::VERIFY), 0);
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(StreamTest, SchemesAndHostsTheStreamCannotServe) {
    struct Case {
        const char* name;
        void (*setUp)(sim::JobConfig&);
        bool beyondImage;  // the request's stream position
        u32 code;
        const char* message;  // null: none
    } cases[] = {
        {"common page from elsewhere", [](sim::JobConfig&) { PathScheme().otherPointer = {{0, 3}}; }, false, 553,
         "buf_p != data_pp[0]"},
        {"partial page", [](sim::JobConfig&) { PathScheme().words = {{{0, 3}, 1000}}; }, false, 553,
         "VC des not support  partial page yet\n"},
        {"per-socket page from bytes it did not fetch",
         [](sim::JobConfig&) {
             PathScheme().perSocketPages = {{0, 3}};
             PathScheme().fetchImage = false;
         },
         false, 552, "VC not compatible with this BBM\n"},
        {"host streams nothing", [](sim::JobConfig& job) { job.stream = false; }, false, 552, nullptr},
        {"host cannot seek", [](sim::JobConfig&) {}, true, 689, nullptr},
    };
    for (const auto& c : cases) {
        PathScheme() = PathSchemeSetup();
        sim::JobConfig job = PathJob(Path::Stream, 1);
        c.setUp(job);
        StartJob(job);
        ImagePageInfo info = Request(0, 1);
        if (c.beyondImage) {
            info.stream_pos_hi = 0;
            info.stream_pos_lo = 2 * BlockBytes();
        }
        const size_t buffers = host().MemBufLive();
        sim::HostError e = EXPECT_HOST_ERROR(nand()->PV_VC(info, AlgorithmTypes::PROGRAM), c.code);
        EXPECT_EQ(e.hasMessage, c.message != nullptr) << c.name;
        if (c.message) {
            EXPECT_EQ(e.message, c.message) << c.name;
        }
        EXPECT_EQ(host().MemBufLive(), buffers) << c.name << ": the pseudo page's buffer";
        EXPECT_EQ(trace().Contains("This special BBM might can't run with VC\n"), c.setUp == cases[0].setUp) << c.name;
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(StreamTest, BlockOfPartSectorsBreaksTheFillLevel) {
    alg_params.pages_per_blk = 4;  // 8448 bytes: sixteen and a half sectors
    StartPath(Path::Stream, 2);
    sim::HostError e = EXPECT_HOST_ERROR(Run(0, 2, AlgorithmTypes::PROGRAM), 32);
    EXPECT_EQ(e.message, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
}

}  // namespace
}  // namespace enginetest

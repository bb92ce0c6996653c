// One table of jobs run on the processor's path, the state machine and the
// stream: the same device contents, the same failures (each path with its
// own address rule) and the same results.
#include <cctype>
#include <functional>

#include "PathFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// A failure as the table compares it: a verify's expected value is the
// compare register's last word on two paths and means nothing there.
std::string Report(u32 op, u32 sockets, u32 address, u32 expected = 0) {
    if (op == 5) return "(5, " + std::to_string(sockets) + ", " + std::to_string(address) + ")";
    return Failure(op, sockets, address, expected);
}

struct Outcome {
    std::vector<int> results;
    Strings failures;
    Strings posts;  // the verify's judgement of bit errors
    std::string contents;
};

struct PathCase {
    const char* name;
    std::map<std::string, u32> features;
    std::function<void(PathTest&)> beforeProgram;
    std::function<void(PathTest&)> beforeVerify;
    bool program, verify, blankCheck;
    std::vector<int> results;
    Strings failures[3];  // by path; an empty second or third entry: as the first
    Strings posts;
    u8 sockets;  // the sockets whose contents are compared
};

class ThreePathsTest : public PathTest {
protected:
    static const u32 kBlocks = 2;

    Outcome Run(Path p, const PathCase& c) {
        StartPath(p, kBlocks, c.features);
        if (c.beforeProgram) c.beforeProgram(*this);
        Outcome o;
        if (c.blankCheck) o.results.push_back(alg()->BlankCheck());
        if (c.program) o.results.push_back(Program(0, kBlocks));
        if (c.beforeVerify) c.beforeVerify(*this);
        if (c.verify) o.results.push_back(Verify(0, kBlocks));
        for (const auto& f : host().failures) o.failures.push_back(Report(f.operation, f.sockets, f.address, f.expected));
        o.posts = PostsStartingWith("Verify blk");
        if (c.program) o.contents = ContentsDiffer(0, kBlocks, c.sockets);
        prog->Disconnect();
        kv = nullptr;
        return o;
    }
};

const u32 kFlipBlock = 1, kFlipPage = 7;
const u32 kFlipAddress = kFlipBlock << 12 | kFlipPage;

void Flips(PathTest& t, u32 bits, u32 page = kFlipPage) { t.FlipBits(2, kFlipBlock, page, 300, bits); }

const std::vector<PathCase>& Cases() {
    static const std::vector<PathCase> cases = {
        {"clean program and verify", {}, nullptr, nullptr, true, true, false, {0, 0}, {{}}, {}, 0x0F},
        {"program failure, socket dropped",
         {},
         [](PathTest& t) { t.FailProgram(1, 0, 10); },
         nullptr,
         true,
         true,
         false,
         {0, 0},
         // Collected before the next page; the stream names the page itself.
         {{Report(3, 0x2, 11, 0xC0)}, {Report(3, 0x2, 11, 0xC0)}, {Report(3, 0x2, 10, 0)}},
         {},
         0x0D},
        {"program failure refused",
         {},
         [](PathTest& t) {
             t.FailProgram(1, 1, 63);
             t.Refuse();
         },
         nullptr,
         true,
         false,
         false,
         {6},
         // The last page of the request: the processor's closing status check.
         {{Report(3, 0x2, 0, 0xC0)}, {Report(3, 0x2, 1u << 12 | 64, 0xC0)}, {Report(3, 0x2, 1u << 12 | 63, 0)}},
         {},
         0x0D},
        {"bit flips within the page budget",
         {{"Error bits allowed in one page", 2}},
         nullptr,
         [](PathTest& t) { Flips(t, 2); },
         true,
         true,
         false,
         {0, 0},
         {{}},
         {},
         0x0F},
        {"bit flips beyond the page budget",
         {{"Error bits allowed in one page", 2}},
         nullptr,
         [](PathTest& t) { Flips(t, 3); },
         true,
         true,
         false,
         {0, 0},
         {{Report(5, 0x4, kFlipAddress)}},
         {"Verify blk 1 page 7 - fail Skt2 (3 bit-errors)\n"},
         0x0F},
        {"compare no budget excuses",
         {{"Error bits allowed in one page", 14}},
         nullptr,
         [](PathTest& t) { Flips(t, 300); },
         true,
         true,
         false,
         {0, 0},
         {{Report(5, 0x4, kFlipAddress)}},
         {},
         0x0F},
        {"verify level 25",
         {{"Verify Level", 25}},
         nullptr,
         [](PathTest& t) { Flips(t, 1, 20); },
         true,
         true,
         false,
         {0, 0},
         // Only the state machine leaves out the pages after the first quarter.
         {{Report(5, 0x4, kFlipBlock << 12 | 20)}, {"none"}, {Report(5, 0x4, kFlipBlock << 12 | 20)}},
         {},
         0x0F},
        {"blank check with one dirty word",
         {},
         [](PathTest& t) {
             for (u32 b = 4; b < kSmallBlocks; ++b) t.host().Config().disabledBlocks[1].insert(b);
             t.WriteSpareWords(3, 2, 9, {{5, 0x1234}});
         },
         nullptr,
         false,
         false,
         true,
         {0},
         // The processor names the word; the machine its page.
         {{Report(1, 0x8, (2u << 12 | 9) + 1029, 0xFFFF)},
          {Report(1, 0x8, 2u << 12 | 9, 0xFFFF)},
          {Report(1, 0x8, 2u << 12 | 9, 0xFFFF)}},
         {},
         0x0F},
        {"per-socket pages from the scheme",
         {},
         [](PathTest& t) {
             PathScheme().perSocketPages = {{0, 5}, {0, 6}, {1, 63}};
             t.FailProgram(3, 0, 5);
         },
         nullptr,
         true,
         true,
         false,
         {0, 0},
         {{Report(3, 0x8, 6, 0xC0)}, {}, {Report(3, 0x8, 5, 0xC0)}},
         {},
         0x07},
    };
    return cases;
}

class ThreePathsTable : public ThreePathsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ThreePathsTable, SameJobSameOutcomeOnEveryPath) {
    const PathCase& c = Cases()[GetParam()];
    for (Path p : kAllPaths) {
        SCOPED_TRACE(std::string(c.name) + " on the " + PathName(p) + " path");
        PathScheme() = PathSchemeSetup();
        Outcome o = Run(p, c);
        const int i = static_cast<int>(p);
        Strings failures = c.failures[i].empty() ? c.failures[0] : c.failures[i];
        if (failures == Strings{"none"}) failures.clear();
        EXPECT_EQ(o.results, c.results);
        EXPECT_EQ(o.failures, failures);
        EXPECT_EQ(o.contents, "");
        if (!c.posts.empty()) {
            EXPECT_EQ(o.posts, c.posts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreePathsTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char* p = Cases()[info.param].name; *p; ++p) {
                                 unsigned char ch = static_cast<unsigned char>(*p);
                                 if (!std::isalnum(ch)) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(std::toupper(ch)) : *p;
                                 upper = false;
                             }
                             return name;
                         });

// A host event before the second block: the first is on every socket, the
// second on none, whatever the path counts of the host's checks.
TEST_F(ThreePathsTest, HostEventStopsEveryPathBeforeTheNextBlock) {
    for (Path p : kAllPaths) {
        SCOPED_TRACE(PathName(p));
        StartPath(p, 3);
        // The processor's path asks before each block only; the others
        // once before the blocks too.
        HostEventAfter(p == Path::Cpu ? 2 : 3);
        EXPECT_EQ(Program(0, 3), 1);
        EXPECT_EQ(ContentsDiffer(0, 1), "");
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Dev(i).BlockErased(1));
        EXPECT_TRUE(host().failures.empty());
        prog->Disconnect();
        kv = nullptr;
    }
}

// The state machine's own paths stand aside when the job says so or the
// FPGA lacks them.
TEST_F(ThreePathsTest, PathOfEachFpgaAndRequest) {
    struct Case {
        sim::FpgaKind fpga;
        bool stream;
        u32 optC;
        const char* trace;
    } cases[] = {
        {sim::FpgaKind::Standard, true, 0, "StdNand::Program() blk 0 to 0\n"},
        {sim::FpgaKind::StateMachine, true, 0, "StdNand::Program_SM() blk 0 to 0\n"},
        {sim::FpgaKind::Streaming, false, 0, "StdNand::Program_SM() blk 0 to 0\n"},
        {sim::FpgaKind::Streaming, true, 0, "StdNand::PV_VC runs blk 0 to 0\n"},
        {sim::FpgaKind::Streaming, true, NOC_FORCE_STD_MODE, "StdNand::Program() blk 0 to 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        _parms.nand_opt_c = c.optC;
        sim::JobConfig job = PathJob(Path::Stream, 1);
        job.fpga = c.fpga;
        job.stream = c.stream;
        StartJob(job);
        EXPECT_EQ(Program(0, 1), 0);
        EXPECT_EQ(Verify(0, 1), 0);
        EXPECT_TRUE(trace().Contains(c.trace));
        EXPECT_EQ(ContentsDiffer(0, 1), "");
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

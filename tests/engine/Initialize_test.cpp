// Initialisation: the order of its steps, the job's features with their
// checks, and a second call.
#include <algorithm>
#include <set>

#include "EngineFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// The tests run Initialize on a simulated host and judge it by what it leaves behind: host calls,
// trace text, posted lines and errors. FeatureReads and TracePos turn the call list and the trace
// into an order that can be compared. The table-driven tests start a fresh programmer for each row
// and disconnect it afterwards. Some rows also change the shared _parms, which has to be put back
// before the next row or test.
class InitializeTest : public EngineFixture {
protected:
    // Keeps the order of the calls and any repeats, but drops features that are not in names.
    // "SFValueGet:" has 11 characters, so substr(11) is the bare feature name.
    Strings FeatureReads(const std::set<std::string>& names) {
        Strings out;
        for (const auto& c : host().calls)
            if (c.name.rfind("SFValueGet:", 0) == 0 && names.count(c.name.substr(11))) out.push_back(c.name.substr(11));
        return out;
    }
    // Position of the first occurrence. A missing text fails the test here, whatever the caller's
    // comparison then makes of npos.
    size_t TracePos(const std::string& text) {
        std::string all = trace().Text();
        size_t p = all.find(text);
        EXPECT_NE(p, std::string::npos) << text;
        return p;
    }
};

TEST_F(InitializeTest, StepsInOrder) {
    Start(Job(kTestSchemeId));
    // Drops the calls made by Start, so that only those of Initialize are compared.
    host().calls.clear();
    kv->Initialize();
    // "Bad block handling type" is listed twice because it is read twice, first for building the
    // scheme and again among the engine's own features. The set made from this list only selects
    // names; the comparison with the vector is what demands both reads in their places.
    const Strings order = {"BB: max allowed",
                           "BB: mark position",
                           "BB: mark mask",
                           "Bad block handling type",  // the registry builds the scheme
                           "Required good block area: Start block",
                           "Check BB Marker In DataFile",
                           "Error bits allowed in one page",
                           "Force OTP Blank Check",
                           "Bad block handling type",
                           "Fill00 to Initial BB",
                           "Verify After Programming",
                           "Verify Level",
                           "Skip Free Pages",
                           "Skip Last Free Space",
                           "bad block detection",
                           "forcely close safety ID check",
                           "Hardware ECC",
                           "Disable Velocast",
                           "extra ID: check extra IDs"};
    EXPECT_EQ(FeatureReads(std::set<std::string>(order.begin(), order.end())), order);
    // Hardware object, then the pins, then the registry and the scheme.
    EXPECT_LT(TracePos("*******StdNand was built at "), TracePos("KVAlgorithm Initialized\n"));
    EXPECT_LT(TracePos("KVAlgorithm Initialized\n"),
              TracePos("m_BlkBadMax = #4, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0x0\n"));
    EXPECT_LT(TracePos("m_uSdelayBusyPoll = #0(uS)\n"), TracePos("Registered Bad Blocking schemes are:\n"));
    EXPECT_LT(TracePos("Registered Bad Blocking schemes are:\n"), TracePos("bad block detection is #0\n"));
    EXPECT_TRUE(trace().Contains("StdNand::Initialize DieNumber = #1\n"));
    EXPECT_EQ(Calls({"PinSetupBegin"}).size(), 1u);
    auto posts = host().eventLog;
    // Index of a posted line, or posts.size() if it was not posted. With a missing heading the
    // adjacency check below cannot hold, because its right side would be posts.size() + 1.
    auto at = [&](const std::string& l) { return std::find(posts.begin(), posts.end(), l) - posts.begin(); };
    EXPECT_LT(at("Bad blocking scheme = Engine test scheme"),
              at("While an addressed error report, The address is formatted as:\n"));
    // The heading and the format line must be neighbours, with no other post between them.
    EXPECT_EQ(at("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"),
              at("While an addressed error report, The address is formatted as:\n") + 1);
}

// Each row has one reason for refusal: a value out of range, such as 15 error bits where 14 is the
// maximum, a feature that does not fit the job type, an unknown mark style once detection is on,
// or several dies without die info. Initialize must stop with the row's code and exact message.
TEST_F(InitializeTest, RefusedSettings) {
    struct Case {
        std::map<std::string, u32> features;
        u32 jobType;
        int style;
        u32 optC;
        u32 code;
        const char* message;
    } cases[] = {
        {{{"Verify Level", 30}}, 1, 0, 0, 553, "Unexpected setting for Verify Level"},
        {{{"Verify After Programming", 2}}, 1, 0, 0, 553, "Unexpected setting for Verify After Programming"},
        {{{"Error bits allowed in one page", 15}}, 1, 0, 0, 553,
         "Error bits allowed in one page exceeds maximum of 14"},
        {{{"Fill00 to Initial BB", 1}}, 2, 0, 0, 553, "\"Fill00 to Initial BB\" can only be used in Program Job"},
        {{{"bad block detection", 1}}, 1, 5, 0, 553, "Error: Unknown BB MARK STYLE"},
        {{}, 1, 0, 0x100, 553, "Error: No die info while die numbers > 1"},
    };
    for (const auto& c : cases) {
        SchemeSetup().style = c.style;
        // Must be set before Start and Initialize, as the last row is refused for this option
        // alone and has no features.
        _parms.nand_opt_c = c.optC;
        sim::JobConfig job = Job(kTestSchemeId);
        job.jobType = c.jobType;
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        // The macro checks the code and hands back the error, so the message and source file can
        // be compared as well.
        sim::HostError e = EXPECT_HOST_ERROR(kv->Initialize(), c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "nand/stdnand_init.cpp");
        prog->Disconnect();
        kv = nullptr;
        // _parms outlives the programmer; a value left here would carry over into later rows and
        // tests.
        _parms.nand_opt_c = 0;
    }
}

// The counterpart of the refused settings. An allowed maximum equal to the block count leaves
// m_BlkBadMax at 4, as without the feature, while 2 is taken over. Eleven extra IDs produce no
// "check #" line at all; with two requested and only the first value given, the second shows as
// 0xFFFF. Option 0x400 turns the busy delay from 0 into 750 uS.
TEST_F(InitializeTest, AcceptedSettingsAndTheirLines) {
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        u32 optB;
        Strings posts;      // each must be posted
        Strings traces;     // each must be traced
        Strings notPosted;  // lines that must not start any post
    } cases[] = {
        {"error bits at the limit", {{"Error bits allowed in one page", 14}}, 0,
         {"Error bits allowed in one page=14"}, {}, {}},
        {"verify settings", {{"Verify After Programming", 1}, {"Verify Level", 25}}, 0,
         {"Verify After Programming=1", "Verify Level=25"}, {}, {}},
        {"max allowed at the block count", {{"BB: max allowed", kSmallBlocks}}, 0, {},
         {"m_BlkBadMax = #4, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0x0\n"}, {}},
        {"max allowed below it", {{"BB: max allowed", 2}, {"BB: mark position", 3}, {"BB: mark mask", 0xFF00}}, 0,
         {}, {"m_BlkBadMax = #2, m_BadBlkmarkOffset = #3, m_BBMarkCompMask = 0xFF00\n"}, {}},
        {"busy delay", {}, 0x400, {}, {"m_uSdelayBusyPoll = #750(uS)\n"}, {}},
        {"eleven extra IDs", {{"extra ID: check extra IDs", 11}}, 0, {}, {}, {"check #"}},
        {"two extra IDs", {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x10}}, 0,
         {"check #2 extra IDs: _0x10_0xFFFF"}, {}, {}},
        {"detection",
         {{"bad block detection", 1}},
         0,
         {"WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n",
          "Please NOT put on programmed chips and blank chips together!\n", "BBM Use BBMARK_DEFAULT BB mark style\n"},
         {"bad block detection is #1\n"},
         {}},
        {"safety check off", {{"forcely close safety ID check", 1}}, 0,
         {"safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
          "forcely closed, NOT recommend!\n"},
         {},
         {}},
        {"None scheme", {{"Bad block handling type", 0}}, 0, {},
         {"Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n"}, {}},
        {"fill zeros", {{"Fill00 to Initial BB", 1}}, 0, {},
         {"For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n"}, {}},
    };
    for (const auto& c : cases) {
        _parms.nand_opt_b = c.optB;
        sim::JobConfig job = Job(kTestSchemeId);
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        kv->Initialize();
        // The warnings among these lines are posts, not errors, so the error list must stay empty
        // for every row.
        EXPECT_TRUE(host().errors.empty()) << c.name;
        for (const auto& p : c.posts) EXPECT_TRUE(Posted(p)) << c.name << ": " << p;
        for (const auto& t : c.traces) EXPECT_TRUE(trace().Contains(t)) << c.name << ": " << t;
        // This compares only the start of each post, so a line is caught whatever values follow.
        for (const auto& n : c.notPosted) EXPECT_TRUE(PostsStartingWith(n).empty()) << c.name << ": " << n;
        // Disconnect ends the algorithm object, so kv is cleared before the next row starts a new
        // one.
        prog->Disconnect();
        kv = nullptr;
        _parms.nand_opt_b = 0;
    }
}

TEST_F(InitializeTest, SecondCallReusesWhatExists) {
    sim::JobConfig job = Job(1);
    job.features["Skip Free Pages"] = sim::FeatureValue::Number(1);
    Start(job);
    kv->Initialize();
    // Both counts are taken after the first call; equal counts after the second show that objects
    // and buffers were neither doubled nor lost.
    int objects = LM_Phapi::AlignedBufCount();
    size_t buffers = host().MemBufLive();
    // Changed between the two calls, so the new value can only be posted if the features are read
    // again.
    host().Config().features["Verify Level"] = sim::FeatureValue::Number(50);
    kv->Initialize();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), objects);
    EXPECT_EQ(host().MemBufLive(), buffers);
    // A single post over both calls means the scheme was not set up a second time.
    EXPECT_EQ(PostsStartingWith("Bad blocking scheme = ").size(), 1u);
    EXPECT_TRUE(Posted("Verify Level=50"));  // the features are read again
    // Unlike the objects, the pins are set up again on each call.
    EXPECT_EQ(Calls({"PinSetupBegin"}).size(), 2u);
}

TEST_F(InitializeTest, SchemeFrameworkErrorsStopIt) {
    // No scheme is registered under 500, so building it must fail.
    sim::JobConfig job = Job(500);
    Start(job);
    EXPECT_HOST_ERROR(kv->Initialize(), 553);
    // Without the setting there is no scheme to choose. That is an error of its own with the same
    // code, so the message has to be checked too.
    job.features.erase("Bad block handling type");
    prog->Disconnect();
    kv = nullptr;
    Start(job);
    sim::HostError e = EXPECT_HOST_ERROR(kv->Initialize(), 553);
    EXPECT_EQ(e.message, "Missing parameter: Bad block handling type");
}

}  // namespace
}  // namespace enginetest

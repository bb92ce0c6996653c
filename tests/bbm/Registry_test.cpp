// The scheme registry: registration at load, the trace, selection by the
// job's feature, the lookups of composite schemes and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "BBMgr_Skip.h"
#include "DebugTrace.h"
#include "SchemeHarness.h"

namespace {

using schemetest::SchemeCase;

// Registrations a test adds; the registry's count is put back afterwards
// (entries past the count are never looked at).
class RegistryScratch {
public:
    // Remembers the count before the test adds anything, so the object has to be declared ahead of
    // the first registration.
    RegistryScratch() : m_count(iNumBBQEntries) {}
    // Runs on an early return from a failed ASSERT too, so the added entries do not reach the next
    // test. The pointers stay in the array; only the count hides them.
    ~RegistryScratch() { iNumBBQEntries = m_count; }

private:
    int m_count;
};

// The registry stores plain function pointers, which carry no state, so tests steer DummyQuery
// through these globals.
const char* g_dummyName = "Dummy scheme";
// The dummy ids 900 to 902 lie above 284, the largest id in the module's list, so a lookup of them
// can only meet the dummy.
u32 g_dummyId = 900;
// When false, DummyQuery still gives its id, so the entry can be found but fails each later
// question.
bool g_dummyAnswers = true;
// When false, the constructor question is still answered with true, but the answer is a null
// pointer.
bool g_dummyHasCtor = true;

// Plays a scheme's query function: the result goes through out, and a false return leaves out as
// the caller had it.
bool DummyQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    // The id stays answerable because selection needs it to reach the entry at all; the failure
    // then shows up in the steps after the search.
    if (!g_dummyAnswers && q != BadBlockMgr::BB_QUERY_ID) return false;
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>(g_dummyName); return true;
        // Packs the number into the pointer value, the form in which callers read an id back.
        case BadBlockMgr::BB_QUERY_ID: *out = reinterpret_cast<void*>(static_cast<uintptr_t>(g_dummyId)); return true;
        case BadBlockMgr::BB_QUERY_FILE: *out = const_cast<char*>("tests/bbm/Registry_test.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CTOR:
            *out = g_dummyHasCtor ? reinterpret_cast<void*>(&BBMgr_Skip::Construct) : nullptr;
            // Returns true even for a null constructor, which keeps "the question failed" and
            // "there is nothing to construct with" apart as two separate error paths.
            return true;
    }
    return false;
}

class Registry : public schemetest::SchemeHarness {
protected:
    // Tests change the globals and share one process, so each starts again from a dummy that
    // answers everything.
    void SetUp() override {
        g_dummyName = "Dummy scheme";
        g_dummyId = 900;
        g_dummyAnswers = true;
        g_dummyHasCtor = true;
    }
};

// Builds the trace line expected for one scheme: name filled with spaces to 30 characters and file
// to 20, longer ones left whole. The id comes as ready text, at least two characters wide.
std::string Line(const std::string& name, const char* id, const std::string& file) {
    // The size is compared first because 30 - size() is unsigned and would wrap to a huge count
    // for a longer name.
    std::string n = name + std::string(name.size() < 30 ? 30 - name.size() : 0, ' ');
    std::string f = file + std::string(file.size() < 20 ? 20 - file.size() : 0, ' ');
    return "    " + n + "\tID=0x" + id + "  FileName=" + f + "\n";
}

TEST_F(Registry, TraceListsEverySchemeInLinkOrder) {
    MakeProgrammer();
    int n = BadBlockMgr::GetAllBBSchemes();
    EXPECT_EQ(n, iNumBBQEntries);
    std::string text = trace().Text();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(text.rfind("Registered Bad Blocking schemes are:\n", 0), 0u) << text;
    // One line per entry.
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    // The extra line is the heading.
    EXPECT_EQ(lines, static_cast<size_t>(n) + 1);

    // Ids appear in hexadecimal, filled with a space to two places: 6 gives " 6", 181 gives "B5"
    // and 278 gives "116".
    const std::string ours[] = {
        Line("None", " 0", "bbm/BBMgr_None.cpp"),
        Line("Skip Bad Blocks", " 1", "bbm/BBMgr_Skip.cpp"),
        Line("Qualcomm MSM6100 style", " 6", "bbm/BBMgr_Qualcomm.cpp"),
        Line("Skip with Atmel BBM Largepage", "B5", "bbm/BBMgr_Skip_Atmel_BBM_Largepage.cpp"),
        Line("Skip With 3 ByteECC", "116", "bbm/BBMgr_Skip_With_3_ByteECC.cpp"),
    };
    // Each search starts behind the previous match, so a line that is present but too early counts
    // as missing. Other schemes may stand in between.
    size_t at = 0;
    for (const auto& line : ours) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found + line.size();
    }
}

// With at least 60 entries of 74 or more characters each, the text passes 4400 characters. Pieces
// shorter than 2048 then have to number at least three.
TEST_F(Registry, TraceIsFlushedInPiecesOfAtLeast1024Characters) {
    RegistryScratch scratch;
    g_dummyName = "A scheme with a display name that is long";
    while (iNumBBQEntries < 60) BadBlockMgr::AddBBScheme(DummyQuery);
    MakeProgrammer();
    BadBlockMgr::GetAllBBSchemes();
    auto pieces = trace().Entries();
    ASSERT_GE(pieces.size(), 3u);
    std::string all;
    for (size_t k = 0; k < pieces.size(); ++k) {
        // The last piece holds whatever is left over and may be shorter than 1024.
        if (k + 1 < pieces.size()) {
            EXPECT_GE(pieces[k].size(), 1024u) << "piece " << k;
        }
        EXPECT_LT(pieces[k].size(), 2048u);
        // A piece ends with a complete line, so no scheme's line is split between two trace
        // entries.
        EXPECT_EQ(pieces[k].back(), '\n');
        all += pieces[k];
    }
    EXPECT_EQ(all.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
}

TEST_F(Registry, TraceOfAnEntryThatFailsAQuestionAndOfANullEntry) {
    RegistryScratch scratch;
    // The dummy now answers only the id question, so the listing fails on its other questions and
    // has to trace the error text.
    g_dummyAnswers = false;
    BadBlockMgr::AddBBScheme(DummyQuery);
    MakeProgrammer();
    BadBlockMgr::GetAllBBSchemes();
    std::string text = trace().Text();
    EXPECT_NE(text.find("\nError querying BadBlocking Scheme\n"), std::string::npos);

    // Written straight into the array to place a null entry there. The scratch object must put the
    // count back, or a later walk over the registry would meet this null.
    BBQ_Ptrs[iNumBBQEntries++] = nullptr;
    auto e = EXPECT_HOST_ERROR(BadBlockMgr::GetAllBBSchemes(), 32);
    EXPECT_EQ(e.message, "assert failed: fpQuery!=NULL");
}

TEST_F(Registry, The257thRegistrationIsRefused) {
    RegistryScratch scratch;
    MakeProgrammer();
    while (iNumBBQEntries < 255) BadBlockMgr::AddBBScheme(DummyQuery);
    // The result is the count after adding: 255 entries become 256, which fills the registry.
    EXPECT_EQ(BadBlockMgr::AddBBScheme(DummyQuery), 256);
    EXPECT_EQ(BadBlockMgr::AddBBScheme(DummyQuery), -1);
    // A refused registration leaves the count alone.
    EXPECT_EQ(iNumBBQEntries, 256);
    EXPECT_TRUE(trace().Contains("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n"));
}

struct Selection {
    u32 id;
    const char* display;
    // Destructors trace from the most derived class down to the base. Ids 181 and 278 leave only
    // the skip and base lines, so their own classes add none.
    std::vector<std::string> dtorTrace;
};

TEST_F(Registry, ConstructBuildsTheSelectedSchemeAndPostsItsName) {
    const Selection cases[] = {
        {0, "None", {"BBMgr_None: dtor\n", "BadBlockMgr: dtor\n"}},
        {1, "Skip Bad Blocks", {"BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
        {6, "Qualcomm MSM6100 style", {"BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
        {181, "Skip with Atmel BBM Largepage", {"BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
        {278, "Skip With 3 ByteECC", {"BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.schemeId = c.id;
        Build(sc);
        ASSERT_NE(m_scheme, nullptr);
        // A constructed scheme takes one aligned buffer, and destroying it must give that buffer
        // back.
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1) << c.id;
        ExpectEventLog({std::string("Bad blocking scheme = ") + c.display});
        // Drops what construction traced, so that the comparison below sees only the destructors.
        trace().Clear();
        Destroy();
        EXPECT_EQ(trace().Entries(), c.dtorTrace) << c.id;
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << c.id;
    }
}

struct ConstructError {
    const char* what;
    SchemeCase job;
    const char* featureName;  // null: the default
    const char* message;
};

// Each case stops Construct at a different step, yet all report code 553, so the message is what
// tells them apart. None may leave an aligned buffer in use.
TEST_F(Registry, ConstructErrors) {
    RegistryScratch scratch;
    g_dummyId = 901;
    g_dummyHasCtor = false;
    BadBlockMgr::AddBBScheme(DummyQuery);

    SchemeCase unknown;
    // 500 is 0x1F4, the form in which the message shows it.
    unknown.schemeId = 500;
    SchemeCase missing;
    missing.omitSchemeFeature = true;
    SchemeCase noCtor;
    noCtor.schemeId = 901;
    const ConstructError cases[] = {
        {"unknown id", unknown, nullptr, "Unsupported Bad block handling type ID=0x1F4"},
        {"no feature", missing, nullptr, "Missing parameter: Bad block handling type"},
        {"no such feature", unknown, "Scheme of the second area", "Missing parameter: Scheme of the second area"},
        {"no construct function", noCtor, nullptr, "Error constructing BadBlocking Scheme"},
    };
    for (const auto& c : cases) {
        m_case = c.job;
        sim::JobConfig job;
        // The third case does set the usual feature; it fails because the caller asks for another
        // name, which shows there is no falling back to the default.
        if (!c.job.omitSchemeFeature)
            job.features["Bad block handling type"] = sim::FeatureValue::Number(c.job.schemeId);
        MakeProgrammer(job);
        BadBlockMgr::BB_SCHEME_PARAMS params = Params();
        auto e = EXPECT_HOST_ERROR(BadBlockMgr::Construct(&params, c.featureName), 553);
        EXPECT_EQ(e.message, c.message) << c.what;
        EXPECT_EQ(e.file, "bbm/BadBlockMgr.cpp") << c.what;
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << c.what;
    }
    // The entry was found and named before its construct function was asked.
    EXPECT_EQ(host().eventLog, std::vector<std::string>{"Bad blocking scheme = Dummy scheme"});

    // Entry 901 is still found by its id, but its name question now fails, which gives the
    // querying error in place of the constructing one.
    g_dummyAnswers = false;
    MakeProgrammer(sim::JobConfig());
    host().Config().features["Bad block handling type"] = sim::FeatureValue::Number(901);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    auto e = EXPECT_HOST_ERROR(BadBlockMgr::Construct(&params, nullptr), 553);
    EXPECT_EQ(e.message, "Error querying BadBlocking Scheme");
}

TEST_F(Registry, ACallerNamesTheFeatureAndTheFirstEntryOfAnIdWins) {
    RegistryScratch scratch;
    // Two entries now answer to id 1. The event log tells which was taken, since the dummy shares
    // the skip scheme's construct function and the objects would look alike.
    g_dummyId = 1;  // registered after the skip scheme
    BadBlockMgr::AddBBScheme(DummyQuery);
    sim::JobConfig job;
    job.features["Scheme of the second area"] = sim::FeatureValue::Number(1);
    MakeProgrammer(job);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    // A name longer than the feature buffer is cut to its 99 characters.
    std::string longName = "Scheme of the second area" + std::string(200, 'x');
    // The prefix has 25 characters, so the cut name is the prefix and 74 of the 200 x's. Storing
    // id 6 under it, against id 1 under the short name, shows which feature was read.
    host().Config().features[longName.substr(0, 99)] = sim::FeatureValue::Number(6);
    m_scheme = BadBlockMgr::Construct(&params, "Scheme of the second area");
    ASSERT_NE(m_scheme, nullptr);
    EXPECT_EQ(host().eventLog.back(), "Bad blocking scheme = Skip Bad Blocks");
    // The first scheme is destroyed before m_scheme is overwritten, as the pointer would otherwise
    // be lost.
    Destroy();
    m_scheme = BadBlockMgr::Construct(&params, longName.c_str());
    ASSERT_NE(dynamic_cast<BBMgr_Qualcomm*>(m_scheme), nullptr);
}

TEST_F(Registry, NoRoomInTheObjectBufferBuildsNothing) {
    sim::JobConfig job;
    job.features["Bad block handling type"] = sim::FeatureValue::Number(1);
    job.exceptionReturns = true;  // the host's error returns, as before registration
    MakeProgrammer(job);
    while (LM_Phapi::AlignedBufCount() < LM_Phapi::kMaxAlignedObjects) LM_Phapi::AlignedBufGet(8);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    // All aligned buffers are taken, and since the host's error returns here, Construct carries on
    // after it and has to answer null.
    EXPECT_EQ(BadBlockMgr::Construct(&params, nullptr), nullptr);
    ASSERT_EQ(host().errors.size(), 1u);
    EXPECT_EQ(host().errors[0].code, 31u);
    // Still full: the failed attempt neither added a buffer nor released one of the others.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), LM_Phapi::kMaxAlignedObjects);
}

TEST_F(Registry, LookupsOfCompositeSchemes) {
    RegistryScratch scratch;
    g_dummyId = 902;
    g_dummyHasCtor = false;
    BadBlockMgr::AddBBScheme(DummyQuery);
    MakeProgrammer();
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();

    // Starts out non-null so that the null afterwards proves a failed lookup clears it.
    BadBlockMgr::BB_QUERY_FN query = DummyQuery;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(7777, &query));
    EXPECT_EQ(query, nullptr);

    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(6, &query));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_STREQ(name, "Qualcomm MSM6100 style");
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &m_scheme));
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(m_scheme), nullptr);
    EXPECT_TRUE(host().eventLog.empty()) << "the lookups post nothing";

    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(902, &query));
    // An address of something else, used only as a recognisable non-null value and not
    // dereferenced.
    BadBlockMgr* untouched = reinterpret_cast<BadBlockMgr*>(&name);
    BadBlockMgr* object = untouched;
    // With no construct function the call fails and leaves the caller's object pointer as it was.
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(query, &params, &object));
    EXPECT_EQ(object, untouched);
    g_dummyAnswers = false;
    // Set to a real string first, because a failed name query, unlike the failed construction
    // above, resets its output to null.
    name = "left";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_EQ(name, nullptr);
}

}  // namespace

// Schemes None (0), Skip (1), Qualcomm (6) and the re-registrations of Skip
// (181, 278), driven through the harness in the engine's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugTrace.h"
#include "SchemeHarness.h"

namespace {

using schemetest::At;
using schemetest::Expected;
using schemetest::FailureExpect;
using schemetest::PageData;
using schemetest::ReadAt;
using schemetest::SchemeCase;
using schemetest::Step;

// These ids must all place blocks by skipping, so one set of expectations serves them; None is
// left out because it places one to one.
const u32 kSkipIds[] = {1, 6, 181, 278};

// The text that follows "Bad blocking scheme = " in the event log; an id not listed here gives an
// empty name.
const char* DisplayName(u32 id) {
    switch (id) {
        case 0: return "None";
        case 1: return "Skip Bad Blocks";
        case 6: return "Qualcomm MSM6100 style";
        case 181: return "Skip with Atmel BBM Largepage";
        case 278: return "Skip With 3 ByteECC";
    }
    return "";
}

// Socket index 0 to 3 with bad blocks of their own; none at block 0.
SchemeCase Spread(u32 id) {
    SchemeCase c;
    c.name = std::string("scheme ") + std::to_string(id);
    c.schemeId = id;
    // Logical blocks 0 to 15. On socket index 3 the run 15 to 17 sits right at the last one, which
    // therefore has to land on 18.
    c.imageBlocks = 16;
    c.badBlocks = {{{3, 4}, {10}, {}, {15, 16, 17}}};
    return c;
}

// In socket index order, matching the lists in Spread(); a change there has to be repeated here.
const std::vector<std::string> kSpreadSummary = {"Skt4 bad blocks= < 2> 3, 4,", "Skt3 bad blocks= < 1> 10,",
                                                  "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 3> 15, 16, 17,"};

class BaseSchemes : public schemetest::SchemeHarness {};

TEST_F(BaseSchemes, SkipPlacesAroundEachSocketsBadBlocks) {
    for (u32 id : kSkipIds) {
        const auto& out = Run(Spread(id));
        ASSERT_EQ(out.errorStep, Step::None) << id << ": " << out.errorCode << " " << out.errorMessage;
        EXPECT_EQ(out.readNotifyResult, 0);
        EXPECT_EQ(out.progBlocks, 16u);
        EXPECT_EQ(out.readBlocks, 16u);
        ExpectSkipPlacements();
        // Each bad block at or before the target moves it up by one. Index 0 lacks 3 and 4, so
        // logical 3 goes to 5 and 4 to 6; index 1 lacks 10, so 10 goes to 11 while 3 stays.
        // Reading must find the blocks where programming put them.
        ExpectPlacements({
            At(0, 2, 2), At(0, 3, 5), At(0, 4, 6), At(1, 3, 3), At(1, 10, 11), At(2, 15, 15),
            At(3, 14, 14), At(3, 15, 18), ReadAt(0, 3, 5), ReadAt(3, 15, 18), ReadAt(2, 15, 15),
        });
        std::vector<std::string> log = {std::string("Bad blocking scheme = ") + DisplayName(id)};
        log.insert(log.end(), kSpreadSummary.begin(), kSpreadSummary.end());
        // The comparison covers the full log, so a message from any check would make it fail, even
        // though the job went through.
        ExpectEventLog(log);
        ExpectFailures({});
        Destroy();
    }
}

TEST_F(BaseSchemes, NonePlacesOneToOneAndChecksNothing) {
    SchemeCase c = Spread(0);
    c.badBlocks[1] = {0, 10};  // block 0 bad is no failure here
    // The area covers blocks 2 to 5 and so includes the bad blocks 3 and 4 of socket index 0,
    // which the skip schemes would report.
    c.features = {{"Required good block area: Start block", 2}, {"Required good block area: Number of blocks", 4}};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorCode << " " << out.errorMessage;
    EXPECT_EQ(out.readNotifyResult, 0);
    std::vector<Expected> table;
    for (int s = 0; s < 4; ++s)
        for (u32 b : {0u, 3u, 5u, 10u, 15u}) {
            // Blocks 0, 3, 10 and 15 are each bad on one of the sockets and must still map to
            // themselves, for programming and for reading.
            table.push_back(At(s, b, b));
            table.push_back(ReadAt(s, b, b));
        }
    ExpectPlacements(table);
    ExpectEventLog({"Bad blocking scheme = None", "Skt4 bad blocks= < 2> 3, 4,", "Skt3 bad blocks= < 2> 0, 10,",
                    "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 3> 15, 16, 17,"});
    ExpectFailures({});
    EXPECT_EQ(m_markOffset, 0u);
}

// The expected counts are the smaller of the image and the room on the device. For the skip
// schemes that room is devBlocks less maxBad, 4096 - 80 = 4016 or 64 - 8 = 56; None may use all
// 64.
struct CountCase {
    u32 id;
    u32 devBlocks, maxBad, imageBlocks;
    u32 prog, read;
};

TEST_F(BaseSchemes, BlockCounts) {
    const CountCase cases[] = {
        // The read count of None stops at the device's end too.
        {0, 64, 8, 100, 64, 64},
        {0, 64, 8, 20, 20, 20},
        {1, 4096, 80, 5000, 4016, 4016},
        {6, 4096, 80, 5000, 4016, 4016},
        {1, 64, 8, 20, 20, 20},
        {278, 64, 8, 60, 56, 56},
    };
    for (const auto& cc : cases) {
        SchemeCase c;
        c.schemeId = cc.id;
        c.geometry.devBlocks = cc.devBlocks;
        c.geometry.maxBad = cc.maxBad;
        // One page of three words per block keeps the 5000-block image small.
        c.geometry.pagesPerBlock = 1;
        c.geometry.mainWords = 2;
        c.geometry.spareWords = 1;
        c.imageBlocks = cc.imageBlocks;
        // The block on socket index 3 is the last one below devBlocks - maxBad, for example 4015.
        // With 4016 blocks to place, the last logical block then has to move past it to 4016.
        c.badBlocks = {{{7}, {}, {}, {cc.devBlocks - cc.maxBad - 1}}};
        const auto& out = Run(c);
        ASSERT_EQ(out.errorStep, Step::None) << cc.id << ": " << out.errorCode;
        EXPECT_EQ(out.progBlocks, cc.prog) << cc.id << " image " << cc.imageBlocks;
        EXPECT_EQ(out.readBlocks, cc.read) << cc.id << " image " << cc.imageBlocks;
        if (cc.id != 0) ExpectSkipPlacements();
        Destroy();
    }
}

// Features are given as a map, so a case with an empty one runs without a required-good area.
struct CheckCase {
    const char* name;
    std::array<std::vector<u32>, 4> bad;
    std::map<std::string, u32> features;
    bool refuse;
    int result;
    std::vector<std::string> messages;
    std::vector<FailureExpect> failures;
};

TEST_F(BaseSchemes, ChecksReportEachSocketAndTheHostDecides) {
    const std::map<std::string, u32> area = {{"Required good block area: Start block", 10},
                                             {"Required good block area: Number of blocks", 5}};
    // maxBad is 4 and the table takes one more, so five and six bad blocks both end with 5 listed
    // and the same "need:6". The area is 10 to 14: block 15 on index 2 passes, 14 on index 3
    // fails.
    const CheckCase cases[] = {
        {"too many on socket index 2", {{{}, {}, {20, 21, 22, 23, 24, 25}, {}}}, {}, false, 0,
         {"To many bad blocks on Skt2, need:6 blocks"}, {{6, 4, 0, 1}}},
        {"block 0 on socket index 1", {{{}, {0, 9}, {}, {}}}, {}, false, 0, {"Block 0 is bad on Skt3"}, {{6, 2, 0, 1}}},
        {"required-good area on socket index 3", {{{}, {}, {15}, {9, 14}}}, area, false, 0,
         {"Bad block in Required good block area on Skt1"}, {{6, 8, 0, 1}}},
        {"the host refuses", {{{0}, {}, {}, {}}}, {}, true, 1, {"Block 0 is bad on Skt4"}, {{6, 1, 0, 1}}},
        {"three sockets at once", {{{0}, {11}, {20, 21, 22, 23, 24}, {}}}, area, false, 0,
         {"Block 0 is bad on Skt4", "Bad block in Required good block area on Skt3",
          "To many bad blocks on Skt2, need:6 blocks"},
         {{6, 1, 0, 1}, {6, 2, 0, 1}, {6, 4, 0, 1}}},
    };
    for (u32 id : {0u, 1u, 6u}) {
        for (const auto& cc : cases) {
            SchemeCase c;
            c.name = std::string(cc.name) + ", scheme " + std::to_string(id);
            c.schemeId = id;
            c.geometry.maxBad = 4;
            c.imageBlocks = 16;
            c.badBlocks = cc.bad;
            c.features = cc.features;
            c.refuseFailures = cc.refuse;
            const auto& out = Run(c);
            ASSERT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorCode << " " << out.errorMessage;
            std::vector<std::string> checks;
            // Leaves only the check messages. Both tests look at the start of a line, because the
            // check messages name a socket further on.
            for (const auto& line : EventLog())
                if (line.rfind("Skt", 0) != 0 && line.rfind("Bad blocking scheme", 0) != 0) checks.push_back(line);
            if (id == 0) {
                // None checks nothing and reports nothing.
                EXPECT_EQ(out.readNotifyResult, 0) << c.name;
                EXPECT_TRUE(checks.empty()) << c.name;
                ExpectFailures({});
            } else {
                EXPECT_EQ(out.readNotifyResult, cc.result) << c.name;
                EXPECT_EQ(checks, cc.messages) << c.name;
                ExpectFailures(cc.failures);
                // When the host drops the failing sockets the job goes on, and
                // the clipped lists keep every socket on its device.
                if (cc.result == 0) ExpectSkipPlacements();
                // Placements are missing exactly when the host refused: a nonzero result ends the
                // run before anything is programmed.
                EXPECT_EQ(out.placements.empty(), cc.result != 0) << c.name;
            }
            Destroy();
        }
    }
}

TEST_F(BaseSchemes, SummaryLinesAreCutAsTheLogCutterCuts) {
    SchemeCase c;
    c.schemeId = 6;
    c.geometry.devBlocks = 2048;
    c.geometry.maxBad = 40;
    c.imageBlocks = 4;
    // 30 blocks, under the limit of 40, so the log holds summaries and no failure message.
    for (u32 b = 1001; b < 1031; ++b) c.badBlocks[2].push_back(b);
    c.disabledSockets = 0x8;
    c.badBlocks[3] = {2000, 2001};
    const auto& out = Run(c);
    ASSERT_EQ(out.errorStep, Step::None);
    std::string whole = "Skt2 bad blocks= <30>";
    for (u32 b = 1001; b < 1031; ++b) whole += " " + std::to_string(b) + ",";
    // The heading of 21 characters and 30 entries of 6 make 201, cut into 81, 84 and 36. Mask 0x8
    // is socket index 3, so Skt1 is the disabled one and still lists its two blocks.
    ExpectEventLog({"Bad blocking scheme = Qualcomm MSM6100 style", "Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 0>",
                    whole.substr(0, 81), whole.substr(81, 84), whole.substr(165),
                    "Skt1 bad blocks= <disabled>  2000, 2001,"});
}

TEST_F(BaseSchemes, RangeAndImageSizeErrors) {
    for (u32 id : {0u, 1u, 6u}) {
        // A request that ends before the blocks the scheme hands out.
        SchemeCase c = Spread(id);
        // The scheme hands out 16 blocks but the request covers 0 to 4, so the error comes when
        // block 5 is due, after the first five were placed.
        c.requestBlocks = 5;
        const auto& out = Run(c);
        EXPECT_EQ(out.errorStep, Step::Program) << id;
        EXPECT_EQ(out.errorCode, 40u) << id;
        EXPECT_TRUE(out.errorMessage.empty()) << id;
        u32 lastPlaced = 0;
        // Starts at 0, so a run that placed nothing would fail the comparison with 4.
        for (const auto& p : out.placements) lastPlaced = std::max(lastPlaced, p.logical);
        EXPECT_EQ(lastPlaced, 4u) << id;
        Destroy();

        // The user data of the job against a scheme's limit.
        c = Spread(id);
        Build(c);
        // The factor 16 repeats the imageBlocks of Spread(). A limit equal to the image size
        // passes and one byte less raises error 41.
        u32 imageBytes = 16 * c.geometry.pagesPerBlock * c.geometry.PageBytes();
        EXPECT_EQ(m_scheme->UserDataSizeCheck(imageBytes), imageBytes);
        auto e = EXPECT_HOST_ERROR(m_scheme->UserDataSizeCheck(imageBytes - 1), 41);
        EXPECT_EQ(e.message, "User data image size exceeds maximum available size (" + std::to_string(imageBytes) +
                                 " bytes provided, " + std::to_string(imageBytes - 1) + " bytes max)");
        Destroy();
    }
}

TEST_F(BaseSchemes, NoneMarkOffsetSetting) {
    SchemeCase c;
    c.schemeId = 0;
    c.imageBlocks = 1;
    c.geometry.mainWords = 2048;
    c.geometry.dataWidth = 8;
    // Setting 1 gives a mark offset of 48 on a page of 2048 8-bit words, and setting 2 gives 0.
    c.features = {{"Bad Block Marker Offset", 1}};
    Build(c);
    EXPECT_EQ(m_markOffset, 48u);
    Destroy();
    c.features = {{"Bad Block Marker Offset", 2}};
    Build(c);
    EXPECT_EQ(m_markOffset, 0u);
    Destroy();

    c.features = {{"Bad Block Marker Offset", 1}};
    // The main area still has 2048 bytes, now as 1024 words of 16 bits. Setting 1 is refused for
    // this geometry while the scheme is being built.
    c.geometry.mainWords = 1024;
    c.geometry.dataWidth = 16;
    auto e = EXPECT_HOST_ERROR(Build(c), 553);
    EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(e.file, "bbm/BBMgr_None.cpp");
    // The error leaves the constructor early, and the aligned buffer must be released even then.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    // The build failed, so there is no scheme; null tells the harness there is nothing to destroy.
    m_scheme = nullptr;
}

TEST_F(BaseSchemes, ASecondSetOfDevicesStartsFromItsOwnBadBlocks) {
    SchemeCase c = Spread(1);
    Build(c);
    Initialize();
    PowerUp();
    ProgramPass();
    // Placements pile up over passes. Those of the first set would otherwise be judged against the
    // bad blocks of the second.
    m_outcome.placements.clear();
    m_case.badBlocks = {{{}, {1, 2}, {}, {8}}};
    // The scheme is neither rebuilt nor initialized again; powering up alone has to replace the
    // lists.
    EXPECT_EQ(PowerUp(), 0);
    ProgramPass();
    ExpectSkipPlacements();
    // Block 3 was bad on index 0 in the first set and is used again now. Index 1 lacks 1 and 2, so
    // logical 1 goes to 3; index 3 lacks 8, so 8 goes to 9.
    ExpectPlacements({At(0, 3, 3), At(1, 1, 3), At(3, 8, 9)});
}

TEST_F(BaseSchemes, DestructionTracesAndFreesTheBuffer) {
    Run(Spread(6));
    // Empties the trace of the run, so that the entries compared below come from destruction
    // alone.
    trace().Clear();
    Destroy();
    // C++ runs destructors from the derived class down to the base, so this order also shows that
    // Qualcomm derives from Skip and that deletion reaches the full object.
    EXPECT_EQ(trace().Entries(),
              (std::vector<std::string>{"BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

}  // namespace

// The base class: geometry, defaults, the per-socket lists, the checks
// every scheme runs first, the bad-block summary and its line cutter, and
// the small services schemes share.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DebugTrace.h"
#include "SchemeHarness.h"

namespace {

using schemetest::FailureExpect;
using schemetest::SchemeCase;

// The skip scheme with its base members in view.
class Probe : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    // Words of main and spare area together; the geometry test gets 1024 + 32 = 1056.
    u32 PageWords() const { return m_page_sz; }
    u32 MainBytes() const { return m_mainarea_sz_bytes; }
    u32 SpareBytes() const { return m_spare_sz_bytes; }
    u32 PageBytes() const { return m_page_sz_bytes; }
    // Kept apart from PageBytes(), although both give 2112 for the geometry the first half of the
    // test uses.
    u32 FullPageBytes() const { return m_full_page_sz_bytes; }
    u32 WordSize() const { return m_dev_word_size; }
    // Listed() counts the entries held in a socket's table and is capped by its capacity; Found()
    // goes on counting past it. With 85 reported blocks and a table for 81 they read 81 and 85.
    u32 Listed(int i) const { return m_BadBlkListed[i]; }
    u32 Found(int i) const { return m_BadBlkFound[i]; }
    BadBlkTable Entry(int i, u32 k) const { return m_BadBlkTable_p[i][k]; }
    // Writes straight into the table, so a test can plant a value that no reported block would put
    // there and later see whether it was cleared.
    void SetAux(int i, u32 k, u32 v) { m_BadBlkTable_p[i][k].aux = v; }
    u32 AreaStart() const { return m_needed_good_blk_start; }
    u32 AreaSize() const { return m_needed_good_blk_size; }
};

// Works through the harness's own m_case and m_scheme, so Initialize(), PowerUp() and Destroy()
// act on the probe as they would on a scheme the harness built itself.
class Base : public schemetest::SchemeHarness {
protected:
    // A probe built like a scheme, on a fresh programmer for the case.
    Probe* MakeProbe(const SchemeCase& c) {
        // Kept in the fixture because PowerUp() takes the bad blocks from m_case; a test can
        // change them there between two sets of devices.
        m_case = c;
        sim::JobConfig job;
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        // The cast comes first so that the whole product is computed in size_t and not in 32 bits.
        // The image is all zero bytes, one full page with its spare area for each page of each
        // block.
        job.image.assign(static_cast<size_t>(c.imageBlocks) * c.geometry.pagesPerBlock * c.geometry.PageBytes(), 0);
        // Bit i is socket index i, while the job's array is ordered by user socket number, which
        // starts at 1. Mask 0x2 is index 1, user socket 3, so entry 2 is switched off and the
        // summary shows Skt3 as disabled.
        for (int i = 0; i < 4; ++i)
            if (c.disabledSockets & (1u << i)) job.socketEnabled[sim::UserSocketOfIndex(i) - 1] = false;
        // Decides what a reported failure leads to: Drop lets the job go on without the failing
        // sockets, Refuse makes the scheme's check return 1.
        job.onFailure = c.refuseFailures ? sim::JobConfig::OnFailure::Refuse : sim::JobConfig::OnFailure::Drop;
        MakeProgrammer(job);
        // The programmer is new, so reading of its event log starts again from the first entry.
        m_logStart = 0;
        BadBlockMgr::BB_SCHEME_PARAMS p = Params();
        // Names the type directly instead of choosing a scheme by id, which is what makes the
        // downcast on the next line valid.
        m_scheme = BadBlockMgr::ConstructScheme<Probe>(&p);
        return static_cast<Probe*>(m_scheme);
    }
    Probe* probe() { return static_cast<Probe*>(m_scheme); }
};

TEST_F(Base, GeometryFromTheRecord) {
    SchemeCase c;
    c.geometry.mainWords = 1024;
    c.geometry.spareWords = 32;
    c.geometry.dataWidth = 16;
    c.imageBlocks = 1;
    Probe* p = MakeProbe(c);
    // 1024 + 32 words of 16 bits: 1056 words, 2 bytes each, 2112 bytes.
    EXPECT_EQ(p->PageWords(), 1056u);
    EXPECT_EQ(p->MainBytes(), 2048u);
    EXPECT_EQ(p->SpareBytes(), 64u);
    EXPECT_EQ(p->PageBytes(), 2112u);
    EXPECT_EQ(p->FullPageBytes(), 2112u);
    EXPECT_EQ(p->WordSize(), 2u);
    // The spare area counts once the base Initialize has run.
    EXPECT_EQ(p->NumWordsProgPerPageGet(0, 0), 1024u);
    EXPECT_EQ(p->NumWordsReadPerPageGet(0, 0), 1024u);
    p->Initialize();
    EXPECT_EQ(p->NumWordsProgPerPageGet(0, 0), 1056u);
    // A different socket and second argument give the same count; the page geometry is shared by
    // the sockets.
    EXPECT_EQ(p->NumWordsReadPerPageGet(3, 1), 1056u);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, m_scheme);
    // MakeProbe() overwrites m_scheme and the programmer, so the first probe has to go before the
    // second is built.
    Destroy();

    // The same 2112 bytes as before, now from 2048 + 64 words of one byte; a mix-up of words and
    // bytes would show in one of the two halves.
    c.geometry.mainWords = 2048;
    c.geometry.spareWords = 64;
    c.geometry.dataWidth = 8;
    p = MakeProbe(c);
    EXPECT_EQ(p->PageBytes(), 2112u);
    EXPECT_EQ(p->MainBytes(), 2048u);
    EXPECT_EQ(p->WordSize(), 1u);
}

// Initialize() is not called here: these answers must not depend on it. Null tables and null
// pointers are passed on purpose, since the defaults have to give their fixed answer without using
// them.
TEST_F(Base, DefaultsCauseNoMarkingAndNoPreProgramming) {
    Probe* p = MakeProbe(SchemeCase());
    int counts[4] = {};
    u32* lists[4] = {};
    int pages = 0;
    u32 aux = 0;
    u16 words[2] = {};
    u16* tables[4] = {};
    int block = 0, page = 0;
    u32 value = 0;
    EXPECT_EQ(p->GetBlocksToMarkBad(counts, lists, nullptr, &pages), 2);
    // All bits set means there is no block to pre-program, as 0 would be a valid block number; the
    // count on the next line agrees with it.
    EXPECT_EQ(p->GetPreProgBlock(0, &aux), 0xFFFFFFFFu);
    EXPECT_EQ(p->GetNumBlocksPreProg(), 0);
    EXPECT_EQ(p->FillBadBlocksWithZeros(), 0);
    EXPECT_EQ(p->EraseBadBlockBeforeFillWithZeros(), 0);
    EXPECT_EQ(p->HasSpecialBBmark(), 0);
    EXPECT_EQ(p->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(p->BBMDisturbBlankCheck(), 0);
    EXPECT_EQ(p->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(p->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(p->BB_MarkQueryPage(0, 0, page, words, words), 0);
    EXPECT_EQ(p->BB_MarkAnalyzePageResult(0, 0, words), 0xFF00);
    EXPECT_EQ(p->BB_MarkGetNumPages(0), 0);
    EXPECT_EQ(p->BB_TableQueryPage(0, block, page), 0);
    EXPECT_EQ(p->BB_TableAnalyzeResult(0, tables), 0);
    EXPECT_EQ(p->BB_TableGetNumPages(), 0);
    EXPECT_EQ(p->BB_GetBadBlockInfo(nullptr), 0);
    EXPECT_EQ(p->GetPIValue(&value, 0), 0);
    EXPECT_EQ(p->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(p->NeedBBMStyleErase(), 0);
    // Here -1 is the default answer, distinct from 0, which would read as no error bits allowed.
    EXPECT_EQ(p->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(p->TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_EQ(p->GetBadBlockMarkOffset(), 0u);
    EXPECT_EQ(p->ReportBackBadBlock(nullptr), 0);
    // Must cope with the zero counts and null lists that the default GetBlocksToMarkBad() was
    // given.
    p->CleanUpGetBlocksToMarkBad(counts, lists);
}

// Both entry points that touch the per-socket lists raise host error 32 until Initialize() has
// run, so the order is Initialize(), NewDevicesNotify(), then ReportBadBlock() for each block.
TEST_F(Base, ListsNeedInitialize) {
    Probe* p = MakeProbe(SchemeCase());
    auto e = EXPECT_HOST_ERROR(p->NewDevicesNotify(), 32);
    EXPECT_EQ(e.message, "not intialized");
    e = EXPECT_HOST_ERROR(p->ReportBadBlock(1, 5), 32);
    EXPECT_EQ(e.message, "not intialized");
}

TEST_F(Base, RequiredGoodAreaMustFitTheDevice) {
    SchemeCase c;
    c.geometry.devBlocks = 4096;
    // 4090 + 10 = 4100 runs past the 4096 blocks of the device, so Initialize() raises error 553.
    c.features = {{"Required good block area: Start block", 4090}, {"Required good block area: Number of blocks", 10}};
    Probe* p = MakeProbe(c);
    auto e = EXPECT_HOST_ERROR(p->Initialize(), 553);
    EXPECT_EQ(e.message, "NeededGoodBlock area exceeds device size.");
    Destroy();
    // 4086 + 10 = 4096 ends exactly at the device's end and is accepted: the last block of the
    // area is 4095.
    c.features["Required good block area: Start block"] = 4086;
    p = MakeProbe(c);
    p->Initialize();
    EXPECT_EQ(p->AreaStart(), 4086u);
    EXPECT_EQ(p->AreaSize(), 10u);
}

TEST_F(Base, SpareAreaSettingIsPosted) {
    // Indexed by the setting's value; the last entry is the text for values without a name. The
    // strings are compared with the posted event letter by letter, spelling included.
    const char* names[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31", "unkonw option"};
    for (u32 v = 0; v <= 6; ++v) {
        SchemeCase c;
        // Values 0 to 5 go in as they are. The seventh round sends 9 to reach the branch for
        // unknown values.
        c.features = {{"Spare area", v == 6 ? 9 : v}};
        Probe* p = MakeProbe(c);
        p->Initialize();
        ExpectEventLog({std::string("Spare Area settings = ") + names[v]});
        EXPECT_TRUE(trace().Contains(
            "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n"));
        Destroy();
    }
    // Without the feature there is neither an event nor the note about the spare area. The
    // negative trace check relies on the notes of the loop above no longer being in the trace.
    MakeProbe(SchemeCase())->Initialize();
    ExpectEventLog({});
    EXPECT_FALSE(trace().Contains(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n"));
    EXPECT_TRUE(trace().Contains("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n"));
}

TEST_F(Base, TooManyBadBlocksAreListedUpToTheCapacity) {
    SchemeCase c;
    c.geometry.devBlocks = 512;
    c.geometry.maxBad = 80;
    // Blocks 101 to 185, five more than the allowed 80 and four more than the table can hold.
    for (u32 b = 1; b <= 85; ++b) c.badBlocks[0].push_back(100 + b);
    Probe* p = MakeProbe(c);
    p->Initialize();
    p->NewDevicesNotify();
    for (u32 b : c.badBlocks[0]) p->ReportBadBlock(1, b);
    // The table holds one block more than maxBad, 80 + 1 = 81, which lets the later check tell a
    // full list from one that is over the limit.
    EXPECT_EQ(p->Listed(0), 81u);
    EXPECT_EQ(p->Found(0), 85u);
    p->PostBadBlockInfo();
    std::string summary;
    // Puts the cut summary of Skt4 together again. The line starting with Skt4 opens it, later
    // pieces start with a space and not with Skt, and the summaries of the other sockets are
    // passed over.
    for (const auto& line : EventLog())
        if (line.rfind("Skt4", 0) == 0 || (!summary.empty() && line.rfind("Skt", 0) != 0)) summary += line;
    EXPECT_EQ(summary.rfind("Skt4 bad blocks= <85> found(only 81 listed) 101, 102,", 0), 0u) << summary;
    // 81 listed blocks starting at 101 end at 181; 182 was counted but not listed.
    EXPECT_NE(summary.find(" 181,"), std::string::npos);
    EXPECT_EQ(summary.find(" 182,"), std::string::npos);

    EXPECT_EQ(p->BadBlocksReadNotify(), 0);
    // The number comes from the list and not from the found count: 81 listed blocks give 82,
    // although 85 were found.
    EXPECT_EQ(EventLog().back(), "To many bad blocks on Skt4, need:82 blocks");
    // After the failure is reported the list is clipped to maxBad, and GetBadBlockTable() below
    // hands out the clipped count too.
    EXPECT_EQ(p->Listed(0), 80u);
    // The second value is the socket as a bit, 1 for index 0, 2 for index 1, 4 for index 2 and 8
    // for index 3.
    ExpectFailures({{6, 1, 0, 1}});
    u32* table = nullptr;
    EXPECT_EQ(p->GetBadBlockTable(0, &table), 80u);
}

// Bad blocks are given by socket index, while messages use the user's number: index 0 is Skt4 and
// index 3 is Skt1. An areaSize of 0 leaves no area to check.
struct CheckCase {
    const char* name;
    std::array<std::vector<u32>, 4> bad;
    u32 areaStart, areaSize;
    bool refuse;
    int result;
    std::vector<std::string> messages;
    std::vector<FailureExpect> failures;
};

TEST_F(Base, ChecksFailEachSocketOnItsOwn) {
    // Start 10 with 5 blocks covers 10 to 14, so 14 fails while 9 and 15 pass. With two bad
    // sockets both are reported before the refusal is returned, and a socket with hits at 0, 10
    // and 11 is reported just once.
    const CheckCase cases[] = {
        {"block 0 on socket index 3", {{{5}, {}, {}, {0, 7}}}, 0, 0, false, 0, {"Block 0 is bad on Skt1"}, {{6, 8, 0, 1}}},
        {"area 10-14: 14 fails", {{{}, {14}, {}, {}}}, 10, 5, false, 0,
         {"Bad block in Required good block area on Skt3"}, {{6, 2, 0, 1}}},
        {"area 10-14: 15 passes", {{{}, {15}, {9}, {}}}, 10, 5, false, 0, {}, {}},
        {"refused", {{{}, {}, {12}, {}}}, 10, 5, true, 1, {"Bad block in Required good block area on Skt2"},
         {{6, 4, 0, 1}}},
        {"two sockets, one refusal is enough", {{{0}, {}, {}, {3, 11}}}, 10, 5, true, 1,
         {"Block 0 is bad on Skt4", "Bad block in Required good block area on Skt1"}, {{6, 1, 0, 1}, {6, 8, 0, 1}}},
        {"first listed hit names the socket once", {{{0, 10, 11}, {}, {}, {}}}, 10, 5, false, 0,
         {"Block 0 is bad on Skt4"}, {{6, 1, 0, 1}}},
    };
    for (const auto& cc : cases) {
        SchemeCase c;
        c.name = cc.name;
        c.badBlocks = cc.bad;
        c.refuseFailures = cc.refuse;
        c.features = {{"Required good block area: Start block", cc.areaStart},
                      {"Required good block area: Number of blocks", cc.areaSize}};
        MakeProbe(c);
        Initialize();
        EXPECT_EQ(PowerUp(), cc.result) << cc.name;
        std::vector<std::string> checks;
        // Drops the summary by its prefix. The check messages also name a socket, but at their
        // end, so only a match at position 0 may count.
        for (const auto& line : EventLog())
            if (line.rfind("Skt", 0) != 0) checks.push_back(line);
        EXPECT_EQ(checks, cc.messages) << cc.name;
        ExpectFailures(cc.failures);
        Destroy();
    }
}

// One line per socket in index order, so from Skt4 down to Skt1, with the count padded to two
// places. A disabled socket shows the word in place of its count but still lists its blocks.
TEST_F(Base, SummaryLines) {
    SchemeCase c;
    c.badBlocks = {{{}, {12, 40}, {3}, {7, 8, 9}}};
    c.disabledSockets = 0x2;  // socket index 1
    MakeProbe(c);
    Initialize();
    PowerUp();
    ExpectEventLog({"Skt4 bad blocks= < 0>", "Skt3 bad blocks= <disabled>  12, 40,", "Skt2 bad blocks= < 1> 3,",
                    "Skt1 bad blocks= < 3> 7, 8, 9,"});
}

TEST_F(Base, LongSummaryIsCutAfterCommas) {
    SchemeCase c;
    c.geometry.devBlocks = 2048;
    c.geometry.maxBad = 50;
    // 47 blocks stay below maxBad, so no failure message adds to the log and its size can be
    // checked exactly.
    for (u32 b = 1000; b < 1047; ++b) c.badBlocks[0].push_back(b);
    MakeProbe(c);
    Initialize();
    PowerUp();
    std::string whole = "Skt4 bad blocks= <47>";
    for (u32 b = 1000; b < 1047; ++b) whole += " " + std::to_string(b) + ",";
    // 21 characters of heading and 47 entries of 6 characters: 21 + 282 = 303.
    ASSERT_EQ(whole.size(), 303u);
    auto log = EventLog();
    ASSERT_EQ(log.size(), 7u);  // four pieces and the three other sockets
    // A piece holds at most 85 characters and ends after a comma. The heading and ten entries make
    // 81, an eleventh would make 87. The following pieces take 14 entries, 84 characters, and the
    // last has the remaining 9.
    EXPECT_EQ(log[0], whole.substr(0, 81));
    EXPECT_EQ(log[1], whole.substr(81, 84));
    EXPECT_EQ(log[2], whole.substr(165, 84));
    EXPECT_EQ(log[3], whole.substr(249));
    EXPECT_EQ(log[4], "Skt3 bad blocks= < 0>");
}

TEST_F(Base, LogMessagePieces) {
    Probe* p = MakeProbe(SchemeCase());
    // With no comma to cut at, pieces are cut at the full 85 characters: 85 + 85 + 30. The length
    // of 300 exceeds the text, so output must also stop at the string's end.
    std::string noComma(200, 'x');
    p->MgrLogMsg(&noComma[0], 300);
    std::string shortText = "a, b";
    p->MgrLogMsg(&shortText[0], 300);
    std::string commaFirst = "," + std::string(120, 'y');
    p->MgrLogMsg(&commaFirst[0], 0);  // no length: posted whole
    // Only the first buf_len characters count.
    p->MgrLogMsg(&noComma[0], 85);
    // The last entry is the complete 200 characters: a length of 85 does not exceed one piece, so
    // that call posts its text uncut.
    ExpectEventLog({std::string(85, 'x'), std::string(85, 'x'), std::string(30, 'x'), "a, b", commaFirst, noComma});
}

TEST_F(Base, BadBlockTableCopiesTheListedBlocks) {
    SchemeCase c;
    c.badBlocks = {{{4, 9}, {}, {1, 2, 3}, {}}};
    Probe* p = MakeProbe(c);
    Initialize();
    PowerUp();
    u32* t = nullptr;
    ASSERT_EQ(p->GetBadBlockTable(2, &t), 3u);
    // Entries after the listed blocks read as 0, so the returned count, and not the contents,
    // tells where the list ends.
    EXPECT_EQ(std::vector<u32>(t, t + 9), (std::vector<u32>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(p->GetBadBlockTable(0, &t), 2u);
    // Read after the longer list of socket index 2: the third entry must be 0 and not the 3 seen
    // before.
    EXPECT_EQ(std::vector<u32>(t, t + 4), (std::vector<u32>{4, 9, 0, 0}));
    // A null result pointer and a socket index outside 0 to 3 both raise host error 32 instead of
    // returning a count.
    auto e = EXPECT_HOST_ERROR(p->GetBadBlockTable(0, nullptr), 32);
    EXPECT_EQ(e.message, "assert failed: pBBTable != NULL");
    e = EXPECT_HOST_ERROR(p->GetBadBlockTable(4, &t), 32);
    EXPECT_EQ(e.message, "assert failed: nDUT < MAX_SOCKET_NUM");
}

TEST_F(Base, NewDevicesLeaveNothingOfTheLastSet) {
    SchemeCase c;
    c.badBlocks = {{{4, 9}, {5}, {}, {}}};
    Probe* p = MakeProbe(c);
    Initialize();
    PowerUp();
    // Marks the entry of block 9. The next set has no bad block on this socket, so nothing
    // overwrites the entry and only a real clearing brings it back to 0.
    p->SetAux(0, 1, 77);
    m_case.badBlocks = {{{}, {6}, {}, {}}};
    PowerUp();
    EXPECT_EQ(p->Listed(0), 0u);
    EXPECT_EQ(p->Found(0), 0u);
    EXPECT_EQ(p->Entry(0, 1).aux, 0u);
    EXPECT_EQ(p->Entry(0, 1).blk, 0u);
    EXPECT_EQ(p->Entry(1, 0).blk, 6u);
    EXPECT_EQ(p->Listed(1), 1u);
}

// A whole of 0 describes a single die, checked against limit alone; otherwise the avail and img
// pairs give the begin and end of the die's space and of its image.
struct SizeCase {
    const char* name;
    u64 userDataSize;
    u32 whole, availBeg, availEnd, imgBeg, imgEnd, limit;
    const char* message;  // null: passes
};

TEST_F(Base, UserDataSizeCheck) {
    // Each failing case breaks one limit only. The die's space is end minus begin, 4100 - 100 =
    // 4000 against an image of 4500. The scheme's limit is compared with the die's space, 4000
    // over 3900, and not with the image of 3500. Equal sizes pass.
    const SizeCase cases[] = {
        {"single die within", 4096, 0, 0, 0, 0, 0, 4096, nullptr},
        {"single die over", 5000, 0, 0, 0, 0, 0, 4096,
         "User data image size exceeds maximum available size (5000 bytes provided, 4096 bytes max)"},
        {"whole device over", 9000, 8000, 0, 4000, 0, 3000, 5000,
         "Whole user data image size exceeds whole maximum available size on the devic (9000 bytes provided, 8000 "
         "bytes max)"},
        {"die image over die", 7000, 8000, 100, 4100, 0, 4500, 5000,
         "User data image size for the Die exceeds maximum available size on the Die (4500 bytes provided, 4000 "
         "bytes max)"},
        {"die over the scheme", 7000, 8000, 0, 4000, 0, 3500, 3900,
         "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme "
         "(4000 bytes provided, 3900 bytes max)"},
        {"multi die within", 7000, 8000, 0, 4000, 0, 3500, 4000, nullptr},
    };
    for (const auto& sc : cases) {
        SchemeCase c;
        c.geometry.wholeAvailBytes = sc.whole;
        c.geometry.dieAvailBeg = sc.availBeg;
        c.geometry.dieAvailEnd = sc.availEnd;
        c.geometry.dieImgBeg = sc.imgBeg;
        c.geometry.dieImgEnd = sc.imgEnd;
        Probe* p = MakeProbe(c);
        // Set after MakeProbe(), which replaces the programmer. The flag goes with the value, so
        // the check uses this size.
        host().Config().userDataImageSizeSet = true;
        host().Config().userDataImageSize = sc.userDataSize;
        if (sc.message) {
            auto e = EXPECT_HOST_ERROR(p->UserDataSizeCheck(sc.limit), 41);
            EXPECT_EQ(e.message, sc.message) << sc.name;
        } else {
            // On success the check returns the user data size itself, narrowed to 32 bits.
            EXPECT_EQ(p->UserDataSizeCheck(sc.limit), static_cast<u32>(sc.userDataSize)) << sc.name;
        }
        Destroy();
    }
}

TEST_F(Base, RequiredFeatureReportsTheCallersPlace) {
    SchemeCase c;
    c.features = {{"Blocks of Private Area", 33}};
    Probe* p = MakeProbe(c);
    u32 v = 0;
    p->SFValueGetPrivate("Blocks of Private Area", &v, 10, "bbm/Somewhere.cpp");
    EXPECT_EQ(v, 33u);
    // The file and line passed in end up in the error, so it points to the code that asked for the
    // feature and not to the shared helper.
    auto e = EXPECT_HOST_ERROR(p->SFValueGetPrivate("EFS: Device Start block", &v, 1234, "bbm/Somewhere.cpp"), 553);
    EXPECT_EQ(e.message, "Missing parameter: EFS: Device Start block");
    EXPECT_EQ(e.line, 1234);
    EXPECT_EQ(e.file, "bbm/Somewhere.cpp");
    // Socket numbers run in opposite directions on the two sides: 1 becomes 4 and 4 becomes 1.
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

}  // namespace

// What nandjob reports: socket statuses from the host's failure reports,
// the job's result, report.json and the summary lines.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>
#include "Report.h"

namespace {

using nandjob::Outcome;
using nandjob::SocketRecord;

// Bit i of the module's masks is user socket 4 - i.
const std::vector<sim::FailureReport> kFailures = {
    {3, 0x1, 0xA003, 0xC0, 1},  // socket 4
    {5, 0xA, 0x0001, 0xFF, 1},  // sockets 3 and 1
};

// Checks how the masks in kFailures are shared out. Mask 0x1 has bit 0, which is socket 4. Mask
// 0xA has bits 1 and 3, which are sockets 3 and 1. Bit 2 is in neither mask, so socket 2 gets no
// failures, and its rows show what the enabled and stopped flags do on their own.
TEST(Report, SocketRecords) {
    struct Case {
        u32 socket;
        bool enabled, dropped, stoppedEarly;
        std::vector<u32> operations;  // of its failures
        bool failed, unfinished;
    };
    const Case cases[] = {
        {4, true, true, false, {3}, true, false},
        {3, true, true, false, {5}, true, false},
        {1, true, true, true, {5}, true, false},
        {2, true, false, false, {}, false, false},
        {2, true, false, true, {}, true, true},    // still in when the job stopped
        {2, false, false, true, {}, false, false},  // never took part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("socket " + std::to_string(c.socket) + (c.stoppedEarly ? " stopped" : ""));
        SocketRecord r = nandjob::MakeSocketRecord(c.socket, c.enabled, {7}, kFailures, c.dropped, c.stoppedEarly);
        std::vector<u32> ops;
        // The two reports differ in their operation number, 3 and 5, so that number is enough to
        // tell which of them the record took.
        for (const auto& f : r.failures) ops.push_back(f.operation);
        EXPECT_EQ(ops, c.operations);
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.unfinished, c.unfinished);
        EXPECT_EQ(r.badBlocks, std::vector<u32>{7});
    }
}

// Makes four records without failures, with socket 2 disabled. When stoppedEarly is set, the
// enabled ones still count as failed, because they were in the job when it stopped.
Outcome FourSockets(bool stoppedEarly) {
    Outcome o;
    for (u32 s = 1; s <= 4; ++s)
        o.sockets[s - 1] = nandjob::MakeSocketRecord(s, s != 2, {}, {}, false, stoppedEarly);
    return o;
}

TEST(Report, ResultAndExitStatus) {
    Outcome pass = FourSockets(false);
    pass.operations = {{"initialize", true, 0}, {"erase", true, 0}};
    Outcome socketFailed = pass;
    // Only the record of socket 4 changes. No operation failed, so the result "fail" has to come
    // from the socket alone.
    socketFailed.sockets[3] = nandjob::MakeSocketRecord(4, true, {}, kFailures, true, false);
    Outcome operationFailed = FourSockets(true);
    operationFailed.operationFailed = true;
    operationFailed.operations = {{"verify", true, 11}};
    Outcome error = FourSockets(true);
    error.hasError = true;
    // The host error carries no message here. The words in parentheses in the expected summary
    // therefore go with code 33 and not with a text given in this test.
    error.error.host = sim::HostError(33, 40, "include/FlashAlg64", "", false);
    error.error.fromHost = true;
    error.error.during = "power_up";

    struct Case {
        const Outcome* o;
        const char* result;
        int exit;
        const char* summaryLine;
    };
    // The last row shows the precedence: its enabled sockets count as failed too, yet the result
    // is "error" with exit status 2.
    const Case cases[] = {
        {&pass, "pass", 0, "result: pass\n"},
        {&socketFailed, "fail", 1, "result: fail\n"},
        {&operationFailed, "fail", 1, "result: fail (verify answered 11: verify failure)\n"},
        {&error, "error", 2,
         "result: error 33 during power_up at include/FlashAlg64 line 40 (operation not supported by this "
         "algorithm)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_STREQ(nandjob::ResultName(*c.o), c.result);
        EXPECT_EQ(nandjob::ExitStatus(*c.o), c.exit);
        std::ostringstream out;
        nandjob::WriteSummary(*c.o, "outdir", out);
        // Searched for and not compared whole, because the summary holds other lines around the
        // result.
        EXPECT_NE(out.str().find(c.summaryLine), std::string::npos) << out.str();
        EXPECT_EQ(nlohmann::json::parse(nandjob::ReportJson(*c.o))["result"], c.result);
    }
}

TEST(Report, JsonOfEveryField) {
    Outcome o;
    for (u32 s = 1; s <= 4; ++s)
        o.sockets[s - 1] = nandjob::MakeSocketRecord(s, s != 2, s == 3 ? std::vector<u32>{5, 77} : std::vector<u32>{},
                                                     kFailures, s != 2, true);
    // Set for socket 3 only. The other sockets keep the unset state, which the report must show as
    // null and not as 0.
    o.sockets[2].blocksWritten = 3;
    o.operations = {{"initialize", true, 0}, {"program", false, 0}};
    o.hasError = true;
    o.error.fromHost = true;
    o.error.host = sim::HostError(553, 120, "bbm/Bad\\Block.cpp", "Missing \"x\"\n\t\x01\xE9", true);
    o.error.during = "program";

    nlohmann::json r = nlohmann::json::parse(nandjob::ReportJson(o));
    EXPECT_EQ(r["result"], "error");
    const nlohmann::json& e = r["error"];
    EXPECT_EQ(e["code"], 553);
    EXPECT_EQ(e["line"], 120);
    EXPECT_EQ(e["file"], "bbm/Bad\\Block.cpp");
    // The message has the single byte E9, and the parsed report holds its UTF-8 form, C3 A9.
    EXPECT_EQ(e["message"], "Missing \"x\"\n\t\x01\xC3\xA9");  // Latin-1
    EXPECT_EQ(e["during"], "program");
    ASSERT_EQ(r["operations"].size(), 2u);
    EXPECT_EQ(r["operations"][0]["name"], "initialize");
    EXPECT_EQ(r["operations"][0]["result"], 0);
    // The second operation never finished, so its stored 0 must not appear. The first one did
    // finish with 0, and there the number is reported.
    EXPECT_TRUE(r["operations"][1].at("result").is_null());

    const nlohmann::json& sockets = r["sockets"];
    ASSERT_EQ(sockets.size(), 4u);
    EXPECT_EQ(sockets[1]["socket"], 2);
    EXPECT_FALSE(sockets[1]["enabled"].get<bool>());
    EXPECT_TRUE(sockets[1].at("status").is_null());
    EXPECT_EQ(sockets[2]["status"], "fail");
    ASSERT_EQ(sockets[2]["bad_blocks"].size(), 2u);
    EXPECT_EQ(sockets[2]["bad_blocks"][1], 77);
    EXPECT_EQ(sockets[2]["blocks_written"], 3);
    // at() throws when the member is missing, so this asks for the key to be present with a null
    // value. Leaving it out would not do.
    EXPECT_TRUE(sockets[0].at("blocks_written").is_null());  // not known
    const nlohmann::json& f = sockets[3]["failures"];
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0]["operation"], 3);
    EXPECT_EQ(f[0]["address"], 0xA003);
    EXPECT_EQ(f[0]["expected"], 0xC0);
    EXPECT_EQ(sockets[0]["failures"][0]["operation"], 5);

    // A message-less error and the runner's own errors give nulls.
    o.error.host = sim::HostError(33, 40, "include/FlashAlg64", "", false);
    EXPECT_TRUE(nlohmann::json::parse(nandjob::ReportJson(o))["error"].at("message").is_null());
    // The host error is still filled in with code 33. Once fromHost is false, the report must
    // ignore it and use the runner's own message.
    o.error.fromHost = false;
    o.error.message = "the module did not answer signal 3";
    nlohmann::json runner = nlohmann::json::parse(nandjob::ReportJson(o))["error"];
    EXPECT_TRUE(runner.at("code").is_null());
    EXPECT_EQ(runner["message"], "the module did not answer signal 3");
    // The other error fields keep their contents, and hasError alone decides whether the report
    // shows them.
    o.hasError = false;
    EXPECT_TRUE(nlohmann::json::parse(nandjob::ReportJson(o)).at("error").is_null());
}

TEST(Report, SummaryLines) {
    Outcome o;
    // Mask 0x8 is bit 3, which is socket 1. Five equal failures are more than the summary spells
    // out: it prints three and then "and 2 more".
    std::vector<sim::FailureReport> many(5, sim::FailureReport{3, 0x8, 0xA003, 0xC0, 1});
    o.sockets[0] = nandjob::MakeSocketRecord(1, true, {5, 77}, many, true, false);
    o.sockets[1] = nandjob::MakeSocketRecord(2, false, {}, {}, false, false);
    o.sockets[2] = nandjob::MakeSocketRecord(3, true, {}, {}, false, false);
    o.sockets[2].blocksWritten = 4;
    o.sockets[3] = nandjob::MakeSocketRecord(4, true, {}, {{9, 0x1, 0, 1, 1}}, true, false);
    // These flags decide which files the last line names: socket1.bin and socket4.bin, while
    // haveRead adds read.bin.
    o.dumped[0] = o.dumped[3] = true;
    o.haveRead = true;
    std::ostringstream out;
    nandjob::WriteSummary(o, "outdir", out);
    // The address 0xA003 is shown split up: 0xA is block 10, and the low digits are page 3.
    const std::string f = "program at 0x0000A003 (block 10 page 3), expected 0x00C0";
    EXPECT_EQ(out.str(),
              "socket 1: fail, bad blocks 5 77, 5 failures: " + f + "; " + f + "; " + f + "; and 2 more\n"
              "socket 2: disabled\n"
              "socket 3: pass, bad blocks none, blocks written 4, no failures\n"
              "socket 4: fail, bad blocks none, 1 failure: operation 9 at 0x00000000 (block 0 page 0), expected "
              "0x0001\n"
              "result: fail\n"
              "outputs in outdir: report.json, eventlog.txt, socket1.bin, socket4.bin, read.bin\n");
}

// The module's texts reach report.json as Latin-1, escaped to ASCII.
TEST(Report, JsonTexts) {
    // Each pair is the text as the module gives it and the UTF-8 expected after parsing. Every
    // byte counts as one character, so byte 80 becomes C2 80.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"q\"b\\", "q\"b\\"},
        {"\b\f\n\r\t\x01\x1f", "\b\f\n\r\t\x01\x1f"},
        {"\x7f\x80\xff", "\x7f\xC2\x80\xC3\xBF"},
        {"\xC3\xA9", "\xC3\x83\xC2\xA9"},  // not taken for UTF-8
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    Outcome o;
    o.hasError = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        o.error.message = c.first;
        const std::string text = nandjob::ReportJson(o);
        // Line breaks are the only control characters allowed in the report. Bytes from 0x7F up
        // fail whether char is signed or not: as negative values they miss the first test, as
        // large ones the second.
        for (char ch : text) EXPECT_TRUE(ch >= 0x20 ? ch < 0x7F : ch == '\n') << static_cast<int>(ch);
        EXPECT_EQ(nlohmann::json::parse(text)["error"]["message"], c.second);
    }
}

}  // namespace

namespace {

// Follows the module's log lines into the records. The list for socket 1 goes on in the next line,
// which starts with a space: three numbers and then five make the eight listed. The line about the
// scheme must not add to any list.
TEST(Report, ModuleScanLinesGiveEachSocketsFoundBadBlocks) {
    SocketRecord sockets[4];
    for (u32 s = 1; s <= 4; ++s) sockets[s - 1].socket = s;
    std::vector<std::string> log = {
        "Skt4 bad blocks= < 2> 3, 6,",
        "Skt3 bad blocks= < 0>",
        "Skt2 bad blocks= <disabled> ",
        "Skt1 bad blocks= < 9> found(only  8 listed) 100, 101, 102,",
        " 103, 104, 105, 106, 107,",
        "Bad blocking scheme = Skip Bad Blocks",
        "Skt4 bad blocks= < 1> 7,",  // a later scan replaces the earlier list
    };
    nandjob::ApplyScanLines(log, sockets);
    // The first scan gave 3 and 6. Only the 7 of the second one may remain.
    EXPECT_EQ(sockets[3].foundBadBlocks, (std::vector<u32>{7}));
    // An empty list together with the scanned flag means that the module looked and found nothing.
    EXPECT_TRUE(sockets[2].scanned);
    EXPECT_TRUE(sockets[2].foundBadBlocks.empty());
    EXPECT_TRUE(sockets[1].scanned);
    EXPECT_EQ(sockets[0].foundBadBlocks, (std::vector<u32>{100, 101, 102, 103, 104, 105, 106, 107}));

    Outcome o;
    for (int i = 0; i < 4; ++i) o.sockets[i] = sockets[i];
    o.sockets[3].enabled = true;
    // The job's own list differs from what the scan found, and the summary has to name both.
    o.sockets[3].badBlocks = {3, 6};
    std::ostringstream out;
    nandjob::WriteSummary(o, "out", out);
    EXPECT_NE(out.str().find("socket 4: pass, bad blocks 3 6 (the module found 7)"), std::string::npos) << out.str();
    nlohmann::json r = nlohmann::json::parse(nandjob::ReportJson(o));
    EXPECT_EQ(r["sockets"][3]["found_bad_blocks"], nlohmann::json::array({7}));
    EXPECT_TRUE(r["sockets"][0].at("found_bad_blocks").is_array());
}

}  // namespace

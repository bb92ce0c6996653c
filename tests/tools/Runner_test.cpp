// nandjob end to end: the real module on the stand-in programmer, run
// in-process through the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "JobFile.h"
#include "JsonCheck.h"
#include "Runner.h"

namespace {

namespace fs = std::filesystem;

class Nandjob : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / (std::string("nandjob_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteFile(dir / "image.bin", std::string(nandjob::BlockBytes(), '\x5A'));
    }
    void TearDown() override { fs::remove_all(dir); }

    static void WriteFile(const fs::path& path, const std::string& text) {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return nandjob::NandjobMain(args, out, err);
    }
    int RunJobText(const std::string& text) {
        WriteFile(dir / "job.toml", text);
        return Run({"run", (dir / "job.toml").string(), "--out", (dir / "out").string(), "--trace",
                    (dir / "trace.txt").string()});
    }
    jsoncheck::Value Report() { return jsoncheck::Parse(ReadFile(dir / "out" / "report.json")); }

    fs::path dir;
    std::ostringstream out, err;
};

const char kJob[] =
    "image = \"image.bin\"\n"
    "operations = [\"power_up\", \"id_check\", \"erase\", \"program\", \"verify\", \"power_down\"]\n"
    "[features]\n"
    "\"Bad block handling type\" = 1\n"
    "[sockets.1]\n"
    "bad_blocks = [5, 77]\n"
    "[sockets.3]\n"
    "enabled = false\n";

// Every operation still raises 33 "not supported": the job stops at its first.
TEST_F(Nandjob, ErrorEndsTheJob) {
    fs::create_directories(dir / "out");
    WriteFile(dir / "out" / "read.bin", "stale");

    EXPECT_EQ(RunJobText(kJob), nandjob::kExitError) << err.str();
    EXPECT_EQ(err.str(), "");
    jsoncheck::Value r = Report();
    EXPECT_EQ(r["result"].string, "error");
    EXPECT_EQ(r["error"]["code"].integer, 33);
    EXPECT_EQ(r["error"]["file"].string, "include/FlashAlg64");
    EXPECT_GT(r["error"]["line"].integer, 0);
    EXPECT_TRUE(r["error"]["message"].IsNull());
    EXPECT_EQ(r["error"]["during"].string, "power_up");
    ASSERT_EQ(r["operations"].items.size(), 2u);
    EXPECT_EQ(r["operations"][0]["name"].string, "initialize");
    EXPECT_EQ(r["operations"][0]["result"].integer, 0);
    EXPECT_EQ(r["operations"][1]["name"].string, "power_up");
    EXPECT_TRUE(r["operations"][1]["result"].IsNull());
    ASSERT_EQ(r["sockets"].items.size(), 4u);
    EXPECT_EQ(r["sockets"][0]["bad_blocks"][1].integer, 77);
    EXPECT_EQ(r["sockets"][0]["status"].string, "fail");
    EXPECT_FALSE(r["sockets"][2]["enabled"].boolean);
    EXPECT_TRUE(r["sockets"][2]["status"].IsNull());

    EXPECT_TRUE(fs::exists(dir / "out" / "eventlog.txt"));
    EXPECT_FALSE(fs::exists(dir / "out" / "read.bin"));
    EXPECT_NE(ReadFile(dir / "trace.txt").find("LmAlgInit():  Sent ptr to KVAlgorithm."), std::string::npos);
    EXPECT_NE(out.str().find("socket 3: disabled\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("result: error 33 during power_up at include/FlashAlg64 line"), std::string::npos)
        << out.str();
}

// Each operation reaches its own slot: the requests go to the image-paging
// operations, not to FlashAlg's request-less ones.
TEST_F(Nandjob, EachOperationReachesItsSlot) {
    std::vector<s64> lines;
    for (const char* op : {"power_up", "id_check", "blank_check", "erase", "program", "verify", "read", "power_down"}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(RunJobText("image = \"image.bin\"\noperations = [\"" + std::string(op) + "\"]\n"),
                  nandjob::kExitError);
        jsoncheck::Value e = Report()["error"];
        EXPECT_EQ(e["code"].integer, 33);
        EXPECT_EQ(e["file"].string, "include/FlashAlg64");
        EXPECT_EQ(e["during"].string, op);
        for (s64 seen : lines) EXPECT_NE(e["line"].integer, seen);
        lines.push_back(e["line"].integer);
    }
}

// With the stand-in's ExceptionThrow returning, today's operations answer
// their fail values instead of raising: the job stops at the first operation
// that does not pass, and the sockets still in it fail.
TEST_F(Nandjob, OperationResultsDecideTheJob) {
    using nandjob::Operation;
    struct Case {
        std::vector<Operation> ops;
        int exit;
        std::string result;
        std::vector<std::pair<std::string, int>> operations;
        std::string summary;
    };
    const Case cases[] = {
        {{Operation::PowerUp, Operation::PowerDown}, 0, "pass",
         {{"initialize", 0}, {"power_up", 0}, {"power_down", 0}}, "result: pass\n"},
        {{Operation::PowerUp, Operation::IdCheck, Operation::Erase}, 1, "fail",
         {{"initialize", 0}, {"power_up", 0}, {"id_check", 0}}, "result: fail (id_check answered 0: "},
        {{Operation::Erase, Operation::Verify}, 1, "fail", {{"initialize", 0}, {"erase", 2}},
         "result: fail (erase answered 2: address or busy failure)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        nandjob::Job job;
        job.operations = c.ops;
        job.config.image.assign(nandjob::BlockBytes(), 0x5A);
        job.config.exceptionReturns = true;
        job.config.socketEnabled[1] = false;
        nandjob::RunOptions options;
        options.jobPath = "job.toml";
        options.outDir = (dir / "out").string();
        out.str("");
        EXPECT_EQ(nandjob::RunLoadedJob(job, options, out, err), c.exit);
        EXPECT_NE(out.str().find(c.summary), std::string::npos) << out.str();
        jsoncheck::Value r = Report();
        EXPECT_EQ(r["result"].string, c.result);
        EXPECT_TRUE(r["error"].IsNull());
        std::vector<std::pair<std::string, int>> ops;
        for (const auto& op : r["operations"].items)
            ops.emplace_back(op["name"].string, static_cast<int>(op["result"].integer));
        EXPECT_EQ(ops, c.operations);
        for (int s : {0, 2, 3}) EXPECT_EQ(r["sockets"][s]["status"].string, c.result);
        EXPECT_TRUE(r["sockets"][1]["status"].IsNull());
    }
}

TEST_F(Nandjob, UnusableJobFiles) {
    const std::string job = (dir / "job.toml").string();
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"image = \"image.bin\"\noperations = []\n[parameters]\nfpga = \"fast\"\n",
         job + ":4: \"fpga\" must be \"standard\", \"state-machine\" or \"streaming\""},
        {"image = \"missing.bin\"\noperations = []\n",
         job + ": cannot read the image \"" + (dir / "missing.bin").string() + "\": No such file or directory"},
        {"image = \".\"\noperations = []\n", job + ": cannot read the image \"" + (dir / ".").string() + "\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunJobText(c.text), nandjob::kExitUsage);
        EXPECT_EQ(err.str().rfind("nandjob: " + c.message, 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(fs::exists(dir / "out" / "report.json"));
    }
    fs::remove(dir / "job.toml");
    EXPECT_EQ(Run({"run", job}), nandjob::kExitUsage);
    EXPECT_EQ(err.str(), "nandjob: " + job + ": cannot read the job file: No such file or directory\n");
}

TEST_F(Nandjob, CommandLine) {
    WriteFile(dir / "job.toml", kJob);
    WriteFile(dir / "file", "");
    const std::string job = (dir / "job.toml").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string firstLine;  // of stdout for 0, of stderr otherwise
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: nandjob run JOB.toml [--out DIR] [--trace FILE]"},
        {{}, 64, "nandjob: no command"},
        {{"frob"}, 64, "nandjob: unknown command \"frob\""},
        {{"run"}, 64, "nandjob: no job file"},
        {{"run", job, "--bogus"}, 64, "nandjob: unknown option \"--bogus\""},
        {{"run", job, "--out"}, 64, "nandjob: --out needs a value"},
        {{"run", job, job}, 64, "nandjob: more than one job file"},
        {{"run", job, "--out", (dir / "file").string()}, 64,
         "nandjob: cannot create the output folder \"" + (dir / "file").string() + "\""},
        {{"run", job, "--out", (dir / "out").string(), "--trace", (dir / "no" / "such" / "t.txt").string()}, 64,
         "nandjob: cannot write the trace file \"" + (dir / "no" / "such" / "t.txt").string() + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        EXPECT_EQ(Run(c.args), c.exit);
        const std::string text = c.exit == 0 ? out.str() : err.str();
        EXPECT_EQ(text.substr(0, text.find('\n')).rfind(c.firstLine, 0), 0u) << text;
    }
    // The default output folder is ./nandjob-out.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(Run({"run", "job.toml"}), nandjob::kExitError);
    EXPECT_TRUE(fs::exists(dir / "nandjob-out" / "report.json"));
    fs::current_path(cwd);
}

}  // namespace

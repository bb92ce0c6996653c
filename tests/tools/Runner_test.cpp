// nandjob end to end: the real module on the stand-in programmer, run
// in-process through the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "JobFile.h"
#include "SAM_KA300U013A_FBGA137.h"
#include <nlohmann/json.hpp>
#include "Runner.h"

namespace {

namespace fs = std::filesystem;

// Runs whole jobs through nandjob in this process and checks what they leave behind: exit status,
// printed text, report, dumps and trace. Before each test the fixture shrinks the global
// alg_params and writes an image into a fresh folder, and afterwards it puts both back. Tests
// mostly go through RunJobText, which writes the job file and calls Run, and then read the results
// with Report and ReadFile. Runs within one test share the output folder, so a later run meets the
// files of an earlier one.
class Nandjob : public ::testing::Test {
protected:
    void SetUp() override {
        // A device of few blocks keeps every whole-device step short.
        m_savedParams = alg_params;
        // The device and the image get the same block count. The parameters are global, so they
        // must already be saved at this point.
        alg_params.dev_blocks = alg_params.img_blocks = kBlocks;
        alg_params.blk_bad_max = 2;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test runs of several build trees apart.
        dir = fs::path(::testing::TempDir()) / (std::string("nandjob_") + info->test_suite_name() + "_" + info->name() +
                                                "_" + std::to_string(::getpid()));
        // A run that was killed may have left a folder with the same name. Its files could satisfy
        // checks that this run should fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Two blocks, every page different; the spare areas stay erased, so
        // the image carries no bad-block marks.
        image.assign(2 * nandjob::BlockBytes(), '\xFF');
        // Fills the main area only. The product i * 7 alone repeats every 256 bytes, and the
        // second term shifts the pattern: i = 0 gives 0, while i = 4096 gives 28672 + 1, which is
        // 1 as a byte.
        for (size_t i = 0; i < image.size(); ++i)
            if (i % nandjob::PageBytes() < nandjob::MainBytes()) image[i] = static_cast<char>(i * 7 + i / 4096);
        WriteFile(dir / "image.bin", image);
    }
    void TearDown() override {
        fs::remove_all(dir);
        // Other tests in this process use the same global, so the small device must not outlast
        // this test.
        alg_params = m_savedParams;
    }

    // Binary mode keeps the bytes as they are. The stream closes when the function returns, so the
    // content is on file before a job reads it.
    static void WriteFile(const fs::path& path, const std::string& text) {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    // A missing file reads as an empty string without an error. A comparison with "" therefore
    // holds for an absent file as well as for an empty one.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Clears both streams first, so that after several runs in one test they hold only the text of
    // the last.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return nandjob::NandjobMain(args, out, err);
    }
    // The trace goes next to the output folder and not into it. The job file lies in the test
    // folder too, so "image.bin" in a job finds the image written there.
    int RunJobText(const std::string& text) {
        WriteFile(dir / "job.toml", text);
        return Run({"run", (dir / "job.toml").string(), "--out", (dir / "out").string(), "--trace",
                    (dir / "trace.txt").string()});
    }
    // If the run wrote no report, the text is empty and the parser throws, which fails the test.
    nlohmann::json Report() { return nlohmann::json::parse(ReadFile(dir / "out" / "report.json")); }
    // The cast makes the product a size_t before it can wrap in 32 bits. A block that starts
    // beyond the end of the bytes makes substr throw.
    std::string Block(const std::string& bytes, u32 block) {
        return bytes.substr(static_cast<size_t>(block) * nandjob::BlockBytes(), nandjob::BlockBytes());
    }

    static const u32 kBlocks = 8;
    fs::path dir;
    std::string image;
    std::ostringstream out, err;

private:
    StdNandParamsPins m_savedParams;
};

// Gives the sockets different starting points: 1 has bad blocks that the job can skip, 2 has a bad
// block 0, 3 is disabled and 4 has no bad blocks.
const char kJob[] =
    "image = \"image.bin\"\n"
    "operations = [\"power_up\", \"id_check\", \"erase\", \"program\", \"verify\", \"power_down\"]\n"
    "[features]\n"
    "\"Bad block handling type\" = 1\n"
    "[parameters]\n"
    "fpga = \"standard\"\n"
    "[sockets.1]\n"
    "bad_blocks = [1, 5]\n"
    "[sockets.2]\n"
    "bad_blocks = [0]\n"
    "[sockets.3]\n"
    "enabled = false\n";

// The main job: each socket gets the image's blocks on its good blocks and
// keeps its factory marks; a socket whose block 0 is bad is dropped at
// power-up (the skip scheme needs it good), and the others pass.
TEST_F(Nandjob, JobRunsOnEverySocket) {
    // Plants an old read.bin. This job has no read operation, so the run has to remove the file,
    // or it would pass for a result.
    fs::create_directories(dir / "out");
    WriteFile(dir / "out" / "read.bin", "stale");

    EXPECT_EQ(RunJobText(kJob), nandjob::kExitFail) << err.str();
    EXPECT_EQ(err.str(), "");
    nlohmann::json r = Report();
    EXPECT_EQ(r["result"], "fail");
    EXPECT_TRUE(r.at("error").is_null());
    std::vector<std::pair<std::string, s64>> ops;
    for (const auto& op : r["operations"]) ops.emplace_back(op["name"].get<std::string>(), op["result"].get<s64>());
    // Zero is not the passing answer everywhere: id_check answers 1 and the job carries on to the
    // erase.
    EXPECT_EQ(ops, (std::vector<std::pair<std::string, s64>>{{"initialize", 0},
                                                              {"power_up", 0},
                                                              {"id_check", 1},
                                                              {"erase", 0},
                                                              {"program", 0},
                                                              {"verify", 0},
                                                              {"power_down", 0}}));
    EXPECT_EQ(r["sockets"][0]["status"], "pass");
    // The count covers the blocks of the image, two here, and not the bad block skipped between
    // them.
    EXPECT_EQ(r["sockets"][0]["blocks_written"], 2);
    EXPECT_EQ(r["sockets"][1]["status"], "fail");
    // The summary checked further down names this operation 6 as "read".
    EXPECT_EQ(r["sockets"][1]["failures"][0]["operation"], 6);
    EXPECT_FALSE(r["sockets"][2]["enabled"].get<bool>());
    EXPECT_EQ(r["sockets"][3]["status"], "pass");

    const std::string s1 = ReadFile(dir / "out" / "socket1.bin"), s4 = ReadFile(dir / "out" / "socket4.bin");
    // The dump stops after the last block that is not erased. Block 5 holds only its mark but
    // still counts, so blocks 0 to 5 are written and 6 and 7 are left out.
    ASSERT_EQ(s1.size(), 6 * nandjob::BlockBytes());  // up to the marked block 5
    EXPECT_EQ(Block(s1, 0), Block(image, 0));
    // Device block 1 is bad, so the second block of the image, index 1, moves on to device block
    // 2.
    EXPECT_EQ(Block(s1, 2), Block(image, 1));
    // The bad-block mark is the first byte after the main area. It must still be 0x00 after the
    // erase and the program.
    EXPECT_EQ(static_cast<u8>(Block(s1, 1)[nandjob::MainBytes()]), 0x00);
    // Without bad blocks nothing moves, and the erased blocks after the image are not dumped, so
    // the file equals the image.
    EXPECT_EQ(s4, image);
    EXPECT_FALSE(fs::exists(dir / "out" / "read.bin"));

    EXPECT_NE(out.str().find("socket 1: pass, bad blocks 1 5, blocks written 2, no failures\n"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("socket 2: fail, bad blocks 0, blocks written 0, 1 failure: read at 0x00000000"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("socket 3: disabled\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("result: fail\n"), std::string::npos) << out.str();
    EXPECT_NE(ReadFile(dir / "out" / "eventlog.txt").find("Block 0 is bad on Skt2"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "trace.txt").find("LmAlgInit():  Sent ptr to KVAlgorithm."), std::string::npos);
}

// A job without a scheme stops at the first step that needs one.
TEST_F(Nandjob, ErrorEndsTheJob) {
    EXPECT_EQ(RunJobText("image = \"image.bin\"\noperations = [\"power_up\", \"erase\"]\n[parameters]\nfpga = "
                         "\"standard\"\n[sockets.3]\nenabled = false\n[sockets.1]\nbad_blocks = [5, 7]\n"),
              nandjob::kExitError)
        << err.str();
    nlohmann::json r = Report();
    EXPECT_EQ(r["result"], "error");
    EXPECT_EQ(r["error"]["code"], 553);
    EXPECT_EQ(r["error"]["file"], "bbm/BadBlockMgr.cpp");
    // Only the sign is checked, so that edits to that source file do not break the test by moving
    // the line.
    EXPECT_GT(r["error"]["line"], 0);
    EXPECT_EQ(r["error"]["message"], "Missing parameter: Bad block handling type");
    EXPECT_EQ(r["error"]["during"], "initialize");
    // The error came during initialize, so power_up must not be listed. The one entry has a null
    // result because it never answered.
    ASSERT_EQ(r["operations"].size(), 1u);
    EXPECT_TRUE(r["operations"][0].at("result").is_null());
    EXPECT_EQ(r["sockets"][0]["bad_blocks"][1], 7);
    // Socket 1 has no failure of its own. It fails because the job ended while it was still taking
    // part.
    EXPECT_EQ(r["sockets"][0]["status"], "fail");
    EXPECT_TRUE(r["sockets"][2].at("status").is_null());
    EXPECT_NE(out.str().find("socket 1: fail (the job stopped early), bad blocks 5 7, blocks written 0, no failures"),
              std::string::npos)
        << out.str();
    // The expected text ends before the line number, for the same reason as above.
    EXPECT_NE(out.str().find("result: error 553 during initialize at bbm/BadBlockMgr.cpp line "), std::string::npos)
        << out.str();
}

// Each operation reaches its own slot: the requests go to the image-paging
// operations, not to FlashAlg's request-less ones.
TEST_F(Nandjob, EachOperationReachesItsSlot) {
    const std::pair<const char*, const char*> cases[] = {
        {"power_up", "StdNand::PowerUp\n"},
        {"id_check", "StdNand::IDCheck()\n"},
        {"blank_check", "StdNand::BlankCheck_Std()\n"},
        {"erase", "StdNand::EraseFullDevice()\n"},
        {"program", "StdNand::Program() blk 0 to 1\n"},
        {"verify", "StdNand::Verify() blk 0 to 1\n"},
        {"read", "StdNand::Read()  blk 0 to 1\n"},
        {"power_down", "StdNand::PowerDown()\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The exit status is left unchecked on purpose. An operation run alone may well fail, as
        // verify does on an erased device, and what matters here is that it was reached.
        RunJobText("image = \"image.bin\"\noperations = [\"" + std::string(c.first) +
                   "\"]\n[features]\n\"Bad block handling type\" = 1\n[parameters]\nfpga = \"standard\"\n");
        nlohmann::json r = Report();
        EXPECT_TRUE(r.at("error").is_null());
        // The runner's own initialize step comes first, so the requested operation is at index 1.
        ASSERT_EQ(r["operations"].size(), 2u);
        EXPECT_EQ(r["operations"][1]["name"], c.first);
        EXPECT_FALSE(r["operations"][1].at("result").is_null());
        EXPECT_NE(ReadFile(dir / "trace.txt").find(c.second), std::string::npos);
    }
}

// The operations' results decide the job: it stops at the first one that
// does not pass, and the sockets still in it fail with it.
TEST_F(Nandjob, OperationResultsDecideTheJob) {
    using nandjob::Operation;
    struct Case {
        const char* name;
        std::vector<Operation> ops;
        sim::JobConfig::OnFailure onFailure;
        int exit;
        std::string result;
        // The expected steps up to the end of the job. The list stops with the first operation
        // that did not pass: after program answers 6, neither verify nor power_down is there.
        std::vector<std::pair<std::string, int>> operations;
        std::string summary;
        std::vector<std::string> statuses;  // sockets 1, 3 and 4
    };
    const std::vector<Operation> job = {Operation::PowerUp, Operation::Erase, Operation::Program, Operation::Verify,
                                        Operation::PowerDown};
    const Case cases[] = {
        {"pass", job, sim::JobConfig::OnFailure::Refuse, 0, "pass",
         {{"initialize", 0}, {"power_up", 0}, {"erase", 0}, {"program", 0}, {"verify", 0}, {"power_down", 0}},
         "result: pass\n", {"pass", "pass", "pass"}},
        {"refused program failure", job, sim::JobConfig::OnFailure::Refuse, 1, "fail",
         {{"initialize", 0}, {"power_up", 0}, {"erase", 0}, {"program", 6}},
         "result: fail (program answered 6: program failure)\n", {"fail", "fail", "fail"}},
        {"dropped socket", job, sim::JobConfig::OnFailure::Drop, 1, "fail",
         {{"initialize", 0}, {"power_up", 0}, {"erase", 0}, {"program", 0}, {"verify", 0}, {"power_down", 0}},
         "result: fail\n", {"pass", "pass", "fail"}},
        {"verify of an erased device", {Operation::Erase, Operation::Verify}, sim::JobConfig::OnFailure::Refuse, 1,
         "fail", {{"initialize", 0}, {"erase", 0}, {"verify", 11}},
         "result: fail (verify answered 11: verify failure)\n", {"fail", "fail", "fail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Job for each row keeps faults and settings of the previous row out. No job file is
        // read here, so the image goes straight into the configuration.
        nandjob::Job j;
        j.operations = c.ops;
        j.config.image.assign(image.begin(), image.end());
        j.config.features["Bad block handling type"] = sim::FeatureValue::Number(1);
        j.config.fpga = sim::FpgaKind::Standard;
        j.config.onFailure = c.onFailure;
        // Index 1 is socket 2. It takes no part in any of the rows, and its status must be null.
        j.config.socketEnabled[1] = false;
        // Socket 4 fails the program of its block 1, page 9, unless the
        // case has nothing to program.
        j.config.devices[3].programFail = {{1, 9}};
        nandjob::RunOptions options;
        options.jobPath = "job.toml";
        options.outDir = (dir / "out").string();
        // These rows call RunLoadedJob directly, so the clearing that Run does has to be done
        // here.
        out.str("");
        // The row is picked by its name. Renaming "pass" would leave the fault in place and make
        // that row fail.
        if (std::string(c.name) == "pass") j.config.devices[3].programFail.clear();
        EXPECT_EQ(nandjob::RunLoadedJob(j, options, out, err), c.exit);
        EXPECT_NE(out.str().find(c.summary), std::string::npos) << out.str();
        nlohmann::json r = Report();
        EXPECT_EQ(r["result"], c.result);
        EXPECT_TRUE(r.at("error").is_null());
        std::vector<std::pair<std::string, int>> ops;
        for (const auto& op : r["operations"])
            ops.emplace_back(op["name"].get<std::string>(), op["result"].get<int>());
        EXPECT_EQ(ops, c.operations);
        std::vector<std::string> statuses;
        // Socket 2 is left out because its status is null, and reading null as a string would
        // throw.
        for (int s : {0, 2, 3}) statuses.push_back(r["sockets"][s]["status"].get<std::string>());
        // The same fault on socket 4 ends in two ways. With Refuse the job stops and all three
        // sockets fail. With Drop only socket 4 leaves, and the other two finish and pass.
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_TRUE(r["sockets"][1].at("status").is_null());
    }
}

// A socket starts from a dump in the form nandjob writes: a job that only
// reads the device back finds what it already holds, and a job programs
// over older data.
TEST_F(Nandjob, SocketStartsFromADump) {
    // Builds a job in which only socket 1 takes part, so the exit status speaks for that one
    // device.
    auto job = [](const std::string& dump, const std::string& operations) {
        return "image = \"image.bin\"\noperations = [" + operations +
               "]\n[features]\n\"Bad block handling type\" = 1\n[parameters]\nfpga = \"standard\"\n"
               "[sockets.1]\ncontents = \"" + dump + "\"\n[sockets.2]\nenabled = false\n"
               "[sockets.3]\nenabled = false\n[sockets.4]\nenabled = false\n";
    };
    // The image and a third block; and older data on three blocks. Spare
    // areas erased: no marks.
    std::string same = image + std::string(nandjob::BlockBytes(), '\xFF'), older(3 * nandjob::BlockBytes(), '\xFF');
    // Both dumps get the older pattern in the main areas, and the skipped spare bytes stay 0xFF.
    for (size_t i = 0; i < older.size(); ++i)
        if (i % nandjob::PageBytes() < nandjob::MainBytes()) same[i] = older[i] = static_cast<char>(i * 13 + 5);
    // Puts the image over the first two blocks. The third keeps the older data, so the device
    // holds more than the image does.
    same.replace(0, image.size(), image);
    WriteFile(dir / "same.bin", same);
    WriteFile(dir / "older.bin", older);

    // Passes without an erase or a program, because the dump already holds the image. The data in
    // the third block does not disturb the verify.
    EXPECT_EQ(RunJobText(job("same.bin", "\"power_up\", \"verify\", \"power_down\"")), nandjob::kExitPass)
        << err.str() << out.str();
    EXPECT_EQ(RunJobText(job("same.bin", "\"power_up\", \"read\", \"power_down\"")), nandjob::kExitPass)
        << err.str() << out.str();
    // The read covers the two blocks of the image and not the third. Comparing inside EXPECT_TRUE
    // keeps a mismatch from printing whole blocks of binary data.
    EXPECT_TRUE(ReadFile(dir / "out" / "read.bin") == image);  // from socket 1, the only one in the job
    // Nothing in this job changes the device, so its dump must equal the one it started from,
    // third block included.
    EXPECT_TRUE(ReadFile(dir / "out" / "socket1.bin") == same);
    EXPECT_EQ(ReadFile(dir / "out" / "socket2.bin"), "");  // no dump: erased

    // The older data differs from the image, so the same kind of job fails when nothing is
    // programmed first.
    EXPECT_EQ(RunJobText(job("older.bin", "\"power_up\", \"verify\"")), nandjob::kExitFail) << err.str() << out.str();
    // Erase clears the older third block too.
    EXPECT_EQ(RunJobText(job("older.bin", "\"power_up\", \"erase\", \"program\", \"verify\", \"power_down\"")),
              nandjob::kExitPass)
        << err.str() << out.str();
    // The dump is only as long as the image. Had the third block kept its data, the file would be
    // a block longer.
    EXPECT_TRUE(ReadFile(dir / "out" / "socket1.bin") == image);
}

TEST_F(Nandjob, UnusableJobFiles) {
    const std::string job = (dir / "job.toml").string();
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"image = \"image.bin\"\noperations = []\n[parameters]\nfpga = \"fast\"\n",
         job + ":4:8: \"fpga\" must be \"standard\", \"state-machine\" or \"streaming\""},
        {"image = \"missing.bin\"\noperations = []\n",
         job + ": cannot read the image \"" + (dir / "missing.bin").string() + "\": No such file or directory"},
        {"image = \".\"\noperations = []\n", job + ": cannot read the image \"" + (dir / ".").string() + "\": "},
        {"image = \"image.bin\"\noperations = []\n[sockets.2]\ncontents = \"none.bin\"\n",
         job + ": cannot read socket 2's contents \"" + (dir / "none.bin").string() + "\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunJobText(c.text), nandjob::kExitUsage);
        // Finding the message at position 0 means that the output starts with it. The row with the
        // folder as image relies on this, since its message stops before the system's own reason.
        EXPECT_EQ(err.str().rfind("nandjob: " + c.message, 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
        // No run in this test gets as far as a result, so a report in the folder could only come
        // from a job that should have been refused.
        EXPECT_FALSE(fs::exists(dir / "out" / "report.json"));
    }
    // With the job file gone, the error comes from opening it and not from its content, so the
    // message gives no line or column.
    fs::remove(dir / "job.toml");
    EXPECT_EQ(Run({"run", job}), nandjob::kExitUsage);
    EXPECT_EQ(err.str(), "nandjob: " + job + ": cannot read the job file: No such file or directory\n");
}

TEST_F(Nandjob, CommandLine) {
    WriteFile(dir / "job.toml", kJob);
    // A plain file that a row names as the output folder, so that creating the folder fails.
    WriteFile(dir / "file", "");
    const std::string job = (dir / "job.toml").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string firstLine;  // of stdout for 0, of stderr otherwise
    };
    const Case cases[] = {
        {{"--help"}, 0, "Runs a job on the stand-in programmer"},
        {{}, 64, "nandjob: A command is required: run JOB.toml"},
        {{"frob"}, 64, "nandjob: The following argument was not expected: frob"},
        {{"run"}, 64, "nandjob: JOB.toml is required"},
        {{"run", job, "--bogus"}, 64, "nandjob: The following argument was not expected: --bogus"},
        {{"run", job, "--out"}, 64, "nandjob: --out: 1 required TEXT missing"},
        {{"run", job, "--trace", ""}, 64, "nandjob: --trace: needs a value"},
        {{"run", job, job}, 64, "nandjob: The following argument was not expected: " + job},
        {{"run", job, "--out", (dir / "file").string()}, 64,
         "nandjob: cannot create the output folder \"" + (dir / "file").string() + "\""},
        {{"run", job, "--out", (dir / "out").string(), "--trace", (dir / "no" / "such" / "t.txt").string()}, 64,
         "nandjob: cannot write the trace file \"" + (dir / "no" / "such" / "t.txt").string() + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        EXPECT_EQ(Run(c.args), c.exit);
        const std::string text = c.exit == 0 ? out.str() : err.str();
        // Cuts the output at its first newline and checks how that line begins. Without a newline,
        // find gives npos and the whole text is kept.
        EXPECT_EQ(text.substr(0, text.find('\n')).rfind(c.firstLine, 0), 0u) << text;
    }
    // Runs the help again, because the loop left the output of its last row in the streams.
    EXPECT_EQ(Run({"--help"}), nandjob::kExitPass);
    for (const char* text : {"run", "JOB.toml", "--out DIR", "--trace FILE", "report.json", "socketN.bin",
                             "Exit status: 0 every enabled socket passed, 1 a socket failed, 2 the job\nended with "
                             "an error, 64 bad usage or an unusable job file."})
        EXPECT_NE(out.str().find(text), std::string::npos) << text;
    // The option is joined with an equals sign and stands before the job file, and both must work.
    // The run itself ends with a failed socket, since kJob drops socket 2.
    EXPECT_EQ(Run({"run", "--out=" + (dir / "eq").string(), job}), nandjob::kExitFail) << err.str();
    EXPECT_TRUE(fs::exists(dir / "eq" / "report.json"));
    // The default output folder is ./nandjob-out.
    const fs::path cwd = fs::current_path();
    // The current folder belongs to the whole process. It is set back at the end, before TearDown
    // deletes this folder and before other tests run.
    fs::current_path(dir);
    EXPECT_EQ(Run({"run", "job.toml"}), nandjob::kExitFail);
    EXPECT_TRUE(fs::exists(dir / "nandjob-out" / "report.json"));
    fs::current_path(cwd);
}

}  // namespace

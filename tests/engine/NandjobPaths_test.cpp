// One job file run through nandjob on each FPGA the job file offers: the
// processor's path, the state machine, and the stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "Runner.h"
#include "SAM_KA300U013A_FBGA137.h"

namespace {

namespace fs = std::filesystem;

// Runs the same small job through nandjob's command-line entry three times, changing only the FPGA
// parameters, and compares the device dumps. The first run's dump of each socket is the reference
// for the later ones. The trace shows which program path was taken, so equal dumps cannot come
// from one path running three times.
std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

TEST(NandjobPaths, OneJobOnEachPathWritesTheSameDevices) {
    // alg_params is shared by the whole test binary, so it is copied here and put back at the end.
    const StdNandParamsPins saved = alg_params;
    alg_params.dev_blocks = alg_params.img_blocks = 8;
    alg_params.blk_bad_max = 2;
    // The process id keeps test runs of several build trees apart.
    const fs::path dir = fs::path(::testing::TempDir()) / ("nandjob_paths_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string image(2 * nandjob::BlockBytes(), '\xFF');
    // Spare bytes stay 0xFF. i * 13 alone repeats every 256 bytes, as 256 * 13 is 0 in the low
    // byte; i / 2048 shifts the pattern by one every 2048 bytes, so misplaced data shows.
    for (size_t i = 0; i < image.size(); ++i)
        if (i % nandjob::PageBytes() < nandjob::MainBytes()) image[i] = static_cast<char>(i * 13 + i / 2048);
    WriteFile(dir / "image.bin", image);

    struct Case {
        const char* parameters;
        const char* traced;
    } cases[] = {
        {"fpga = \"standard\"\n", "StdNand::Program() blk 0 to 1\n"},
        {"fpga = \"state-machine\"\n", "StdNand::Program_SM() blk 0 to 1\n"},
        {"fpga = \"streaming\"\nstream = true\n", "StdNand::Program_VC() blk 0 to 1\n"},
    };
    std::string first[4];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        const fs::path out = dir / "out";
        // Removes the previous run's dumps, so that each comparison reads files written by its own
        // run.
        fs::remove_all(out);
        // The case's lines must follow the [parameters] heading and precede [sockets.2], since a
        // TOML key belongs to the last heading above it.
        WriteFile(dir / "job.toml", std::string("image = \"image.bin\"\n"
                                                "operations = [\"power_up\", \"erase\", \"program\", \"verify\", "
                                                "\"power_down\"]\n"
                                                "[features]\n"
                                                "\"Bad block handling type\" = 1\n"
                                                "[parameters]\n") +
                                        c.parameters + "[sockets.2]\nbad_blocks = [1]\n");
        std::ostringstream summary, err;
        EXPECT_EQ(nandjob::NandjobMain({"run", (dir / "job.toml").string(), "--out", out.string(), "--trace",
                                        (dir / "trace.txt").string()},
                                       summary, err),
                  0)
            << summary.str() << err.str();
        EXPECT_NE(ReadFile(dir / "trace.txt").find(c.traced), std::string::npos);
        for (int s = 0; s < 4; ++s) {
            std::string dump = ReadFile(out / ("socket" + std::to_string(s + 1) + ".bin"));
            EXPECT_GE(dump.size(), image.size());
            // Sockets are compared with themselves across runs, not with each other, because one
            // of them has a bad block.
            if (first[s].empty())
                first[s] = dump;
            else
                EXPECT_TRUE(dump == first[s]) << "socket " << s + 1;
        }
    }
    fs::remove_all(dir);
    alg_params = saved;
}

}  // namespace

// Replays the fuzz corpus under CTest, on every build (no libFuzzer
// needed): a default job for every scheme in the registry as it stands, and
// every file of the corpus folder. Run with files as arguments, it replays
// those and prints each decoded job and how it ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzJob.h"

namespace {

std::string CorpusDir() {
    if (const char* d = std::getenv("NANDFUZZ_CORPUS")) return d;
    return NANDFUZZ_CORPUS_DIR;
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(CorpusDir(), ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<u8> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<u32> RegisteredIds() {
    std::vector<u32> ids;
    for (const auto& s : fuzzjob::RegisteredSchemes()) ids.push_back(s.first);
    return ids;
}

std::string TestName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void ExpectNoFinding(const std::vector<u8>& input) {
    fuzzjob::Verdict v = fuzzjob::RunInput(input.data(), input.size());
    EXPECT_FALSE(v.Found()) << v.finding << "\n" << v.description << "(job ended: " << v.outcome << ")";
}

class DefaultJob : public ::testing::TestWithParam<u32> {};

TEST_P(DefaultJob, EndsWithoutFinding) { ExpectNoFinding(fuzzjob::DefaultInput(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Registry, DefaultJob, ::testing::ValuesIn(RegisteredIds()),
                         [](const ::testing::TestParamInfo<u32>& i) { return "scheme" + std::to_string(i.param); });

// Every device shape the fuzzer can choose must take a plain skip job, or
// the runs on it never get past the engine's own checks.
TEST(Shapes, EachServesASkipJob) {
    const std::vector<u8> plain = fuzzjob::DefaultInput(1);
    for (int large = 0; large < 2; ++large) {
        const size_t count = large ? fuzzjob::kLargeGeometryCount : fuzzjob::kGeometryCount;
        for (size_t g = 0; g < count; ++g) {
            std::vector<u8> input = plain;
            input[2] = static_cast<u8>(g);
            input[3] = static_cast<u8>(large ? input[3] | 0x80 : input[3] & 0x7F);
            fuzzjob::Verdict v = fuzzjob::RunInput(input.data(), input.size());
            EXPECT_EQ(v.outcome, "pass") << v.description;
            EXPECT_FALSE(v.Found()) << v.finding;
        }
    }
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, EndsWithoutFinding) {
    std::vector<u8> input = ReadFile(GetParam());
    ExpectNoFinding(input);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return TestName(i.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

// fuzz_replay FILE...: each file's job and verdict; exit 1 on a finding.
// fuzz_replay --write-default ID FILE: the default job of a scheme.
int ReplayFiles(int argc, char** argv) {
    int found = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<u8> input = ReadFile(argv[i]);
        fuzzjob::Verdict v = fuzzjob::RunInput(input.data(), input.size());
        std::cout << "== " << argv[i] << "\n" << v.description << "job ended: " << v.outcome << "\n";
        if (v.Found()) {
            std::cout << "FINDING: " << v.finding << "\n";
            found = 1;
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-default") == 0) {
        std::vector<u8> in = fuzzjob::DefaultInput(static_cast<u32>(std::strtoul(argv[2], nullptr, 0)));
        std::ofstream f(argv[3], std::ios::binary);
        f.write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size()));
        return f ? 0 : 1;
    }
    if (argc > 1 && std::strncmp(argv[1], "--gtest", 7) != 0) return ReplayFiles(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Drives partition schemes through the scheme harness and checks them
// against an independent model of the partition walk.
//
// Usage:
//   class MyParts : public partitiontest::PartitionHarness {};
//   SchemeCase sc = TargetCase(26, {{0, 99, 90}, {100, 199, 95}});   // QMP features, the rest unused
//   sc.badBlocks[1] = {100, 101};
//   Scan(sc);                          // Build, Initialize, PowerUp; errors land in m_outcome
//   EXPECT_EQ(EnableLog(), (Strings{..., "off 199..195", "commit", ...}));
//   EXPECT_EQ(EnabledRuns(), (Strings{"0..89", "100..194"}));
//   ExpectOracleMaps(layout);          // every socket's BlockNumTranslate against the oracle
//   EXPECT_EQ(MarkTable(64), MarkTableOf(64, {{0, 1}}));
//   ExpectFailures({FailureExpect{6, 0x2, 0, 1}});
//   ExpectEventLogHas(ShortMessage("... partition %d on SKT %d \n", 1, 1));
// Features of other patterns: LayoutFeatures(parts, Pattern("IMP Partition %u Start", ...)).
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace partitiontest {

using Strings = std::vector<std::string>;
const u32 kAllOnes = 0xFFFFFFFF;

// A partition as its features give it; all ones = not used.
struct Part {
    u32 start, end, length;
};
inline Part Unused() { return {kAllOnes, kAllOnes, kAllOnes}; }

// How a scheme names a partition's three features: printf patterns taking
// the partition's number, partition 0 being number `first`, `count`
// partitions in all.
struct FeaturePattern {
    std::string start, end, length;
    u32 first = 1;
    u32 count = 16;
};
FeaturePattern Pattern(const std::string& prefix, u32 first = 1, u32 count = 16);  // "<prefix> %u Start" ...
inline FeaturePattern Qmp(u32 count = 16) { return Pattern("QMP Partition", 1, count); }

// The features of a layout: parts[j] under the pattern's partition j, every
// other partition of the pattern unused (all ones).
std::map<std::string, u32> LayoutFeatures(const std::vector<Part>& parts, const FeaturePattern& pattern = Qmp());

// The 16-bit target device: 4096 blocks, 1024 + 32 words per page, 80
// bad blocks at most; fewer pages per block keep the harness quick.
schemetest::Geometry TargetGeometry(u32 pages = 1);
// An 8-bit device of the given page and the target's blocks.
schemetest::Geometry ByteGeometry(u32 mainBytes, u32 spareBytes, u32 pages = 1);

// A case of scheme id on the target with the layout's QMP features and an
// image of imageBlocks blocks.
schemetest::SchemeCase TargetCase(u32 id, const std::vector<Part>& parts, u32 imageBlocks = 16);

// The partition walk's rule, computed independently: logical block
// k of a used partition on the (k - Start + 1)-th good block at or above
// Start, later partitions over earlier ones, other blocks unmapped.
enum class OraclePastEnd { Overrun, Unmapped };
std::vector<u32> OracleMap(const std::vector<Part>& parts, const std::vector<u32>& bad, u32 devBlocks,
                           OraclePastEnd pastEnd = OraclePastEnd::Overrun);

// A mark table of n entries: the given kinds, 15 at entry n - 1, 0 elsewhere.
std::vector<u16> MarkTableOf(u32 n, const std::map<u32, u16>& kinds);

// A host that gives only so many buffers from MemBufGet, then none.
class StingyHost : public sim::SimHost {
public:
    StingyHost(sim::Fpga& fpga, sim::JobConfig job, int buffers) : SimHost(fpga, std::move(job)), m_left(buffers) {}
    void* MemBufGet(u32 bytes) override { return m_left-- > 0 ? SimHost::MemBufGet(bytes) : nullptr; }

private:
    int m_left;
};

class PartitionHarness : public schemetest::SchemeHarness {
protected:
    void TearDown() override;
    // The case's scheme on a host that gives `buffers` buffers, through
    // Initialize; the error's message, or "" when Initialize passes.
    std::string InitializeWithBuffers(const schemetest::SchemeCase& c, int buffers);
    // Build, Initialize and PowerUp, a host error recorded in the outcome
    // with its step; no program or read pass.
    const schemetest::Outcome& Scan(const schemetest::SchemeCase& c);
    // Another power-up of the same scheme with other bad blocks; answers
    // BadBlocksReadNotify.
    int Rescan(const std::array<std::vector<u32>, 4>& bad);

    // BlockNumTranslate of every device block for one socket.
    std::vector<u32> MapOf(int socket);
    // Every socket's map is the oracle's for its bad blocks.
    void ExpectOracleMaps(const std::vector<Part>& parts, OraclePastEnd pastEnd = OraclePastEnd::Overrun);

    // The host's enable calls in order, runs of one kind and value over
    // consecutive blocks merged: "off 4095..3200", "on 7", "commit".
    Strings EnableLog() const;
    // Blocks the host now enables for programming, as runs "a..b".
    Strings EnabledRuns() const;
    // The sockets (bits by index) the scheme hands data for one program
    // page, and the mode it answers.
    u8 SocketsWithData(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* mode = nullptr);
    // The buffers the scheme hands each socket for one program page.
    std::array<u8*, 4> ProgramPages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode);
    // The first n entries of the scheme's mark table; empty without one.
    std::vector<u16> MarkTable(u32 n) const;
    // The line of a socket index with too few good blocks in a partition.
    static std::string ShortMessage(const char* format, u32 partition, int socket);
    bool Posted(const std::string& line) const;
    // Host memory the scheme holds.
    size_t HostBuffers() const { return prog->host.MemBufLive(); }

    std::unique_ptr<StingyHost> m_stingy;
};

}  // namespace partitiontest

// The engine's three programming paths on the stand-in programmer: the
// processor's cycles on a standard FPGA, the state machine on an
// accelerated one, and the streamed-data engine with the host streaming the
// image. A scheme of its own gives per-socket pages and budgets.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"

namespace enginetest {

enum class Path { Cpu, StateMachine, Stream };
const char* PathName(Path path);
const Path kAllPaths[] = {Path::Cpu, Path::StateMachine, Path::Stream};

// A skip scheme under id kPathSchemeId. Its per-socket pages give socket
// index 0 a changed copy of the image page, leave socket index 1 out and
// give the others the image page; it fetches the image bytes of such a page
// through the host unless told not to.
const u32 kPathSchemeId = 905;
using PageKey = std::pair<u32, u32>;  // block, page
struct PathSchemeSetup {
    std::set<PageKey> perSocketPages;
    bool fetchImage = true;
    int errBitsPerSector = -1;  // ErrorBitsAllowedPerSector
    int blockBudget = -1;       // TotallyErrorBitsAllowedInBlock
    std::set<PageKey> nullPages;           // per socket, no socket's data: the page is skipped
    std::set<PageKey> otherPointer;        // a common page handed out from elsewhere
    std::map<PageKey, u32> words;          // NumWordsProgPerPageGet
};
PathSchemeSetup& PathScheme();
// What socket index 0 holds of a per-socket page.
void ChangeForSocket0(u8* page);

class PathTest : public EngineFixture {
public:
    // Open to the set-up functions of case tables.
    using EngineFixture::WriteSpareWords;
    using SimFixture::host;

protected:
    void SetUp() override;

    // A job on the path's FPGA with an image of the given blocks.
    sim::JobConfig PathJob(Path path, u32 blocks, u32 scheme = kPathSchemeId);
    // Start, Initialize and PowerUp on the path.
    void StartPath(Path path, u32 blocks, const std::map<std::string, u32>& features = {},
                   u32 scheme = kPathSchemeId);
    void StartJob(const sim::JobConfig& job);

    // A request of blocks of the host's image, its buffer from the first
    // of them on, streamed when the job streams.
    ImagePageInfo Request(u32 first, u32 count);
    // The request through the host's operation.
    int Program(u32 first, u32 count);
    int Verify(u32 first, u32 count);

    u32 PageBytes() const { return m_pageBytes; }
    u32 Pages() const { return m_pages; }
    u32 Row(u32 block, u32 page) const { return block * m_pages + page; }
    const u8* ImagePage(u32 block, u32 page) const;
    // What a socket index should hold of an image page after programming.
    std::vector<u8> Expected(int index, u32 block, u32 page) const;
    // Every page of blocks [first, first + count) on every active socket as
    // the image and scheme give it; the first difference, or "".
    std::string ContentsDiffer(u32 first, u32 count, u8 sockets = 0x0F);
public:
    // Faults on a socket index's device.
    void FailProgram(int index, u32 block, u32 page) { Dev(index).faults.programFail.insert(Row(block, page)); }
    void FlipBits(int index, u32 block, u32 page, u32 firstByte, u32 bits);
    // The host's answer to failures from now on.
    void Refuse() { host().Config().onFailure = sim::JobConfig::OnFailure::Refuse; }
    // SysEvtChk answers 1 from its n-th call after this one.
    void HostEventAfter(int n) { host().Config().sysEvtAtCall = host().sysEvtCalls + n; }

private:
    u32 m_pageBytes = 0, m_pages = 0;
};

}  // namespace enginetest

// Drives one bad-block scheme the way the NAND engine does, on the stand-in
// host, and records what it places on each socket.
//
// A case names the scheme by id, the geometry, the job's features, the image
// size and the bad blocks of each socket (by socket index, bit i of the
// module's masks). The harness builds the scheme through the registry with
// the engine's record, then calls, in the engine's order: GetBadBlockMarkOffset,
// Initialize, NewImageDataNotify; NewDevicesNotify, ReportBadBlock per bad
// block in ascending order, ReportBackBadBlock, PostBadBlockInfo,
// BadBlocksReadNotify; then per logical block BlockNumTranslate and per page
// PageDataGet (program, over NumBlocksProgGet, blocks the host enables) and
// PageDataGetRead (read, over NumBlocksReadGet).
#pragma once
#include <array>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "SimFixture.h"

namespace schemetest {

struct Geometry {
    u32 devBlocks = 64;
    u32 pagesPerBlock = 2;
    u32 maxBad = 8;
    u32 mainWords = 16;
    u32 spareWords = 2;
    u8 dataWidth = 16;
    u32 dieAvailBeg = 0, dieImgBeg = 0, dieAvailEnd = 0, dieImgEnd = 0, wholeAvailBytes = 0;
    u32 PageBytes() const { return (mainWords + spareWords) * dataWidth / 8; }
};

struct SchemeCase {
    std::string name;  // shown for a failing case
    u32 schemeId = 1;
    Geometry geometry;
    u32 imageBlocks = 16;
    std::map<std::string, u32> features;  // "Bad block handling type" is the id unless given
    std::map<std::string, std::string> textFeatures;
    bool omitSchemeFeature = false;
    std::array<std::vector<u32>, 4> badBlocks;  // by socket index
    u8 disabledSockets = 0;                     // socket index bits the job leaves out
    bool refuseFailures = false;                // the host answers 0 to MisCompareReport
    u32 requestBlocks = 0;                      // blocks the request buffer holds; 0: the whole image
    bool byteSwapped = false;                   // the host's OptionGet(8)
    u32 workspaceBytes = 0;                     // the host's work space; 0: the stand-in's default
    // Changes the patterned image before the job starts (headers, tables);
    // the image keeps its size.
    std::function<void(std::vector<u8>& image)> editImage;
};

// What one socket gets for one page.
struct PageData {
    enum Kind { Image, Skipped, Bytes } kind = Image;
    u32 imageBlock = 0, imagePage = 0;  // Image: that page of the host's buffer
    std::vector<u8> bytes;              // Bytes: page data outside the image
    static PageData ImagePage(u32 block, u32 page) { return {Image, block, page, {}}; }
    static PageData None() { return {Skipped, 0, 0, {}}; }
    static PageData Data(std::vector<u8> b) { return {Bytes, 0, 0, std::move(b)}; }
    bool operator==(const PageData& o) const;
};

enum class Pass { Program, Read };
const int kEveryPage = -1;

struct Placement {
    Pass pass;
    int socket;
    u32 logical;
    u32 page;
    u32 physical;
    PageData data;
};

// One expected line of the placement table. With page kEveryPage the line
// stands for every page p of the block, each the image page (logical, p)
// unless data says otherwise.
struct Expected {
    int socket = 0;
    u32 logical = 0;
    int page = kEveryPage;
    u32 physical = 0;
    bool hasData = false;
    PageData data;
    Pass pass = Pass::Program;
};
Expected At(int socket, u32 logical, u32 physical);                           // every page, image
Expected At(int socket, u32 logical, int page, u32 physical, PageData data);  // one page
Expected ReadAt(int socket, u32 logical, u32 physical);

struct FailureExpect {
    u32 operation;
    u8 sockets;
    u32 address;
    u16 expected;
    bool operator==(const sim::FailureReport& r) const {
        return r.operation == operation && r.sockets == sockets && r.address == address && r.expected == expected;
    }
};

// The step at which a case stops with a host error.
enum class Step { None, Construct, Initialize, PowerUp, Program, Read };

struct Outcome {
    Step errorStep = Step::None;
    u32 errorCode = 0;
    std::string errorMessage;
    int readNotifyResult = 0;
    u32 progBlocks = 0, readBlocks = 0;
    std::vector<Placement> placements;
    const Placement* Find(Pass pass, int socket, u32 logical, u32 page) const;
};

// The independent rule of skipping: the (logical - start + 1)-th good block
// at or above start, or logical itself below start.
u32 NthGoodBlock(const std::vector<u32>& bad, u32 logical, u32 start = 0);

class SchemeHarness : public SimFixture {
protected:
    void TearDown() override;

    // The whole run, in the engine's order; a host error ends it and is
    // recorded in the outcome.
    const Outcome& Run(const SchemeCase& c);
    // The steps one by one, for tests that look in between.
    void Build(const SchemeCase& c);        // programmer, job, Construct, mark offset
    void Initialize();                      // Initialize, NewImageDataNotify
    int PowerUp();                          // the reports; answers BadBlocksReadNotify
    void ProgramPass();
    void ReadPass();
    void Destroy();                         // DeleteObj

    BadBlockMgr::BB_SCHEME_PARAMS Params() const;
    // A request of the whole image, and the one the passes hand to the
    // scheme: the image from block 0, requestBlocks long when set.
    ImagePageInfo WholeImage();
    ImagePageInfo Request();
    u8* ImagePagePtr(u32 block, u32 page);

    // Checks against the case's table: every expected line is in the
    // outcome with its physical block and data.
    void ExpectPlacements(const std::vector<Expected>& table);
    // Every program placement of every socket follows the skip rule from
    // start, each page the image page of its logical block.
    void ExpectSkipPlacements(u32 start = 0);
    void ExpectFailures(const std::vector<FailureExpect>& expected);
    // The event log from the scheme's construction on, line by line.
    void ExpectEventLog(const std::vector<std::string>& expected);
    std::vector<std::string> EventLog() const;

    ImagePageInfo RequestOf(u32 blocks);

    SchemeCase m_case;
    BadBlockMgr* m_scheme = nullptr;
    Outcome m_outcome;
    size_t m_logStart = 0;
    u32 m_markOffset = 0;
};

std::ostream& operator<<(std::ostream& os, const PageData& d);

// The registry entry of a scheme id: its display name and its source file.
inline void ExpectRegistryEntry(int id, const char* name, const char* file) {
    BadBlockMgr::BB_QUERY_FN query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(id, &query)) << id;
    const char* registered = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &registered)) << id;
    EXPECT_STREQ(registered, name) << id;
    void* fileAnswer = nullptr;
    ASSERT_TRUE(query(BadBlockMgr::BB_QUERY_FILE, &fileAnswer)) << id;
    EXPECT_STREQ(static_cast<const char*>(fileAnswer), file) << id;
}

// A stand-in host that grants only so many buffers, then answers null.
class HostWithBuffers : public sim::SimHost {
public:
    HostWithBuffers(sim::Fpga& fpga, sim::JobConfig job, int grants)
        : SimHost(fpga, std::move(job)), m_grants(grants) {}
    void* MemBufGet(u32 bytes) override { return m_grants-- > 0 ? SimHost::MemBufGet(bytes) : nullptr; }

private:
    int m_grants;
};

}  // namespace schemetest

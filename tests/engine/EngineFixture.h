// The engine on the stand-in programmer, driven in-process the way nandjob
// drives it: the module loaded, the handshake answered, then the host's
// operations on the algorithm object. The device tables may be changed
// before Start (a small device keeps the scans short); they are restored
// after each test.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "FlashAlg64"
#include "SAM_KA300U013A_FBGA137.h"
#include "SimFixture.h"
#include "stdnand.h"

namespace enginetest {

const u32 kSmallBlocks = 32;
const u32 kSmallMaxBad = 4;

// A skip scheme under id kTestSchemeId that records the engine's calls and
// answers as a test sets it up.
const u32 kTestSchemeId = 900;
struct TestSchemeSetup {
    int markResult = 2;                      // answer of GetBlocksToMarkBad
    std::vector<u32> markBlocks[4];          // its lists, by socket index
    std::vector<u16> table;                  // special mark table; empty: none
    int style = 0;                           // BB_QueryStyle
    int preProgBlocks = 0;                   // GetNumBlocksPreProg
    std::vector<u32> preProgList;            // GetPreProgBlock answers
    int onChipEcc = 0;                       // QueryExpOnChipECCState of every block
    int badBlocksReadAnswer = -1;            // -1: the skip scheme's own checks
    bool recordTranslations = false;
    // Detection styles: the pages a table scheme reads, the pages per block a
    // page-check scheme compares (spare word 0 against all ones), the block
    // after which it ends the pass, the answer of BB_GetBadBlockInfo and the
    // map entries it then adds.
    std::vector<std::pair<int, int>> tablePages;
    int markPagesPerBlock = 0;
    int stopAfterBlock = -1;
    int badBlockInfo = 0;
    std::map<u32, u8> infoFill;
};
struct TestSchemeLog {
    std::vector<std::string> calls;
    int cleanUps = 0;
};
TestSchemeSetup& SchemeSetup();
TestSchemeLog& SchemeLog();

class EngineFixture : public SimFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A job whose device is the small one unless the test changes the tables.
    sim::JobConfig Job(u32 scheme = 1, sim::FpgaKind fpga = sim::FpgaKind::Standard);
    // The device as its definition gives it, all 4096 blocks.
    void UseDeviceTables() { alg_params = m_savedParams; }
    // Loads the module with the tables as they are now and answers the
    // handshake.
    void Start(const sim::JobConfig& job);
    // Start, Initialize and PowerUp.
    void StartPowered(const sim::JobConfig& job);

    KVAlgorithm* kv = nullptr;
    FlashAlg* alg() { return static_cast<FlashAlg*>(kv); }
    StdNand* nand() { return static_cast<StdNand*>(FlashAlg64::FromKV(kv)); }
    sim::NandDevice& Dev(int index) { return prog->Device(index); }

    // Host calls of the given names, each as "Name(arg,arg)".
    std::vector<std::string> Calls(const std::vector<std::string>& names) const;
    std::vector<std::string> PostsStartingWith(const std::string& prefix) const;
    bool Posted(const std::string& line) const;
    // The failure reports as "(op, sockets, address, expected)".
    std::vector<std::string> Failures() const;

    // Writes one page of a socket's device: all ones but the given 16-bit
    // words, counted from the page's start or from its first spare word.
    void WritePageWords(int index, u32 block, u32 page, const std::map<u32, u16>& words);
    void WriteSpareWords(int index, u32 block, u32 page, const std::map<u32, u16>& words);
    std::vector<u8> ReadPage(int index, u32 block, u32 page);

private:
    DEVPARMS m_savedParms;
    StdNandParamsPins m_savedParams;
};

std::string Failure(u32 op, u32 sockets, u32 address, u32 expected);

}  // namespace enginetest

// One NAND flash device in one socket: a state machine over the command,
// address and data cycles the FPGA drives, with a sparse page array.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "types.h"

struct DEVPARMS;
struct StdNandParamsPins;

namespace sim {

struct NandGeometry {
    u32 blocks = 4096;
    u32 pagesPerBlock = 64;
    u32 mainBytes = 2048;
    u32 spareBytes = 64;
    u32 busWidth = 16;          // 8 or 16
    u32 columnCycles = 2;
    u32 rowCycles = 3;
    bool twoCommandRead = true;  // 0x00, address, 0x30; else the page loads after the address
    u8 readyBit = 0x40;
    u8 mfrId = 0xEC;
    u8 devId = 0xBC;
    std::array<u8, 3> extraIds{{0x10, 0x95, 0x54}};  // ID bytes after the first two

    u32 PageBytes() const { return mainBytes + spareBytes; }
    u32 PageWords() const { return PageBytes() / (busWidth / 8); }
    u32 MainWords() const { return mainBytes / (busWidth / 8); }
    u32 Rows() const { return blocks * pagesPerBlock; }
    // The device a definition's tables describe.
    static NandGeometry FromDeviceTables(const DEVPARMS& parms, const StdNandParamsPins& params);
};

// Busy time of each array operation: it ends after this many read cycles
// (status polls) or this much virtual time, whichever comes first.
struct NandTiming {
    u32 readPolls = 2, programPolls = 3, erasePolls = 4, resetPolls = 1;
    u32 readUs = 25, programUs = 250, eraseUs = 2000, resetUs = 5;
};

struct NandFaults {
    std::set<u32> programFail;  // rows (block * pages per block + page)
    std::set<u32> eraseFail;    // blocks
    std::map<u32, std::vector<std::pair<u32, u32>>> bitFlips;  // row -> (byte, bit), on every read
    std::set<u32> stuckBusy;    // rows; an erase of their block sticks too
    bool absent = false;        // nothing answers: the lane holds the last value driven
    bool idSet = false;
    u8 mfrId = 0, devId = 0;
};

struct NandCounters {
    u64 commandCycles = 0;
    u64 addressCycles = 0;
    u64 dataInCycles = 0;
    u64 dataOutCycles = 0;  // every read cycle, status and ID reads included
    u64 statusReads = 0;
    u64 pagesProgrammed = 0;
    u64 pagesRead = 0;
    u64 blocksErased = 0;
    u64 resets = 0;
    u64 unknownCommands = 0;
};

struct NandCycle {
    enum Kind : u8 { Command, Address, DataIn, DataOut } kind;
    u16 value;
    bool operator==(const NandCycle& o) const { return kind == o.kind && value == o.value; }
};

// Page contents shared between sockets that were given the same data.
using PageRef = std::shared_ptr<const std::vector<u8>>;

class PageStore {
public:
    // A page holding these bytes, shared with a recent identical one.
    PageRef Intern(const u8* data, u32 bytes);
    u64 pagesAllocated = 0;

private:
    static const int kRecent = 8;
    PageRef m_recent[kRecent];
    int m_next = 0;
};

class NandDevice {
public:
    explicit NandDevice(const NandGeometry& geometry, PageStore* store = nullptr);

    // Bus cycles; 16-bit values, of which an 8-bit device uses the low byte.
    void Command(u8 command);
    void Address(u8 byte);
    void DataIn(u16 word);
    u16 DataOut();
    // A run of data cycles: words from bytes (two per word on a 16-bit
    // bus, high byte first), and words read into out.
    void DataInBurst(const u8* bytes, u32 words);
    void DataOutBurst(u16* out, u32 words);
    // A value driven onto the lane without a strobe.
    void DriveBus(u16 value) { m_busHold = value; }

    const NandGeometry& Geometry() const { return m_geo; }
    NandTiming timing;
    NandFaults faults;
    NandCounters counters;

    bool Ready();
    bool Stuck() const { return m_stuck; }
    // Ends any operation and busy state, as a power cycle would.
    void PowerCycle();

    // The array, in image byte order (16-bit words high byte first).
    void ReadPage(u32 block, u32 page, u8* out) const;
    void WritePage(u32 block, u32 page, const u8* data);  // programs: bits only clear
    bool PageErased(u32 block, u32 page) const;
    bool BlockErased(u32 block) const;
    void EraseBlock(u32 block);
    // The factory mark of a bad block: spare word 0 of pages 0 and 1 is 0.
    void MarkFactoryBad(u32 block);
    // Programs contents in the dump format (pages of main then spare bytes,
    // block after block, from block 0); a short last page is padded with
    // ones, bytes past the device are left out. Answers the pages that
    // hold something.
    u32 LoadContents(const u8* data, size_t bytes);
    u64 PagesStored() const;

    // Every cycle the device sees, in order, while a log is attached.
    void SetLog(std::vector<NandCycle>* log) { m_log = log; }

private:
    enum class Out : u8 { None, Status, Id, Data };
    void Log(NandCycle::Kind kind, u16 value) {
        if (m_log) m_log->push_back({kind, value});
    }
    void StartBusy(u32 polls, u32 us);
    void LatchAddress();
    void LoadPage();
    void Program();
    void Erase();
    u16 StatusByte();
    PageRef& PageAt(u32 row);
    const PageRef* FindPage(u32 row) const;

    NandGeometry m_geo;
    PageStore* m_store;
    PageStore m_ownStore;
    std::vector<std::unique_ptr<std::vector<PageRef>>> m_blocks;
    std::vector<u8> m_reg;  // page register
    std::vector<NandCycle>* m_log = nullptr;

    u8 m_cmd = 0;
    Out m_out = Out::None;
    u8 m_addr[8] = {};
    u32 m_addrCount = 0;
    u32 m_addrExpected = 0;
    u32 m_column = 0;       // bus words
    u32 m_columnBase = 0;   // 0x50 reads from the spare area
    u32 m_row = 0;
    bool m_rowValid = false;
    bool m_newAddress = false;
    u32 m_loadedRow = 0xFFFFFFFF;
    u32 m_idIndex = 0;
    u8 m_fail = 0;
    u32 m_busyPolls = 0;
    u64 m_busyUntilUs = 0;
    bool m_busy = false;
    bool m_stuck = false;
    u16 m_busHold = 0;
};

}  // namespace sim

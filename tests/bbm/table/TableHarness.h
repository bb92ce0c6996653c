// Drives the Bbt0 table schemes through the partition harness: the table
// pages a scheme hands out for a page, and its read-back at power-up fed
// with device pages the way the engine reads them (16-bit words, on an
// 8-bit bus one byte in each word's low half).
//
// Usage:
//   class Nfc : public tabletest::TableHarness {};
//   Scan(sc);                                     // Build, Initialize, PowerUp
//   auto page = TablePage(1, 4095);               // socket 1's page 0 of logical 4095
//   ReadBack r = ReadTables([&](int index, int s) { return index == 3 ? page : Erased(); });
//   EXPECT_EQ(r.info[5], 0x2);
#pragma once
#include <functional>
#include <vector>

#include "PartitionHarness.h"

namespace tabletest {

using Bytes = std::vector<u8>;

struct ReadBack {
    std::vector<int> queried;  // the blocks asked for, in order
    std::vector<int> answers;  // BB_TableAnalyzeResult per page read
    int infoAnswer = 0;        // BB_GetBadBlockInfo
    Bytes info;                // the map it handed over
};

// The Bbt0 entry of block b in a table: byte b / 4, pair b mod 4 cleared.
void ClearEntry(Bytes& table, u32 at, u32 block);
// Bytes 2k and 2k + 1 exchanged.
Bytes Swapped(Bytes page);

// The NFC-layout table page of 2048 + 64 bytes: 0xFF, the signature at 512
// and the stored parity of its chunk at 519, the entry of block b at b / 4
// + 16 (b / 2048), bytes exchanged on a 16-bit bus (byte 518 then holds the
// first stored parity byte), then each chunk's parity.
Bytes NfcReferencePage(const std::vector<u32>& bad, bool mirror, bool wide);
// The twins' pages of the same layout: entries at b / 4, plus 16 from
// block 2048 on; 234: the four-byte Hamming code at 519 of chunks 0 and 1
// (stored code FF FF FF FF); 252: the Reed-Solomon parity of chunk 0, and
// of chunk 1 too for more than 2048 blocks.
Bytes MeccReferencePage(const std::vector<u32>& bad, bool mirror, bool wide);
Bytes Imx25ReferencePage(const std::vector<u32>& bad, bool mirror, bool wide, u32 devBlocks);

// The main-area-quarter page: from base, bytes 0 .. q - 1 all ones, the
// signature ("Bbt0" or "1tbB", 01, FF) at q, the entries at b / 4, the
// exchange on a 16-bit bus, then the two Hamming codes at q + 6 .. q + 10,
// low byte first.
Bytes QuarterReferencePage(Bytes base, u32 q, const std::vector<u32>& bad, bool mirror, bool wide);

class TableHarness : public partitiontest::PartitionHarness {
protected:
    // Page `page` of a logical block as the scheme hands it to socket s
    // (empty when the socket gets no data); mode gets the data mode.
    Bytes TablePage(int s, u32 logical, u32 page = 0, BadBlockMgr::DATA_MODE_E* mode = nullptr);
    // A page of the device geometry, all bytes `value`.
    Bytes Filled(u8 value) const;
    Bytes Erased() const { return Filled(0xFF); }
    // The engine's read-back: the scheme names pages, device(index, s)
    // gives what socket s reads there (empty: erased).
    ReadBack ReadTables(const std::function<Bytes(int index, int socket)>& device);
    // The page as the engine's 16-bit reads give it to the scheme.
    std::vector<u16> Words(const Bytes& page) const;
    // Host calls of BlockEnableSet and BlockEnableCommit since mark, as
    // "set k b v" and "commit".
    size_t CallMark() const;
    std::vector<std::string> EnableCallsSince(size_t mark) const;
};

}  // namespace tabletest

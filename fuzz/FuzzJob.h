// One fuzz input as a whole job on the stand-in programmer: the bytes choose
// the scheme, the device, the image, what each socket already holds, its
// bad blocks and faults, the features and the host's operations; the job
// runs through the module's public path (the handshake, the algorithm
// object, the engine and the scheme from the registry) and the run is
// judged.
//
// The input, read front to back (numbers big-endian; bytes past the end
// read as 0, so every input is a job):
//   header, 8 bytes:
//     0-1  scheme: a registered id, else an index into the registry as it
//          stands (modulo its size)
//     2    device geometry (index into kGeometries, or with bit 7 of byte 3
//          into kLargeGeometries, modulo its size)
//     3    bits 0-1 FPGA (0 and 3 standard, 1 state machine, 2 streaming),
//          2 refuse failing sockets, 3 the host streams, 4 byte-swapped
//          image, 5 one request per block, 6 a second device cycle,
//          7 a large device (kLargeGeometries)
//     4    operations after power-up: bit 0 ID check, 1 blank check,
//          2 erase, 3 program, 4 verify, 5 read; bit 6 leaves out power-down
//     5    bits 0-3 sockets the job leaves out (bit s-1 for user socket s),
//          bits 4-7 the host's work space (index into kWorkspaces)
//     6-7  image length: high byte whole blocks (modulo device blocks + 3),
//          low byte the part of a block more, in quarter pages (an odd
//          value adds one byte)
//   then sections, each a 16-bit length and its bytes:
//     features   one slot per feature name, in the order the module first
//                reads them (see FeatureSlot); past the end: absent
//     image      a fill (0 pattern, 1 ones, 2 zeros, 3 pattern with erased
//                spare areas) and patches
//     socket 1-4 what the device holds (0 erased, 1 the image programmed
//                block for block), a count and that many bad-block codes,
//                a count and that many faults (kind, block code, page),
//                then patches
//     enables    pairs (kind 0 erase / 1 program, block code) the job
//                leaves out
//   A patch: 16-bit page (modulo the pages there are), 16-bit byte offset
//   in the page (modulo the page), a length byte and that many bytes.
//   A block code: 0xFF the last block, 0xFE the one before, else modulo
//   the device's blocks.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace fuzzjob {

struct Geometry {
    u32 blocks, pagesPerBlock, mainWords, spareWords, dataWidth, aleStyle, maxBad;
    u32 PageBytes() const { return (mainWords + spareWords) * dataWidth / 8; }
    u32 BlockBytes() const { return PageBytes() * pagesPerBlock; }
};
extern const Geometry kGeometries[];
extern const size_t kGeometryCount;
extern const Geometry kLargeGeometries[];
extern const size_t kLargeGeometryCount;

// What a run found; empty `finding` when the run is sound.
struct Verdict {
    std::string finding;       // crash-free faults: an undefined error code, a bound, a stray exception
    u32 schemeId = 0;
    std::string schemeName;
    std::string outcome;       // how the job ended: "pass", "failed <op>", "error <code> ..."
    std::string description;   // the decoded job, with the features the module asked for
    std::vector<std::string> featuresAsked;  // in the order the module first read them
    bool Found() const { return !finding.empty(); }
};

// Runs one input. Sanitizer faults and crashes are left to the process.
Verdict RunInput(const u8* data, size_t size);

// A plain job for a scheme: the first geometry, a patterned image of four
// blocks, a few bad blocks, erase, program, verify and read; each feature
// the scheme reads (those the engine reads stay absent) is 1.
std::vector<u8> DefaultInput(u32 schemeId);

// The registry as it stands: every scheme's id and display name, in order.
std::vector<std::pair<u32, std::string>> RegisteredSchemes();

// Whether an input runs on an accelerated FPGA (state machine or
// streaming), whose memory self-test makes a run a hundred times slower;
// and the same input on the standard FPGA.
bool UsesAcceleratedFpga(const u8* data, size_t size);
void UseStandardFpga(u8* data, size_t size);
// Whether an input runs on one of kLargeGeometries; and the same input on
// the small shape of that index.
bool UsesLargeDevice(const u8* data, size_t size);
void UseSmallDevice(u8* data, size_t size);

// The scheme an input selects.
u32 SchemeOfInput(const u8* data, size_t size);
// The same input made to select this scheme.
void SetSchemeOfInput(u8* data, size_t size, u32 schemeId);

}  // namespace fuzzjob

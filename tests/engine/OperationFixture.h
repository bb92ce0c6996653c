// The engine's device operations end to end on the small device: an image
// with a distinct pattern on every page, requests over it, the device
// contents per socket, and a scheme whose page data, marks, pre-program
// blocks and limits a test sets up.
#pragma once
#include <array>
#include <map>
#include <set>
#include <vector>

#include "EngineFixture.h"

namespace enginetest {

// A skip scheme under id kOpsSchemeId.
const u32 kOpsSchemeId = 901;
struct OpsSchemeSetup {
    // Per-socket pages: (block, page) -> which sockets get what. A socket
    // absent from the map gets the image page; kNull gets no data.
    enum Source { kImage, kNull, kOwn };
    std::map<std::pair<u32, u32>, std::map<int, Source>> perSocket;
    std::set<u32> readNullBlocks;  // PageDataGetRead answers null for every page
    bool disturbBlankCheck = false;
    std::vector<u16> table;  // special mark table; empty: none
    int blockLimit = -1;  // TotallyErrorBitsAllowedInBlock
    int needBBMErase = 0;
    // Blocks to mark bad at the first program.
    int markResult = 2;
    std::vector<u32> markBlocks[4];
    int markPages = 0;
    std::vector<u8> markPage;  // the page written into each marked page
    // Pre-program blocks: logical block and each socket's physical block.
    std::vector<std::pair<u32, std::array<u32, 4>>> preProg;
};
OpsSchemeSetup& OpsSetup();
// The data a kOwn socket gets for a page: the image page with every main
// byte xor-ed with the socket index + 1.
std::vector<u8> OwnPage(const std::vector<u8>& imagePage, int index);

class OperationFixture : public EngineFixture {
protected:
    void SetUp() override;

    // The small device with `blocks` blocks (the fixture's default is 32).
    void UseBlocks(u32 blocks);
    // Bytes of one bus word: the device record's width (8 or 16 bits).
    static u32 WordBytes() { return _parms.data_width == 8 ? 1 : 2; }
    u32 MainBytes() const { return alg_params.mainarea_sz * WordBytes(); }
    u32 PageBytes() const {
        return alg_params.pages_per_blk ? (alg_params.mainarea_sz + alg_params.spare_sz) * WordBytes() : 0;
    }
    u32 Pages() const { return alg_params.pages_per_blk; }
    u32 BlockBytes() const { return PageBytes() * Pages(); }

    // An image of `blocks` blocks: every main byte depends on block, page
    // and offset; the spare area is all ones.
    void MakeImage(u32 blocks);
    u8* ImagePage(u32 block, u32 page) { return &image[(block * Pages() + page) * PageBytes()]; }
    ImagePageInfo Request(u32 first, u32 count);
    ImagePageInfo WholeRequest() { return Request(0, static_cast<u32>(image.size() / BlockBytes())); }

    // Start, Initialize, PowerUp (and an erase of every block) for a job.
    void StartErased(const sim::JobConfig& job);
    int Program() {
        ImagePageInfo r = WholeRequest();
        return nand()->Program(r);
    }
    int Verify() {
        ImagePageInfo r = WholeRequest();
        return nand()->Verify(r);
    }

    // The device block of logical block k on a socket under a skip scheme.
    u32 KthGoodBlock(int index, u32 k);
    // True when socket index's device block holds image block `block`.
    bool HoldsImageBlock(int index, u32 deviceBlock, u32 block);
    bool BlockErased(int index, u32 deviceBlock) { return Dev(index).BlockErased(deviceBlock); }
    bool HasFactoryMark(int index, u32 deviceBlock);
    // The user socket of a socket index, as JobConfig's devices are indexed.
    static sim::SocketDeviceConfig& Device(sim::JobConfig& job, int index) {
        return job.devices[sim::UserSocketOfIndex(index) - 1];
    }

    std::vector<u8> image;
};

}  // namespace enginetest

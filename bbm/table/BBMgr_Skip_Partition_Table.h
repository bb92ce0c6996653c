// Scheme 183: the image mapped in pairs of blocks (a pair with a bad block
// is skipped whole) over a fixed partition 0, a table partition and a free
// area at the device's end; the resulting block numbers are patched, per
// socket, into fixed places of the image's pages in the table partition's
// first eight blocks, each patched 512-byte chunk with a fresh 13-byte BCH.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    explicit BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Partition_Table>(params); }
    ~BBMgr_Skip_Partition_Table() noexcept(false) override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

protected:
    void MapBlocks();
    // Pairs from (k, j) while k < limit; false when the device ran out.
    bool WalkPairs(int s, u32& k, u32& j, u32 limit);
    bool PairBad(int s, u32 j) const;
    // Map entry x of socket s, all ones past the device.
    u32 MapAt(int s, u64 x) const;
    void PatchPage(int s, u32 block, u32 page, u8* buf) const;

    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u8 m_bBusWidth;
    u8* m_pPageBuf[MAX_SOCKET_NUM];
    u32 m_dwDevPartitionSt[2];
    u32 m_dwDevPartitionLen[2];
    u32 m_dwDataStart;
    u32 m_dwFreeBlocks;
    u32 m_dwGoodPairBlocks[MAX_SOCKET_NUM];
    u32 m_dwBadPairBlocks[MAX_SOCKET_NUM];
    u32 m_dwFreePairs[MAX_SOCKET_NUM];
};

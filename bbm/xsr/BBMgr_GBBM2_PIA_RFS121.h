// Scheme 77: the six-block layout with five PCB page types (no second
// unlocked PCB page, no EPIA page), the partitions the job gives up to the
// first missing one, one-sector block maps and a 4-byte Hamming code in the
// spare of every large PCB page. Read and verify cover the metadata blocks.
#pragma once
#include "gbbm22/Gbbm22SixBlockScheme.h"

// The 4-byte code of a 512-byte sector: the inverted EccGen3 bytes, then
// the inverted line parities 18 to 21 in bits 4-7 of byte 3.
void GBBM2_PIA_GetECC(const u8* sector, u8* ecc);

class BBMgr_GBBM2_PIA_RFS121 : public Gbbm22SixBlockScheme {
public:
    explicit BBMgr_GBBM2_PIA_RFS121(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(params);
    }

    u32 NumBlocksReadGet() override;
    void InitializePartInfo() override;
    void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type) override;
    void GetECC(const u8* sector, u8* ecc) { GBBM2_PIA_GetECC(sector, ecc); }
    ~BBMgr_GBBM2_PIA_RFS121() noexcept(false) override;

protected:
    PlacementTable Placement(PageForm form) const override;
    u32 MapLimit() const override { return kXsrMapEntriesPerSector; }
    bool WritePage(u8 type, int socket, u8* page) override;
    void FillPartitionTable() override;
    u32 PartitionCount() const override { return m_partition_num; }
    void AllocatePcbPages() override;
    void ReadPageFeatures() override {}

private:
    u8 m_partition_num;
};

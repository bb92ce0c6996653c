// Scheme 172: a boot loader in blocks 0 to 7, programmed with bad blocks
// skipped, then the XSR area in the six-block layout, with an "XSRPARTI"
// page of the job's partitions, one-sector block maps, a shared empty map
// page and a 3-byte Hamming code in the spare of every large PCB page. The
// image is as large as the device; read and verify cover the metadata
// blocks.
#pragma once
#include "gbbm22/Gbbm22SixBlockScheme.h"

// The 3-byte Hamming code of a page's first 512 bytes, every bit inverted,
// in the packing of a 16-bit (wide) or an 8-bit bus.
void ADI_XSR_GetECC(const u8* page, u8* out, bool wide);

class BBMgr_ADI_XSR : public Gbbm22SixBlockScheme {
public:
    explicit BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ADI_XSR>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    void InitializePartInfo() override;
    void SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type) override;
    void GetECC(const u8* page, u8* out) { ADI_XSR_GetECC(page, out, m_dev_word_size == 2); }
    ~BBMgr_ADI_XSR() noexcept(false) override;

protected:
    static const u32 kLoaderArea = 8;

    PlacementTable Placement(PageForm form) const override;
    u32 MapLimit() const override { return kXsrMapEntriesPerSector; }
    bool WritePage(u8 type, int socket, u8* page) override;
    void FillPartitionTable() override;
    u32 PartitionCount() const override { return m_partition_num; }
    void AllocatePcbPages() override;
    bool ReadAreaFeatures() override;
    void ReadPageFeatures() override {}
    bool CheckLayout() override;
    void EnableBlocks() override;

private:
    u8 m_partition_num;
    u32 m_dwBootLoaderBlks;
};

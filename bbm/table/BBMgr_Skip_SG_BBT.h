// Scheme 227: the image skipped device-wide, and in each socket's two
// highest good blocks a table of its bad blocks: a "BBT" header page and a
// two-bit status page, each with eight 16-bit codes in its spare area, the
// primary copy in the highest good block and the mirror in the next one
// below. Scheme 244 (BBMgr_SG_BBT_MPF) keeps the same table under a
// partitioned image.
#pragma once
#include "BBMgr_Skip.h"
#include "partition/PartitionModel.h"

class BBMgr_SG_BBT : public BBMgr_Skip {
public:
    explicit BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SG_BBT>(params); }
    ~BBMgr_SG_BBT() noexcept(false) override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;

protected:
    // The geometry the table pages need, checked once the base is set up.
    void CheckTableGeometry();
    // The two top blocks programmed, the enables committed, the work space.
    void EnableTableBlocksAndTakeWorkspace();
    // The image's blocks in the maps (all none before); answers 1 when the
    // host refused a socket's failure report.
    virtual int MapDataBlocks();
    // The host programs the logical block.
    virtual bool Programmed(u32 logical) const { return true; }
    // Logical D - 1 and D - 2 on the socket's two highest good blocks; a
    // data block on one of them is taken off and the socket failed.
    int PlaceTableBlocks(int s);
    void BuildTablePages(int s);
    // Page k (0..3) of socket s's four-page table area.
    u8* AreaPage(int s, u32 k) const;

    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_page_bytes;
    u32 m_block_bytes;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u8* m_pBbtWorkspace;
    const char* m_szDtorText;
};

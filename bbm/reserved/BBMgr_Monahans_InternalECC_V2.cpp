#include "BBMgr_Monahans_InternalECC_V2.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(233, "Monahans with InternalECC V2", BBMgr_Monahans_InternalECC_V2::Construct);

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(16),
      m_dwReservedTop(dev_blocks),
      m_bEccUpdate(0),
      m_bFillFF(0),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}),
      m_dwOmapEccBlkCnt(1) {}

BBMgr_Monahans_InternalECC_V2::~BBMgr_Monahans_InternalECC_V2() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n");
}

void BBMgr_Monahans_InternalECC_V2::Initialize() {
    dbgprintf("BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
              static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    m_dwOmapEccBlkCnt = 1;
    u32 value = 0;
    if (m_api_p->SFValueGet("OMAP ECC Block Cnt", &value)) m_dwOmapEccBlkCnt = value;
    if (!m_nr.ReadMonahansFeatures(m_dwReservedBlks, m_bEccUpdate, NrRemapTable::kSixByteCode)) return;
    m_nr.ReadMonahansLayout(m_dwReservedBlks, m_dwReservedTop, m_bFillFF);
}

int BBMgr_Monahans_InternalECC_V2::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, NrRemapTable::Down(m_dwReservedTop, NumBlocksProgGet()));
}

void BBMgr_Monahans_InternalECC_V2::BlockNumTranslate(u32 logical, u32* physical) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Monahans_InternalECC_V2::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_Monahans_InternalECC_V2::NumBlocksProgGet() {
    return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks);
}

u32 BBMgr_Monahans_InternalECC_V2::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_InternalECC_V2::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

void BBMgr_Monahans_InternalECC_V2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                                ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, m_bFillFF, mode, data, info) || !m_bEccUpdate) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (static_cast<s32>(m_dwOmapEccBlkCnt) > 0)
            NrRemapTable::StoreSixByteCodes(data[i], m_mainarea_sz_bytes, m_dev_word_size);
        else
            NrRemapTable::FillOnChipEccFields(data[i], m_mainarea_sz_bytes);
    }
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) {
    return static_cast<s32>(m_dwOmapEccBlkCnt) > block ? 0 : 15;
}

#include "BBMgr_Monahans_InternalECC.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(230, "Monahans with InternalECC", BBMgr_Monahans_InternalECC::Construct);

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(16),
      m_dwReservedTop(dev_blocks),
      m_bEccUpdate(0),
      m_bFillFF(0),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}) {}

BBMgr_Monahans_InternalECC::~BBMgr_Monahans_InternalECC() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_Monahans_InternalECC: dtor\n");
}

void BBMgr_Monahans_InternalECC::Initialize() {
    dbgprintf("BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
              static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (!m_nr.ReadMonahansFeatures(m_dwReservedBlks, m_bEccUpdate, NrRemapTable::kOnChipEccFill)) return;
    m_nr.ReadMonahansLayout(m_dwReservedBlks, m_dwReservedTop, m_bFillFF);
}

int BBMgr_Monahans_InternalECC::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, NrRemapTable::Down(m_dwReservedTop, NumBlocksProgGet()));
}

void BBMgr_Monahans_InternalECC::BlockNumTranslate(u32 logical, u32* physical) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Monahans_InternalECC::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_Monahans_InternalECC::NumBlocksProgGet() {
    return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks);
}

u32 BBMgr_Monahans_InternalECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_InternalECC::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

void BBMgr_Monahans_InternalECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, m_bFillFF, mode, data, info) || !m_bEccUpdate) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) NrRemapTable::FillOnChipEccFields(data[i], m_mainarea_sz_bytes);
}

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int) { return 15; }

#include "BBMgr_Monahans.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(108, "Monahans BBM", BBMgr_Monahans::Construct);

BBMgr_Monahans::BBMgr_Monahans(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(16),
      m_dwReservedTop(dev_blocks),
      m_bEccUpdate(0),
      m_bFillFF(0),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}) {}

BBMgr_Monahans::~BBMgr_Monahans() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_Monahans: dtor\n");
}

void BBMgr_Monahans::Initialize() {
    dbgprintf("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (!m_nr.ReadMonahansFeatures(m_dwReservedBlks, m_bEccUpdate, NrRemapTable::kSixByteCode)) return;
    m_nr.ReadMonahansLayout(m_dwReservedBlks, m_dwReservedTop, m_bFillFF);
}

int BBMgr_Monahans::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, NrRemapTable::Down(m_dwReservedTop, NumBlocksProgGet()));
}

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_Monahans::NumBlocksProgGet() {
    return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks);
}

u32 BBMgr_Monahans::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, m_bFillFF, mode, data, info) || !m_bEccUpdate) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        NrRemapTable::StoreSixByteCodes(data[i], m_mainarea_sz_bytes, m_dev_word_size);
}

void BBMgr_Monahans::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

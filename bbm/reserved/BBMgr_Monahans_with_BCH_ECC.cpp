#include "BBMgr_Monahans_with_BCH_ECC.h"

#include <cstring>

#include "BCH.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(248, "Monahans with BCH ECC", BBMgr_Monahans_with_BCH_ECC::Construct);

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(16),
      m_dwReservedTop(dev_blocks),
      m_bEccUpdate(0),
      m_bFillFF(0),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}) {}

// The traces name the scheme this one was made from.
BBMgr_Monahans_with_BCH_ECC::~BBMgr_Monahans_with_BCH_ECC() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_Monahans: dtor\n");
}

void BBMgr_Monahans_with_BCH_ECC::Initialize() {
    dbgprintf("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (!m_nr.ReadMonahansFeatures(m_dwReservedBlks, m_bEccUpdate, NrRemapTable::kBootRomParity)) return;
    m_nr.ReadMonahansLayout(m_dwReservedBlks, m_dwReservedTop, m_bFillFF);
}

int BBMgr_Monahans_with_BCH_ECC::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, NrRemapTable::Down(m_dwReservedTop, NumBlocksProgGet()));
}

void BBMgr_Monahans_with_BCH_ECC::BlockNumTranslate(u32 logical, u32* physical) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Monahans_with_BCH_ECC::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_Monahans_with_BCH_ECC::NumBlocksProgGet() {
    return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks);
}

u32 BBMgr_Monahans_with_BCH_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

// On a 16-bit bus the parity covers the device's byte stream: a copy of the
// page with every word's bytes exchanged.
void BBMgr_Monahans_with_BCH_ECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, m_bFillFF, mode, data, info) || !m_bEccUpdate) return;
    u8 parity[30];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_dev_word_size == 2) {
            u8* copy = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, m_full_page_sz_bytes, "No Enough memory allocated\n", __LINE__, __FILE__));
            if (!copy) return;
            std::memcpy(copy, data[i], m_full_page_sz_bytes);
            SwapBytePairs(copy, m_full_page_sz_bytes);
            CalBootRomEcc(copy, parity);
            m_api_p->MemBufFree(copy);
        } else if (m_dev_word_size == 1) {
            CalBootRomEcc(data[i], parity);
        } else {
            continue;  // no parity on other buses
        }
        NrRemapTable::StoreBootRomParity(data[i], m_mainarea_sz_bytes, m_dev_word_size, parity);
    }
}

void BBMgr_Monahans_with_BCH_ECC::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

#include "BBMgr_Monahans_AtmelECC.h"

#include "HammingEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(201, "Monahans with AtmelECC", BBMgr_Monahans_AtmelECC::Construct);

namespace {

void Byte256Swap(const u8* src, u8* dst) {
    for (int m = 0; m < 256; m += 2) {
        dst[m] = src[m + 1];
        dst[m + 1] = src[m];
    }
}

}  // namespace

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(16),
      m_dwReservedTop(dev_blocks),
      m_bEccUpdate(0),
      m_bEccByteSwap(0),
      m_bFillFF(0),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}) {}

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

void BBMgr_Monahans_AtmelECC::Initialize() {
    dbgprintf("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (!m_nr.ReadMonahansFeatures(m_dwReservedBlks, m_bEccUpdate, NrRemapTable::kSixByteCode)) return;
    m_bEccByteSwap = 0;
    u32 value = 0;
    if (m_api_p->SFValueGet("ECC Byte Swap Enable", &value) && value != 0) m_bEccByteSwap = 1;
    m_nr.ReadMonahansLayout(m_dwReservedBlks, m_dwReservedTop, m_bFillFF);
}

int BBMgr_Monahans_AtmelECC::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, NrRemapTable::Down(m_dwReservedTop, NumBlocksProgGet()));
}

void BBMgr_Monahans_AtmelECC::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_Monahans_AtmelECC::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_Monahans_AtmelECC::NumBlocksProgGet() {
    return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks);
}

u32 BBMgr_Monahans_AtmelECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(const u8* data, u8* ecc) {
    u8 half[256];
    for (int h = 0; h < 2; ++h) {
        Byte256Swap(data + 256 * h, half);
        Compute256(half, ecc + 3 * h);
    }
}

void BBMgr_Monahans_AtmelECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, m_bFillFF, mode, data, info) || !m_bEccUpdate) return;
    // On a 16-bit bus without the swap each byte pair goes out as one word.
    const bool pairSwap = m_dev_word_size == 2 && !m_bEccByteSwap;
    u8 ecc[6];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        for (u32 k = 0; k < m_mainarea_sz_bytes / 512; ++k) {
            ECC_Monahans_2_3BByte(data[i] + 512 * k, ecc);
            NrRemapTable::StoreSixBytes(data[i] + m_mainarea_sz_bytes + 40 + 6 * k, ecc, pairSwap);
        }
}

void BBMgr_Monahans_AtmelECC::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

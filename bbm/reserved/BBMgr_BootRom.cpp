#include "BBMgr_BootRom.h"

#include "BCH.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(225, "Boot Rom", BBMgr_BootRom::Construct);

BBMgr_BootRom::BBMgr_BootRom(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlks(static_cast<u32>(2ull * dev_blocks / 100)),
      m_dwReservedTop(dev_blocks),
      m_dwReservedStart(dev_blocks - m_dwReservedBlks),
      m_bBootRomEcc(1),
      m_bReserveDown(1),
      m_nr(NrRemapTable::Geometry{m_api_p, __FILE__, m_dev_blocks, m_pages_per_blk, m_dev_word_size,
                                  m_mainarea_sz_bytes, m_full_page_sz_bytes}) {}

BBMgr_BootRom::~BBMgr_BootRom() noexcept(false) {
    m_nr.Free();
    dbgprintf("BBMgr_BootRom: dtor\n");
}

void BBMgr_BootRom::Initialize() {
    dbgprintf("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    // The parity covers 2080 bytes of the table page.
    if (m_spare_sz_bytes != 64 || m_full_page_sz_bytes < 2080) {
        ThrowError(553, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
        return;
    }
    if (!m_api_p->SFValueGet(m_spec_func_RBA_size, &m_dwReservedBlks)) {
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'RBA area: Number of blocks'");
        return;
    }
    if (m_dwReservedBlks > m_dev_blocks) {
        ThrowError(553, __LINE__, __FILE__, "the value of 'RBA area: Number of blocks' is over range!");
        return;
    }
    // The table area 4 + 4R must end inside the main area, as scheme 108
    // checks.
    if (4 * static_cast<u64>(m_dwReservedBlks) + 4 >= m_mainarea_sz_bytes) {
        ThrowError(553, __LINE__, __FILE__, "No Enough space for the BB table\n");
        return;
    }
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_dwReservedBlks));

    u32 value = 0;
    if (m_api_p->SFValueGet("Reserved block direction", &value)) m_bReserveDown = value == 1 ? 1 : 0;
    value = 0;
    if (m_api_p->SFValueGet(m_spec_func_RBA_start, &value)) {
        m_dwReservedStart = value;
        if (static_cast<u64>(value) + m_dwReservedBlks < m_dev_blocks) m_dwReservedTop = value + m_dwReservedBlks;
    }
    m_nr.DisableProgramming(m_dwReservedBlks);
    m_nr.Allocate(m_dwReservedBlks);
}

int BBMgr_BootRom::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    NrRemapTable::Reserve reserve{m_dwReservedTop, m_bReserveDown != 0, m_dwReservedStart, NumBlocksProgGet(), true};
    return m_nr.Build(m_BadBlkTable_p, m_BadBlkListed, reserve);
}

void BBMgr_BootRom::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_BootRom::BlockNumTranslate(u32 logical, u32* physical, u32) {
    m_nr.Translate(m_BadBlkTable_p, logical, physical);
}

u32 BBMgr_BootRom::NumBlocksProgGet() { return NrRemapTable::ProgBlocks(m_img_blocks, m_dev_blocks, m_dwReservedBlks); }

u32 BBMgr_BootRom::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Every page of block 0 but the last is the image's; the parity is taken
// over the table page as the buffer holds it, on either bus.
void BBMgr_BootRom::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (!m_nr.SupplyPage(*this, block, page, false, mode, data, info) || !m_bBootRomEcc) return;
    u8 parity[30];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        CalBootRomEcc(data[i], parity);
        NrRemapTable::StoreBootRomParity(data[i], m_mainarea_sz_bytes, m_dev_word_size, parity);
    }
}

void BBMgr_BootRom::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

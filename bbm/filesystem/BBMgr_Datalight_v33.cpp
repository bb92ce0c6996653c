#include "BBMgr_Datalight_v33.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(206, "Datalight FlashFX Pro 3.3", BBMgrDatalight_v33::Construct);

BBMgrDatalight_v33::BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dbbm(DbbmMediaHeader::Geometry{m_api_p, __FILE__, m_dev_blocks, m_img_blocks, m_pages_per_blk,
                                       m_dev_word_size, m_mainarea_sz_bytes, m_full_page_sz_bytes, 24, 2, false}) {}

BBMgrDatalight_v33::~BBMgrDatalight_v33() noexcept(false) { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

void BBMgrDatalight_v33::Initialize() {
    if (!m_dbbm.ReadReserve(m_blk_bad_max)) return;
    m_dbbm.ReadSerialNumber();
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_dbbm.m_dwSerialNumber));
    BadBlockMgr::Initialize();
    m_dbbm.Prepare();
}

int BBMgrDatalight_v33::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (m_dbbm.Place(m_BadBlkTable_p, m_BadBlkListed)) return 1;
    return BMPBufferGenerate();
}

int BBMgrDatalight_v33::BMPBufferGenerate() {
    m_dbbm.Generate(m_BadBlkTable_p, m_BadBlkListed);
    return 0;
}

void BBMgrDatalight_v33::BlockNumTranslate(u32 logical, u32* physical) {
    m_dbbm.Translate(m_BadBlkTable_p, m_BadBlkListed, logical, physical);
}

u32 BBMgrDatalight_v33::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgrDatalight_v33::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrDatalight_v33::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_dbbm.IsHeaderPage(block, page)) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_dbbm.Assemble(s, image, page);
}

void BBMgrDatalight_v33::NewImageDataNotify() {}

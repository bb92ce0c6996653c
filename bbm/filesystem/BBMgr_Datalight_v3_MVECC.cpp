#include "BBMgr_Datalight_v3_MVECC.h"

#include <new>

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(142, "FlashFX Pro 3.0 with MarvelECC", BBMgrDatalight_v3MVECC::Construct);

namespace {

using namespace flashfx;

u32 ReplacesBlock(u32 block, u32) { return block | kEntryReplaces; }

}  // namespace

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_dwUserBlks(0),
      m_dwPageBytes(0),
      m_pBMPBuf(),
      m_pBlankPage(nullptr),
      m_pSpecialBBmark(nullptr),
      m_dwLastBlk(dev_blocks - 1),
      m_dwBMPPhyBlk() {}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() noexcept(false) {
    dbgprintf("BBMgrDatalight_v3MVECC: dtor\n");
    FreePages(m_pBMPBuf, m_pBlankPage);
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void BBMgrDatalight_v3MVECC::Initialize() {
    const u32 R = static_cast<u32>(static_cast<u64>(m_dev_blocks) * 24 / 1024);
    m_blk_bad_max = R;
    BadBlockMgr::Initialize();
    m_dwUserBlks = SetUpReserve(m_api_p, __FILE__, m_BadBlkListed, m_dev_blocks, m_img_blocks, m_full_page_sz_bytes,
                                m_mainarea_sz_bytes, R,
                                {m_dwRBAStart, m_dwRBASize, m_dwUBAStart, m_dwPageBytes, m_pBMPBuf, m_pBlankPage});
    // The sector codes from spare byte 40 must fit the page.
    if (m_spare_sz_bytes < SectorCodeSpareBytes(m_mainarea_sz_bytes)) {
        ThrowError(552, __LINE__, __FILE__, "Spare area too small for the sector codes of the block map page");
        return;
    }
    EnableMapBlocks(m_api_p, m_dwUserBlks);

    if (m_dev_word_size == 2 && !m_pSpecialBBmark) m_pSpecialBBmark = SpecialMarkTable(m_api_p);
    PostMaxUserData(m_api_p, m_mainarea_sz + (m_prog_spare == 1 ? m_spare_sz : 0), m_dev_word_size, m_dwUserBlks,
                    m_pages_per_blk);
}

int BBMgrDatalight_v3MVECC::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return BMPBufferGenerate();
}

void BBMgrDatalight_v3MVECC::NewImageDataNotify() {}

int BBMgrDatalight_v3MVECC::HasSpecialBBmark() { return m_dev_word_size == 2 ? 1 : 0; }

u16* BBMgrDatalight_v3MVECC::GetSpecialBBmark() { return m_pSpecialBBmark; }

int BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const u32 N = MapEntries(m_mainarea_sz_bytes);
    u32* map = new (std::nothrow) u32[N ? N : 1];
    if (!map) {
        ThrowError(553, __LINE__, __FILE__, "No memory for the block map");
        return 1;
    }
    const PageFields fields =
        HeaderFields(m_dwRBAStart, static_cast<u64>(m_mainarea_sz_bytes) * m_pages_per_blk, m_dwRBASize);
    const TopWalk rules{0, ReplacesBlock};
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!MapSocketFromTop(m_api_p, s, m_BadBlkTable_p[s], m_BadBlkListed[s], m_dev_blocks, m_dwRBASize, map, N,
                              rules, result, m_dwBMPPhyBlk[s], m_pBMPBuf[s], m_dwPageBytes))
            continue;
        for (int copy = 0; copy < 2; ++copy) {
            BuildPage(m_pBMPBuf[s][copy], m_dwPageBytes, m_mainarea_sz_bytes, fields, copy, map, N,
                      m_dev_word_size);
            StoreSectorCodes(m_pBMPBuf[s][copy], m_dwPageBytes, m_mainarea_sz_bytes, m_dev_word_size);
        }
    }
    delete[] map;
    return result;
}

void BBMgrDatalight_v3MVECC::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 U = m_dwRBAStart > m_dwUBAStart ? m_img_blocks - m_dwUBAStart - m_dwRBASize : m_img_blocks - m_dwUBAStart;
    Translate(m_BadBlkTable_p, m_BadBlkListed, m_dwBMPPhyBlk, U, m_dwUBAStart, m_dwRBAStart, m_dwRBASize, logical,
              physical);
}

u32 BBMgrDatalight_v3MVECC::NumBlocksProgGet() { return m_dwUserBlks + 2; }

u32 BBMgrDatalight_v3MVECC::NumBlocksReadGet() { return m_dwUserBlks; }

u32 BBMgrDatalight_v3MVECC::NumWordsProgPerPageGet(u32 block, u32) {
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 BBMgrDatalight_v3MVECC::NumWordsReadPerPageGet(u32, u32) {
    return m_mainarea_sz + (m_prog_spare ? m_spare_sz : 0);
}

void BBMgrDatalight_v3MVECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block < m_dwUserBlks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    SupplyMapPage(__FILE__, block - m_dwUserBlks, page, m_pBMPBuf, m_pBlankPage, mode, data);
}

void BBMgrDatalight_v3MVECC::InsertParityBit(u32& value, int kind, int bit) {
    if (!InsertParity(value, kind, bit, 32)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
}

void BBMgrDatalight_v3MVECC::InsertParityBit(u16& value, int kind, int bit) {
    u32 v = value;
    if (!InsertParity(v, kind, bit, 16)) ThrowError(553, __LINE__, __FILE__, "parity bit location invalid");
    value = static_cast<u16>(v);
}

#include "BBMgr_MTK6516.h"

#include <algorithm>
#include <cstring>

#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(238, "MTK Android Nand Writer 6516", BBMgr_MTK6516::Construct);

const u8 BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

BBMgr_MTK6516::BBMgr_MTK6516(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_wReMarkBlk(0), m_bSetBBTable(0), m_dwMarkPos(24), m_pSktBuf() {}

BBMgr_MTK6516::~BBMgr_MTK6516() noexcept(false) {
    for (auto& buffer : m_pSktBuf) {
        if (buffer) m_api_p->MemBufFree(buffer);
        buffer = nullptr;
    }
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    u32 value = 0;
    // The host's 0x0FFFFFFF stands for a value that was never set.
    m_dwMarkPos = m_api_p->SFValueGet("BB: mark position", &value) && value != 0x0FFFFFFF ? value : 24;
    // The mark byte must stay inside the page that carries it.
    if (static_cast<u64>(m_dwMarkPos) * 2 >= m_spare_sz_bytes) {
        ThrowError(552, __LINE__, __FILE__, "BB: mark position lies outside the spare area");
        return;
    }
    for (auto& buffer : m_pSktBuf) {
        if (buffer) continue;
        buffer = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, m_page_sz_bytes, "Allocation of re-mark pages Failed.", __LINE__, __FILE__));
        if (!buffer) return;
        std::memset(buffer, 0, m_page_sz_bytes);
    }
    m_wReMarkBlk = static_cast<u16>(NumBlocksProgGet() - 1);
    m_api_p->BlockEnableSet(1, NumBlocksProgGet() - 1, 1);
    m_api_p->BlockEnableCommit();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

// One block more than the plain skip scheme: the re-mark block.
u32 BBMgr_MTK6516::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max) + 1; }

u32 BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    if (logical == m_wReMarkBlk) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = m_dev_blocks - 1;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
    // The device's last block belongs to the re-mark block; an image block
    // pushed onto it would be overwritten there.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (physical[i] >= m_dev_blocks - 1) ThrowError(40, __LINE__, __FILE__, nullptr);
}

void BBMgr_MTK6516::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != m_wReMarkBlk) return;

    const u32 P = m_pages_per_blk;
    const bool markPage = page == 0 || page == 1 || (P >= 2 && page == P - 2) || (P >= 4 && page == P - 4);
    if (markPage) {
        u8* p = data[0];
        std::memset(p, 0xFF, m_page_sz_bytes);
        std::memcpy(p, MARK, sizeof MARK);
        p[2 * (m_dwMarkPos + m_mainarea_sz_bytes / 2)] = 0x00;
        if (m_dev_word_size == 2) SwapBuff(p, sizeof MARK);
    } else if (page == P - 1) {
        if (!m_bSetBBTable) return;  // the image's own page
        mode = DATA_MODE_PER_SOCKET;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            u8* p = m_pSktBuf[i];
            std::memset(p, 0, m_page_sz_bytes);
            u32 n = std::min(m_BadBlkListed[i], m_page_sz_bytes / 4);
            for (u32 k = 0; k < n; ++k) StoreBE32(p + 4 * k, m_BadBlkTable_p[i][k].blk);
            data[i] = p;
        }
    } else {
        std::memset(data[0], 0xFF, m_page_sz_bytes);
    }
}

int BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    int result = BBMgr_Skip::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", reinterpret_cast<const char*>(MARK));
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", 1);
    return result;
}

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

void BBMgr_MTK6516::SwapBuff(u8* buffer, u32 count) { SwapBytePairs(buffer, count); }

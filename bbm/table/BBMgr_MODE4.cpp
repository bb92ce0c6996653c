#include "BBMgr_MODE4.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(53, "Techsonic Mode4 style", BBMgr_MODE4::Construct);

BBMgr_MODE4::BBMgr_MODE4(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_pTablePage(), m_dwDevBlkOffset(0), m_bTableBuilt(), m_szDtorText("BBMgr_MODE4: dtor\n") {}

BBMgr_MODE4::~BBMgr_MODE4() noexcept(false) {
    dbgprintf("%s", m_szDtorText);
    for (auto*& page : m_pTablePage) {
        delete[] page;
        page = nullptr;
    }
}

u32 BBMgr_MODE4::Room() const {
    const u64 taken = static_cast<u64>(m_dwDevBlkOffset) + m_blk_bad_max;
    return taken >= m_dev_blocks ? 0 : static_cast<u32>(m_dev_blocks - taken);
}

u32 BBMgr_MODE4::NumBlocksReadGet() { return std::min(m_img_blocks, Room()); }

u32 BBMgr_MODE4::NumBlocksProgGet() { return std::min(m_img_blocks, Room()) + (HasTableBlock() ? 1 : 0); }

void BBMgr_MODE4::Initialize() {
    BadBlockMgr::Initialize();
    for (auto*& page : m_pTablePage) {
        if (!page) page = new (std::nothrow) u8[m_page_sz_bytes];
        if (!page) {
            ThrowError(553, __LINE__, __FILE__, "Not enough memory for the bad-block table pages.");
            return;
        }
    }
    m_dwDevBlkOffset = 0;
    m_api_p->SFValueGet("device blocks offset", &m_dwDevBlkOffset);
    EnableTableBlock();
}

void BBMgr_MODE4::BlockNumTranslate(u32 logical, u32* physical) {
    // The table in the first good block, the image after it (or after the
    // offset's good blocks).
    if (HasTableBlock() && logical + 1 == NumBlocksProgGet()) {
        BBMgr_Skip::BlockNumTranslate(0, physical, 0);
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical + m_dwDevBlkOffset + 1, physical, 0);
}

bool BBMgr_MODE4::BuildTablePage(int s) {
    u8* page = m_pTablePage[s];
    const u32 n = m_BadBlkTable_p[s] ? m_BadBlkListed[s] : 0;
    const u32 first = 16 + CountBytes() + 2;
    if (!page || static_cast<u64>(first) + 2ull * n > m_page_sz_bytes || (CountBytes() == 1 && n + 1 > 255)) return false;
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, Signature(), 13);
    page[13] = 0;
    const u32 count = n + 1;
    page[16] = static_cast<u8>(count);
    if (CountBytes() == 2) page[17] = static_cast<u8>(count >> 8);
    page[first - 2] = page[first - 1] = 0;
    for (u32 k = 0; k < n; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        page[first + 2 * k] = static_cast<u8>(b);
        page[first + 2 * k + 1] = static_cast<u8>(b >> 8);
    }
    return true;
}

int BBMgr_MODE4::BadBlocksReadNotify() {
    for (bool& built : m_bTableBuilt) built = false;
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bTableBuilt[s] = BuildTablePage(s);
        if (m_bTableBuilt[s]) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Bad block list of %d blocks does not fit the table page on DUT%d",
                      static_cast<int>(m_BadBlkListed[s]), static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
        result |= SocketFailReport(m_api_p, s, line);
    }
    return result;
}

void BBMgr_MODE4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    if (HasTableBlock() && block + 1 == NumBlocksProgGet()) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bTableBuilt[s] ? m_pTablePage[s] : nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

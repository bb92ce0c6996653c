#include "BBMgr_Skip_HCC_EFFS.h"

#include <algorithm>
#include <cstring>

#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(166, "Skip HCC EFFS", BBMgr_Skip_HCC_EFFS::Construct);

namespace {

const u8 kStartMark[4] = {0x42, 0x23, 0x1A, 0xBB};
const u8 kEndMark[4] = {0x53, 0x74, 0x98, 0x78};

}  // namespace

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_dwPageBytes(m_dev_word_size * (m_mainarea_sz + m_spare_sz)), m_dwBufBytes(0),
      m_page_p() {}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() noexcept(false) {
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
    for (auto& page : m_page_p) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
    BadBlockMgr::Initialize();
    // The list and the fields behind the covered bytes must not run past
    // the buffer, whatever the page size.
    m_dwBufBytes = std::max({m_dwPageBytes, kLayoutBytes, kListAt + 2 * (m_blk_bad_max + 1)});
    for (auto& page : m_page_p) {
        if (page) continue;
        page = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, m_dwBufBytes, "Allocation of HCC EFFS page Failed.", __LINE__, __FILE__));
        std::memset(page, 0xFF, m_dwBufBytes);
    }
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildInfoPage(i, m_page_p[i]);
    return result;
}

void BBMgr_Skip_HCC_EFFS::BuildInfoPage(int socket, u8* page) {
    std::memset(page, 0xFF, m_dwBufBytes);
    std::memcpy(page, kStartMark, sizeof kStartMark);
    std::memcpy(page + kEndMarkAt, kEndMark, sizeof kEndMark);
    const u32 n = m_BadBlkListed[socket];
    StoreLE16(page + kCountAt, static_cast<u16>(n));
    for (u32 k = 0; k < n; ++k) StoreLE16(page + kListAt + 2 * k, static_cast<u16>(m_BadBlkTable_p[socket][k].blk));
    StoreLE32(page + kCrcAt, CalculateECC_Page63_CRC32(page + kCountAt, kCoveredBytes - kCountAt));
    CalculateECC_SpareArea(page + kCodeAt, page, kCoveredBytes);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block != 0 || page != m_pages_per_blk - 1) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_page_p[i];
}

u32 BBMgr_Skip_HCC_EFFS::CRC32Helper(u32 crc, u8 byte) {
    for (int j = 0; j < 8; ++j) {
        u32 bit = (byte >> j) & 1u;
        crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x84088000u : crc >> 1;
    }
    return crc;
}

u32 BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(const u8* data, u32 length) {
    u32 crc = 1;
    for (u32 k = 0; k < length; ++k) crc = CRC32Helper(crc, data[k]);
    return crc;
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(u8* out, const u8* data, u32 length) {
    u32 code = 0;
    for (u32 w = 0; w < length / 4; ++w) {
        u32 word = LoadLE32(data + 4 * w);
        for (u32 j = 0; word; ++j, word >>= 1) {
            if (!(word & 1u)) continue;
            u32 k = 32 * w + j;
            code ^= (k << 16) | (0xFFFFu - k);
        }
    }
    StoreLE32(out, code);
}

#include "BBMgr_MPF_Uboot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Bbt0Table.h"
#include "NfcEcc.h"

BB_SCHEME_REGISTRATION(184, "Multiple Partition Uboot", BBMgr_MPF_Uboot::Construct);

namespace {

// The page check reads these page bytes: the signature's first and sixth
// byte and the first spare byte.
const u32 kCheckedBytes[3] = {512, 517, 2048};

}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS),
      m_pBlankPage(nullptr),
      m_pTablePage(),
      m_pCheckExpected(nullptr),
      m_pCheckMask(nullptr),
      m_pMarkInfo(nullptr) {
    const u32 bytes = m_page_sz_bytes;
    m_pBlankPage = new (std::nothrow) u8[bytes];
    for (auto& page : m_pTablePage) page = new (std::nothrow) u8[bytes];
    m_pCheckExpected = new (std::nothrow) u16[bytes];
    m_pCheckMask = new (std::nothrow) u16[bytes];
    m_pMarkInfo = new (std::nothrow) u8[m_dev_blocks ? m_dev_blocks : 1];
    bool ok = m_pBlankPage && m_pCheckExpected && m_pCheckMask && m_pMarkInfo;
    for (auto* page : m_pTablePage) ok = ok && page;
    if (!ok) {
        ThrowError(553, __LINE__, __FILE__, "Not Enough Available memory.");
        return;
    }
    std::memset(m_pBlankPage, 0xFF, bytes);
    for (u32 k = 0; k < bytes; ++k) m_pCheckExpected[k] = m_pCheckMask[k] = 0x00FF;
    for (u32 at : kCheckedBytes)
        if (at < bytes) m_pCheckMask[at] = 0;
    std::memset(m_pMarkInfo, 0, m_dev_blocks);
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() noexcept(false) {
    delete[] m_pBlankPage;
    for (auto*& page : m_pTablePage) {
        delete[] page;
        page = nullptr;
    }
    delete[] m_pCheckExpected;
    delete[] m_pCheckMask;
    delete[] m_pMarkInfo;
    m_pBlankPage = nullptr;
    m_pCheckExpected = m_pCheckMask = nullptr;
    m_pMarkInfo = nullptr;
}

void BBMgr_MPF_Uboot::Initialize() {
    // Four chunks of 512 + 16 bytes and a page check of one word per byte:
    // the engine reads a word per byte only on an 8-bit bus.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        ThrowError(553, __LINE__, __FILE__, "Bad block manager supports only 8-bit pages of 2048 + 64 bytes.");
        return;
    }
    BBMgr_GenericMPF::Initialize();
    if (m_mainarea_sz_bytes < m_dev_blocks / 4) {
        ThrowError(553, __LINE__, __FILE__, "Bad block manager does not support creating tables larger than 1 page.");
        return;
    }
    for (u32 block = m_dev_blocks - 2; block < m_dev_blocks; ++block) {
        m_api_p->BlockEnableSet(1, block, 1);
        m_api_p->BlockEnableCommit();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::BlockNumTranslate(logical, physical);
        return;
    }
    // The table blocks are never moved.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
}

void BBMgr_MPF_Uboot::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block + 2 < m_dev_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    if (page != 0) {
        GetBlankPage(mode, data);
        return;
    }
    GetBBTable(m_dev_blocks - block, mode, data);
    for (auto* p : m_pTablePage) InsertECCInPage(p);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_COMMON;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
}

void BBMgr_MPF_Uboot::GetBBTable(u32 kind, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        GenerateBBTable(kind, m_pTablePage[s], m_BadBlkTable_p[s], m_BadBlkListed[s]);
        data[s] = m_pTablePage[s];
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(u32 kind, u8* page, const BadBlkTable* list, u32 count) {
    std::memset(page, 0xFF, m_page_sz_bytes);
    u8* spare = page + m_mainarea_sz_bytes;
    if (kind == 1 || kind == 2) {
        std::memcpy(spare, kind == 1 ? kBbt0Main : kBbt0Mirror, kBbt0SignatureBytes);
        spare[kBbt0SignatureBytes] = 0x00;
    }
    WriteBbt0Entries(page, m_mainarea_sz_bytes, list, count, Bbt0LinearPlace);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(u32 sector, const u8* page, u8* chunk) {
    std::memcpy(chunk, page + 512 * sector, 512);
    std::memcpy(chunk + 512, page + m_mainarea_sz_bytes + 16 * sector, 7);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(u32 sector, u8* page, const u8* ecc) {
    std::memcpy(page + m_mainarea_sz_bytes + 16 * sector + 7, ecc + 7, 9);
}

void BBMgr_MPF_Uboot::InsertECCInPage(u8* page) {
    u8 chunk[kNfcCodedBytes];
    u8 spare[16];
    for (u32 k = 0; k < m_mainarea_sz_bytes / 512; ++k) {
        PopulateSubPageBuffer(k, page, chunk);
        NfcChunkParity(chunk, spare + 7);
        CopyECCToPageBuffer(k, page, spare);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(u8* page) {
    // From the end to the start: chunk k = main sector k, spare 16k..16k+15.
    u8 spare[64];
    std::memcpy(spare, page + 2048, 64);
    for (int k = 3; k >= 0; --k) {
        std::memcpy(page + 528 * k + 512, spare + 16 * k, 16);
        std::memmove(page + 528 * k, page + 512 * k, 512);
    }
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    std::memset(m_pMarkInfo, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, u16* data, u16* mask) {
    page = index;
    if (data) std::memcpy(data, m_pCheckExpected, 2 * m_page_sz_bytes);
    if (mask) std::memcpy(mask, m_pCheckMask, 2 * m_page_sz_bytes);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, u16* result) {
    if (!result || block < 0 || static_cast<u32>(block) >= m_dev_blocks) return 0;
    // The sockets on which none of the three bytes reads 0xFF.
    const u16 v = static_cast<u16>(result[kCheckedBytes[0]] & result[kCheckedBytes[1]] & result[kCheckedBytes[2]]);
    if (v) m_pMarkInfo[block] = static_cast<u8>(v);
    return 0;
}

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* info) {
    if (!info) return 0;
    std::memcpy(info, m_pMarkInfo, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const int result = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_BadBlkTable_p[s]) continue;
        for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
            const u32 b = m_BadBlkTable_p[s][k].blk;
            if (b + 4 < m_dev_blocks) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d", s,
                          static_cast<int>(b));
            m_api_p->EvtLogPost(line);
            m_api_p->MisCompareReport(7, static_cast<u8>(1u << s), 0, 0);
            break;
        }
    }
    return result;
}

/*
 * Translates logical blocks socket by socket and limits the block count so that the reserve stays
 * free. On top of that, the required-good variant sorts bad block reports: those inside its range
 * go to the host as a miscompare, the others to the base class. Its mark table lives in host
 * memory, is built at most once and is released by the destructor.
 */
#include "PlainSkipCopy.h"

#include <algorithm>

#include "dbgprintf.h"

void PlainSkipCopy::BlockNumTranslate(u32 logical, u32* physical) { BlockNumTranslate(logical, physical, 0); }

void PlainSkipCopy::BlockNumTranslate(u32 logical, u32* physical, u32 start) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, logical, start);
        if (physical[i] >= m_dev_blocks) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

// With 1024 device blocks and a reserve of 20, an image of 1010 blocks is cut to 1004.
u32 PlainSkipCopy::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 PlainSkipCopy::NumBlocksReadGet() { return NumBlocksProgGet(); }

u16* PlainSkipCopy::MarkTableGet(u32 entries) {
    u16* table = static_cast<u16*>(m_api_p->MemBufGet(2 * entries));
    if (table)
        for (u32 k = 0; k < entries; ++k) table[k] = 0;
    return table;
}

// Takes the pointer by reference and clears it, so a second call does nothing and MarkTableBuild
// can build afresh.
void PlainSkipCopy::MarkTableFree(u16*& table) {
    if (table) m_api_p->MemBufFree(table);
    table = nullptr;
}

void PlainSkipCopy::BusWidthError(u16 line, const char* file) {
    ThrowError(553, line, file, "device data width specified niether 16 nor 8!?");
}

void LeaveOutPagesOfBlock0(u32 block, u32 page, const u32* pages, u32 count, u8** data) {
    if (block != 0) return;
    for (u32 k = 0; k < count; ++k)
        if (pages[k] == page) {
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
            return;
        }
}

RequiredGoodSkip::RequiredGoodSkip(BB_SCHEME_CTOR_PARAMS, const char* reportTrace)
    : PlainSkipCopy(BB_SCHEME_CTOR_ARGS),
      m_RequiredGoodStart(0),
      m_RequiredGoodSize(0),
      m_pSpecialBBmark(nullptr),
      m_reportTrace(reportTrace) {}

RequiredGoodSkip::~RequiredGoodSkip() noexcept(false) { MarkTableFree(m_pSpecialBBmark); }

void RequiredGoodSkip::LargePageInitialize() {
    BadBlockMgr::Initialize();
    if (m_spare_sz != 64) ThrowError(553, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
}

// Each entry of words8 indexes the table directly and must be below m_spare_sz. Without host
// memory the table stays null, and a later call tries again.
void RequiredGoodSkip::MarkTableBuild(u16 kind8, const u32* words8, u32 count8) {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = MarkTableGet(m_spare_sz);
    if (!m_pSpecialBBmark) return;
    if (m_dev_word_size == 1) {
        for (u32 k = 0; k < count8; ++k) m_pSpecialBBmark[words8[k]] = kind8;
    } else if (m_dev_word_size == 2) {
        m_pSpecialBBmark[0] = 1;
    } else {
        BusWidthError(__LINE__, __FILE__);
    }
    // Written last, so 15 replaces a kind8 set at the same index.
    m_pSpecialBBmark[m_spare_sz - 1] = 15;
}

int RequiredGoodSkip::ReportBadBlock(u16 sockets, u32 block) {
    if (!m_init_done) {
        ExcErrorMsg(32, __LINE__, __FILE__, "not intialized");
        return 0;
    }
    const u32 start = m_RequiredGoodStart, size = m_RequiredGoodSize;
    int result = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u16 bit = static_cast<u16>(1u << i);
        if (!(sockets & bit)) continue;
        // The first test keeps the subtraction from wrapping. Start 10 and size 4 cover blocks 10
        // to 13; size 0 covers none.
        if (block >= start && block - start < size) {
            dbgprintf(m_reportTrace, static_cast<int>(block), static_cast<int>(start),
                      static_cast<int>(start + size - 1));
            // Page field 2048 lies beyond every page: the host sees the block.
            if (m_api_p->MisCompareReport(6, static_cast<u8>(bit), block * 4096 + 2048, 0) == 0) result = 1;
        } else {
            BadBlockMgr::ReportBadBlock(bit, block);
        }
    }
    return result;
}

// Scheme 140: for jobs that read a device into an image. Blocks are never
// moved past bad blocks: a device block is read into its image block or
// left out, and a left-out block's image bytes are not written.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "BadBlockMgr.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

namespace {

class BBMgr_ReadBack : public BadBlockMgr {
public:
    explicit BBMgr_ReadBack(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
          m_bReadBadBlocks(0),
          m_bMoveReadBlocks(0),
          m_dwReadFrom(0),
          m_dwTotalRead(std::min(m_dev_blocks, m_img_blocks)),
          m_bDefaultBBMark(1),
          m_pSpecialBBmark(nullptr) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ReadBack>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_bMoveReadBlocks ? m_dwTotalRead : std::min(m_dev_blocks, m_img_blocks); }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) override;
    // No socket is failed for its bad blocks.
    int BadBlocksReadNotify() override { return 0; }
    int HasSpecialBBmark() override { return m_bDefaultBBMark ? 0 : 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~BBMgr_ReadBack() noexcept(false) override {
        if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
        m_pSpecialBBmark = nullptr;
        dbgprintf("BBMgr_ReadBack: dtor\n");
    }

private:
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The device block that image block b is read from.
    u32 DeviceBlock(u32 b) const { return m_bMoveReadBlocks ? m_dwReadFrom + b : b; }
    bool Listed(int socket, u32 block) const;

    u8 m_bReadBadBlocks;
    u8 m_bMoveReadBlocks;
    u32 m_dwReadFrom;   // first device block read
    u32 m_dwTotalRead;  // device blocks read
    u8 m_bDefaultBBMark;
    u16* m_pSpecialBBmark;
};

void BBMgr_ReadBack::Post(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_api_p->EvtLogPost(line);
}

void BBMgr_ReadBack::Initialize() {
    static const char* const kBanner[] = {
        "BBMgr_ReadBack::Initialize()\n",
        "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
        "This BBM can only be used for 'Load Master' or 'Read Job'\n",
        "If you machine get dead while read or verify, Please ask Brannick Algo Engineer\n",
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
        "\nAnd, it's prefered to close the 'partial download' feature\n",
        "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
    };
    for (const char* line : kBanner) m_api_p->EvtLogPost(line);

    BadBlockMgr::Initialize();
    m_bReadBadBlocks = 0;
    m_bMoveReadBlocks = 0;
    m_dwReadFrom = 0;
    m_dwTotalRead = std::min(m_dev_blocks, m_img_blocks);
    m_bDefaultBBMark = 1;
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;

    u32 v = 0;
    if (m_api_p->SFValueGet("BBM RB: Read Bad Blocks", &v)) m_bReadBadBlocks = v ? 1 : 0;
    v = 0;
    if (m_api_p->SFValueGet("BBM RB: Move Read Blocks", &v)) m_bMoveReadBlocks = v ? 1 : 0;

    // Settings out of range fall back to what fits, without an error.
    v = 0;
    m_api_p->SFValueGet("BBM RB: Read Chip Blocks From", &v);
    if (m_bMoveReadBlocks)
        m_dwReadFrom = v < m_dev_blocks ? v : 0;
    else
        m_dwReadFrom = v < m_dwTotalRead ? v : 0;
    v = 0;
    m_api_p->SFValueGet("BBM RB: Total Read Blocks", &v);
    const u64 end = static_cast<u64>(v) + m_dwReadFrom;
    if (m_bMoveReadBlocks) {
        m_dwTotalRead = (v != 0 && v <= m_img_blocks && end <= m_dev_blocks) ? v : m_dev_blocks - m_dwReadFrom;
        m_dwTotalRead = std::min(m_dwTotalRead, m_img_blocks);
    } else {
        m_dwTotalRead = (v != 0 && end <= m_dwTotalRead) ? v : m_dwTotalRead - m_dwReadFrom;
    }

    u32 style = 0;
    m_api_p->SFValueGet("BBM RB: BB Mark Style", &style);
    m_bDefaultBBMark = style == 0 ? 1 : 0;
    if (style != 0) {
        u32 location = 0;
        if (!m_api_p->SFValueGet("BBM RB: BB Mark Location", &location))
            ThrowError(553, __LINE__, __FILE__, "'BBM RB: BB Mark Location' missed");
        if (location >= m_spare_sz) ThrowError(553, __LINE__, __FILE__, "'BBM RB: BB Mark Location' has bad value");
        u16* table = static_cast<u16*>(
            SchemeMemBufGet(m_api_p, 2 * m_spare_sz + 20, "Allocation of BB mark table Failed.", __LINE__, __FILE__));
        for (u32 k = 0; k < location; ++k) table[k] = 0;
        table[location] = static_cast<u16>(style);
        for (u32 k = location + 1; k <= m_spare_sz; ++k) table[k] = 15;
        m_pSpecialBBmark = table;
        Post("BB mark located at #%dth of spare area, style is 0x%X\n", static_cast<int>(location), style);
    }

    const int first = static_cast<int>(m_dwReadFrom);
    const int last = static_cast<int>(m_dwReadFrom + m_dwTotalRead - 1);
    m_api_p->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    m_api_p->EvtLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        m_api_p->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        m_api_p->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        m_api_p->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    Post("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is meaningless\n",
         first, last);
    if (m_bMoveReadBlocks)
        Post("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", first, last,
             static_cast<int>(m_dwTotalRead - 1));
    else
        Post("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first, last);
    m_api_p->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

bool BBMgr_ReadBack::Listed(int socket, u32 block) const {
    if (!m_BadBlkTable_p[socket]) return false;
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k)
        if (m_BadBlkTable_p[socket][k].blk == block) return true;
    return false;
}

// A bad block is tested where it is read: with moved blocks that is the
// device block F + k, not the image block k.
void BBMgr_ReadBack::BlockNumTranslate(u32 logical, u32* physical) {
    const u32 device = DeviceBlock(logical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = device;
        if (m_bReadBadBlocks || !Listed(i, device)) continue;
        physical[i] = 0;
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", i, static_cast<int>(device));
    }
}

void BBMgr_ReadBack::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    // 32-bit image addresses, as the host's buffer window takes them; a page
    // below the window's start wraps to a large offset and fails as well.
    const u32 offset = (block * m_pages_per_blk + page) * m_page_sz_bytes - info.beg_addr_lo;
    const u64 available =
        info.end_data_p >= info.beg_data_p ? static_cast<u64>(info.end_data_p - info.beg_data_p) + 1 : 0;
    if (static_cast<u64>(offset) + m_page_sz_bytes > available) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        data = nullptr;
        return;
    }
    data = info.beg_data_p + offset;

    if (!m_bMoveReadBlocks) {
        if (block < m_dwReadFrom || block >= static_cast<u64>(m_dwReadFrom) + m_dwTotalRead) {
            if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(block));
            data = nullptr;
        }
    } else if (block >= m_dwTotalRead) {
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(block));
        data = nullptr;
    }
    if (m_bReadBadBlocks || !data) return;
    const u32 device = DeviceBlock(block);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!Listed(i, device)) continue;
        if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", i, static_cast<int>(device));
        data = nullptr;
        return;
    }
}

void BBMgr_ReadBack::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    u8* buffer = nullptr;
    BBMgr_ReadBack::PageDataGetRead(block, page, buffer, info);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = buffer;
}

}  // namespace

BB_SCHEME_REGISTRATION(140, "BBM_ReadBack", BBMgr_ReadBack::Construct);

#include "BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <initializer_list>

#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(28, "Samsung GBBM2_UPCB", BBMgr_GBBM2_UPCB::Construct);

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(BB_SCHEME_CTOR_PARAMS)
    : XsrThreeBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS), m_LPCB_Location(0) {
    m_eSpare512x16 = SPARE_AS_8BIT;
    m_bServes2048Words = true;
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() noexcept(false) { dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }

// With the read count equal to the program count the enable loop of
// Initialize is empty: no block is enabled, the commit still runs.
u32 BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return m_dwUserBlks + kMetaBlocks; }

void BBMgr_GBBM2_UPCB::ReadSchemeFeatures() {
    u32 value = 0;
    Required("LPCB location in image file", &value, __LINE__);
    char line[80];
    m_LPCB_Location = 0;
    switch (value) {
        case 0:
            m_api_p->EvtLogPost("m_LPCB_Location=0, Next block after UPCB#2");
            break;
        case 1:
            m_api_p->EvtLogPost("m_LPCB_Location=1, Last block of device image");
            m_LPCB_Location = 1;
            break;
        case 2:
            m_api_p->EvtLogPost("m_LPCB_Location=2, Last block of device image (DLL handle)");
            break;
        default:
            snprintf(line, sizeof line, "Error: m_LPCB_Location = %d is larger than 2", static_cast<int>(value));
            m_api_p->EvtLogPost(line);
            break;
    }
}

void BBMgr_GBBM2_UPCB::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    u32 k;
    PageForm form;
    if (!BeginMetaPage(block, page, mode, data, info, &k, &form)) return;

    if (form == FORM_512) {
        // As the reference scheme: the second UPCB block stays blank and
        // the LPCB block's image pages come from the block after it.
        ReferenceSmallPage(k, page, mode, data, info);
        return;
    }
    if (page >= 2) {
        mode = DATA_MODE_COMMON;
        AllSockets(data, m_pBlankPage);
        return;
    }
    if (page == 1) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = MapPage(s, k == 2 ? 4 : 3);
        return;
    }
    const u8* image;
    if (k == 2 && m_LPCB_Location == 1) {
        DATA_MODE_E extraMode;
        u8* slots[MAX_SOCKET_NUM] = {};
        PageDataGetExtra(m_dev_blocks - 1, 0, extraMode, slots, info);
        image = slots[0];
    } else {
        image = ImagePage(m_dwUserBlks + k, 0, info);
    }
    if (!image) return;
    const bool swapped = m_dev_word_size == 2 && m_api_p->OptionGet(8) == 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        XsrSector pcb = FirstSector(Page(k == 2 ? 2 : 0, s));
        u8* work = Compose(s, pcb, pcb, ImageSector(image, 2), ImageSector(image, 3));
        if (k == 1) {
            // The second UPCB block names the first, in the page's byte order.
            for (u32 at : {10u, kXsrSectorBytes + 10u}) {
                if (swapped)
                    StoreBE16(work + at, static_cast<u16>(m_first_UPCB_blk[s]));
                else
                    StoreLE16(work + at, static_cast<u16>(m_first_UPCB_blk[s]));
            }
        }
        data[s] = work;
    }
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    const u64 pageBytes = m_page_sz_bytes;
    const u64 offset = (static_cast<u64>(block) * m_pages_per_blk + page) * pageBytes;
    const u64 imageBytes = static_cast<u64>(m_img_blocks) * m_pages_per_blk * pageBytes;
    if (offset >= imageBytes || page >= m_pages_per_blk) {
        Raise(40, __LINE__, nullptr);
        return;
    }
    u8* pointer = nullptr;
    const u64 begin = info.BegAddr();
    const u64 window =
        info.beg_data_p && info.end_data_p >= info.beg_data_p ? static_cast<u64>(info.end_data_p - info.beg_data_p) + 1 : 0;
    if (offset >= begin && offset - begin + pageBytes <= window) {
        pointer = info.beg_data_p + (offset - begin);
    } else {
        // Outside the window the host hands over a buffer of its own.
        u32 delivered = offset <= 0xFFFFFFFFu
                            ? m_api_p->ImageBufGet(static_cast<u32>(offset), &pointer, static_cast<u32>(pageBytes))
                            : 0;
        if (delivered < pageBytes || !pointer) {
            Raise(40, __LINE__, nullptr);
            return;
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = pointer;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    DATA_MODE_E mode;
    u8* slots[MAX_SOCKET_NUM] = {};
    if (m_LPCB_Location == 1 && block == m_dwUserBlks + 2)
        PageDataGetExtra(m_dev_blocks - 1, page, mode, slots, info);
    else
        BadBlockMgr::PageDataGet(block, page, mode, slots, info);
    data = slots[0];
}

#include "BBMgr_GBBM2.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(33, "Samsung GBBM2", BBMgr_GBBM2::Construct);

BBMgr_GBBM2::BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS)
    : XsrThreeBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS), m_ucDataWidth(data_width) {
    m_eSpare512x16 = SPARE_ALL_FF;
}

BBMgr_GBBM2::~BBMgr_GBBM2() noexcept(false) { dbgprintf("BBMgr_GBBM2: dtor\n"); }

void BBMgr_GBBM2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    u32 k;
    PageForm form;
    if (!BeginMetaPage(block, page, mode, data, info, &k, &form)) return;
    if (form == FORM_512) {
        ReferenceSmallPage(k, page, mode, data, info);
        return;
    }
    if (k == 1 || page >= 2) {
        AllSockets(data, m_pBlankPage);
        return;
    }
    const u8* image = nullptr;
    if (k == 2 && page == 0 && !(image = ImagePage(m_dwUserBlks + 2, 0, info))) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (page == 1) {
            data[s] = MapPage(s, k == 0 ? 3 : 4);
        } else {
            XsrSector pcb = FirstSector(Page(k == 0 ? 0 : 2, s));
            XsrSector blank = {nullptr, nullptr, nullptr};
            data[s] = image ? Compose(s, pcb, pcb, ImageSector(image, 2), ImageSector(image, 3))
                            : Compose(s, pcb, pcb, blank, blank);
        }
    }
}

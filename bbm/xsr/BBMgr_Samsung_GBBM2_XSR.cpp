#include "BBMgr_Samsung_GBBM2_XSR.h"

#include <algorithm>
#include <cstring>

#include "HammingEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(262, "Samsung GBBM2 XSR", BBMgr_Samsung_GBBM2_XSR::Construct);

void ECC_GenM(u8* out, const u8* data) {
    LineColumnParities p = SectorParities(data, kXsrSectorBytes, 3);
    u32 lp = 0;
    for (int k = 0; k < 9; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        lp |= (odd << (2 * k + 1)) | ((odd ^ p.all) << (2 * k));
    }
    out[0] = static_cast<u8>(~(lp >> 2));
    out[1] = static_cast<u8>(~(lp >> 10));
    out[2] = static_cast<u8>(~(((lp & 3u) << 6) | (p.column >> 2)));
}

void GBBM2_XSR_GroupEcc(u8* page) {
    u8 swapped[kXsrSectorBytes];
    for (u32 n = 0; n < 4; ++n) {
        const u8* sector = page + n * kXsrSectorBytes;
        for (u32 m = 0; m < kXsrSectorBytes; ++m) swapped[m] = sector[m ^ 1u];
        u8 e[3];
        ECC_GenM(e, swapped);
        u8* group = page + kXsrCompositeMainBytes + n * kXsrGroupBytes;
        group[10] = group[11];
        group[8] = e[1];
        group[9] = e[0];
        group[11] = e[2];
    }
}

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS)
    : XsrThreeBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS),
      m_ucDataWidth(data_width),
      m_parts(),
      m_partition_num(0),
      m_pPartTable(nullptr) {
    m_bOsFeatures = false;
    m_eSpare512x16 = SPARE_FE_5_21;
    m_pLockedMapHeader = kXsrMapHeaderLocked0;
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() noexcept(false) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n");
    delete[] m_pPartTable;
    m_pPartTable = nullptr;
}

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
    dbgprintf("OK1\n");
    InitializePartInfo();
    dbgprintf("OK1\n");
    if (!m_pPartTable) m_pPartTable = new u8[16 * kXsrMaxPartitions]();
    XsrThreeBlockScheme::Initialize();
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    XsrReadPartitions(m_api_p, &m_parts, true);
    // One more than the partitions with a Start and a Length, for a first
    // partition at block 0; never more than were read, so the page lists
    // no partition the job did not give.
    m_partition_num = static_cast<u8>(std::min(1 + XsrNonzeroPartitions(m_parts), m_parts.count));
    dbgprintf("m_partition_num = %d\n", m_partition_num);
}

int BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate() {
    u32 format = 0;
    Required(kXsrPartitionFormatFeature, &format, __LINE__);
    XsrFillPartitionTable(m_pPartTable, m_parts, m_partition_num, format != 0,
                          static_cast<u64>(m_pages_per_blk) * m_mainarea_sz * m_dev_word_size);
    return XsrThreeBlockScheme::PCBBufferGenerate();
}

void BBMgr_Samsung_GBBM2_XSR::PreparePartitionInfoPage(int socket) {
    u8* page = Page(1, socket);
    std::memset(page, 0x00, m_mainarea_sz_bytes);
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_dwPageBytes - m_mainarea_sz_bytes);
}

bool BBMgr_Samsung_GBBM2_XSR::WritePartitionInfoPage(int socket) {
    XsrWritePartitionInfo(Page(1, socket), "PARTI", 0x00011000, m_partition_num, m_pPartTable);
    return true;
}

u8* BBMgr_Samsung_GBBM2_XSR::TwicePage(int socket, u32 type) {
    XsrTwicePage(m_pWorkPage[socket], Page(type, socket), m_dwPageBytes);
    return m_pWorkPage[socket];
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    u32 k;
    PageForm form;
    if (!BeginMetaPage(block, page, mode, data, info, &k, &form)) return;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));

    if (form == FORM_512 && m_dev_word_size == 1) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (k == 1 || (k == 0 && (page == 2 || page == 3)))
                data[s] = m_pBlankPage;
            else
                data[s] = Page(k == 0 ? (page < 2 ? 0 : 3) : (page < 2 ? 2 : page < 4 ? 1 : 4), s);
        }
        return;
    }
    if (form == FORM_512) {
        if (k == 1 || (k == 0 && page == 1)) {
            AllSockets(data, m_pBlankPage);
        } else if (page >= 4) {
            mode = DATA_MODE_COMMON;
            AllSockets(data, m_pBlankPage);
        } else {
            u32 type = k == 0 ? (page == 0 ? 0 : 3) : (page == 0 ? 2 : page == 1 ? 1 : 4);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = TwicePage(s, type);
        }
        return;
    }

    // A blank page keeps its code: an all-0xFF sector codes as FF FF FF.
    if (k == 1 || page >= 2) {
        AllSockets(data, m_pBlankPage);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* work;
        if (page == 1) {
            work = MapPage(s, k == 0 ? 3 : 4);
        } else if (k == 0) {
            XsrSector pcb = FirstSector(Page(0, s));
            XsrSector blank = {nullptr, nullptr, nullptr};
            work = Compose(s, pcb, pcb, blank, blank);
            // Marked blank sectors, in a 16-bit page's pair-swapped order
            // whatever the host's byte-swap option says.
            for (u32 n = 2; n < 4; ++n) {
                static const u8 kMark[4] = {0x01, 0xF8, 0x00, 0x00};
                std::memcpy(work + n * kXsrSectorBytes + 4, kMark, 4);
                work[kXsrCompositeMainBytes + n * kXsrGroupBytes + 4] = 0xFE;
            }
        } else {
            XsrSector locked = FirstSector(Page(2, s));
            XsrSector parti = FirstSector(Page(1, s));
            work = Compose(s, locked, locked, parti, parti);
        }
        GBBM2_XSR_GroupEcc(work);
        data[s] = work;
    }
}

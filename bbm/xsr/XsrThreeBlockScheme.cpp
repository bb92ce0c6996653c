#include "XsrThreeBlockScheme.h"

#include <cstdio>
#include <cstring>

#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

XsrThreeBlockScheme::XsrThreeBlockScheme(const char* file, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_szFile(file),
      m_bOsFeatures(true),
      m_eSpare512x16(SPARE_ALL_FF),
      m_bServes2048Words(false),
      m_pLockedMapHeader(kXsrMapHeader),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_dwUserBlks(0),
      m_UnlockedAreaStartBlk(0),
      m_first_LPCB_blk(),
      m_first_UPCB_blk(),
      m_second_UPCB_blk(),
      m_dwPageBytes(0),
      m_pPCBPage(),
      m_pWorkPage(),
      m_pBlankPage(nullptr) {}

XsrThreeBlockScheme::~XsrThreeBlockScheme() noexcept(false) {
    for (auto& type : m_pPCBPage)
        for (auto& page : type) {
            delete[] page;
            page = nullptr;
        }
    for (auto& page : m_pWorkPage) {
        delete[] page;
        page = nullptr;
    }
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
}

XsrAreas XsrThreeBlockScheme::Areas() const {
    return XsrAreas{m_usUBAStartNo, m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBABlkAmount};
}

void XsrThreeBlockScheme::Initialize() {
    u32 unlocked = 0, rbaSize = 0;
    Required("Unlocked area: Start block", &unlocked, __LINE__);
    Required(m_spec_func_RBA_size, &rbaSize, __LINE__);
    // The lists are sized from the RBA less its metadata blocks.
    if (!XsrCheckRbaSize(m_api_p, m_szFile, rbaSize, kMetaBlocks, m_dev_blocks)) return;
    m_blk_bad_max = rbaSize - kMetaBlocks;
    BadBlockMgr::Initialize();

    m_dwPageBytes = m_dev_word_size * (m_mainarea_sz + m_spare_sz);
    auto allocate = [this](u8*& page) {
        if (!page) page = new u8[m_dwPageBytes];
        std::memset(page, 0xFF, m_dwPageBytes);
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (u32 t = 0; t < kPageTypes; ++t) allocate(m_pPCBPage[t][s]);
        allocate(m_pWorkPage[s]);
    }
    allocate(m_pBlankPage);

    char line[96];
    Required(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__);
    Required(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__);
    if (!XsrCheckRbaSize(m_api_p, m_szFile, m_usRBABlkAmount, kMetaBlocks, m_dev_blocks)) return;
    snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
             static_cast<int>(m_usRBABlkAmount));
    m_api_p->EvtLogPost(line);
    Required(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__);
    snprintf(line, sizeof line, "m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
    m_api_p->EvtLogPost(line);
    if (m_bOsFeatures) {
        u32 unused = 0;
        Required("OS: Start block", &unused, __LINE__);
        Required("OS: Number of blocks", &unused, __LINE__);
    }
    m_UnlockedAreaStartBlk = unlocked;
    snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    m_api_p->EvtLogPost(line);
    ReadSchemeFeatures();

    if (!XsrCheckAreas(m_api_p, m_szFile, Areas(), m_img_blocks, m_dev_blocks)) return;
    m_dwUserBlks = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;

    for (u32 b = NumBlocksReadGet(); b < NumBlocksProgGet(); ++b) {
        m_api_p->BlockEnableSet(1, b, 1);
        m_api_p->BlockEnableSet(0, b, 1);
    }
    m_api_p->BlockEnableCommit();
}

u32 XsrThreeBlockScheme::NumBlocksProgGet() { return m_dwUserBlks + kMetaBlocks; }

u32 XsrThreeBlockScheme::NumBlocksReadGet() { return m_dwUserBlks; }

u32 XsrThreeBlockScheme::NumWordsProgPerPageGet(u32 block, u32) {
    // Metadata pages always carry their spare bytes.
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 XsrThreeBlockScheme::NumWordsReadPerPageGet(u32, u32) {
    return m_mainarea_sz + (m_prog_spare == 1 ? m_spare_sz : 0);
}

void XsrThreeBlockScheme::NewImageDataNotify() {}

u32 XsrThreeBlockScheme::MetaBlock(int socket, u32 k) const {
    return k == 0 ? m_first_UPCB_blk[socket] : k == 1 ? m_second_UPCB_blk[socket] : m_first_LPCB_blk[socket];
}

void XsrThreeBlockScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= NumBlocksProgGet()) {
        Raise(40, __LINE__, nullptr);
        return;
    }
    if (logical >= m_dwUserBlks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = MetaBlock(s, logical - m_dwUserBlks);
        return;
    }
    XsrTranslateUserBlock(m_api_p, m_szFile, logical, Areas(), m_dev_blocks, m_BadBlkTable_p, m_BadBlkListed,
                          physical);
}

int XsrThreeBlockScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return PCBBufferGenerate();
}

int XsrThreeBlockScheme::CalculateReplacementBlks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32 bottom[2], top[1];
        if (!XsrReplacementWalk(m_BadBlkTable_p[s], m_BadBlkListed[s], Areas(), m_dev_blocks, 2, bottom, 1, top, 0)) {
            // Cannot happen while the lists are cut to the RBA less its
            // metadata blocks.
            Raise(552, __LINE__, "RBA table overflow");
            return 0;
        }
        m_first_UPCB_blk[s] = bottom[0];
        m_second_UPCB_blk[s] = bottom[1];
        m_first_LPCB_blk[s] = top[0];
    }
    return 0;
}

int XsrThreeBlockScheme::PCBBufferGenerate() {
    int result = CalculateReplacementBlks();
    if (result) return result;
    return GeneratePages();
}

int XsrThreeBlockScheme::GeneratePages() {
    int result = 0;
    const u32 mainBytes = m_mainarea_sz * m_dev_word_size;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(Page(3, s), 0xFF, m_dwPageBytes);
        std::memset(Page(4, s), 0xFF, m_dwPageBytes);
        PreparePartitionInfoPage(s);
        if (m_BadBlkListed[s] > kMapLimit) {
            char msg[80];
            snprintf(msg, sizeof msg, "Map table is too small for %d blocks on DUT%d \n",
                     static_cast<int>(m_BadBlkListed[s]), s + 1);
            result |= SocketFailReport(m_api_p, s, msg);
            continue;
        }
        // The geometry is refused before any field is written into a page
        // that could not hold it.
        PageForm form;
        if (!GetPageForm(false, &form)) return result;
        const BadBlkTable* list = m_BadBlkTable_p[s];
        for (u8 type = 0; type < kPageTypes; ++type) {
            u8* page = Page(type, s);
            switch (type) {
                case 0:
                    std::memset(page, 0xFF, m_dwPageBytes);
                    XsrWriteControlPage(page, "ULOCKPCH", m_second_UPCB_blk[s]);
                    break;
                case 1:
                    if (!WritePartitionInfoPage(s)) continue;
                    break;
                case 2:
                    std::memset(page, 0xFF, m_dwPageBytes);
                    XsrWriteControlPage(page, "LOCKPCHD", m_first_LPCB_blk[s]);
                    break;
                case 3:
                    XsrWriteBlockMap(page, mainBytes, 1, kXsrMapHeader, list, m_BadBlkListed[s],
                                     m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBAStartNo);
                    break;
                default:
                    XsrWriteBlockMap(page, mainBytes, 1, m_pLockedMapHeader, list, m_BadBlkListed[s], 0,
                                     m_UnlockedAreaStartBlk, m_usRBAStartNo);
                    break;
            }
            u8* spare = page + mainBytes;
            if (form == FORM_LARGE) {
                SetSpareAreaValuesLargeDW(page, spare, type);
            } else if (m_dev_word_size == 1 || m_eSpare512x16 == SPARE_AS_8BIT) {
                SetSpareAreaValues(page, spare, type);
            } else if (m_eSpare512x16 == SPARE_FE_5_21) {
                XsrSpareFe5And21(spare);
            }
            XsrByteOrderStep(m_api_p, m_dev_word_size, page, m_dwPageBytes);
        }
    }
    return result;
}

void XsrThreeBlockScheme::SetSpareAreaValues(u8* page, u8* spare, u8 type) {
    XsrSpareValues512(page, spare, type, m_usRBAStartNo, m_dev_blocks, m_pages_per_blk);
}

void XsrThreeBlockScheme::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type) {
    if (type > 4) {
        dbgprintf("special_block = %d\n", type);
        Raise(552, __LINE__, "Not a special block.");
        return;
    }
    XsrSpareLargeGroup(spare);
}

bool XsrThreeBlockScheme::GetPageForm(bool handingOut, PageForm* form) {
    const u32 words = m_mainarea_sz;
    const u32 mainBytes = words * m_dev_word_size;
    const u32 spareBytes = m_spare_sz * m_dev_word_size;
    if (words == 256 || (words == 2048 && handingOut && !m_bServes2048Words)) {
        Raise(552, __LINE__, "Under development.");
        return false;
    }
    bool fits = false;
    if (words == 512) {
        *form = FORM_512;
        u32 need = 16;
        if (m_dev_word_size == 2)
            need = m_eSpare512x16 == SPARE_ALL_FF ? 0 : m_eSpare512x16 == SPARE_AS_8BIT ? 16 : 22;
        fits = (m_dev_word_size == 1 || m_dev_word_size == 2) && spareBytes >= need;
    } else if (words == 1024 || words == 2048) {
        *form = FORM_LARGE;
        // Built for 2048-word pages the scheme never hands out, the pages
        // need only their first spare group.
        if (words == 2048 && !m_bServes2048Words)
            fits = spareBytes >= kXsrGroupBytes;
        else
            fits = mainBytes == kXsrCompositeMainBytes && spareBytes >= kXsrCompositeSpareBytes;
    }
    if (!fits) {
        dbgprintf("m_page_size = %d\n", static_cast<int>(words));
        Raise(552, __LINE__, "Not defined spare area.");
        return false;
    }
    return true;
}

bool XsrThreeBlockScheme::BeginMetaPage(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info,
                                        u32* k, PageForm* form) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        Raise(40, __LINE__, nullptr);
        return false;
    }
    if (block < m_dwUserBlks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return false;
    }
    *k = block - m_dwUserBlks;
    if (!GetPageForm(true, form)) return false;
    mode = DATA_MODE_PER_SOCKET;
    return true;
}

void XsrThreeBlockScheme::ReferenceSmallPage(u32 k, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (k == 2 && (page == 2 || page == 3)) {
        BadBlockMgr::PageDataGet(m_dwUserBlks + 2, page, mode, data, info);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (k == 1 || page == 2 || page == 3)
            data[s] = m_pBlankPage;
        else
            data[s] = Page(k == 0 ? (page < 2 ? 0 : 3) : (page < 2 ? 2 : 4), s);
    }
}

void XsrThreeBlockScheme::AllSockets(u8** data, u8* page) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page;
}

u8* XsrThreeBlockScheme::ImagePage(u32 block, u32 page, ImagePageInfo& info) {
    DATA_MODE_E mode;
    u8* slots[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, slots, info);
    return slots[0];
}

u8* XsrThreeBlockScheme::Compose(int socket, XsrSector a, XsrSector b, XsrSector c, XsrSector d) {
    const XsrSector parts[4] = {a, b, c, d};
    XsrAssembleComposite(m_pWorkPage[socket], m_dwPageBytes, parts);
    return m_pWorkPage[socket];
}

u8* XsrThreeBlockScheme::MapPage(int socket, u32 type) {
    const u8* map = Page(type, socket);
    return Compose(socket, FirstSector(map), FirstSector(map), MapHeaderSector(map), MapHeaderSector(map));
}

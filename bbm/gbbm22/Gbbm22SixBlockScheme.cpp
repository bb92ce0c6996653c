#include "Gbbm22SixBlockScheme.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

using Scheme = Gbbm22SixBlockScheme;
const u32 kAll = Scheme::kEveryPage;
constexpr Scheme::SectorSource kFF = Scheme::FF();
constexpr Scheme::SectorSource Pcb(u8 type, u8 sector) { return Scheme::Pcb(type, sector); }
constexpr Scheme::PlacementRow Direct(u8 k, u32 first, u32 last, Scheme::PageKind kind, u8 type = 0) {
    return Scheme::Whole(k, first, last, kind, type);
}
constexpr Scheme::PlacementRow Composed(u8 k, u32 page, Scheme::SectorSource a, Scheme::SectorSource b,
                                        Scheme::SectorSource c, Scheme::SectorSource d,
                                        Scheme::PageKind kind = Scheme::PAGE_COMPOSITE) {
    return Scheme::Composed(k, page, a, b, c, d, kind);
}

// Metadata blocks 0 and 1 are blank in common everywhere; 3 and 5 blank per
// socket unless a row names them.
const Scheme::PlacementRow k512x8[] = {
    Direct(0, 0, kAll, Scheme::PAGE_BLANK_COMMON), Direct(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Direct(2, 0, 1, Scheme::PAGE_DIRECT, 0),       Direct(2, 4, kAll, Scheme::PAGE_DIRECT, 3),
    Direct(4, 0, 1, Scheme::PAGE_DIRECT, 2),       Direct(4, 2, 3, Scheme::PAGE_DIRECT, 1),
    Direct(4, 4, kAll, Scheme::PAGE_DIRECT, 4),
};
const Scheme::PlacementRow k512x16[] = {
    Direct(0, 0, kAll, Scheme::PAGE_BLANK_COMMON), Direct(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Direct(2, 0, 0, Scheme::PAGE_TWICE, 0),        Direct(2, 2, 3, Scheme::PAGE_TWICE, 3),
    Direct(2, 4, kAll, Scheme::PAGE_BLANK_COMMON), Direct(4, 0, 0, Scheme::PAGE_TWICE, 2),
    Direct(4, 1, 1, Scheme::PAGE_TWICE, 1),        Direct(4, 2, 3, Scheme::PAGE_TWICE, 4),
    Direct(4, 4, kAll, Scheme::PAGE_BLANK_COMMON),
};
// Sector indices count from 0: the format's map sector 1 is sector 0.
const Scheme::PlacementRow k1024[] = {
    Direct(0, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Direct(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Composed(2, 0, Pcb(0, 0), Pcb(0, 0), kFF, kFF),
    Composed(2, 1, Pcb(3, 0), Pcb(3, 0), Pcb(3, 1), Pcb(3, 1)),
    Composed(4, 0, Pcb(2, 0), Pcb(2, 0), Pcb(1, 0), Pcb(1, 0)),
    Composed(4, 1, Pcb(4, 0), Pcb(4, 0), Pcb(4, 1), Pcb(4, 1)),
};
const Scheme::PlacementRow k2048[] = {
    Direct(0, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Direct(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Composed(2, 0, Pcb(0, 0), Pcb(0, 0), Pcb(6, 0), Pcb(6, 0)),
    Composed(2, 1, Pcb(3, 0), Pcb(3, 0), Pcb(3, 1), Pcb(3, 1)),
    Composed(2, 2, Pcb(3, 2), Pcb(3, 2), Pcb(3, 3), Pcb(3, 3), Scheme::PAGE_OVER_LIMIT),
    Composed(3, 0, Pcb(5, 0), Pcb(5, 0), Pcb(6, 0), Pcb(6, 0)),
    Composed(3, 1, Pcb(3, 0), Pcb(3, 0), Pcb(3, 1), Pcb(3, 1)),
    Composed(3, 2, Pcb(3, 2), Pcb(3, 2), Pcb(3, 3), Pcb(3, 3), Scheme::PAGE_OVER_LIMIT),
    Composed(4, 0, Pcb(2, 0), Pcb(2, 0), Pcb(1, 0), Pcb(1, 0)),
    Composed(4, 1, Pcb(4, 0), Pcb(4, 0), Pcb(4, 1), Pcb(4, 1)),
    Composed(4, 2, Pcb(4, 2), Pcb(4, 2), Pcb(4, 3), Pcb(4, 3), Scheme::PAGE_OVER_LIMIT),
};

}  // namespace

void Gbbm22SectorCodes(u8* page, const Gbbm22SixBlockScheme::SectorSource* sectors) {
    for (u32 n = 0; n < 4; ++n) {
        const Gbbm22SixBlockScheme::SectorSource& src = sectors[n];
        if (src.kind != Gbbm22SixBlockScheme::SEC_PCB) continue;
        u8* code = page + kXsrCompositeMainBytes + n * kXsrGroupBytes + 8;
        const Gbbm22SixBlockScheme::SectorSource& prev = sectors[n ? n - 1 : 0];
        if (n && prev.kind == src.kind && prev.type == src.type && prev.sector == src.sector) {
            // A sector written twice has the code of its first copy.
            std::memcpy(code, code - kXsrGroupBytes, 3);
            continue;
        }
        EccGen3(page + n * kXsrSectorBytes, true);
        std::memcpy(code, ecc_gen, 3);
    }
}

Gbbm22SixBlockScheme::Gbbm22SixBlockScheme(const char* file, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_szFile(file),
      m_uPageTypes(kPageTypes),
      m_uMapSectors(4),
      m_uPartitionVersion(0x00011000),
      m_bGroupEcc(true),
      m_bHeapPages(false),
      m_uKeepBelow(0),
      m_ucDataWidth(data_width),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_dwUserBlks(0),
      m_UnlockedAreaStartBlk(0),
      m_first_RSVD_blk(),
      m_second_RSVD_blk(),
      m_first_LPCB_blk(),
      m_second_LPCB_blk(),
      m_first_UPCB_blk(),
      m_second_UPCB_blk(),
      m_dwEPIAID(0),
      m_dwEPIASize(0),
      m_ucEPIAInf(),
      m_dwPageBytes(0),
      m_pPCBPage(),
      m_pBlankPage(nullptr),
      m_pWorkPage(),
      m_parts(),
      m_dwNumOfPartEntry(0),
      m_pPartTable(nullptr) {}

Gbbm22SixBlockScheme::~Gbbm22SixBlockScheme() noexcept(false) {
    if (m_bHeapPages) {
        for (auto& type : m_pPCBPage) {
            // A page that every socket shares is freed once.
            if (type[0] && type[1] == type[0]) {
                delete[] type[0];
                for (auto& page : type) page = nullptr;
                continue;
            }
            for (auto& page : type) {
                delete[] page;
                page = nullptr;
            }
        }
    }
    for (auto& page : m_pWorkPage) {
        delete[] page;
        page = nullptr;
    }
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
    delete[] m_pPartTable;
    m_pPartTable = nullptr;
}

void Gbbm22SixBlockScheme::PostLine(const char* format, ...) {
    char line[200];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_api_p->EvtLogPost(line);
}

XsrAreas Gbbm22SixBlockScheme::Areas() const {
    return XsrAreas{m_usUBAStartNo, m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBABlkAmount};
}

void Gbbm22SixBlockScheme::HeapPage(u8*& page) {
    if (!page) page = new u8[m_dwPageBytes];
    std::memset(page, 0xFF, m_dwPageBytes);
}

// ---------------------------------------------------------------- features

void Gbbm22SixBlockScheme::InitializePartInfo() {
    m_parts = XsrPartitions();
    Required("NumOfPartEntry", &m_dwNumOfPartEntry, __LINE__);
    if (m_dwNumOfPartEntry > kXsrMaxPartitions) {
        m_dwNumOfPartEntry = 0;
        Raise(553, __LINE__, "NumOfPartEntry exceeds 31 partition entries");
        return;
    }
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    u32* values[4] = {m_parts.id, m_parts.attribute, m_parts.start, m_parts.length};
    for (u32 n = 0; n < m_dwNumOfPartEntry; ++n)
        for (int f = 0; f < 4; ++f) {
            char name[40];
            snprintf(name, sizeof name, "Partition %d %s", static_cast<int>(n + 1), kFields[f]);
            Required(name, &values[f][n], __LINE__);
        }
    m_parts.count = m_dwNumOfPartEntry;
}

void Gbbm22SixBlockScheme::Initialize() {
    InitializePartInfo();
    u32 rbaSize = 0;
    Required("Unlocked area: Start block", &m_UnlockedAreaStartBlk, __LINE__);
    Required(m_spec_func_RBA_size, &rbaSize, __LINE__);
    if (!XsrCheckRbaSize(m_api_p, m_szFile, rbaSize, kMetaBlocks, m_dev_blocks)) return;
    m_blk_bad_max = rbaSize - kMetaBlocks;
    BadBlockMgr::Initialize();

    m_dwPageBytes = m_dev_word_size * (m_mainarea_sz + m_spare_sz);
    AllocatePcbPages();
    AllocateCommonBuffers();

    if (!ReadAreaFeatures()) return;
    ReadPageFeatures();

    if (!CheckLayout()) return;
    m_dwUserBlks = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
    EnableBlocks();
}

bool Gbbm22SixBlockScheme::ReadRbaFeatures() {
    Required(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__);
    Required(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__);
    return XsrCheckRbaSize(m_api_p, m_szFile, m_usRBABlkAmount, kMetaBlocks, m_dev_blocks);
}

bool Gbbm22SixBlockScheme::ReadAreaFeatures() {
    if (!ReadRbaFeatures()) return false;
    PostLine("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
             static_cast<int>(m_usRBABlkAmount));
    Required(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__);
    PostLine("m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
    PostLine("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    return true;
}

void Gbbm22SixBlockScheme::AllocatePcbPages() {
    u8* space = nullptr;
    u32 size = m_api_p->WorkspaceGet(&space);
    if (!space || size < static_cast<u64>(4) * kPageTypes * m_dwPageBytes) {
        Raise(545, __LINE__, "Work Space not large enough, check Database !!!");
        return;
    }
    // Each type's four pages lie together, the types in this order.
    static const u32 kSlot[kPageTypes] = {0, 4, 16, 8, 12, 24, 20};
    for (u32 t = 0; t < kPageTypes; ++t)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            u8* page = space + static_cast<size_t>(kSlot[t] + s) * m_dwPageBytes;
            std::memset(page, 0xFF, m_dwPageBytes);
            m_pPCBPage[t][s] = page;
        }
}

void Gbbm22SixBlockScheme::AllocateCommonBuffers() {
    for (auto& page : m_pWorkPage) HeapPage(page);
    HeapPage(m_pBlankPage);
    if (!m_pPartTable) m_pPartTable = new u8[16 * kXsrMaxPartitions];
    std::memset(m_pPartTable, 0xFF, 16 * kXsrMaxPartitions);
}

void Gbbm22SixBlockScheme::ReadPageFeatures() {
    Required("EPIAID", &m_dwEPIAID, __LINE__);
    Required("EPIASize", &m_dwEPIASize, __LINE__);
    std::memset(m_ucEPIAInf, 0xFF, sizeof m_ucEPIAInf);
    const char* const names[2] = {"EPIAInf1", "EPIAInf2"};
    for (int i = 0; i < 2; ++i) {
        char* text = nullptr;
        if (!m_api_p->SFStringGet(names[i], &text) || !text) continue;
        // The text up to its end, at most its field; the rest of the field
        // 0x00, so the target finds it terminated.
        u8* field = m_ucEPIAInf + 252 * i;
        size_t n = strnlen(text, 252);
        std::memcpy(field, text, n);
        std::memset(field + n, 0x00, 252 - n);
        m_api_p->MemBufFree(text);
    }
}

bool Gbbm22SixBlockScheme::CheckLayout() {
    return XsrCheckAreas(m_api_p, m_szFile, Areas(), m_img_blocks, m_dev_blocks);
}

void Gbbm22SixBlockScheme::EnableBlocks() {
    // The logical numbers of the metadata blocks only with UBA start 0 and
    // a device-sized image.
    for (u64 b = m_usRBAStartNo; b < static_cast<u64>(m_usRBAStartNo) + kMetaBlocks; ++b) {
        m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
        m_api_p->BlockEnableSet(0, static_cast<u32>(b), 1);
    }
    m_api_p->BlockEnableCommit();
}

// ---------------------------------------------------------- the engine's

u32 Gbbm22SixBlockScheme::NumBlocksProgGet() { return m_dwUserBlks + kMetaBlocks; }

u32 Gbbm22SixBlockScheme::NumBlocksReadGet() { return m_dwUserBlks; }

u32 Gbbm22SixBlockScheme::NumWordsProgPerPageGet(u32 block, u32) {
    // Metadata pages always carry their spare bytes.
    return m_mainarea_sz + (m_prog_spare || block >= m_dwUserBlks ? m_spare_sz : 0);
}

u32 Gbbm22SixBlockScheme::NumWordsReadPerPageGet(u32, u32) {
    return m_mainarea_sz + (m_prog_spare == 1 ? m_spare_sz : 0);
}

void Gbbm22SixBlockScheme::NewImageDataNotify() {}

u32 Gbbm22SixBlockScheme::MetaBlock(int socket, u32 k) const {
    switch (k) {
        case 0:
            return m_first_RSVD_blk[socket];
        case 1:
            return m_second_RSVD_blk[socket];
        case 2:
            return m_first_UPCB_blk[socket];
        case 3:
            return m_second_UPCB_blk[socket];
        case 4:
            return m_first_LPCB_blk[socket];
        default:
            return m_second_LPCB_blk[socket];
    }
}

void Gbbm22SixBlockScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical > NumBlocksProgGet() || (logical >= m_dwUserBlks && logical - m_dwUserBlks >= kMetaBlocks)) {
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

int Gbbm22SixBlockScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return PCBBufferGenerate();
}

// ---------------------------------------------------------------- pages

int Gbbm22SixBlockScheme::CalculateReplacementBlks() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_BadBlkListed[s] > m_blk_bad_max) {
            // Never true after the base check's cut.
            char msg[96];
            snprintf(msg, sizeof msg, "Reserved block array too small, need:%d blocks on DUT%d \n",
                     static_cast<int>(m_BadBlkListed[s]), s + 1);
            result |= SocketFailReport(m_api_p, s, msg);
            continue;
        }
        u32 bottom[4], top[2];
        if (!XsrReplacementWalk(m_BadBlkTable_p[s], m_BadBlkListed[s], Areas(), m_dev_blocks, 4, bottom, 2, top,
                                m_uKeepBelow)) {
            // Cannot happen either while the lists are cut.
            Raise(552, __LINE__, "RBA table overflow");
            return result;
        }
        m_first_RSVD_blk[s] = bottom[0];
        m_second_RSVD_blk[s] = bottom[1];
        m_first_UPCB_blk[s] = bottom[2];
        m_second_UPCB_blk[s] = bottom[3];
        m_first_LPCB_blk[s] = top[0];
        m_second_LPCB_blk[s] = top[1];
        dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s, static_cast<int>(m_first_UPCB_blk[s]),
                  s, static_cast<int>(m_first_LPCB_blk[s]));
    }
    return result;
}

void Gbbm22SixBlockScheme::FillPartitionTable() {
    XsrFillPartitionTable(m_pPartTable, m_parts, m_dwNumOfPartEntry, false, 0);
}

int Gbbm22SixBlockScheme::PCBBufferGenerate() {
    FillPartitionTable();
    int result = CalculateReplacementBlks();
    if (result) return result;
    return GeneratePages();
}

u32 Gbbm22SixBlockScheme::MapLimit() const {
    // On 512-word pages only the first map sector reaches the device.
    return m_mainarea_sz == 512 ? kXsrMapEntriesPerSector : 2 * kXsrMapEntriesPerSector;
}

int Gbbm22SixBlockScheme::GeneratePages() {
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (u32 t : {3u, 4u, 1u, 6u})
            if (t < m_uPageTypes) std::memset(m_pPCBPage[t][s], 0xFF, m_dwPageBytes);
        if (m_BadBlkListed[s] > MapLimit()) {
            char msg[80];
            snprintf(msg, sizeof msg, "Map table is too small for %d blocks on DUT%d \n",
                     static_cast<int>(m_BadBlkListed[s]), s + 1);
            result |= SocketFailReport(m_api_p, s, msg);
            continue;
        }
        // The geometry is refused before any field is written into a page
        // that could not hold it.
        PageForm form;
        if (!GetPageForm(&form)) return result;
        for (u8 type = 0; type < m_uPageTypes; ++type) {
            u8* page = m_pPCBPage[type][s];
            if (!WritePage(type, s, page)) continue;
            u8* spare = page + m_mainarea_sz_bytes;
            if (form == FORM_512_8)
                SetSpareAreaValues(page, spare, type);
            else if (form == FORM_512_16)
                XsrSpareFe5And21(spare);
            else
                SetSpareAreaValuesLargeDW(page, spare, type);
            XsrByteOrderStep(m_api_p, m_dev_word_size, page, m_dwPageBytes);
        }
    }
    return result;
}

bool Gbbm22SixBlockScheme::WritePage(u8 type, int s, u8* page) {
    const u32 mainBytes = m_mainarea_sz_bytes;
    switch (type) {
        case 0:
        case 2:
        case 5:
            std::memset(page, 0xFF, m_dwPageBytes);
            XsrWriteControlPage(page, type == 2 ? "LOCKPCHD" : "ULOCKPCH",
                                type == 0 ? m_second_UPCB_blk[s] : type == 2 ? m_second_LPCB_blk[s] : m_first_UPCB_blk[s]);
            return true;
        case 1:
            XsrWritePartitionInfo(page, "XSRPARTI", m_uPartitionVersion, PartitionCount(), m_pPartTable);
            return true;
        case 3:
            XsrWriteBlockMap(page, mainBytes, m_uMapSectors, kXsrMapHeader, m_BadBlkTable_p[s], m_BadBlkListed[s],
                             m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBAStartNo);
            return true;
        case 4:
            XsrWriteBlockMap(page, mainBytes, m_uMapSectors, kXsrMapHeader, m_BadBlkTable_p[s], m_BadBlkListed[s],
                             m_uKeepBelow, m_UnlockedAreaStartBlk, m_usRBAStartNo);
            return true;
        case 6:
            StoreLE32(page, m_dwEPIAID);
            StoreLE32(page + 4, m_dwEPIASize);
            std::memcpy(page + 8, m_ucEPIAInf, 2 * 252);
            return true;
        default:
            return false;
    }
}

void Gbbm22SixBlockScheme::SetSpareAreaValues(u8* page, u8* spare, u8 type) {
    XsrSpareValues512(page, spare, type, m_usRBAStartNo, m_dev_blocks, m_pages_per_blk);
}

void Gbbm22SixBlockScheme::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type) {
    if (type > 6) {
        dbgprintf("special_block = %d\n", type);
        Raise(552, __LINE__, "Not a special block.");
        return;
    }
    XsrSpareLargeGroup(spare);
}

bool Gbbm22SixBlockScheme::GetPageForm(PageForm* form) {
    const u32 words = m_mainarea_sz;
    const u32 spareBytes = m_spare_sz * m_dev_word_size;
    if (words == 256) {
        Raise(552, __LINE__, "Under development.");
        return false;
    }
    bool fits = false;
    if (words == 512 && m_dev_word_size == 1) {
        *form = FORM_512_8;
        fits = spareBytes >= kXsrGroupBytes;
    } else if (words == 512 && m_dev_word_size == 2) {
        *form = FORM_512_16;
        fits = spareBytes >= 22;
    } else if (words == 1024 || words == 2048) {
        // Composite pages fill 2048 main and 64 spare bytes; they have no
        // form for 1024 words on 8 bits or 2048 words on 16.
        *form = words == 1024 ? FORM_1024 : FORM_2048;
        fits = m_mainarea_sz_bytes == kXsrCompositeMainBytes && spareBytes >= kXsrCompositeSpareBytes;
    }
    if (!fits) {
        dbgprintf("m_page_size = %d\n", static_cast<int>(words));
        Raise(552, __LINE__, "Not defined spare area.");
        return false;
    }
    return true;
}

Gbbm22SixBlockScheme::PlacementTable Gbbm22SixBlockScheme::Placement(PageForm form) const {
    switch (form) {
        case FORM_512_8:
            return TableOf(k512x8);
        case FORM_512_16:
            return TableOf(k512x16);
        case FORM_1024:
            return TableOf(k1024);
        default:
            return TableOf(k2048);
    }
}

u8* Gbbm22SixBlockScheme::ProducePage(const PlacementRow& row, int s) {
    switch (row.kind) {
        case PAGE_DIRECT:
            return m_pPCBPage[row.type][s];
        case PAGE_TWICE:
            XsrTwicePage(m_pWorkPage[s], m_pPCBPage[row.type][s], m_dwPageBytes);
            return m_pWorkPage[s];
        case PAGE_OVER_LIMIT:
            if (m_BadBlkListed[s] <= MapLimit()) return m_pBlankPage;
            break;
        case PAGE_COMPOSITE:
            break;
        default:
            return m_pBlankPage;
    }
    XsrSector parts[4];
    for (u32 n = 0; n < 4; ++n) {
        const SectorSource& src = row.sectors[n];
        const u8* page = m_pPCBPage[src.type][s];
        if (src.kind == SEC_PCB)
            parts[n] = XsrSector{page + src.sector * kXsrSectorBytes, page + m_mainarea_sz_bytes, nullptr};
        else if (src.kind == SEC_EMPTY_MAP)
            parts[n] = XsrSector{nullptr, page + m_mainarea_sz_bytes, kXsrMapHeader};
        else
            parts[n] = XsrSector{nullptr, nullptr, nullptr};
    }
    u8* work = m_pWorkPage[s];
    XsrAssembleComposite(work, m_dwPageBytes, parts);
    if (m_bGroupEcc) Gbbm22SectorCodes(work, row.sectors);
    return work;
}

void Gbbm22SixBlockScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block > NumBlocksProgGet() || page >= m_pages_per_blk) {
        Raise(40, __LINE__, nullptr);
        return;
    }
    if (block < m_dwUserBlks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    const u32 k = block - m_dwUserBlks;
    if (k >= kMetaBlocks) {
        Raise(40, __LINE__, nullptr);
        return;
    }
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));
    PageForm form;
    if (!GetPageForm(&form)) return;
    PlacementRow blank = {static_cast<u8>(k), 0, kAll, PAGE_BLANK, 0, {}};
    const PlacementRow* row = &blank;
    PlacementTable table = Placement(form);
    for (u32 r = 0; r < table.count; ++r) {
        const PlacementRow& candidate = table.rows[r];
        if (candidate.k == k && page >= candidate.firstPage && page <= candidate.lastPage) {
            row = &candidate;
            break;
        }
    }
    mode = row->kind == PAGE_BLANK_COMMON ? DATA_MODE_COMMON : DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = ProducePage(*row, s);
}

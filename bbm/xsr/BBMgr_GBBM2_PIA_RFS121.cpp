#include "BBMgr_GBBM2_PIA_RFS121.h"

#include <algorithm>
#include <cstring>

#include "HammingEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(77, "Samsung GBBM2.2 For PIA File", BBMgr_GBBM2_PIA_RFS121::Construct);

void GBBM2_PIA_GetECC(const u8* sector, u8* ecc) {
    EccGen3(sector, true);
    std::memcpy(ecc, ecc_gen, 3);
    // Line parities 18 to 21 over address bits 9 and 10: of a 512-byte
    // sector the parity of all its bits, and 0.
    LineColumnParities p = SectorParities(sector, kXsrSectorBytes, 0);
    u32 high = 0;
    for (int k = 9; k < 11; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        high |= ((odd ^ p.all) << (2 * (k - 9))) | (odd << (2 * (k - 9) + 1));
    }
    ecc[3] = static_cast<u8>(~(high << 4) & 0xF0);
}

namespace {

using Scheme = Gbbm22SixBlockScheme;
const u32 kAll = Scheme::kEveryPage;

// Both large geometries: PCB sectors twice, map pages with two empty map
// sectors, every group as the buffer holds it.
const Scheme::PlacementRow kLarge[] = {
    Scheme::Whole(0, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Scheme::Whole(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Scheme::Composed(2, 0, Scheme::Pcb(0, 0), Scheme::Pcb(0, 0), Scheme::FF(), Scheme::FF()),
    Scheme::Composed(2, 1, Scheme::Pcb(3, 0), Scheme::Pcb(3, 0), Scheme::EmptyMap(3), Scheme::EmptyMap(3)),
    Scheme::Composed(4, 0, Scheme::Pcb(2, 0), Scheme::Pcb(2, 0), Scheme::Pcb(1, 0), Scheme::Pcb(1, 0)),
    Scheme::Composed(4, 1, Scheme::Pcb(4, 0), Scheme::Pcb(4, 0), Scheme::EmptyMap(4), Scheme::EmptyMap(4)),
};

}  // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(BB_SCHEME_CTOR_PARAMS)
    : Gbbm22SixBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS), m_partition_num(0) {
    m_uPageTypes = 5;
    m_uMapSectors = 1;
    m_bGroupEcc = false;
    m_bHeapPages = true;
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() noexcept(false) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n");
}

u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksReadGet() { return m_dwUserBlks + kMetaBlocks; }

void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo() {
    XsrReadPartitions(m_api_p, &m_parts, false);
    // One more than the partitions with a Start and a Length, never more
    // than were read: the page lists no partition the job did not give.
    m_partition_num = static_cast<u8>(std::min(1 + XsrNonzeroPartitions(m_parts), m_parts.count));
    dbgprintf("m_partition_num = %d\n", m_partition_num);
}

void BBMgr_GBBM2_PIA_RFS121::AllocatePcbPages() {
    for (u32 t = 0; t < m_uPageTypes; ++t)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) HeapPage(m_pPCBPage[t][s]);
}

void BBMgr_GBBM2_PIA_RFS121::FillPartitionTable() {
    // Required at every build, with no partition too.
    u32 format = 0;
    Required(kXsrPartitionFormatFeature, &format, __LINE__);
    XsrFillPartitionTable(m_pPartTable, m_parts, m_partition_num, format != 0,
                          static_cast<u64>(m_pages_per_blk) * m_mainarea_sz * m_dev_word_size);
}

bool BBMgr_GBBM2_PIA_RFS121::WritePage(u8 type, int socket, u8* page) {
    if (type != 2) return Gbbm22SixBlockScheme::WritePage(type, socket, page);
    // The locked PCB page names its own block.
    std::memset(page, 0xFF, m_dwPageBytes);
    XsrWriteControlPage(page, "LOCKPCHD", m_first_LPCB_blk[socket]);
    return true;
}

void BBMgr_GBBM2_PIA_RFS121::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8 type) {
    if (type > 4) {
        dbgprintf("special_block = %d\n", type);
        Raise(552, __LINE__, "Not a special block.");
        return;
    }
    XsrSpareLargeGroup(spare);
    GetECC(page, spare + 8);
}

Gbbm22SixBlockScheme::PlacementTable BBMgr_GBBM2_PIA_RFS121::Placement(PageForm form) const {
    if (form == FORM_1024 || form == FORM_2048) return TableOf(kLarge);
    return Gbbm22SixBlockScheme::Placement(form);
}

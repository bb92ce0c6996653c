#include "BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(172, "XSR with ADI solution", BBMgr_ADI_XSR::Construct);

namespace {

using Scheme = Gbbm22SixBlockScheme;
const u32 kAll = Scheme::kEveryPage;

// Both large geometries: PCB sectors twice, map pages with two sectors of
// the empty map page, every group as the buffer holds it.
const Scheme::PlacementRow kLarge[] = {
    Scheme::Whole(0, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Scheme::Whole(1, 0, kAll, Scheme::PAGE_BLANK_COMMON),
    Scheme::Composed(2, 0, Scheme::Pcb(0, 0), Scheme::Pcb(0, 0), Scheme::FF(), Scheme::FF()),
    Scheme::Composed(2, 1, Scheme::Pcb(3, 0), Scheme::Pcb(3, 0), Scheme::Pcb(5, 0), Scheme::Pcb(5, 0)),
    Scheme::Composed(4, 0, Scheme::Pcb(2, 0), Scheme::Pcb(2, 0), Scheme::Pcb(1, 0), Scheme::Pcb(1, 0)),
    Scheme::Composed(4, 1, Scheme::Pcb(4, 0), Scheme::Pcb(4, 0), Scheme::Pcb(5, 0), Scheme::Pcb(5, 0)),
};

}  // namespace

BBMgr_ADI_XSR::BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS)
    : Gbbm22SixBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS), m_partition_num(0), m_dwBootLoaderBlks(0) {
    m_uPageTypes = 6;
    m_uMapSectors = 1;
    m_uPartitionVersion = 0x00010000;
    m_bGroupEcc = false;
    m_bHeapPages = true;
    m_uKeepBelow = kLoaderArea;
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() noexcept(false) { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

void BBMgr_ADI_XSR::InitializePartInfo() {
    XsrReadPartitions(m_api_p, &m_parts, false);
    m_partition_num = static_cast<u8>(m_parts.count);
    dbgprintf("m_partition_num = %d\n", m_partition_num);
}

void BBMgr_ADI_XSR::AllocatePcbPages() {
    for (u32 t = 0; t < 5; ++t)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) HeapPage(m_pPCBPage[t][s]);
    // The empty map page is one page for all sockets.
    HeapPage(m_pPCBPage[5][0]);
    for (int s = 1; s < MAX_SOCKET_NUM; ++s) m_pPCBPage[5][s] = m_pPCBPage[5][0];
}

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    Gbbm22SixBlockScheme::Initialize();
}

bool BBMgr_ADI_XSR::ReadAreaFeatures() {
    // No UBA start: the XSR area follows the loader area.
    if (!ReadRbaFeatures()) return false;
    Required("BootCode SizeBlock", &m_dwBootLoaderBlks, __LINE__);
    PostLine("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", static_cast<int>(m_usRBAStartNo),
             static_cast<int>(m_usRBABlkAmount), static_cast<int>(m_dwBootLoaderBlks));
    PostLine("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    return true;
}

bool BBMgr_ADI_XSR::CheckLayout() {
    const u64 rbaEnd = static_cast<u64>(m_usRBAStartNo) + m_usRBABlkAmount;
    const char* refused = nullptr;
    if (m_img_blocks > m_dev_blocks)
        refused = "Image blks exceed device blks";
    else if (rbaEnd > m_dev_blocks)
        refused = "RBA area exceeds device size.";
    else if (m_UnlockedAreaStartBlk < kLoaderArea)
        refused = "Start of second partition is below UBA start";
    else if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        refused = "Start of second partition overlaps with RBA area";
    else if (m_dwBootLoaderBlks >= kLoaderArea)
        refused = "bootloader block size overlaps with XSR area";
    // The engine finds the metadata blocks at the RBA start, the pages at
    // the user block count: one place only with a device-sized image and
    // the RBA at the device end.
    else if (rbaEnd != m_dev_blocks)
        refused = "RBA area is not at the end of the device";
    else if (m_img_blocks != m_dev_blocks)
        refused = "Image blks smaller than device blks";
    if (!refused) return true;
    Raise(553, __LINE__, refused);
    return false;
}

void BBMgr_ADI_XSR::EnableBlocks() {
    // Programming only: the loader blocks past the loader, the metadata
    // blocks, and not the replacement blocks.
    for (u32 b = m_dwBootLoaderBlks; b < kLoaderArea; ++b) m_api_p->BlockEnableSet(1, b, 0);
    for (u32 b = m_usRBAStartNo; b < m_usRBAStartNo + kMetaBlocks; ++b) m_api_p->BlockEnableSet(1, b, 1);
    for (u32 b = m_usRBAStartNo + kMetaBlocks; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
}

u32 BBMgr_ADI_XSR::NumBlocksReadGet() { return m_dwUserBlks + kMetaBlocks; }

void BBMgr_ADI_XSR::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= NumBlocksProgGet()) {
        Raise(40, __LINE__, nullptr);
        return;
    }
    if (logical < kLoaderArea) {
        // The loader is skipped past its bad blocks, without an end check.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = SkipTranslateOne(s, logical, 0);
        return;
    }
    if (logical >= m_usRBAStartNo) {
        u32 k = logical - m_usRBAStartNo;
        if (k >= kMetaBlocks) {
            Raise(40, __LINE__, nullptr);
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = MetaBlock(s, k);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical;
        for (u32 k = 0; m_BadBlkTable_p[s] && k < m_BadBlkListed[s]; ++k)
            if (m_BadBlkTable_p[s][k].blk == logical) {
                physical[s] = m_BadBlkTable_p[s][k].aux;
                break;
            }
    }
}

int BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32 inLoader = 0;
        for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
            if (m_BadBlkTable_p[s][k].blk < kLoaderArea) ++inLoader;
        if (inLoader <= kLoaderArea - m_dwBootLoaderBlks) continue;
        char msg[140];
        snprintf(msg, sizeof msg,
                 "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on "
                 "DUT%d \n",
                 2, static_cast<int>(SocketNumChange(s + 1)));
        refused |= SocketFailReport(m_api_p, s, msg);
    }
    return refused ? 1 : PCBBufferGenerate();
}

void BBMgr_ADI_XSR::FillPartitionTable() {
    // Read for the entries only: without a partition the feature may be
    // absent.
    u32 format = 0;
    if (m_partition_num) Required(kXsrPartitionFormatFeature, &format, __LINE__);
    XsrFillPartitionTable(m_pPartTable, m_parts, m_partition_num, format != 0,
                          static_cast<u64>(m_pages_per_blk) * m_mainarea_sz * m_dev_word_size);
}

bool BBMgr_ADI_XSR::WritePage(u8 type, int socket, u8* page) {
    if (type != 5) return Gbbm22SixBlockScheme::WritePage(type, socket, page);
    std::memset(page, 0xFF, m_dwPageBytes);
    std::memcpy(page, kXsrMapHeader, 4);
    return true;
}

void ADI_XSR_GetECC(const u8* page, u8* out, bool wide) {
    LineColumnParities p = SectorParities(page, kXsrSectorBytes, 0);
    u32 lp = 0;
    for (int k = 0; k < 9; ++k) {
        u32 odd = (p.lineOdd >> k) & 1u;
        lp |= (odd << (2 * k + 1)) | ((odd ^ p.all) << (2 * k));
    }
    const u32 cp = p.column >> 2;  // CP5 .. CP0
    if (wide) {
        out[0] = static_cast<u8>(~(lp >> 6));
        out[1] = static_cast<u8>(~(((cp & 0xF) << 4) | ((lp >> 14) & 0xF)));
        out[2] = static_cast<u8>(~(((lp & 0x3F) << 2) | (cp >> 4)));
    } else {
        out[0] = static_cast<u8>(~(lp >> 4));
        out[1] = static_cast<u8>(~(((cp & 0x3) << 6) | ((lp >> 12) & 0x3F)));
        out[2] = static_cast<u8>(~(((lp & 0xF) << 4) | (cp >> 2)));
    }
}

void BBMgr_ADI_XSR::SetSpareAreaValuesLargeDW(u8* page, u8* spare, u8) {
    // No type check: the empty map page (type 5) takes these values too.
    XsrSpareLargeGroup(spare);
    GetECC(page, spare + 8);
}

Gbbm22SixBlockScheme::PlacementTable BBMgr_ADI_XSR::Placement(PageForm form) const {
    if (form == FORM_1024 || form == FORM_2048) return TableOf(kLarge);
    return Gbbm22SixBlockScheme::Placement(form);
}

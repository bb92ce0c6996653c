#include "BBMgr_Skip_MPF_BTSS.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "Crc.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(237, "Skip MPF BTSS", BBMgr_MPF_BTTS::Construct);

namespace {
const u8 kListSignature[4] = {0xBA, 0xDD, 0xB1, 0x0C};
const u32 kStatCrcAt = 2020;
const u32 kChunks = 4;
const u32 kParityAt = 4, kParitySlot = 14;
}  // namespace

BBMgr_MPF_BTTS::BBMgr_MPF_BTTS(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_main_bytes(m_dev_word_size * m_mainarea_sz),
      m_spare_bytes(m_dev_word_size * m_spare_sz),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_block_bytes(m_pages_per_blk * m_page_bytes),
      m_dwPartAttribute(),
      m_szPartAttributeName(),
      m_dwWorkspaceSize(0),
      m_pBbtWorkspace(nullptr),
      m_bPagesBuilt() {}

BBMgr_MPF_BTTS::~BBMgr_MPF_BTTS() noexcept(false) { dbgprintf("BBMgr_MPF_BTTS: dtor\n"); }

void BBMgr_MPF_BTTS::Initialize() {
    BadBlockMgr::Initialize();
    // The STAT page's CRC sits at byte 2020 and the four chunks' parity
    // takes spare bytes 4 to 59.
    if (m_main_bytes < 2048 || m_spare_bytes < kParityAt + kChunks * kParitySlot) {
        ThrowError(552, __LINE__, __FILE__, "Page geometry too small for the LIST and STAT pages.");
        return;
    }
    for (u32 j = 0; j < 16; ++j)
        std::snprintf(m_szPartAttributeName[j], sizeof m_szPartAttributeName[j], "QMP Partition %d Attribute",
                      static_cast<int>(j + 1));
    PartitionModel model = Model();
    const PartitionNames names = PartitionNames::Tables(kQmpStartNames, kQmpEndNames, kQmpLengthNames);
    for (u32 j = 0; j < 16; ++j) {
        model.ReadOne(j, names);
        m_dwPartAttribute[j] = 0;
        SFValueGetPrivate(m_szPartAttributeName[j], &m_dwPartAttribute[j], __LINE__, __FILE__);
        if (!model.EndCheck(j)) return;
    }
    EnableOptions options;
    options.checks = 0;
    options.commit = false;
    model.EnableDataBlocks(options);
    m_api_p->BlockEnableSet(1, 0, 1);  // the LIST and STAT pages
    m_api_p->BlockEnableCommit();
    // Two pages for each of the four sockets.
    m_dwWorkspaceSize = m_api_p->WorkspaceGet(&m_pBbtWorkspace);
    if (!m_pBbtWorkspace || static_cast<u64>(m_dwWorkspaceSize) < 8ull * m_page_bytes) {
        ThrowError(545, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
        return;
    }
    AllocMaps();
}

u8* BBMgr_MPF_BTTS::AreaPage(int s, u32 k) const {
    return m_pBbtWorkspace + (static_cast<size_t>(s) * 2 + k) * m_page_bytes;
}

void BBMgr_MPF_BTTS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block == 0 && page <= 3 && m_pBbtWorkspace) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bPagesBuilt[s] ? AreaPage(s, page == 3 ? 1 : 0) : nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

int BBMgr_MPF_BTTS::MapBlocks() { return MapAll(OneRule("Not enough blocks in partition %d on DUT%d \n")); }

bool BBMgr_MPF_BTTS::BuildPages(int s) {
    const u32 n = m_BadBlkTable_p[s] ? m_BadBlkListed[s] : 0;
    if (8ull + 2ull * n > m_main_bytes) return false;
    u8* list = AreaPage(s, 0);
    std::memcpy(list, kListSignature, 4);
    StoreBE16(list + 4, static_cast<u16>(n));
    for (u32 k = 0; k < n; ++k) StoreBE16(list + 6 + 2 * k, static_cast<u16>(m_BadBlkTable_p[s][k].blk));
    StoreLE16(list + 6 + 2 * n, Crc16_8005_4F4E(list, 6 + 2 * n));
    u8* stat = AreaPage(s, 1);
    std::memcpy(stat, "STAT", 4);
    StoreBE16(stat + 4, static_cast<u16>(n));
    StoreBE16(stat + 6, 1);
    StoreBE16(stat + 8, 1);
    std::memset(stat + 10, 0, 6);
    std::memset(stat + 1266, 0, 4);
    StoreLE16(stat + kStatCrcAt, Crc16_8005_4F4E(stat, kStatCrcAt));
    for (u8* page : {list, stat})
        for (u32 i = 0; i < kChunks; ++i) BCH_8bits_m13(page + 512 * i, page + m_main_bytes + kParityAt + kParitySlot * i);
    return true;
}

int BBMgr_MPF_BTTS::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) result = MapBlocks();
    if (!m_pBbtWorkspace) return result;
    // The pages follow the scan even when its checks failed.
    std::memset(m_pBbtWorkspace, 0xFF, m_dwWorkspaceSize);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bPagesBuilt[s] = BuildPages(s);
        if (m_bPagesBuilt[s]) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Bad block list of %d blocks does not fit the LIST page on DUT%d",
                      static_cast<int>(m_BadBlkListed[s]), static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
        result |= SocketFailReport(m_api_p, s, line);
    }
    return result;
}

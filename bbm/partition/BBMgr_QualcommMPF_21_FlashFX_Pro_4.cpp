#include "BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "SchemeParts.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(279, "Qualcomm V2.1 FlashFXPro 4",
                       static_cast<BadBlockMgr::BB_CTOR_FN>(&BBMgr_QualcommMPF_21_FX4::Construct));

namespace {
const int kPartitionsId = 115;
const int kFlashFxId = 210;
// The FlashFX part's reserve and user blocks, as it sets them from its
// device and image blocks.
u32 FxUserBlocks(u32 devBlocks, u32 imgBlocks) { return imgBlocks - static_cast<u32>(u64{devBlocks} * 24 / 1024); }
}  // namespace

BBMgr_QualcommMPF_21_FX4::BBMgr_QualcommMPF_21_FX4(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_pQmpMgr(nullptr),
      m_pFxMgr(nullptr),
      m_FXstartBlock(0),
      m_dwDataOffset(0),
      m_dwDataOffsetBlocks(0) {}

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() noexcept(false) {
    dbgprintf("BBMgr_QualcommMPF_21_FX4: dtor\n");
    SchemeParts::DeleteParts(m_pQmpMgr, m_pFxMgr);
}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* params, int id) {
    return SchemeParts::ConstructById(params, id, _BBFileName);
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
    dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    // The tag goes into the first eight spare bytes of the map pages.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes < SchemeParts::kMapTagBytes) {
        ThrowError(553, __LINE__, _BBFileName, "Only 2048 page devices supportted by this BBM now");
        return;
    }
    u32 parts = 0;
    SFValueGetPrivate("QMP Max Partitions", &parts, __LINE__, _BBFileName);
    char name[64];
    std::snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(parts - 1));
    SFValueGetPrivate(name, &m_FXstartBlock, __LINE__, _BBFileName);
    SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, _BBFileName);
    const u64 blockUnits = static_cast<u64>(m_pages_per_blk) * (m_mainarea_sz + m_spare_sz);
    m_dwDataOffsetBlocks = blockUnits ? static_cast<u32>(m_dwDataOffset / blockUnits) : 0;

    char line[64];
    std::snprintf(line, sizeof line, "m_FXstartBlock= #%d \n", static_cast<int>(m_FXstartBlock));
    m_api_p->EvtLogPost(line);
    dbgprintf("m_dev_blocks= %d\n", static_cast<int>(m_dev_blocks));
    // The FlashFX part's counts would wrap.
    if (m_FXstartBlock >= m_dev_blocks || m_FXstartBlock >= m_img_blocks) {
        ThrowError(553, __LINE__, _BBFileName, "FlashFX area starts beyond the device or the image.");
        return;
    }

    BB_SCHEME_PARAMS record = OwnParams();
    if (!m_pQmpMgr) m_pQmpMgr = Construct(&record, kPartitionsId);
    if (!m_pFxMgr) {
        record.dev_blocks = m_dev_blocks - m_FXstartBlock;
        record.img_blocks = m_img_blocks - m_FXstartBlock;
        m_pFxMgr = Construct(&record, kFlashFxId);
    }
    SchemeParts::InitializePart(m_pQmpMgr, m_api_p, _BBFileName, "QualcommMPF V2.1 not contructed");
    if (!m_pQmpMgr) return;
    // The FlashFX part enables its map blocks in its own numbering, which
    // names two blocks of the first part's area: their enables stand.
    const u32 own = FxUserBlocks(m_dev_blocks - m_FXstartBlock, m_img_blocks - m_FXstartBlock);
    int kept[2] = {0, 0};
    for (u32 k = 0; k < 2; ++k) kept[k] = m_api_p->BlockEnableGet(1, own + k);
    SchemeParts::InitializePart(m_pFxMgr, m_api_p, _BBFileName, "FX41 not contructed");
    if (!m_pFxMgr) return;
    LM_Phapi::m_BBMgr_p = this;  // the parts' Initialize took the host's scheme for themselves
    for (u32 k = 0; k < 2; ++k) m_api_p->BlockEnableSet(1, own + k, kept[k] ? 1 : 0);

    const u32 fn = FxProgBlocks();
    m_api_p->BlockEnableSet(1, fn + m_FXstartBlock - 2, 1);
    m_api_p->BlockEnableSet(1, fn + m_FXstartBlock - 1, 1);
    m_api_p->BlockEnableCommit();
}

u32 BBMgr_QualcommMPF_21_FX4::FxProgBlocks() { return m_pFxMgr ? m_pFxMgr->NumBlocksProgGet() : 0; }

u32 BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
    const u64 end = static_cast<u64>(m_FXstartBlock) + FxProgBlocks();
    return static_cast<u32>(std::min<u64>(end, std::min(m_dev_blocks, m_img_blocks)));
}

u32 BBMgr_QualcommMPF_21_FX4::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
    if (!m_pQmpMgr || !m_pFxMgr) {
        ThrowError(553, __LINE__, _BBFileName, "BlockNumTranslate() blk over range!");
        return;
    }
    const u32 F = m_FXstartBlock;
    if (static_cast<u64>(logical) < static_cast<u64>(F) + m_dwDataOffsetBlocks) {
        m_pQmpMgr->BlockNumTranslate(logical, physical);
        return;
    }
    if (logical < m_dev_blocks) {
        const bool mapBlock = logical >= F + FxProgBlocks() - 2;
        // The block-map blocks take no offset.
        const u32 b = mapBlock ? logical : logical - m_dwDataOffsetBlocks;
        m_pFxMgr->BlockNumTranslate(b - F, physical);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] += F;
        if (mapBlock)
            dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(b),
                      static_cast<int>(physical[0]));
        return;
    }
    ThrowError(553, __LINE__, _BBFileName, "BlockNumTranslate() blk over range!");
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk || !m_pQmpMgr || !m_pFxMgr) {
        ThrowError(40, __LINE__, _BBFileName, nullptr);
        return;
    }
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block < m_FXstartBlock + FxProgBlocks() - 2 || page != 0) {
        m_pQmpMgr->PageDataGet(block, page, mode, data, info);
        return;
    }
    m_pFxMgr->PageDataGet(block - m_FXstartBlock, 0, mode, data, info);
    SchemeParts::StoreFlashFxMapTag(data, m_mainarea_sz_bytes);
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(u16 sockets, u32 block) {
    int answer = BadBlockMgr::ReportBadBlock(sockets, block);
    if (answer) return answer;
    if (block < m_FXstartBlock) return m_pQmpMgr ? m_pQmpMgr->ReportBadBlock(sockets, block) : 0;
    if (block < m_dev_blocks && m_pFxMgr) return m_pFxMgr->ReportBadBlock(sockets, block - m_FXstartBlock);
    return 0;
}

void BBMgr_QualcommMPF_21_FX4::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_pQmpMgr) m_pQmpMgr->NewDevicesNotify();
    if (m_pFxMgr) m_pFxMgr->NewDevicesNotify();
}

int BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (!result && m_pQmpMgr) result = m_pQmpMgr->BadBlocksReadNotify();
    if (!result && m_pFxMgr) result = m_pFxMgr->BadBlocksReadNotify();
    // A look at two blocks of the FlashFX area, where the device has them.
    for (u32 block : {1792u, 2048u}) {
        if (block >= m_dev_blocks || !m_pQmpMgr || !m_pFxMgr) continue;
        u32 physical[MAX_SOCKET_NUM];
        BlockNumTranslate(block, physical);
        dbgprintf("blk %d, translated_block_nums[3] %d\n", static_cast<int>(block), static_cast<int>(physical[3]));
    }
    return result;
}

int BBMgr_QualcommMPF_21_FX4::QueryExpOnChipECCState(int) { return 0; }

#include "BBMgr_Monahans_FX41_MIX.h"

#include <algorithm>
#include <cstdio>

#include "SchemeParts.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(236, "Monahans_FX41_MIX",
                       static_cast<BadBlockMgr::BB_CTOR_FN>(&BBMgr_Monahans_FX41_MIX::Construct));

namespace {
const int kFrontId = 108;
const int kFlashFxId = 210;
}  // namespace

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_pFrontScheme(nullptr),
      m_pFlashFXScheme(nullptr),
      m_dwFrontBlks(0),
      m_dwReservedBlks(0) {}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() noexcept(false) {
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    SchemeParts::DeleteParts(m_pFrontScheme, m_pFlashFXScheme);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id) {
    return SchemeParts::ConstructById(params, id, _BBFileName);
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    // The tag goes into the first eight spare bytes of the map pages.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes < SchemeParts::kMapTagBytes) {
        ThrowError(553, __LINE__, _BBFileName, "Only 2048 page devices supportted by this BBM now");
        return;
    }
    u32 value = 0;
    m_dwFrontBlks = m_api_p->SFValueGet("MONFX41_MIX: Monahans blocks", &value) ? value : 6;
    value = 0;
    m_dwReservedBlks = m_api_p->SFValueGet("MON: Number of Reserved blocks", &value) ? value : m_dwFrontBlks - 1;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  static_cast<int>(m_dwFrontBlks), static_cast<int>(m_dwReservedBlks));
    m_api_p->EvtLogPost(line);

    BB_SCHEME_PARAMS record = OwnParams();
    if (!m_pFrontScheme) m_pFrontScheme = Construct(&record, kFrontId);
    if (!m_pFlashFXScheme) {
        // The FlashFX part's device and image lie between both areas.
        const u64 outside = static_cast<u64>(m_dwFrontBlks) + m_dwReservedBlks;
        if (outside >= m_dev_blocks || outside >= m_img_blocks) {
            ThrowError(553, __LINE__, _BBFileName, "Monahans area and reserve leave no FlashFX area.");
            return;
        }
        record.dev_blocks = m_dev_blocks - static_cast<u32>(outside);
        record.img_blocks = m_img_blocks - static_cast<u32>(outside);
        m_pFlashFXScheme = Construct(&record, kFlashFxId);
    }
    SchemeParts::InitializePart(m_pFrontScheme, m_api_p, _BBFileName, "Monahans not contructed");
    SchemeParts::InitializePart(m_pFlashFXScheme, m_api_p, _BBFileName, "FX41 not contructed");
    if (!m_pFrontScheme || !m_pFlashFXScheme) return;
    LM_Phapi::m_BBMgr_p = this;  // the parts' Initialize took the host's scheme for themselves

    const u32 q = FlashFxProgBlocks();
    m_api_p->BlockEnableSet(1, m_dwFrontBlks + q - 2, 1);
    m_api_p->BlockEnableSet(1, m_dwFrontBlks + q - 1, 1);
    m_api_p->BlockEnableCommit();
}

u32 BBMgr_Monahans_FX41_MIX::FlashFxProgBlocks() {
    return m_pFlashFXScheme ? m_pFlashFXScheme->NumBlocksProgGet() : 0;
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    const u64 end = static_cast<u64>(m_dwFrontBlks) + FlashFxProgBlocks();
    return static_cast<u32>(std::min<u64>(end, std::min(m_dev_blocks, m_img_blocks)));
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk || !m_pFrontScheme || !m_pFlashFXScheme) {
        ThrowError(40, __LINE__, _BBFileName, nullptr);
        return;
    }
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 mapStart = m_dwFrontBlks + FlashFxProgBlocks() - 2;
    if (block < mapStart || page != 0) {
        m_pFrontScheme->PageDataGet(block, page, mode, data, info);
        return;
    }
    if (block >= m_dev_blocks - m_dwReservedBlks) {
        ThrowError(553, __LINE__, _BBFileName, "PageDataGet() block_num over range!");
        return;
    }
    m_pFlashFXScheme->PageDataGet(block - m_dwFrontBlks, 0, mode, data, info);
    SchemeParts::StoreFlashFxMapTag(data, m_mainarea_sz_bytes);
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
    if (!m_pFrontScheme || !m_pFlashFXScheme) {
        ThrowError(553, __LINE__, _BBFileName, "BlockNumTranslate() blk over range!");
        return;
    }
    if (logical < m_dwFrontBlks) {
        m_pFrontScheme->BlockNumTranslate(logical, physical);
        return;
    }
    if (logical < m_dev_blocks - m_dwReservedBlks) {
        m_pFlashFXScheme->BlockNumTranslate(logical - m_dwFrontBlks, physical);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] += m_dwFrontBlks;
        if (logical >= m_dwFrontBlks + FlashFxProgBlocks() - 2)
            dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
                      static_cast<int>(physical[0]));
        return;
    }
    ThrowError(553, __LINE__, _BBFileName, "BlockNumTranslate() blk over range!");
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 sockets, u32 block) {
    int answer = BadBlockMgr::ReportBadBlock(sockets, block);
    if (answer) return answer;
    if (m_pFrontScheme) answer = m_pFrontScheme->ReportBadBlock(sockets, block);
    if (m_pFlashFXScheme && block >= m_dwFrontBlks && block < m_dev_blocks - m_dwReservedBlks)
        answer = m_pFlashFXScheme->ReportBadBlock(sockets, block - m_dwFrontBlks);
    return answer;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_pFrontScheme) m_pFrontScheme->NewDevicesNotify();
    if (m_pFlashFXScheme) m_pFlashFXScheme->NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (m_pFrontScheme && (result = m_pFrontScheme->BadBlocksReadNotify()) != 0) return result;
    if (m_pFlashFXScheme) result = m_pFlashFXScheme->BadBlocksReadNotify();
    return result;
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
    return static_cast<u32>(block) < m_dwFrontBlks ? 0 : 15;
}

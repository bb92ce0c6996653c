#include "BBMgr_Datalight_FlashFX_Tera.h"

#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(263, "Datalight FlashFX Tera", BBMgr_Datalight_FlashFX_Tera::Construct);

namespace {

const u8 kSpareTag[4] = {0x42, 0x64, 0xD9, 0x12};

}  // namespace

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dbbm(DbbmMediaHeader::Geometry{m_api_p, __FILE__, m_dev_blocks, m_img_blocks, m_pages_per_blk,
                                       m_dev_word_size, m_mainarea_sz_bytes, m_full_page_sz_bytes, 20, 1, true}),
      m_ECCStoreFrom_Byte(0) {}

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() noexcept(false) {
    dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n");
}

void BBMgr_Datalight_FlashFX_Tera::Initialize() {
    if (!m_dbbm.ReadReserve(m_blk_bad_max)) return;
    m_dbbm.ReadSerialNumber();
    u32 value = 0;
    if (!m_api_p->SFValueGet("ECC store from", &value))
        return ThrowError(545, __LINE__, __FILE__, "<<ECC store from>> missed, check Database !!!");
    m_ECCStoreFrom_Byte = value;
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", static_cast<unsigned>(m_ECCStoreFrom_Byte));
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_dbbm.m_dwSerialNumber));
    const u32 M = m_mainarea_sz_bytes, S = m_spare_sz_bytes;
    char msg[128];
    // The sector codes stay inside the spare area.
    if (static_cast<u64>(m_ECCStoreFrom_Byte) + 3 * (M / 512) > S) {
        snprintf(msg, sizeof msg, "The value %u of [ECC store from] puts the codes past the %u spare bytes",
                 static_cast<unsigned>(m_ECCStoreFrom_Byte), static_cast<unsigned>(S));
        return ThrowError(545, __LINE__, __FILE__, msg);
    }
    const u32 fixedEnd = M == 2048 ? 46 : M == 512 ? 13 : 0;
    if (fixedEnd > S) {
        snprintf(msg, sizeof msg, "A spare area of %u bytes cannot hold the FlashFX Tera header bytes",
                 static_cast<unsigned>(S));
        return ThrowError(552, __LINE__, __FILE__, msg);
    }
    BadBlockMgr::Initialize();
    m_dbbm.Prepare();
}

int BBMgr_Datalight_FlashFX_Tera::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (m_dbbm.Place(m_BadBlkTable_p, m_BadBlkListed)) return 1;
    return BMPBufferGenerate();
}

int BBMgr_Datalight_FlashFX_Tera::BMPBufferGenerate() {
    m_dbbm.Generate(m_BadBlkTable_p, m_BadBlkListed);
    return 0;
}

void BBMgr_Datalight_FlashFX_Tera::BlockNumTranslate(u32 logical, u32* physical) {
    m_dbbm.Translate(m_BadBlkTable_p, m_BadBlkListed, logical, physical);
}

u32 BBMgr_Datalight_FlashFX_Tera::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgr_Datalight_FlashFX_Tera::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Datalight_FlashFX_Tera::SpareCodes(u8* page) {
    const u32 M = m_mainarea_sz_bytes;
    u8* spare = page + M;
    if (M == 2048) {
        spare[0] = 0xFF;
        spare[1] = 0x0F;
        std::memcpy(spare + 2, kSpareTag, 4);
        spare[44] = 0xC2;
        spare[45] = 0xC2;
    } else if (M == 512) {
        std::memcpy(spare, kSpareTag, 4);
        spare[4] = 0x0F;
        spare[5] = 0xFF;
        spare[11] = 0xC2;
        spare[12] = 0xC2;
    } else {
        ThrowError(545, __LINE__, __FILE__, nullptr);
        return;
    }
    DbbmSectorCodes(page, M / 512, spare + m_ECCStoreFrom_Byte);
}

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                               ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_dbbm.IsHeaderPage(block, page)) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_dbbm.Assemble(s, image, page);
        if (!out) return;
        data[s] = out;
        BBMgr_SwapEndian(out, 0, nullptr, 0);
        SpareCodes(out);
        BBMgr_SwapEndian(out, 0, nullptr, 0);
    }
}

void BBMgr_Datalight_FlashFX_Tera::NewImageDataNotify() {}

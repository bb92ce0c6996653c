#include "BBMgr_Skip_MX31.h"

#include "HammingEcc.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(134, "Skip_MX31", BBMgr_Skip_MX31::Construct);

BBMgr_Skip_MX31::BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS)
    : MxBootAreaScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_Skip_MX31", kCopyBytes, 16, 8) {
    u32 v = 0;
    if (m_api_p && m_api_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_mainarea_sz != 2048) ThrowError(553, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = 48;
    }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() noexcept(false) { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

// The copy's size and chunk places follow from 2112-byte pages.
void BBMgr_Skip_MX31::CheckPageForm() {
    if (m_dwMainBytes == 2048 && m_dwSpareBytes == 64) return;
    dbgprintf("BBM Skip_MX31 only support device with 2048 + 64 bytes page size.\n");
    ThrowError(40, __LINE__, __FILE__, nullptr);
}

void BBMgr_Skip_MX31::CheckSignature() {
    if (LoadLE32(Template()) != 0x400DB1B1u) ThrowError(40, __LINE__, __FILE__, nullptr);
}

// The four chunks of each of pages 0, 1 and 2.
void BBMgr_Skip_MX31::AddCopyCodes(u8* copy) {
    for (u32 n = 0; n < 12; ++n) {
        u8* chunk = copy + 528 * n;
        u32 code = make_ecc_512byte(chunk);
        chunk[518] = static_cast<u8>(code);
        chunk[519] = static_cast<u8>(code >> 8);
        chunk[520] = static_cast<u8>(code >> 16);
        StoreLE16(chunk + 521, static_cast<u16>(make_ecc_3byte(chunk + 512)));
    }
}

void BBMgr_Skip_MX31::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= m_dev_blocks - 4 && page < m_dwCopyPages && m_pWorkSpace) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = Copy(s) + page * m_dwPageBytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

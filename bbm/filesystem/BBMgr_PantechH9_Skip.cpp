#include "BBMgr_PantechH9_Skip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ReedSolomon.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(118, "Pantech Bad Block Management", BBMgr_PantechH9_Skip::Construct);

namespace {

const u32 kUnmapped = 0xFFFFFFFFu;
const u32 kBootLimit = 384, kData1Limit = 640, kData2Limit = 1023;
const char kSysLabel[] = "OKNFS_SYS_FAT_100S";
const char kDriveLabel[8] = {'O', 'K', 'N', 'F', 'S', '1', 'S', '0'};
const u32 kDriveRecord = 0x0A00, kDriveStride = 0x800, kDriveEntries = 507;
const u32 kCodedBytes = 520;
const u32 kMovedOffset = 2000;  // page offset of the word moved into chunk 0

u8 Reflect8(u8 b) {
    b = static_cast<u8>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<u8>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<u8>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

BBMgr_PantechH9_Skip::BBMgr_PantechH9_Skip(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwData1Start(0),
      m_dwData2Start(0),
      m_dwFSStart(0),
      m_dwBootSize(0),
      m_dwData1Size(0),
      m_dwData2Size(0),
      m_pdwBlockMap(),
      m_pSystemData(),
      m_pSystemImage(),
      m_pSysData(nullptr) {}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() noexcept(false) {
    dbgprintf("BBMgr_PantechH9_Skip: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pSystemData[s]) m_api_p->MemBufFree(m_pSystemData[s]);
        if (m_pSystemImage[s]) m_api_p->MemBufFree(m_pSystemImage[s]);
        if (m_pdwBlockMap[s]) m_api_p->MemBufFree(m_pdwBlockMap[s]);
    }
}

u32 BBMgr_PantechH9_Skip::SwapEndian(u32 value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// GF(2^10), x^10 + x^3 + 1, roots a^0 .. a^5; each byte a symbol with its
// bits reversed into bits 9 .. 2. The six parity symbols, highest first,
// each from bit 0 to bit 9, follow four zero bits, most significant first.
void BBMgr_PantechH9_Skip::shm_gen_ecc520(const u8* chunk, u8* out) {
    static const ReedSolomon rs(10, 0x409, 0, 6);
    u16 symbols[kCodedBytes];
    for (u32 i = 0; i < kCodedBytes; ++i) symbols[i] = static_cast<u16>(Reflect8(chunk[i]) << 2);
    u16 parity[6];
    rs.Encode(symbols, kCodedBytes, parity);
    u64 bits = 0;
    for (int k = 0; k < 6; ++k)
        for (int b = 0; b < 10; ++b) bits = bits << 1 | ((parity[k] >> b) & 1u);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<u8>(bits >> (56 - 8 * i));
}

void BBMgr_PantechH9_Skip::ChunkPage(const u8* data, u32 page, u8* out) {
    u8 work[kPageImageBytes];
    std::memset(work, 0xFF, sizeof work);
    for (u32 c = 0; c < 4; ++c) std::memcpy(work + kChunkBytes * c, data + 512 * c, 512);
    if (page < 2) {
        u8* from = work + 3 * kChunkBytes + (kMovedOffset - 3 * 512);
        std::memcpy(work + 512, from, 4);
        std::memset(from, 0xFF, 4);
    }
    for (u32 c = 0; c < 4; ++c) {
        const u8* in = work + kChunkBytes * c;
        u8* chunk = out + kChunkBytes * c;
        for (u32 w = 0; w < kCodedBytes; w += 4) StoreLE32(chunk + w, LoadBE32(in + w));
        std::memcpy(chunk + kCodedBytes, in + kCodedBytes, kChunkBytes - kCodedBytes);
        shm_gen_ecc520(chunk, chunk + kCodedBytes);
    }
}

void BBMgr_PantechH9_Skip::Initialize() {
    char msg[128];
    // The system block is laid out for 2112-byte pages and eight pages.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        snprintf(msg, sizeof msg, "Pantech layout needs 2048 + 64 byte pages, not %u + %u",
                 static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(m_spare_sz_bytes));
        return ThrowError(552, __LINE__, __FILE__, msg);
    }
    if (m_dev_blocks < 2048 || m_pages_per_blk < kSystemPages || m_blk_bad_max >= m_dev_blocks) {
        snprintf(msg, sizeof msg, "Pantech layout needs 2048 blocks of 8 pages or more, not %u of %u",
                 static_cast<unsigned>(m_dev_blocks), static_cast<unsigned>(m_pages_per_blk));
        return ThrowError(553, __LINE__, __FILE__, msg);
    }
    u32 value = 0;
    m_dwBootSize = m_api_p->SFValueGet("Pantech_Skip: Boot and DMSS Size (in blocks)", &value) ? value : 0;
    if (m_dwBootSize > kBootLimit) return ThrowError(553, __LINE__, __FILE__, "Too many bytes in Boot and DMSS Code");
    value = 0;
    m_dwData1Size = m_api_p->SFValueGet("Pantech_Skip: Data 1 Size (in blocks)", &value) ? value : 0;
    if (m_dwData1Size > kData1Limit) return ThrowError(553, __LINE__, __FILE__, "Data 1 Size too large");
    value = 0;
    m_dwData2Size = m_api_p->SFValueGet("Pantech_Skip: Data 2 Size (in blocks)", &value) ? value : 0;
    if (m_dwData2Size > kData2Limit) return ThrowError(553, __LINE__, __FILE__, "Data 2 Size too large");
    // Block 0 carries the system block; without a boot partition it has
    // no translation.
    if (m_dwBootSize == 0) return ThrowError(553, __LINE__, __FILE__, "Boot and DMSS Size of 0 leaves no block 0");

    m_dwData1Start = 384;
    m_dwData2Start = 1024;
    m_dwFSStart = 2047;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pdwBlockMap[s]) m_pdwBlockMap[s] = static_cast<u32*>(m_api_p->MemBufGet(m_dev_blocks * 4));
        if (!m_pdwBlockMap[s]) return ThrowError(553, __LINE__, __FILE__, "No memory for the Pantech block map");
    }
    for (u32 b = m_dwBootSize; b < m_dwData1Start; ++b) m_api_p->BlockEnableSet(1, b, 0);
    for (u32 b = m_dwData1Start + m_dwData1Size; b < m_dwData2Start; ++b) m_api_p->BlockEnableSet(1, b, 0);
    for (u32 b = m_dwData2Start + m_dwData2Size; b < m_dwFSStart; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableSet(1, 0, 1);
    m_api_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

int BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return BMPBufferGenerate();
}

int BBMgr_PantechH9_Skip::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!init_system_block(s)) return 1;
        fill_h9_system_parameters(s);
        if (MapBlocks(s)) return 1;
        gen_nand_system_block_image(s);
    }
    return 0;
}

bool BBMgr_PantechH9_Skip::init_system_block(int socket) {
    if (!m_pSystemData[socket]) m_pSystemData[socket] = static_cast<u8*>(m_api_p->MemBufGet(kSystemBytes));
    if (!m_pSystemImage[socket])
        m_pSystemImage[socket] = static_cast<u8*>(m_api_p->MemBufGet(kSystemPages * kPageImageBytes));
    if (!m_pSystemData[socket] || !m_pSystemImage[socket]) {
        ThrowError(553, __LINE__, __FILE__, "No memory for the OKNFS system block");
        return false;
    }
    std::memset(m_pSystemData[socket], 0xFF, kSystemBytes);
    std::memset(m_pSystemImage[socket], 0xFF, kSystemPages * kPageImageBytes);
    return true;
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(int socket) {
    u8* d = m_pSysData = m_pSystemData[socket];
    std::memcpy(d, kSysLabel, sizeof kSysLabel);
    std::memcpy(d + 0x3E00, kSysLabel, sizeof kSysLabel);
    StoreLE32(d + 0x200, 3);
    StoreLE32(d + 0x204, 13);
    StoreLE32(d + 0x208, 11);
    static const u32 kDrives[3][4] = {
        {0x210, 0x00010001, 16, 6128}, {0x2B4, 0x00010001, 6144, 10240}, {0x358, 0x00010001, 16384, 16384}};
    for (const auto& drive : kDrives)
        for (int k = 0; k < 3; ++k) StoreLE32(d + drive[0] + 4 * k, drive[1 + k]);
    for (u32 drive = 0; drive < 3; ++drive) {
        u8* rec = d + kDriveRecord + kDriveStride * drive;
        std::memcpy(rec, kDriveLabel, sizeof kDriveLabel);
        StoreLE32(rec + 8, 0);
        std::memcpy(rec + 0x7F8, kDriveLabel, sizeof kDriveLabel);
    }
}

u32 BBMgr_PantechH9_Skip::getLogicalPartion(u32 block) {
    if (block < 384) return 0;
    return block < 1024 ? 1 : 2;
}

bool BBMgr_PantechH9_Skip::add_bad_block(u32 drive, u32 block) {
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(drive), static_cast<int>(block));
    u8* rec = m_pSysData + kDriveRecord + kDriveStride * drive;
    const u32 n = LoadLE32(rec + 8);
    if (n >= kDriveEntries) return false;
    StoreLE32(rec + 12 + 4 * n, block * 16);
    StoreLE32(rec + 8, n + 1);
    return true;
}

int BBMgr_PantechH9_Skip::MapBlocks(int socket) {
    dbgprintf("MapBlocks Function In Socket Count = %d\n", socket);
    const BadBlkTable* list = m_BadBlkTable_p[socket];
    const u32 n = list ? m_BadBlkListed[socket] : 0;
    u32* map = m_pdwBlockMap[socket];
    if (!map) return 0;
    std::fill(map, map + m_dev_blocks, kUnmapped);
    const u32 last = NumBlocksProgGet();
    u32 j = 0;
    bool full = false;
    // Places logical blocks from..to - 1 from physical block P on,
    // recording the bad blocks it passes.
    auto place = [&](u32 from, u32 to, u32 P) {
        for (u32 l = from; l < to && l < m_dev_blocks; ++l) {
            while (j < n && list[j].blk < P) ++j;
            while (j < n && list[j].blk == P) {
                if (!add_bad_block(getLogicalPartion(P), P)) full = true;
                ++P;
                ++j;
            }
            map[l] = P++;
        }
        return P;
    };
    char msg[96];
    if (place(0, m_dwBootSize, 0) > m_dwData1Start || place(m_dwData1Start, m_dwData1Start + m_dwData1Size,
                                                             m_dwData1Start) > m_dwData2Start) {
        ThrowError(553, __LINE__, __FILE__, "Device Block in block map exceeds device FS start.");
        return 0;
    }
    const u32 end = place(m_dwData2Start, last, m_dwData2Start);
    if (full || end > m_dev_blocks) {
        snprintf(msg, sizeof msg, full ? "Too many bad blocks for an OKNFS drive record on DUT%d"
                                       : "Not enough good blocks for the Pantech partitions on DUT%d",
                 socket + 1);
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << socket), 0, 1) == 0) return 1;
    }
    return 0;
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(int socket) {
    for (u32 p = 0; p < kSystemPages; ++p)
        ChunkPage(m_pSystemData[socket] + 2048 * p, p, m_pSystemImage[socket] + kPageImageBytes * p);
}

void BBMgr_PantechH9_Skip::BlockNumTranslate(u32 logical, u32* physical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32* map = m_pdwBlockMap[s];
        // A block outside the partitions' sizes is disabled; a read reaches
        // it at its own number.
        physical[s] = map && logical < m_dev_blocks && map[logical] != kUnmapped ? map[logical] : logical;
    }
}

u32 BBMgr_PantechH9_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PantechH9_Skip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u64 address = (static_cast<u64>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    if (address >= static_cast<u64>(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes ||
        block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        return ThrowError(40, __LINE__, __FILE__, nullptr);
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block),
              static_cast<int>(page));
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page >= kSystemPages) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pSystemImage[s]) continue;
        u8* image = m_pSystemImage[s] + kPageImageBytes * page;
        data[s] = image;
        dbgprintf("\n\n\n SKT num = %d\n\n", s);
        for (u32 i = 0; i < kPageImageBytes; ++i) {
            if (i % 16 == 0) dbgprintf(i ? "\n%08X :" : "%08X :", static_cast<unsigned>(i));
            dbgprintf("%02X ", image[i]);
        }
    }
}

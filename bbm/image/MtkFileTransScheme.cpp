#include "MtkFileTransScheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MtkPages.h"
#include "MtkPlacement.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {
const u32 kNone = 0xFFFFFFFF;
const u32 kRegionBlocks = 256;
const u32 kRegionCapacity = 244;
}  // namespace

MtkFileTransScheme::MtkFileTransScheme(BB_SCHEME_CTOR_PARAMS, bool fdm45)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwStart(),
      m_dwSize(),
      m_dwCodeFlag(),
      m_dwFlag(),
      m_dwMaxBlocks(),
      m_dwBlockMap(),
      m_pPageBuf(),
      m_Codepart_num(kPartitions),
      m_FS_Start(dev_blocks),
      m_region_num(0),
      m_logical_blk_num(0),
      m_BadBlksInRegion(),
      m_bFileSystem(false),
      m_dwVersion(0),
      m_dwFeatureSet(0),
      m_fdm45(fdm45),
      m_family{true, true} {}

MtkFileTransScheme::~MtkFileTransScheme() noexcept(false) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_dwBlockMap[i]) m_api_p->MemBufFree(m_dwBlockMap[i]);
        delete[] m_pPageBuf[i];
        delete[] m_BadBlksInRegion[i];
        m_dwBlockMap[i] = m_BadBlksInRegion[i] = nullptr;
        m_pPageBuf[i] = nullptr;
    }
}

void MtkFileTransScheme::Initialize() {
    BadBlockMgr::Initialize();
    for (u32 k = 0; k < kPartitions; ++k) {
        char name[64];
        const int N = static_cast<int>(k + 1);
        snprintf(name, sizeof name, "MTK Partition %d Start", N);
        SFValueGetPrivate(name, &m_dwStart[k], __LINE__, __FILE__);
        snprintf(name, sizeof name, "MTK Partition %d Size", N);
        SFValueGetPrivate(name, &m_dwSize[k], __LINE__, __FILE__);
        snprintf(name, sizeof name, "MTK Partition %d CodeFlag", N);
        SFValueGetPrivate(name, &m_dwCodeFlag[k], __LINE__, __FILE__);
        snprintf(name, sizeof name, m_fdm45 ? "MTK Partition %d MRFlag" : "MTK Partition %d MFlag", N);
        SFValueGetPrivate(name, &m_dwFlag[k], __LINE__, __FILE__);
        if (m_fdm45) {
            snprintf(name, sizeof name, "MTK Partition %d Max blocks", N);
            SFValueGetPrivate(name, &m_dwMaxBlocks[k], __LINE__, __FILE__);
        }
        if (Present(k) && static_cast<u64>(m_dwStart[k]) + m_dwSize[k] > m_dev_blocks)
            ThrowError(553, __LINE__, __FILE__, "Partition Address exceeds device size.");
    }
    if (m_fdm45) {
        SFValueGetPrivate("Version", &m_dwVersion, __LINE__, __FILE__);
        SFValueGetPrivate("Feature set", &m_dwFeatureSet, __LINE__, __FILE__);
    }
    if (m_mainarea_sz_bytes < 512 ||
        m_spare_sz_bytes < MtkSpareBytesNeeded(m_family, m_mainarea_sz_bytes, m_mainarea_sz, m_dwVersion == 2))
        ThrowError(553, __LINE__, __FILE__, "Page size not supported by the MTK spare layout.");

    m_Codepart_num = kPartitions;
    for (u32 k = 0; k < kPartitions; ++k)
        if (m_dwCodeFlag[k] == 0) {
            m_Codepart_num = k;
            m_FS_Start = m_dwStart[k];
            m_bFileSystem = m_FS_Start != kNone;
            if (!m_bFileSystem) m_FS_Start = m_dev_blocks;
            m_region_num = m_dwSize[k] / kRegionBlocks;
            m_logical_blk_num = m_fdm45 ? m_dwMaxBlocks[k] : m_dwFlag[k];
            break;
        }
    if (!m_bFileSystem) m_region_num = m_logical_blk_num = 0;
    // The boot header, the list page and the code-area check all name the
    // last code partition.
    if (m_Codepart_num == 0) ThrowError(553, __LINE__, __FILE__, "No code partition: partition 1 has CodeFlag 0.");
    if (m_bFileSystem && m_logical_blk_num > static_cast<u64>(kRegionCapacity) * m_region_num)
        ThrowError(553, __LINE__, __FILE__, "FS logical blocks exceed the capacity of the FS regions.");
    if (FullForm()) {
        u32 h, e;
        FullFormRange(&h, &e);
        // Placed from slots, a code partition at or after e would get no
        // block at all.
        if (h < e && e < m_Codepart_num)
            ThrowError(553, __LINE__, __FILE__, "Partition slots need CodeFlag 1 on every code partition.");
        if (m_Codepart_num < 2)
            ThrowError(553, __LINE__, __FILE__, "Too few code partitions for the FOTA pages of the full form.");
    }

    const u32 D = m_dev_blocks;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_dwBlockMap[i])
            m_dwBlockMap[i] = static_cast<u32*>(
                SchemeMemBufGet(m_api_p, 4 * D, "Allocation of MTK block maps Failed.", __LINE__, __FILE__));
        std::fill(m_dwBlockMap[i], m_dwBlockMap[i] + D, kNone);
        if (!m_pPageBuf[i]) m_pPageBuf[i] = new u8[m_page_sz_bytes];
        std::memset(m_pPageBuf[i], 0xFF, m_page_sz_bytes);
        if (m_bFileSystem) {
            delete[] m_BadBlksInRegion[i];
            m_BadBlksInRegion[i] = new u32[std::max<u32>(m_region_num, 1)]();
        }
    }
    if (m_bFileSystem && m_logical_blk_num) {
        const u64 blockBytes = static_cast<u64>(m_page_sz_bytes) * m_pages_per_blk;
        std::vector<u8> bytes(4 * static_cast<size_t>(m_logical_blk_num));
        MtkImageRead(m_api_p, blockBytes * (static_cast<u64>(m_FS_Start) + m_logical_blk_num + m_region_num),
                     static_cast<u32>(bytes.size()), bytes.data(), false, __LINE__, __FILE__);
        m_tableEntries.resize(m_logical_blk_num);
        for (u32 j = 0; j < m_logical_blk_num; ++j) m_tableEntries[j] = LoadBE32(&bytes[4 * j]);
    }

    for (u32 k = 0; k < m_Codepart_num; ++k)
        if (Present(k) && m_dwStart[k] < D) m_api_p->BlockEnableSet(1, m_dwStart[k], 1);
    if (FullForm()) {
        // Blocks between the partitions placed from slots map nowhere: left
        // out, not programmed onto the device's last block.
        u32 h, e;
        FullFormRange(&h, &e);
        for (u32 k = h; k < e; ++k) {
            if (!Present(k)) continue;
            u64 next = k + 1 < e && Present(k + 1) ? m_dwStart[k + 1] : m_FS_Start;
            for (u64 b = static_cast<u64>(m_dwStart[k]) + m_dwSize[k]; b < std::min<u64>(next, D); ++b)
                m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
        }
        m_api_p->BlockEnableCommit();
    }
    if (m_bFileSystem) {
        const u64 pattern = static_cast<u64>(m_FS_Start) + m_logical_blk_num;
        for (u64 b = pattern; b < std::min<u64>(pattern + m_region_num, D); ++b)
            m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
        const u32 last = m_Codepart_num - 1;
        if (Present(last))
            for (u64 b = static_cast<u64>(m_dwStart[last]) + m_dwSize[last]; b < m_FS_Start; ++b)
                m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
        for (u64 b = pattern + m_region_num; b < D; ++b) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
        m_api_p->BlockEnableCommit();
    }
}

void MtkFileTransScheme::FullFormRange(u32* h, u32* e) const {
    u32 end = 2;
    while (end < kPartitions && m_dwCodeFlag[end] == 1) ++end;
    u32 first = 2;
    while (first < end && m_dwMaxBlocks[first] == 0) ++first;
    *h = std::min(first, end);
    *e = end;
}

u32 MtkFileTransScheme::PhysicalOf(int socket, u64 logical) const {
    return logical < m_dev_blocks && m_dwBlockMap[socket] ? m_dwBlockMap[socket][logical] : kNone;
}

void MtkFileTransScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_dev_blocks) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 p = PhysicalOf(i, logical);
        if (p == kNone) {
            dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), i);
            p = m_dev_blocks - 1;
        }
        physical[i] = p;
    }
}

u32 MtkFileTransScheme::NumBlocksProgGet() { return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0; }

int MtkFileTransScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[128];
    bool failed[MAX_SOCKET_NUM] = {};
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int shown = i + 1;
        if (m_BadBlkListed[i] > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(m_BadBlkListed[i]), shown, static_cast<int>(m_blk_bad_max));
            result |= SocketFailReport(m_api_p, i, msg);
            failed[i] = true;
        } else if (m_bFileSystem) {
            u32 count = 0;
            for (u32 k = 0; k < m_BadBlkListed[i]; ++k) {
                const u32 b = m_BadBlkTable_p[i][k].blk;
                if (b >= m_FS_Start && b - m_FS_Start < kRegionBlocks * m_region_num) ++count;
            }
            const u32 limit = m_region_num * kRegionCapacity - m_logical_blk_num;
            if (count > limit) {
                snprintf(msg, sizeof msg, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                         static_cast<int>(count), shown, static_cast<int>(limit));
                result |= SocketFailReport(m_api_p, i, msg);
                failed[i] = true;
            }
        }
    }
    if (result) return result;

    MtkCodeLayout l{m_Codepart_num, m_dwStart, m_dwSize, m_dwMaxBlocks, 0, m_FS_Start, m_Codepart_num, kNone, 0};
    if (FullForm()) {
        u32 h, e;
        FullFormRange(&h, &e);
        l.count = e;
        l.firstPlaced = h;
        if (h < e) l.skipEnd = m_dwStart[h];
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int shown = i + 1;
        MtkSocketMap map(m_dwBlockMap[i], m_dev_blocks, m_BadBlkTable_p[i], m_BadBlkListed[i]);
        // A socket the checks failed is out: no placement, no second report.
        if (failed[i]) continue;
        MtkCodePlacement placed = MtkPlaceCode(map, l);
        if (placed.failure != MtkCodePlacement::Placed) {
            MtkPlacementMessage(msg, sizeof msg, placed, m_dwMaxBlocks, shown);
            result |= SocketFailReport(m_api_p, i, msg);
            continue;
        }
        if (!m_bFileSystem) continue;
        const u32 last = MtkHighestCodeBlock(map, m_Codepart_num, m_dwStart, m_dwSize);
        if (last != MTK_NO_BLOCK && last >= m_FS_Start) {
            snprintf(msg, sizeof msg, kMtkFsImageStart, static_cast<int>(m_FS_Start), shown, static_cast<int>(last));
            result |= SocketFailReport(m_api_p, i, msg);
            continue;
        }
        MtkFmd4Area area{m_FS_Start, m_FS_Start, m_logical_blk_num, m_region_num, m_tableEntries.data()};
        if (!MtkPlaceFmd4(map, area, m_BadBlksInRegion[i])) {
            snprintf(msg, sizeof msg, "Not enough good blocks for the FS regions on DUT%d \n", shown);
            result |= SocketFailReport(m_api_p, i, msg);
        }
    }
    return result;
}

MtkFileTransScheme::PageKind MtkFileTransScheme::Classify(u32 block, u32 page, u32* which) const {
    if (block == 0 && page == 0) return kBootHeader;
    if (block >= m_FS_Start) {
        const u64 pattern = static_cast<u64>(m_FS_Start) + m_logical_blk_num;
        if (m_bFileSystem && page == 0 && block >= pattern && block < pattern + m_region_num) {
            *which = static_cast<u32>(block - pattern);
            return kPattern;
        }
        return kImage;
    }
    if (Present(1) && block == m_dwStart[1]) {
        if (FullForm() && page <= 2) return page == 0 ? kFotaHeader : page == 1 ? kFotaSpace : kFotaList;
        if (!FullForm() && page == m_pages_per_blk - 1) return kFotaList;
    }
    for (u32 k = 0; k < m_Codepart_num; ++k) {
        if (!Present(k) || block != m_dwStart[k] || m_dwCodeFlag[k] != 1 || m_dwFlag[k] != 1) continue;
        if (static_cast<u64>(page) * (m_mainarea_sz / 4) >= m_dwSize[k]) return kImage;
        *which = k;
        return kBlockMap;
    }
    return kImage;
}

void MtkFileTransScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_pPageBuf[0]) return;
    u32 which = 0;
    const PageKind kind = Classify(block, page, &which);
    if (kind == kImage) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u8* buf = m_pPageBuf[i];
        std::memcpy(buf, data[i], m_page_sz_bytes);
        switch (kind) {
            case kBootHeader: {
                u32 blocks[6];
                for (u32 j = 1; j <= 6; ++j) blocks[j - 1] = j < m_dwSize[0] ? PhysicalOf(i, j) : 0;
                MtkBootHeaderBlocks(buf, blocks);
                SetSpare(buf, false, 0);
                break;
            }
            case kFotaHeader:
                MtkFotaHeader(buf);
                break;
            case kFotaSpace:
                BuildSpacePage(i, buf);
                SetSpare(buf, false, 0);
                break;
            case kFotaList:
                BuildListPage(i, buf);
                SetSpare(buf, false, 0);
                break;
            case kBlockMap: {
                const u32 perPage = m_mainarea_sz / 4;
                MtkBlockMapPage(buf, perPage, static_cast<u64>(page) * perPage, m_dwSize[which], m_dwStart[which],
                                m_dwBlockMap[i], m_dev_blocks);
                SetSpare(buf, false, 0);
                break;
            }
            case kPattern: {
                const u32 value = m_BadBlksInRegion[i][which] + 12;
                StoreLE32(buf + 0x40, value);
                StoreLE32(buf + 0x140, value);
                SetSpare(buf, true, value);
                break;
            }
            case kImage:
                break;
        }
        data[i] = buf;
    }
    mode = DATA_MODE_PER_SOCKET;
}

void MtkFileTransScheme::BuildListPage(int socket, u8* buf) const {
    // Records for partitions 1 to 10 (index from 0), or 2 to 11 with the
    // full FOTA pages.
    const u32 e = FullForm() ? 2 : 1;
    MtkListRecord records[10];
    for (u32 k = 0; k < 10; ++k) {
        const u32 p = e + k;
        MtkListRecord& r = records[k];
        r.hasBlock = true;
        r.block = p < m_Codepart_num ? PhysicalOf(socket, m_dwStart[p]) : 0;
        r.tag = m_dwFlag[p] == 1 ? "ENFB" : (m_fdm45 && m_dwFlag[p] == 2) ? "RESB" : nullptr;
    }
    MtkFotaList(buf, records);
    if (m_fdm45)
        StoreLE32(buf + 160, m_Codepart_num - e);
    else
        StoreLE16(buf + 160, static_cast<u16>(m_Codepart_num - 1));
}

void MtkFileTransScheme::BuildSpacePage(int socket, u8* buf) const {
    MtkSpaceEntry entries[14];
    for (u32 k = 0; k < 14; ++k) {
        const u32 p = 2 + k;
        MtkSpaceEntry& s = entries[k];
        s.present = p < m_Codepart_num;
        if (!s.present) continue;
        s.first = PhysicalOf(socket, m_dwStart[p]);
        s.last = PhysicalOf(socket, static_cast<u64>(m_dwStart[p]) + m_dwSize[p] - 1);
        s.slotEnd = m_dwMaxBlocks[p] ? s.first + m_dwMaxBlocks[p] - 1 : s.last;
    }
    u8 slot[16];
    std::memset(slot, 0xFF, sizeof slot);
    MtkFotaSpace(buf, m_Codepart_num - 2, entries, slot);
}

void MtkFileTransScheme::SetSpare(u8* page, bool fsPage, u32 value) const {
    if (m_fdm45 && m_dwVersion == 2)
        SetSpareAreaValues_Ver2(m_family, page, m_mainarea_sz_bytes, m_mainarea_sz, m_spare_sz_bytes, fsPage);
    else
        SetSpareAreaValues(m_family, page, m_mainarea_sz_bytes, m_mainarea_sz, m_spare_sz_bytes, fsPage, &value);
}

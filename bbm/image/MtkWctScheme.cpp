#include "MtkWctScheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MtkPages.h"
#include "MtkPlacement.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"

namespace {

const u32 kNone = 0xFFFFFFFF;
const u32 kRegionCapacity = 244;
const char kTooManyFs[] = "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n";

}  // namespace

MtkWctScheme::MtkWctScheme(BB_SCHEME_CTOR_PARAMS, bool v306)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwPartitionStartBlock(),
      m_dwPartitionSize(),
      m_dwPartitionAttribute(),
      m_dwPartitionMaxblocks(),
      m_dwECCVersion(0),
      m_dwFMDVersion(0),
      m_Feature(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_dwMapTableOffset(0),
      m_dwMaxPartitions(0),
      m_dwBlockMap(),
      m_dwMapTableIndex(),
      m_pPageBuf(),
      m_pattern_data(nullptr),
      m_pExHeader(),
      m_FS_Start_L(dev_blocks),
      m_FS_Start_P(0),
      m_dwFSBlocks(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_dwHeaderBlock(0),
      m_BadBlksInRegion(),
      m_bFileSystem(false),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_pRemap(),
      m_logical_remap_blk(nullptr),
      m_v306(v306),
      m_dwUImageIndex(kNone),
      m_pExHeaderWork(nullptr),
      m_remapCount(),
      m_failed(),
      m_family{false, false} {}

MtkWctScheme::~MtkWctScheme() noexcept(false) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_dwBlockMap[i]) m_api_p->MemBufFree(m_dwBlockMap[i]);
        if (m_dwMapTableIndex[i]) m_api_p->MemBufFree(m_dwMapTableIndex[i]);
        if (m_pRemap[i]) m_api_p->MemBufFree(m_pRemap[i]);
        delete[] m_pPageBuf[i];
        delete[] m_pExHeader[i];
        delete[] m_BadBlksInRegion[i];
        m_dwBlockMap[i] = m_dwMapTableIndex[i] = m_BadBlksInRegion[i] = nullptr;
        m_pRemap[i] = nullptr;
        m_pPageBuf[i] = m_pExHeader[i] = nullptr;
    }
    if (m_logical_remap_blk) m_api_p->MemBufFree(m_logical_remap_blk);
    m_logical_remap_blk = nullptr;
    delete[] m_pattern_data;
    delete[] m_pExHeaderWork;
    m_pattern_data = m_pExHeaderWork = nullptr;
}

// ------------------------------------------------------------ Initialize

void MtkWctScheme::Initialize() {
    BadBlockMgr::Initialize();
    ReadFeatures();
    ReadPartitions();
    AllocateBuffers();
    if (m_bFileSystem && !Fmd5()) ReadFmd4Table();
    if (Fmd5()) ReadFmd5Table();
    SetBlockEnables();
    CheckImageRules();
}

void MtkWctScheme::ReadFeatures() {
    m_api_p->SFValueGet("FMD Version", &m_dwFMDVersion);
    m_api_p->SFValueGet("ECC Version", &m_dwECCVersion);
    m_api_p->SFValueGet("Feature set", &m_Feature);
    m_api_p->SFValueGet("Map Table Offset", &m_dwMapTableOffset);

    // Every generated page codes at least one 512-byte sector and carries
    // eight 64-byte boot records; the spare must hold the layout.
    if (m_mainarea_sz_bytes < 512 ||
        m_spare_sz_bytes < MtkSpareBytesNeeded(m_family, m_mainarea_sz_bytes, m_mainarea_sz, m_dwECCVersion == 2))
        ThrowError(553, __LINE__, __FILE__, "Page size not supported by the MTK spare layout.");
    if (Mode() == 0) ThrowError(553, __LINE__, __FILE__, "Format mode 0 is not supported: it maps no block.");
    if (Fmd5() && Mode() != 1) ThrowError(553, __LINE__, __FILE__, "FMD5 is supported in format mode 1 only.");

    const u64 blockBytes = static_cast<u64>(m_page_sz_bytes) * m_pages_per_blk;
    const u64 imageBytes = blockBytes * m_img_blocks;
    if (Mode() == 1) {
        if (m_v306) {
            delete[] m_pExHeaderWork;
            m_pExHeaderWork = new u8[kExHeaderBytes];
            std::memset(m_pExHeaderWork, 0xFF, kExHeaderBytes);
            m_bFileSystem = false;
            m_FS_Start_L = m_dev_blocks;
        }
        u32 value = 0;
        if (m_api_p->SFValueGet("Ex-Header Block", &value)) {
            m_ex_header0 = static_cast<u16>(value);
            m_ex_header1 = static_cast<u16>(value >> 16);
        }
        m_api_p->SFValueGet("Ex-Header Addr", &m_ex_addr);
        if (static_cast<u64>(m_ex_addr) + kExHeaderBytes > static_cast<u64>(m_mainarea_sz_bytes) * m_pages_per_blk)
            ThrowError(553, __LINE__, __FILE__, "Ex-Header Addr exceeds the main data of its block.");
        if (m_ex_header0 >= m_img_blocks || m_ex_header1 >= m_img_blocks)
            ThrowError(553, __LINE__, __FILE__, "Ex-Header Block lies past the image.");
        return;
    }
    u32 start = kNone;
    m_api_p->SFValueGet("FielSystem Start Block", &start);
    m_FS_Start_L = start;
    if (start == kNone) {
        m_bFileSystem = false;
        m_FS_Start_L = m_dev_blocks;
        return;
    }
    m_bFileSystem = true;
    // The pattern page precedes the table; both lie inside the image.
    if (m_dwMapTableOffset < m_page_sz_bytes || m_dwMapTableOffset + 4ull > imageBytes)
        ThrowError(553, __LINE__, __FILE__, "Map Table Offset lies outside the image.");
    u8 word[4];
    MtkImageRead(m_api_p, m_dwMapTableOffset, 4, word, m_dev_word_size == 2, __LINE__, __FILE__);
    m_logical_blk_num = LoadBE32(word);
    m_api_p->SFValueGet("FielSystem Start Physical Block", &m_FS_Start_P);
    m_api_p->SFValueGet("FileSystem Physical number of Blocks", &m_dwFSBlocks);
    m_region_num = static_cast<u16>(m_dwFSBlocks / 256);
    if (static_cast<u64>(m_FS_Start_P) + m_dwFSBlocks > m_dev_blocks || m_FS_Start_L >= m_dev_blocks)
        ThrowError(553, __LINE__, __FILE__, "FS area exceeds device size.");
    if (m_logical_blk_num > static_cast<u64>(kRegionCapacity) * m_region_num)
        ThrowError(552, __LINE__, __FILE__, "FS logical blocks of the map table exceed the regions' capacity.");
    if (m_dwMapTableOffset + 4ull + 4ull * m_logical_blk_num > imageBytes)
        ThrowError(553, __LINE__, __FILE__, "Map table exceeds the image.");
}

void MtkWctScheme::ReadPartitions() {
    m_api_p->SFValueGet("Max Partitions", &m_dwMaxPartitions);
    if (m_dwMaxPartitions == 0) ThrowError(553, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
    if (m_dwMaxPartitions > kPartitions) ThrowError(553, __LINE__, __FILE__, "Max Partitions exceeds 16.");
    if (Mode() != 1 || m_v306) m_num_code_partitions = m_dwMaxPartitions;
    bool fsFound = false;
    for (u32 i = 0; i < m_dwMaxPartitions; ++i) {
        char name[64];
        snprintf(name, sizeof name, "MTK Partition %d Start", static_cast<int>(i));
        m_api_p->SFValueGet(name, &m_dwPartitionStartBlock[i]);
        snprintf(name, sizeof name, "MTK Partition %d Size", static_cast<int>(i));
        m_api_p->SFValueGet(name, &m_dwPartitionSize[i]);
        snprintf(name, sizeof name, "MTK Partition %d Attribute", static_cast<int>(i));
        m_api_p->SFValueGet(name, &m_dwPartitionAttribute[i]);
        snprintf(name, sizeof name, "MTK Partition %d Max Blks", static_cast<int>(i));
        m_api_p->SFValueGet(name, &m_dwPartitionMaxblocks[i]);
        if (Present(i) && static_cast<u64>(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i] > m_dev_blocks)
            ThrowError(553, __LINE__, __FILE__, "Partition Address exceeds device size.");
        if (Mode() == 1 && !fsFound && (m_dwPartitionAttribute[i] & 0x04)) {
            fsFound = true;
            m_num_code_partitions = i;
            m_bFileSystem = true;
        }
    }
    if (Mode() == 1 && !Fmd5() && m_bFileSystem) {
        ThrowError(553, __LINE__, __FILE__, "Format 3 does not use FMD4x \n");
        return;
    }
    m_num_fs_partitions = m_dwMaxPartitions - m_num_code_partitions;
    m_dwHeaderBlock = m_dwPartitionStartBlock[0];
}

void MtkWctScheme::AllocateBuffers() {
    const u32 D = m_dev_blocks;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_dwBlockMap[i])
            m_dwBlockMap[i] = static_cast<u32*>(
                SchemeMemBufGet(m_api_p, 4 * D, "Allocation of MTK block maps Failed.", __LINE__, __FILE__));
        std::fill(m_dwBlockMap[i], m_dwBlockMap[i] + D, kNone);
        if (!m_pPageBuf[i]) m_pPageBuf[i] = new u8[m_page_sz_bytes];
        std::memset(m_pPageBuf[i], 0xFF, m_page_sz_bytes);
        if (Fmd5()) {
            if (!m_dwMapTableIndex[i])
                m_dwMapTableIndex[i] = static_cast<u32*>(
                    SchemeMemBufGet(m_api_p, 4 * D, "Allocation of MTK map-table indexes Failed.", __LINE__, __FILE__));
            std::fill(m_dwMapTableIndex[i], m_dwMapTableIndex[i] + D, kNone);
        }
    }
    if (!Fmd5() && m_bFileSystem) {
        if (!m_pattern_data) m_pattern_data = new u8[m_page_sz_bytes];
        MtkImageRead(m_api_p, m_dwMapTableOffset - m_page_sz_bytes, m_page_sz_bytes, m_pattern_data, false, __LINE__,
                     __FILE__);
    }
}

void MtkWctScheme::ReadFmd4Table() {
    m_tableEntries.assign(m_logical_blk_num, 0);
    if (m_logical_blk_num == 0) return;
    std::vector<u8> bytes(4 * static_cast<size_t>(m_logical_blk_num));
    MtkImageRead(m_api_p, m_dwMapTableOffset + 4ull, static_cast<u32>(bytes.size()), bytes.data(),
                 m_dev_word_size == 2, __LINE__, __FILE__);
    for (u32 j = 0; j < m_logical_blk_num; ++j) m_tableEntries[j] = LoadBE32(&bytes[4 * j]);
}

// Entry i of the code table lies at t + (t / M) x S with t the offset in
// main bytes; only whole entries inside the image count, at most one per
// device block.
void MtkWctScheme::ReadFmd5Table() {
    m_tableEntries.clear();
    const u64 M = m_mainarea_sz_bytes, S = m_spare_sz_bytes;
    const u64 imageBytes = static_cast<u64>(m_page_sz_bytes) * m_pages_per_blk * m_img_blocks;
    auto at = [&](u64 i) {
        u64 t = m_dwMapTableOffset + 4 + 4 * i;
        return t + (t / M) * S;
    };
    u32 count = 0;
    while (count < m_dev_blocks && at(count) + 4 <= imageBytes) ++count;
    if (count == 0) return;
    const u64 first = at(0), end = at(count - 1) + 4;
    std::vector<u8> span(static_cast<size_t>(end - first));
    MtkImageRead(m_api_p, first, static_cast<u32>(span.size()), span.data(), m_dev_word_size == 2, __LINE__,
                 __FILE__);
    m_tableEntries.resize(count);
    for (u32 i = 0; i < count; ++i) m_tableEntries[i] = LoadBE32(&span[at(i) - first]);
}

void MtkWctScheme::WalkFmd5Regions() {
    const u64 blockBytes = static_cast<u64>(m_page_sz_bytes) * m_pages_per_blk;
    const bool swap = m_dev_word_size == 2;
    m_regions.clear();
    bool first = true;
    for (u32 k = m_num_code_partitions; k < m_dwMaxPartitions; ++k) {
        if (!Present(k)) continue;
        const u32 start = m_dwPartitionStartBlock[k], size = m_dwPartitionSize[k];
        for (u64 off = 0; off < size;) {
            const u32 blk = static_cast<u32>(start + off);
            char msg[96];
            auto bad = [&](const char* why) {
                snprintf(msg, sizeof msg, "FMD5 region header at block %d: %s.", static_cast<int>(blk), why);
                ThrowError(552, __LINE__, __FILE__, msg);
            };
            if (m_regions.size() >= 256) bad("more than 256 regions");
            u8 h[48];
            MtkImageRead(m_api_p, blockBytes * blk, sizeof h, h, swap, __LINE__, __FILE__);
            Fmd5Region r;
            r.first = blk;
            r.leading = LoadBE32(h);
            r.groupNum = LoadBE32(h + 4);
            r.physicalBlkNum = LoadBE32(h + 8);
            r.dataBlkNum = LoadBE32(h + 12);
            r.rvdBlkStartAddr = LoadBE32(h + 20);
            r.tableSize = LoadBE32(h + 28);
            r.firstPartition = first;
            if (off + r.leading + r.dataBlkNum + 1ull > size) bad("region passes its partition");
            if (r.groupNum == 0 || r.groupNum > 256) bad("group count out of range");
            if (r.dataBlkNum > r.physicalBlkNum || r.rvdBlkStartAddr >= r.physicalBlkNum)
                bad("list counts out of range");
            if (48 + 4ull * r.physicalBlkNum > blockBytes) bad("list passes its block");
            if (r.tableSize < 16 || r.tableSize > static_cast<u64>(m_mainarea_sz_bytes) * m_pages_per_blk ||
                2ull * r.dataBlkNum > r.tableSize)
                bad("mapping table size out of range");
            std::vector<u8> list(4 * static_cast<size_t>(r.physicalBlkNum));
            if (!list.empty())
                MtkImageRead(m_api_p, blockBytes * blk + 48, static_cast<u32>(list.size()), list.data(), swap,
                             __LINE__, __FILE__);
            r.list.resize(r.physicalBlkNum);
            for (u32 u = 0; u < r.physicalBlkNum; ++u) {
                r.list[u] = LoadBE32(&list[4 * u]);
                const bool data = u < r.dataBlkNum, reserve = u >= r.rvdBlkStartAddr;
                if ((data || reserve) && (r.list[u] >> 8) >= m_dev_blocks) bad("list names a block past the device");
                // A replaced data block writes its group's slot among the
                // table's last 16 bytes.
                if (data && ((r.list[u] & 0xFF) >= r.groupNum || (r.list[u] & 0xFF) >= 8)) bad("group out of range");
            }
            for (u32 b = blk; b < blk + r.leading; ++b) m_api_p->BlockEnableSet(1, b, 0);
            m_api_p->BlockEnableCommit();
            m_api_p->BlockEnableSet(1, blk + r.leading, 1);
            m_api_p->BlockEnableCommit();
            off += r.leading + static_cast<u64>(r.dataBlkNum) + 1;
            m_regions.push_back(std::move(r));
        }
        first = false;
    }
    m_region_num = static_cast<u16>(m_regions.size());
    if (m_regions.empty()) return;
    if (!m_logical_remap_blk)
        m_logical_remap_blk = static_cast<u32*>(SchemeMemBufGet(m_api_p, 8 * static_cast<u32>(m_regions.size()),
                                                                "Allocation of MTK FS regions Failed.", __LINE__,
                                                                __FILE__));
    for (size_t r = 0; r < m_regions.size(); ++r) {
        m_logical_remap_blk[2 * r] = m_regions[r].first + m_regions[r].leading;
        m_logical_remap_blk[2 * r + 1] = m_regions[r].tableSize;
    }
}

void MtkWctScheme::SetBlockEnables() {
    const u32 D = m_dev_blocks;
    const u32 n = m_num_code_partitions;
    for (u32 b = 0; b < std::min(m_dwHeaderBlock, D); ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();

    if (m_bFileSystem) {
        if (Fmd5()) {
            if (Mode() == 1) m_FS_Start_L = m_dwPartitionStartBlock[n];
            WalkFmd5Regions();
            // Blocks of the area outside every region have no place on the
            // device: left out, not programmed onto its last block.
            for (u32 k = n; k < m_dwMaxPartitions; ++k) {
                if (!Present(k)) continue;
                u32 next = D;
                for (u32 q = k + 1; q < m_dwMaxPartitions; ++q)
                    if (Present(q)) {
                        next = std::min(m_dwPartitionStartBlock[q], D);
                        break;
                    }
                for (u32 b = m_dwPartitionStartBlock[k] + m_dwPartitionSize[k]; b < next; ++b)
                    m_api_p->BlockEnableSet(1, b, 0);
            }
            m_api_p->BlockEnableCommit();
        } else {
            const u64 pattern = static_cast<u64>(m_FS_Start_L) + m_logical_blk_num;
            for (u64 b = pattern; b < std::min<u64>(pattern + m_region_num, D); ++b)
                m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
            m_api_p->BlockEnableCommit();
            for (u64 b = pattern + m_region_num; b < D; ++b) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
            m_api_p->BlockEnableCommit();
        }
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (Fmd5()) {
                const u32 bytes = static_cast<u32>(sizeof(Fmd5Remap)) * std::max<u32>(m_blk_bad_max, 1);
                if (!m_pRemap[i])
                    m_pRemap[i] = static_cast<Fmd5Remap*>(
                        SchemeMemBufGet(m_api_p, bytes, "Allocation of MTK FS remap entries Failed.", __LINE__, __FILE__));
                std::memset(static_cast<void*>(m_pRemap[i]), 0xFF, bytes);
            } else {
                delete[] m_BadBlksInRegion[i];
                m_BadBlksInRegion[i] = new u32[std::max<u32>(m_region_num, 1)]();
            }
        }
    }

    for (u32 i = 0; i < n; ++i) {
        if (!Present(i)) continue;
        const u32 start = m_dwPartitionStartBlock[i];
        if (start < D) m_api_p->BlockEnableSet(1, start, 1);
        u64 next = i + 1 < n ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
        for (u64 b = static_cast<u64>(start) + m_dwPartitionSize[i]; b < std::min<u64>(next, D); ++b)
            m_api_p->BlockEnableSet(1, static_cast<u32>(b), 0);
        m_api_p->BlockEnableCommit();
    }
    if (m_v306) m_api_p->BlockEnableCommit();
}

void MtkWctScheme::CheckImageRules() {
    const u32 n = m_num_code_partitions;
    if (Mode() == 1) {
        if (m_v306) {
            for (u32 i = 0; i + 1 < n; ++i) {
                if (Attr(i) & 0x80) ThrowError(553, __LINE__, __FILE__, "B-Image is not the last code image");
                if (Attr(i) & 0x10) {
                    if (!(Attr(n - 1) & 0x80)) ThrowError(553, __LINE__, __FILE__, "U-Image is not the last code image");
                    m_dwUImageIndex = i;
                }
            }
        } else {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                if (!m_pExHeader[s]) m_pExHeader[s] = new u8[kExHeaderBytes];
                std::memset(m_pExHeader[s], 0, kExHeaderBytes);
            }
            for (u32 i = 0; i + 1 < n; ++i)
                if (Attr(i) & 0x10) ThrowError(553, __LINE__, __FILE__, "U-Image is not the last code image");
        }
    }
    // The counts the FOTA pages carry must not go below zero.
    if (FotaCount(false) < 0 || (Mode() != 3 && FotaCount(true) < 0))
        ThrowError(553, __LINE__, __FILE__, "Too few code partitions for the FOTA pages of this format mode.");
}

// The count of the FOTA space page (space) or list page.
int MtkWctScheme::FotaCount(bool space) const {
    const int n = static_cast<int>(m_num_code_partitions);
    if (Mode() == 3) return n - 1;
    if (Mode() == 2) return n - 2;
    if (!m_v306) {
        const int uLast = n > 0 && (Attr(n - 1) & 0x10) ? 1 : 0;
        return space ? n - uLast - 3 : n - 2 - uLast;
    }
    const int bLast = n > 0 && (Attr(n - 1) & 0x80) ? 1 : 0;
    const int listed = n - bLast;
    const int uSet = m_dwUImageIndex != kNone && m_dwUImageIndex > 0 && static_cast<int>(m_dwUImageIndex) < listed;
    return (space ? listed - 3 : n - 2 - bLast) - uSet;
}

// ------------------------------------------------------------ devices

void MtkWctScheme::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_v306 && Fmd5())
        for (auto* remap : m_pRemap)
            if (remap) std::memset(static_cast<void*>(remap), 0xFF, sizeof(Fmd5Remap) * std::max<u32>(m_blk_bad_max, 1));
}

int MtkWctScheme::Fail(int socket, const char* msg) { return SocketFailReport(m_api_p, socket, msg); }

int MtkWctScheme::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    char msg[128];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int shown = static_cast<int>(SocketShown(i));
        m_failed[i] = true;
        if (m_BadBlkListed[i] > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(m_BadBlkListed[i]), shown, static_cast<int>(m_blk_bad_max));
            result |= Fail(i, msg);
            continue;
        } else if (m_bFileSystem && Mode() != 1) {
            u32 count = 0;
            for (u32 k = 0; k < m_BadBlkListed[i]; ++k) {
                const u32 b = m_BadBlkTable_p[i][k].blk;
                if (b >= m_FS_Start_P && b - m_FS_Start_P < m_dwFSBlocks) ++count;
            }
            const u32 limit = m_region_num * kRegionCapacity - m_logical_blk_num;
            if (count > limit) {
                snprintf(msg, sizeof msg, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                         static_cast<int>(count), shown, static_cast<int>(limit));
                result |= Fail(i, msg);
                continue;
            }
        }
        m_failed[i] = false;
    }
    if (result) return result;
    result = Fmd5() ? MapFmd5() : MapFmd4();
    if (result == 0 && Mode() == 1 && !m_v306)
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildExHeader(i, m_pExHeader[i]);
    return result;
}

int MtkWctScheme::MapFmd4() {
    const u32 n = m_num_code_partitions;
    MtkCodeLayout l{n,        m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionMaxblocks, m_dwHeaderBlock,
                    m_FS_Start_L, n,                   kNone,             0};
    if (Mode() != 3) {
        u32 j = Mode() == 2 ? 2 : 4;
        while (j < n && m_dwPartitionMaxblocks[j] == 0) ++j;
        l.firstPlaced = std::min(j, n);
        if (l.firstPlaced < n) l.skipEnd = m_dwPartitionStartBlock[l.firstPlaced];
        if (Mode() == 1 && n > 3) {
            l.extraFrom = m_dwPartitionStartBlock[3];
            l.extra = 5;
        }
    }
    int result = 0;
    char msg[128];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int shown = static_cast<int>(SocketShown(i));
        MtkSocketMap map(m_dwBlockMap[i], m_dev_blocks, m_BadBlkTable_p[i], m_BadBlkListed[i]);
        if (m_failed[i]) continue;
        MtkCodePlacement placed = MtkPlaceCode(map, l);
        if (placed.failure != MtkCodePlacement::Placed) {
            MtkPlacementMessage(msg, sizeof msg, placed, m_dwPartitionMaxblocks, shown);
            result |= Fail(i, msg);
            continue;
        }
        if (!m_bFileSystem) continue;
        // A code block on the first region's blocks would share them with
        // its pattern block.
        const u32 last = MtkHighestCodeBlock(map, n, m_dwPartitionStartBlock, m_dwPartitionSize);
        if (last != MTK_NO_BLOCK && last >= m_FS_Start_P) {
            snprintf(msg, sizeof msg, kMtkFsImageStart, static_cast<int>(m_FS_Start_P), shown, static_cast<int>(last));
            result |= Fail(i, msg);
            continue;
        }
        MtkFmd4Area area{m_FS_Start_L, m_FS_Start_P, m_logical_blk_num, m_region_num, m_tableEntries.data()};
        if (!MtkPlaceFmd4(map, area, m_BadBlksInRegion[i])) {
            snprintf(msg, sizeof msg, "Not enough good blocks for the FS regions on DUT%d \n", shown);
            result |= Fail(i, msg);
        }
    }
    return result;
}

int MtkWctScheme::MapFmd5() {
    int result = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        MtkSocketMap map(m_dwBlockMap[i], m_dev_blocks, m_BadBlkTable_p[i], m_BadBlkListed[i]);
        std::fill(m_dwMapTableIndex[i], m_dwMapTableIndex[i] + m_dev_blocks, kNone);
        m_remapCount[i] = 0;
        if (m_failed[i]) continue;
        if (!PlaceFmd5Code(i, map)) {
            result |= m_api_p->MisCompareReport(6, static_cast<u8>(1u << i), 0, 1) == 0 ? 1 : 0;
            continue;
        }
        if (m_bFileSystem) PlaceFmd5Area(i, map, result);
    }
    return result;
}

bool MtkWctScheme::PlaceFmd5Code(int socket, MtkSocketMap& map) {
    const u32 n = m_num_code_partitions;
    const int shown = static_cast<int>(SocketShown(socket));
    u32* index = m_dwMapTableIndex[socket];
    const std::vector<u32>& table = m_tableEntries;
    char msg[128];
    auto failed = [&](MtkCodePlacement::Failure failure, u32 k) {
        MtkCodePlacement placed;
        placed.failure = failure;
        placed.partition = k;
        MtkPlacementMessage(msg, sizeof msg, placed, m_dwPartitionMaxblocks, shown);
        m_api_p->EvtLogPost(msg);
        return false;
    };
    auto noRoom = [&](u32 k) { return failed(MtkCodePlacement::NoRoom, k); };
    const u32 size0 = Present(0) ? m_dwPartitionSize[0] : 0;
    for (u32 t = 0; t < size0; ++t) {
        const u32 p = map.Skip(0, t);
        if (p == MTK_NO_BLOCK) return noRoom(0);
        map.Set(static_cast<u64>(m_dwHeaderBlock) + t, p);
    }
    const u32 last0 = size0 ? map.Get(static_cast<u64>(m_dwHeaderBlock) + size0 - 1) : MTK_NO_BLOCK;
    u64 x = 0;
    bool found = false;
    for (u32 i = 0; i < table.size() && last0 != MTK_NO_BLOCK && !found; ++i)
        if (table[i] == last0) {
            x = i + 1ull;
            found = true;
        }
    if (!found) {
        snprintf(msg, sizeof msg, "Partition 0 end block %d not found in the map table on DUT%d \n",
                 static_cast<int>(last0), shown);
        m_api_p->EvtLogPost(msg);
        return false;
    }
    std::vector<u32> firstIndex(n, kNone);
    for (u32 k = 1; k < n; ++k) {
        if (!Present(k)) continue;
        const u32 start = m_dwPartitionStartBlock[k], size = m_dwPartitionSize[k];
        if (k > 1 && m_dwPartitionMaxblocks[k - 1] && firstIndex[k - 1] != kNone)
            x = static_cast<u64>(firstIndex[k - 1]) + m_dwPartitionMaxblocks[k - 1];
        if (k == 3 && Present(2) && start == static_cast<u64>(m_dwPartitionStartBlock[2]) + m_dwPartitionSize[2])
            x += 5;
        for (u32 t = 0; t < size; ++t) {
            while (x < table.size() && map.IsBad(table[x])) ++x;
            if (x >= table.size()) return noRoom(k);
            if (table[x] >= m_dev_blocks)
                ThrowError(552, __LINE__, __FILE__, "Map table entry names a block past the device.");
            map.Set(start + t, table[x]);
            index[start + t] = static_cast<u32>(x);
            ++x;
        }
        if (m_v306 && (Attr(k) & 0x40) && size > 1) {
            // Every block takes its successor's entries, the last the first's.
            const u32 headMap = map.Get(start), headIndex = index[start];
            for (u32 j = 0; j + 1 < size; ++j) {
                map.Set(start + j, map.Get(start + j + 1));
                index[start + j] = index[start + j + 1];
            }
            map.Set(start + size - 1, headMap);
            index[start + size - 1] = headIndex;
        }
        if (size) firstIndex[k] = index[start];
        // The next partition starts at the slot end; it must find the slot
        // left free.
        if (k + 1 < n && size && m_dwPartitionMaxblocks[k]) {
            const u64 slotEnd = static_cast<u64>(firstIndex[k]) + m_dwPartitionMaxblocks[k];
            for (u32 t = 0; t < size; ++t)
                if (index[start + t] >= slotEnd) return failed(MtkCodePlacement::SlotOverrun, k);
        }
    }
    return true;
}

bool MtkWctScheme::PlaceFmd5Area(int socket, MtkSocketMap& map, int& result) {
    const int shown = static_cast<int>(SocketShown(socket));
    Fmd5Remap* remap = m_pRemap[socket];
    char msg[128];
    if (!m_v306) std::memset(static_cast<void*>(remap), 0xFF, sizeof(Fmd5Remap) * std::max<u32>(m_blk_bad_max, 1));
    u32 e = 0;
    auto tooMany = [&]() {
        snprintf(msg, sizeof msg, kTooManyFs, shown);
        result |= Fail(socket, msg);
    };
    for (size_t r = 0; r < m_regions.size(); ++r) {
        const Fmd5Region& reg = m_regions[r];
        std::vector<u32> G(reg.groupNum, reg.rvdBlkStartAddr);
        const u32 base = reg.first + reg.leading;
        for (u32 u = 0; u < reg.dataBlkNum; ++u) {
            const u32 w = reg.list[u], g = w & 0xFF;
            u32 p = w >> 8;
            while (map.IsBad(p)) {
                while (G[g] < reg.physicalBlkNum && (reg.list[G[g]] & 0xFF) != g) ++G[g];
                if (G[g] >= reg.physicalBlkNum || e >= m_blk_bad_max) {
                    tooMany();
                    m_remapCount[socket] = e;
                    return false;
                }
                p = reg.list[G[g]] >> 8;
                remap[e] = Fmd5Remap{static_cast<u8>(r), static_cast<u16>(u), static_cast<u8>(g),
                                     static_cast<u16>(G[g] / reg.groupNum + 1), static_cast<u16>(G[g] / reg.groupNum)};
                ++e;
                ++G[g];
            }
            map.Set(static_cast<u64>(base) + 1 + u, p);
            if (u == 0 && reg.firstPartition && p < m_FS_Start_P) {
                snprintf(msg, sizeof msg, kMtkFsImageStart, static_cast<int>(m_FS_Start_P), shown, static_cast<int>(p));
                result |= Fail(socket, msg);
            }
        }
        // The mapping-table block: the highest good group-0 entry above the
        // group-0 reserve.
        bool found = false;
        for (long long i = static_cast<long long>(reg.physicalBlkNum) - 1; i > static_cast<long long>(G[0]); --i) {
            const u32 w = reg.list[static_cast<size_t>(i)];
            if ((w & 0xFF) == 0 && !map.IsBad(w >> 8)) {
                map.Set(base, w >> 8);
                found = true;
                break;
            }
        }
        if (!found) tooMany();
    }
    m_remapCount[socket] = e;
    return true;
}

void MtkWctScheme::ReadExHeader(u32 block, u8* header) {
    const u32 M = m_mainarea_sz_bytes;
    const u64 blockAt = static_cast<u64>(m_page_sz_bytes) * m_pages_per_blk * block;
    const u32 h = m_ex_addr / M, o = m_ex_addr % M;
    const u32 first = std::min(kExHeaderBytes, M - o);
    const bool swap = m_dev_word_size == 2;
    MtkImageRead(m_api_p, blockAt + static_cast<u64>(m_page_sz_bytes) * h + o, first, header, swap, __LINE__, __FILE__);
    if (first < kExHeaderBytes)
        MtkImageRead(m_api_p, blockAt + static_cast<u64>(m_page_sz_bytes) * (h + 1), kExHeaderBytes - first,
                     header + first, swap, __LINE__, __FILE__);
}

void MtkWctScheme::BuildExHeader(int socket, u8* header) {
    ReadExHeader(m_ex_header0, header);
    PatchExHeader(socket, header);
}

void MtkWctScheme::PatchExHeader(int socket, u8* header) const {
    const u64 L = static_cast<u64>(m_dwPartitionStartBlock[1]) + m_dwPartitionSize[1] - 1;
    const u64 f = m_ex_header0 ? m_dwPartitionStartBlock[1] : 0;
    for (u32 k = 0; k < 10 && f + k <= L; ++k) StoreLE32(header + 0x20 + 8 * k, Named(socket, f + k));
    StoreLE32(header + 0x6C, Named(socket, L));
}

// ------------------------------------------------------------ translation

u32 MtkWctScheme::PhysicalOf(int socket, u64 logical) const {
    return logical < m_dev_blocks && m_dwBlockMap[socket] ? m_dwBlockMap[socket][logical] : kNone;
}

u32 MtkWctScheme::Named(int socket, u64 logical) const {
    if (!Fmd5()) return PhysicalOf(socket, logical);
    return logical < m_dev_blocks && m_dwMapTableIndex[socket] ? m_dwMapTableIndex[socket][logical] : kNone;
}

void MtkWctScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_dev_blocks) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const u32 p = PhysicalOf(i, logical);
        physical[i] = p == kNone ? m_dev_blocks - 1 : p;
    }
}

u32 MtkWctScheme::NumBlocksProgGet() { return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0; }

// ------------------------------------------------------------ pages

MtkWctScheme::PageKind MtkWctScheme::Classify(u32 block, u32 page, u32* which) const {
    const u32 n = m_num_code_partitions;
    const u32 mode = Mode();
    if (block == m_dwHeaderBlock && page == 0) return kBootHeader;
    if (block >= m_FS_Start_L) {
        if (!m_bFileSystem) return kImage;
        if (Fmd5()) {
            for (u32 r = 0; r < m_regions.size(); ++r)
                if (block == m_regions[r].first + m_regions[r].leading &&
                    static_cast<u64>(page) * m_mainarea_sz_bytes < m_regions[r].tableSize) {
                    *which = r;
                    return kMapTable;
                }
            return kImage;
        }
        const u64 pattern = static_cast<u64>(m_FS_Start_L) + m_logical_blk_num;
        if (page == 0 && block >= pattern && block < pattern + m_region_num) {
            *which = static_cast<u32>(block - pattern);
            return kPattern;
        }
        return kImage;
    }
    if (mode == 1 && (block == m_ex_header0 || block == m_ex_header1)) {
        const u32 h = m_ex_addr / m_mainarea_sz_bytes, g = (m_ex_addr + kExHeaderBytes - 1) / m_mainarea_sz_bytes;
        return page == h || page == g ? kExHeader : kImage;
    }
    // The FOTA block: partition 1 (modes 3 and 2) or 2 (mode 1), a code
    // partition.
    const u32 fota = mode == 1 ? 2 : 1;
    if (fota < n && Present(fota) && block == m_dwPartitionStartBlock[fota]) {
        if (mode == 3 && page == m_pages_per_blk - 1) return kFotaList;
        if (mode != 3 && page <= 2) return page == 0 ? kFotaHeader : page == 1 ? kFotaSpace : kFotaList;
    }
    const u32 mapAttr = m_v306 && mode == 1 ? 0x41 : 0x01;
    for (u32 i = mode == 3 ? 2 : mode == 2 ? 3 : 4; i < n; ++i) {
        if (!Present(i) || block != m_dwPartitionStartBlock[i] || !(Attr(i) & mapAttr)) continue;
        const bool fromPage1 = mode == 1 && (Attr(i) & 0x20);
        if (fromPage1 && page == 0) return kImage;
        const u64 firstEntry = static_cast<u64>(fromPage1 ? page - 1 : page) * (m_mainarea_sz_bytes / 4);
        if (firstEntry > m_dwPartitionSize[i]) return kImage;
        *which = i;
        return kBlockMap;
    }
    return kImage;
}

void MtkWctScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_pPageBuf[0]) return;
    u32 which = 0;
    const PageKind kind = Classify(block, page, &which);
    if (kind == kImage) return;
    const bool swap = m_dev_word_size == 2;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u8* buf = m_pPageBuf[i];
        std::memcpy(buf, kind == kPattern ? m_pattern_data : data[i], m_page_sz_bytes);
        if (swap) SwapBytePairs(buf, m_page_sz_bytes);
        BuildPage(kind, which, block, page, i, buf);
        if (swap) SwapBytePairs(buf, m_page_sz_bytes);
        data[i] = buf;
    }
    mode = DATA_MODE_PER_SOCKET;
}

void MtkWctScheme::SetSpare(u8* page, bool fsPage, const u32* value) {
    if (m_dwECCVersion == 2)
        SetSpareAreaValues_Ver2(m_family, page, m_mainarea_sz_bytes, m_mainarea_sz, m_spare_sz_bytes, fsPage);
    else
        SetSpareAreaValues(m_family, page, m_mainarea_sz_bytes, m_mainarea_sz, m_spare_sz_bytes, fsPage, value);
}

void MtkWctScheme::BuildPage(PageKind kind, u32 which, u32 block, u32 page, int socket, u8* buf) {
    switch (kind) {
        case kBootHeader: {
            u32 blocks[6];
            for (u32 j = 1; j <= 6; ++j) {
                const u64 b = static_cast<u64>(m_dwHeaderBlock) + j;
                blocks[j - 1] = b < m_dwPartitionStartBlock[1] ? PhysicalOf(socket, b) : 0;
            }
            MtkBootHeaderBlocks(buf, blocks);
            if (Mode() == 1) {
                u8* header = m_pExHeader[socket];
                if (m_v306) {
                    header = m_pExHeaderWork;
                    std::memset(header, 0xFF, kExHeaderBytes);
                    BuildExHeader(socket, header);
                }
                u32 x = 0;
                for (u32 w = 0; w < kExHeaderBytes / 4; ++w) x ^= LoadLE32(header + 4 * w);
                MtkBootHeaderXor(buf, x);
            }
            SetSpare(buf, false, nullptr);
            return;
        }
        case kFotaHeader:
            MtkFotaHeader(buf);
            return;
        case kFotaSpace:
            BuildSpacePage(socket, buf);
            SetSpare(buf, false, nullptr);
            return;
        case kFotaList:
            BuildListPage(socket, buf);
            SetSpare(buf, false, nullptr);
            return;
        case kExHeader:
            BuildExHeaderPage(socket, block, page, buf);
            SetSpare(buf, false, nullptr);
            return;
        case kBlockMap: {
            const bool fromPage1 = Mode() == 1 && (Attr(which) & 0x20);
            const u32 perPage = m_mainarea_sz_bytes / 4;
            const u64 first = static_cast<u64>(fromPage1 ? page - 1 : page) * perPage;
            MtkBlockMapPage(buf, perPage, first, m_dwPartitionSize[which], m_dwPartitionStartBlock[which],
                            Fmd5() ? m_dwMapTableIndex[socket] : m_dwBlockMap[socket], m_dev_blocks);
            SetSpare(buf, false, nullptr);
            return;
        }
        case kPattern: {
            const u32 value = m_BadBlksInRegion[socket][which] + 12;
            StoreLE32(buf + 0x40, value);
            StoreLE32(buf + 0x140, value);
            SetSpare(buf, true, &value);
            return;
        }
        case kMapTable:
            BuildMapTablePage(socket, which, page, buf);
            SetSpare(buf, true, nullptr);
            return;
        case kImage:
            return;
    }
}

void MtkWctScheme::SpaceEntries(int socket, u32 e, u32 n, MtkSpaceEntry* entries) const {
    for (u32 k = 0; k < 14; ++k) {
        const u32 p = e + k;
        MtkSpaceEntry& s = entries[k];
        s.present = p < n && p < kPartitions && !(m_v306 && p == m_dwUImageIndex);
        if (!s.present) continue;
        const u64 start = m_dwPartitionStartBlock[p];
        s.first = Named(socket, start);
        s.last = Named(socket, start + m_dwPartitionSize[p] - 1);
        s.slotEnd = m_dwPartitionMaxblocks[p] ? s.first + m_dwPartitionMaxblocks[p] - 1 : s.last;
    }
}

void MtkWctScheme::BuildSpacePage(int socket, u8* buf) {
    const u32 m = m_num_code_partitions;
    const bool mode1 = Mode() == 1;
    const bool last10 = m > 0 && (Attr(m - 1) & 0x10), last80 = m > 0 && (Attr(m - 1) & 0x80);
    u32 n = m;
    if (mode1) n = m_v306 ? (last80 ? m - 1 : m) : (last10 ? m - 1 : m);
    u8 slot[16];
    std::memset(slot, 0xFF, sizeof slot);
    auto extent = [&](u8* at, u32 k) {
        StoreLE32(at, Named(socket, m_dwPartitionStartBlock[k]));
        StoreLE32(at + 4, Named(socket, static_cast<u64>(m_dwPartitionStartBlock[k]) + m_dwPartitionSize[k] - 1));
    };
    if (m_v306) {
        const u32 u = m_dwUImageIndex;
        if (u != kNone && u > 0 && u < n) extent(slot, u);
        if (last80) extent(slot + 8, m - 1);
    } else if (last10) {
        extent(slot, m - 1);
    }
    MtkSpaceEntry entries[14];
    SpaceEntries(socket, mode1 ? 3 : 2, n, entries);
    MtkFotaSpace(buf, static_cast<u32>(FotaCount(true)), entries, slot);
}

void MtkWctScheme::BuildListPage(int socket, u8* buf) {
    const u32 m = m_num_code_partitions;
    const u32 mode = Mode();
    const u32 e = mode == 3 ? 1 : 2;
    u32 n = m;
    if (mode == 1) {
        if (m_v306)
            n = m > 0 && (Attr(m - 1) & 0x80) ? m - 1 : m;
        else
            n = m > 0 && (Attr(m - 1) & 0x10) ? m - 1 : m;
    }
    MtkListRecord records[10];
    u32 patch = 0;
    bool hasPatch = false;
    for (u32 k = 0; k < 10; ++k) {
        const u32 p = e + k;
        const u32 a = Attr(p);
        MtkListRecord& r = records[k];
        if (m_v306 && p == m_dwUImageIndex) {
            r = MtkListRecord{false, 0, nullptr};
            continue;
        }
        r.hasBlock = true;
        r.block = (mode == 1 && k == 0) || p >= n ? 0 : Named(socket, m_dwPartitionStartBlock[p]);
        r.tag = (a & 0x01) ? "ENFB" : (a & 0x02) ? "RESB" : nullptr;
        if ((a & 0x08) && r.block != 0) {
            patch = r.block;
            hasPatch = true;
        }
    }
    if (hasPatch) records[0].block = patch;
    MtkFotaList(buf, records);
    StoreLE32(buf + 160, static_cast<u32>(FotaCount(false)));
}

void MtkWctScheme::BuildExHeaderPage(int socket, u32 block, u32 page, u8* buf) {
    const u32 M = m_mainarea_sz_bytes;
    const u32 h = m_ex_addr / M, o = m_ex_addr % M, g = (m_ex_addr + kExHeaderBytes - 1) / M;
    u8* header = m_pExHeader[socket];
    if (m_v306) {
        // Each copy is built from its own block's image bytes.
        header = m_pExHeaderWork;
        ReadExHeader(block, header);
        PatchExHeader(socket, header);
    }
    const u32 first = std::min(kExHeaderBytes, M - o);
    if (page == h) std::memcpy(buf + o, header, first);
    if (page == g && g != h) std::memcpy(buf, header + first, kExHeaderBytes - first);
}

void MtkWctScheme::BuildMapTablePage(int socket, u32 region, u32 page, u8* buf) {
    const u32 M = m_mainarea_sz_bytes;
    const u64 tableSize = m_regions[region].tableSize;
    // Table byte t is byte t mod M of page t / M; each byte goes to its own
    // page.
    auto put16 = [&](u64 t, u16 v) {
        for (u32 b = 0; b < 2; ++b)
            if ((t + b) / M == page) buf[(t + b) % M] = static_cast<u8>(v >> (8 * b));
    };
    const Fmd5Remap* remap = m_pRemap[socket];
    for (u32 k = 0; k < m_remapCount[socket]; ++k) {
        if (remap[k].region != region) continue;
        put16(2ull * remap[k].dataIndex, remap[k].ordinal);
        put16(tableSize - 16 + 2ull * remap[k].group, remap[k].nextOrdinal);
    }
}

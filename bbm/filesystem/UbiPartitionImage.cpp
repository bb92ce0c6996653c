#include "UbiPartitionImage.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"
#include "partition/PartitionModel.h"

namespace {

// Header bytes: K at 4, the records at 512, the flags at 752.
const u32 kCountAt = 4;
const u32 kRecordsAt = 512;
const u32 kRecordBytes = 16 * UbiPartitionImage::kMaxPartitions;
const u32 kFlagsAt = kRecordsAt + kRecordBytes;
const u32 kHeaderBytes = kFlagsAt + UbiPartitionImage::kMaxPartitions;

}  // namespace

UbiPartitionImage::UbiPartitionImage(BB_SCHEME_CTOR_PARAMS, const char* className)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwBlockMap(),
      m_pEcPage(),
      m_pBlankPage(nullptr),
      m_part(),
      m_Blank_info(),
      m_num_partitions(0),
      m_tot_img_blks(0),
      m_tot_real_img_blks(0),
      IsUBIFS(),
      m_dwHeaderBlks(1),
      m_className(className) {}

UbiPartitionImage::~UbiPartitionImage() noexcept(false) {
    for (auto& map : m_dwBlockMap) {
        if (map) m_api_p->MemBufFree(map);
        map = nullptr;
    }
    for (auto& page : m_pEcPage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    if (m_pBlankPage) m_api_p->MemBufFree(m_pBlankPage);
    m_pBlankPage = nullptr;
}

void UbiPartitionImage::ImageError(u16 line, const char* format, u32 a, u32 b) {
    char msg[128];
    snprintf(msg, sizeof msg, format, static_cast<int>(a), static_cast<int>(b));
    ThrowError(553, line, __FILE__, msg);
}

u8* UbiPartitionImage::HostBytes(u64 bytes, const char* msg) {
    // A size the host's u32 cannot carry is refused like a refused buffer.
    void* buffer = bytes <= 0xFFFFFFFFu ? m_api_p->MemBufGet(static_cast<u32>(bytes)) : nullptr;
    if (!buffer) ThrowError(553, __LINE__, __FILE__, msg);
    return static_cast<u8*>(buffer);
}

void UbiPartitionImage::SwapEndianBuff(u8* buffer, u32 count) { SwapBytePairs(buffer, count & ~1u); }

void UbiPartitionImage::ReadHeader(bool numberedFlags) {
    u8 header[kHeaderBytes];
    u8* at = header;
    if (m_api_p->ImageBufGet(0, &at, kHeaderBytes) < kHeaderBytes)
        return ImageError(__LINE__, "Image Error: UBI image header needs %d bytes.", kHeaderBytes);
    m_num_partitions = LoadLE32(header + kCountAt);
    dbgprintf("m_num_partitions = %d\n", static_cast<int>(m_num_partitions));
    // The records and flags have room for 15.
    if (m_num_partitions > kMaxPartitions)
        return ImageError(__LINE__, "Image Error: Number of Partitions above %d.", kMaxPartitions);
    std::memcpy(IsUBIFS, header + kFlagsAt, kMaxPartitions);
    dbgprintf("IsUBIFS = ");
    for (u32 p = 0; p < m_num_partitions; ++p) {
        if (numberedFlags)
            dbgprintf("Part[%d] : 0x%X ", static_cast<int>(p), IsUBIFS[p]);
        else
            dbgprintf("0x%X ", IsUBIFS[p]);
    }
    dbgprintf("\n");
    u8* records = header + kRecordsAt;
    if (m_dev_word_size == 2) SwapEndianBuff(records, kRecordBytes);
    for (u32 p = 0; p < kMaxPartitions; ++p) {
        const u8* r = records + 16 * p;
        m_part[p] = Partition{LoadLE32(r), LoadLE32(r + 4), LoadLE32(r + 8), LoadLE32(r + 12)};
    }
}

void UbiPartitionImage::CountImageBlocks() {
    m_dwHeaderBlks = 1;
    m_tot_img_blks = 1;
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const Partition& r = m_part[p];
        dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", static_cast<int>(p),
                  static_cast<int>(r.LStart), static_cast<int>(r.LSize), static_cast<int>(r.PStart),
                  static_cast<int>(r.PSize));
        if (r.LSize == 0) break;
        m_tot_img_blks += r.LSize;  // bounded below, before any use
    }
    if (m_num_partitions == 0)
        return ThrowError(553, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
    ValidateLayout();
    m_tot_real_img_blks = m_tot_img_blks;
}

// The partitions with image blocks must follow each other from image block
// 1 in order, lie inside the image's maps and the device, hold their image
// blocks and not share a device block: otherwise the padding blocks and the
// maps of one partition run into another's or past their tables.
void UbiPartitionImage::ValidateLayout() {
    u64 next = 0;
    bool ended = false;
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const Partition& r = m_part[p];
        if (r.LSize == 0) {
            ended = true;
            continue;
        }
        if (ended) return ImageError(__LINE__, "Image Error: Partition %d follows an empty partition.", p);
        if (r.LStart != next)
            return ImageError(__LINE__, "Image Error: Partition %d does not start after the partitions before it.", p);
        next += r.LSize;
        if (1 + next > m_img_blocks)
            return ImageError(__LINE__, "Image Error: Partition %d runs past the end of the image.", p);
        if (r.PSize < r.LSize)
            return ImageError(__LINE__, "Image Error: Partition %d has fewer device blocks than image blocks.", p);
        if (static_cast<u64>(r.PStart) + r.PSize > m_dev_blocks)
            return ImageError(__LINE__, "Image Error: Partition %d runs past the end of the device.", p);
        for (u32 q = 0; q < p; ++q) {
            const Partition& o = m_part[q];
            if (static_cast<u64>(r.PStart) < static_cast<u64>(o.PStart) + o.PSize &&
                static_cast<u64>(o.PStart) < static_cast<u64>(r.PStart) + r.PSize)
                return ImageError(__LINE__, "Image Error: Partitions %d and %d overlap on the device.", q, p);
        }
    }
}

void UbiPartitionImage::EnableImageBlocks(u32 p) {
    const Partition& r = m_part[p];
    for (u32 k = 0; k < r.LSize; ++k) m_api_p->BlockEnableSet(1, 1 + r.LStart + k, 1);
    m_api_p->BlockEnableCommit();
}

void UbiPartitionImage::AllocMaps() {
    const u64 bytes = 4 * static_cast<u64>(m_img_blocks > 0 ? m_img_blocks : 1);
    for (auto& map : m_dwBlockMap) {
        if (map) continue;
        map = reinterpret_cast<u32*>(HostBytes(bytes, "Allocation of UBI block map Failed."));
        if (!map) return;
        for (u32 k = 0; k < m_img_blocks; ++k) map[k] = kNoBlock;
    }
}

void UbiPartitionImage::AllocBlankPage() {
    if (m_pBlankPage) return;
    m_pBlankPage = HostBytes(m_page_sz_bytes, "Allocation of UBI blank page Failed.");
    if (m_pBlankPage) std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

void UbiPartitionImage::MapBlocks() {
    dbgprintf("%s::MapBlocks \n", m_className);
    const u32 I = m_img_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map) continue;
        for (u32 k = 0; k < I; ++k) map[k] = kNoBlock;
        const BadBlockList bad(m_BadBlkTable_p[s], m_BadBlkListed[s]);
        // Where each partition's walk over its good blocks stands after its
        // image blocks: its padding blocks go on from there.
        u64 cursor[kMaxPartitions] = {};
        for (u32 p = 0; p < m_num_partitions; ++p) {
            const Partition& r = m_part[p];
            if (r.LSize == 0) continue;
            const u64 end = static_cast<u64>(r.PStart) + r.PSize;
            const u32 count = r.PSize ? bad.CountIn(r.PStart, static_cast<u32>(end - 1)) : 0;
            if (count > r.PSize - r.LSize) {
                char msg[64];
                snprintf(msg, sizeof msg, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(p),
                         static_cast<int>(SocketNumChange(s + 1)));
                m_api_p->EvtLogPost(msg);
                m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
            }
            const u64 logEnd = 1 + static_cast<u64>(r.LStart) + r.LSize;
            dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", static_cast<int>(p),
                      static_cast<int>(1 + r.LStart), static_cast<int>(logEnd), static_cast<int>(r.PStart),
                      static_cast<int>(end));
            if (logEnd >= m_dev_blocks) {
                ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
                return;
            }
            u64 b = r.PStart;
            for (u32 t = 0; t < r.LSize; ++t) {
                while (b < end && bad.Holds(static_cast<u32>(b))) ++b;
                map[1 + r.LStart + t] = b < end ? static_cast<u32>(b) : kNoBlock;
                if (b < end) ++b;
            }
            cursor[p] = b;
        }
        u64 dwSt = m_tot_real_img_blks;
        for (u32 p = 0; p < m_num_partitions; ++p) {
            const Partition& r = m_part[p];
            if (!IsUbi(p) || r.LSize == 0) continue;
            const u64 pads = r.PSize - r.LSize;
            dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", static_cast<int>(p), static_cast<int>(dwSt),
                      static_cast<int>(dwSt + pads));
            const u64 end = static_cast<u64>(r.PStart) + r.PSize;
            u64 b = cursor[p];
            // Only the padding blocks below I have an entry.
            for (u64 i = 0; i < pads && dwSt + i < I; ++i) {
                while (b < end && bad.Holds(static_cast<u32>(b))) ++b;
                const u32 k = static_cast<u32>(dwSt + i);
                if (b < end) {
                    map[k] = static_cast<u32>(b++);
                } else {
                    dbgprintf("m_dwBlockMap[%d][%d] = %d --> ", s, static_cast<int>(k), static_cast<int>(b));
                    map[k] = kNoBlock;
                    dbgprintf("m_dwBlockMap[%d][%d] = %d\n", s, static_cast<int>(k), static_cast<int>(map[k]));
                }
            }
            dwSt += pads;
        }
    }
}

void UbiPartitionImage::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_img_blocks) return ThrowError(40, __LINE__, __FILE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : kNoBlock;
}

void UbiPartitionImage::NullUnmappedSockets(u32 block, DATA_MODE_E& mode, u8** data) const {
    bool any = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) any = any || Unmapped(s, block);
    if (!any) return;
    if (mode == DATA_MODE_COMMON)
        for (int s = 1; s < MAX_SOCKET_NUM; ++s) data[s] = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Unmapped(s, block)) data[s] = nullptr;
}

void UbiPartitionImage::PaddingPageZero(u32 p, u32 block, DATA_MODE_E& mode, u8** data, bool traceLineEnd) const {
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = m_pEcPage[p];
        if (!Unmapped(s, block)) continue;
        data[s] = nullptr;
        dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d%s", s, static_cast<int>(block), 0,
                  traceLineEnd ? "\n" : "");
    }
}

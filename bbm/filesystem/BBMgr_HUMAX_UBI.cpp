// Scheme 250: the UBI partition image with generated erase-counter headers.
// The good blocks a UBI partition's image leaves over, and its image blocks
// whose page 0 is blank, get an EC-header page in page 0 (erase counter 0,
// the partition's image sequence number) and nothing in the other pages.
#include <cstring>

#include "BCH.h"
#include "Crc.h"
#include "UbiPartitionImage.h"
#include "bytes.h"
#include "dbgprintf.h"

class BBMgr_HUMAXUBI : public UbiPartitionImage {
public:
    explicit BBMgr_HUMAXUBI(BB_SCHEME_CTOR_PARAMS)
        : UbiPartitionImage(BB_SCHEME_CTOR_ARGS, "BBMgr_HUMAXUBI"), blankdatacheck(0), currentblocknum(0) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_HUMAXUBI>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    ~BBMgr_HUMAXUBI() noexcept(false) override { dbgprintf("BBMgr_HUMAXUBI: dtor\n"); }

private:
    void ClearPageZeroState();
    void BuildEcPage(u32 p);
    void CalculateSpareData(const u8* page, u8* spare) const;

    u32 blankdatacheck;
    u32 currentblocknum;
};

BB_SCHEME_REGISTRATION(250, "HUMAX UBI Style", BBMgr_HUMAXUBI::Construct);

namespace {

const u32 kSector = 512;
const u32 kSpareChunk = 16;

// Every 4-byte word reversed: the EC header as written holds its big-endian
// words that way.
void SwapBuff(u8* buffer, u32 count) {
    for (u32 k = 0; k + 4 <= count; k += 4) {
        std::swap(buffer[k], buffer[k + 3]);
        std::swap(buffer[k + 1], buffer[k + 2]);
    }
}

}  // namespace

void BBMgr_HUMAXUBI::ClearPageZeroState() {
    blankdatacheck = 0;
    currentblocknum = 0;
    dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", static_cast<int>(blankdatacheck),
              static_cast<int>(currentblocknum));
}

void BBMgr_HUMAXUBI::Initialize() {
    dbgprintf("BBMgr_HUMAXUBI::Initialize\n");
    BadBlockMgr::Initialize();
    std::memset(m_Blank_info, 0, sizeof m_Blank_info);
    ClearPageZeroState();
    ReadHeader(false);
    CountImageBlocks();
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
    const u32 I = m_img_blocks;
    for (u32 b = 0; b < m_dwHeaderBlks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    for (u32 p = 0; p < m_num_partitions; ++p) {
        const Partition& r = m_part[p];
        if (!IsUbi(p) || r.LSize == 0) continue;
        EnableImageBlocks(p);
        const u32 start = m_tot_img_blks;
        if (start >= I) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: dwSt < m_img_blocks");
            return;
        }
        // PSize >= LSize and both below the device: no wrap.
        const u64 end = static_cast<u64>(start) + r.PSize - r.LSize;
        if (end >= I) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: dwEnd < m_img_blocks");
            return;
        }
        m_Blank_info[p][0] = start;
        m_Blank_info[p][1] = static_cast<u32>(end);
        dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", static_cast<int>(p),
                  static_cast<int>(start), static_cast<int>(r.PSize), static_cast<int>(r.LSize), static_cast<int>(end));
        for (u32 b = start; b < end; ++b) m_api_p->BlockEnableSet(1, b, 1);
        m_api_p->BlockEnableCommit();
        m_tot_img_blks = static_cast<u32>(end);
    }
    for (u32 p = 0; p < m_num_partitions; ++p)
        dbgprintf("m_Blank_info[%d] start = %d, end = %d\n", static_cast<int>(p), static_cast<int>(m_Blank_info[p][0]),
                  static_cast<int>(m_Blank_info[p][1]));
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
    for (u32 b = m_tot_img_blks; b < I; ++b) m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    AllocMaps();
    for (u32 p = 0; p < m_num_partitions; ++p) {
        if (!IsUbi(p)) {
            dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(p));
            continue;
        }
        BuildEcPage(p);
    }
    dbgprintf("UBI Loading complite\n");
    AllocBlankPage();
}

void BBMgr_HUMAXUBI::BuildEcPage(u32 p) {
    const u32 F = m_page_sz_bytes, M = m_mainarea_sz_bytes;
    // The code covers whole 512-byte sectors, each with 16 spare bytes.
    if (M == 0 || M % kSector != 0 || m_spare_sz_bytes < (M / kSector) * kSpareChunk)
        return ThrowError(552, __LINE__, __FILE__,
                          "Page form not supported: the EC header page needs 16 spare bytes per 512-byte sector");
    const u64 offset = static_cast<u64>(F) * m_pages_per_blk * (1 + static_cast<u64>(m_part[p].LStart)) + 24;
    u8 seq[4];
    u8* at = seq;
    if (offset + 4 > 0xFFFFFFFFu || m_api_p->ImageBufGet(static_cast<u32>(offset), &at, 4) < 4)
        return ImageError(__LINE__, "Image Error: Image sequence number of partition %d lies past the image.", p);
    dbgprintf("UBI[%d]'s PartitionStart = %0X\n", static_cast<int>(p), static_cast<unsigned>(offset));
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", static_cast<int>(p), seq[0], seq[1], seq[2], seq[3]);
    if (m_pEcPage[p]) return;
    u8* page = HostBytes(F, "Allocation of UBI EC header page Failed.");
    if (!page) return;
    m_pEcPage[p] = page;
    std::memset(page, 0xFF, F);
    static const u8 kFixed[24] = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
    std::memcpy(page, kFixed, sizeof kFixed);
    std::memcpy(page + 24, seq, 4);
    std::memset(page + 28, 0x00, 32);
    u8 header[60];
    std::memcpy(header, page, sizeof header);
    SwapBuff(header, sizeof header);
    StoreLE32(page + 60, Crc32ReflectedUpdate(0xFFFFFFFF, header, sizeof header));
    CalculateSpareData(page, page + M);
    if (m_dev_word_size == 2) SwapEndianBuff(page, F);
}

void BBMgr_HUMAXUBI::CalculateSpareData(const u8* page, u8* spare) const {
    // The nine protected spare bytes of each chunk are 0xFF.
    for (u32 i = 0; i < m_mainarea_sz_bytes / kSector; ++i)
        BCH_4bits_m14(page + kSector * i, spare + kSpareChunk * i, spare + kSpareChunk * i + 9);
}

int BBMgr_HUMAXUBI::BadBlocksReadNotify() {
    dbgprintf("BBMgr_HUMAXUBI::BadBlocksReadNotify\n");
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    ClearPageZeroState();
    return result;
}

void BBMgr_HUMAXUBI::BlockNumTranslate(u32 logical, u32* physical) {
    UbiPartitionImage::BlockNumTranslate(logical, physical);
    if (logical < m_tot_img_blks && static_cast<u64>(logical) + 9 >= m_tot_img_blks)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            dbgprintf("skt = %d, blk = %d, actual blk = %d\n", s, static_cast<int>(logical),
                      static_cast<int>(physical[s]));
}

void BBMgr_HUMAXUBI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32 F = m_page_sz_bytes;
    if (block < m_tot_real_img_blks) {
        for (u32 p = 0; p < m_num_partitions; ++p) {
            if (!IsUbi(p) || !InImageBlocks(p, block)) continue;
            if (block != currentblocknum) {
                blankdatacheck = 0;
                currentblocknum = 0;
            }
            if (page == 0 && m_pBlankPage && std::memcmp(data[0], m_pBlankPage, F) == 0) {
                data[0] = m_pEcPage[p];
                blankdatacheck = 1;
                currentblocknum = block;
            }
            if (blankdatacheck == 1 && block == currentblocknum && page != 0) data[0] = nullptr;
        }
        for (int s = 1; s < MAX_SOCKET_NUM; ++s) data[s] = data[0];
    } else if (block <= m_tot_img_blks) {
        for (u32 p = 0; p < m_num_partitions; ++p) {
            if (!IsUbi(p) || !InPadding(p, block)) continue;
            if (page != 0 || !m_pBlankPage || std::memcmp(data[0], m_pBlankPage, F) != 0) {
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
                continue;
            }
            PaddingPageZero(p, block, mode, data, true);
        }
    }
    NullUnmappedSockets(block, mode, data);
}

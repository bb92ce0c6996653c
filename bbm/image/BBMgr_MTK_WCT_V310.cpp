// Scheme 232: MTK handset images that describe themselves. An IM header on
// the image's first page points to the boot regions, the images and the
// control list of physical blocks; each socket gets its own placement, boot
// pages, mapping tables and re-mark block, every page is handed out in
// 528-byte sectors with a 4-bit BCH code on the generated ones, and a device
// programmed before is recognised by its re-mark block on read-back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "SectorBch.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

namespace {

const char REMARK_PATTERN[] = "REMARKED BLOCK";
const u16 GOOD_BI[2] = {0xFFFF, 0x1234};
const u32 BI_OFFSET[2] = {512, 512};

const u32 kNone = 0xFFFFFFFF;
const u32 kSector = 528;
const u32 kImHeaderBytes = 48;
const u32 kRemarkTextMax = 512;  // the indicator follows at byte 512
const char kImFileError[] = "IM File Error.\n";
const char kNotEnough[] = "Not enough blocks on SKT %d \n";

}  // namespace

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
public:
    explicit BBMgr_MTK_WCT_V310(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WCT_V310>(params); }

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int) override { return 2; }
    int BB_GetBadBlockInfo(u8* info) override;
    ~BBMgr_MTK_WCT_V310() noexcept(false) override;

private:
    // A boot-region or image record.
    struct tImage {
        u32 start, count, flags, limit;
    };
    // Pages of a boot region's or code image's slot on one socket.
    struct RemapEntry {
        u32 startPage, endPage, lastUsedPage;
    };
    // An FMD5 region of a file-system image, as its header gives it.
    struct Region {
        u32 first;  // logical block of the header
        u32 leading, groupNum, physicalBlkNum, dataBlkNum, rvdBlkStartAddr, tableSize;
        u32 tableBlocks;  // T
        u32 tablePages;   // image pages that hold the table
        std::vector<u32> list;
        u32 TableBlock() const { return first + leading; }
    };
    struct Disk {
        u32 firstRegion, regions;
    };
    enum PageKind { kNotGenerated, kBrlyt, kCbr, kList, kSpace, kMappingTable, kFsTable };

    void* Alloc(u32 bytes, const char* what);
    void GetImageData(u64 address, u8* buffer, u32 length, bool mainOnly, bool swap16);
    void ReadChunk(u64 address, u8* out, u32 bytes, bool swap);
    void ImError() { ThrowError(553, __LINE__, __FILE__, kImFileError); }
    void ReadImHeader();
    void ReadRecords(u32 address, u32 count, std::vector<tImage>& records);
    void ReadControlList(u32 address);
    void InitCodeData();
    void InitFSData();
    void ReadRegion(u32 x, u32 e, Region& r);

    bool Used(int s, u32 block) const { return block >= m_dev_blocks || m_pUsed[s][block]; }
    int NotEnough(int s);
    // True when the record's limit is exceeded; answer then holds the report's.
    bool LimitExceeded(int s, const tImage& record, int* answer);
    int LastGoodBlock(int s);
    int PlaceBoot(int s);
    int PlaceCode(int s);
    int PlaceFs(int s);
    void PutTable16(u8* copy, u64 tableByte, u16 value);

    PageKind Decide(int s, u32 block, u32 page, u32* which) const;
    // The region whose table blocks hold block, in the disk whose blocks
    // hold it: its index among all regions, its disk and its place there.
    const Region* FsTableRegion(u32 block, u32* index, u32* disk, u32* local) const;
    void BuildPage(PageKind kind, u32 which, int s, u32 block, u32 page, u8* buf);
    void ConvertFormat(const u8* source, u8* out) const;
    u32 Reverse(int s, u64 logical) const {
        return logical < m_dev_blocks ? m_pReverse[s][logical] : kNone;
    }
    bool BImageLast() const { return m_codeImageCnt > 0 && (m_mImage[m_codeImageCnt - 1].flags & 0x80); }

    // Members in the order of the design.
    u8* m_pMarkResult[2];
    char* m_pRemarkText;
    u32* m_pBlockMap[MAX_SOCKET_NUM];
    u32* m_pReverse[MAX_SOCKET_NUM];
    u8* m_pUsed[MAX_SOCKET_NUM];
    u8* m_pOutPage[MAX_SOCKET_NUM];
    u8* m_pWorkPage;
    u8 m_imHeader[kImHeaderBytes];
    std::vector<tImage> m_bootRegions;
    std::vector<tImage> m_mImage;
    const tImage* m_pFirstFsImage;
    u32 m_codeImageCnt;
    s32 m_uImageIndex;
    u32 m_fsImageCnt;
    struct {
        u32 size;
        u32* phyBlkIdx;
    } m_ctrlInfo;
    RemapEntry* m_pBootRemap[MAX_SOCKET_NUM];
    RemapEntry* m_pCodeRemap[MAX_SOCKET_NUM];
    u32 m_bootAreaValue[MAX_SOCKET_NUM];
    u32 m_bootEnd[MAX_SOCKET_NUM];
    u32 m_codeAreaValue[3][MAX_SOCKET_NUM];
    u32 m_normalCBRBlockCount;
    std::vector<Region> m_regions;  // every disk's, in order
    std::vector<Disk> m_disks;
    std::vector<u8*> m_tableCopy[MAX_SOCKET_NUM];  // per region
    u32* m_pTableBytes[MAX_SOCKET_NUM];
    // The geometry and the job's indicator.
    u32 m_bootCount, m_imageCount;
    u16 m_goodBi[2];  // per job: a job's indicator must not reach the next
    u32 m_remarkLength;
};

BBMgr_MTK_WCT_V310::BBMgr_MTK_WCT_V310(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_pMarkResult(),
      m_pRemarkText(nullptr),
      m_pBlockMap(),
      m_pReverse(),
      m_pUsed(),
      m_pOutPage(),
      m_pWorkPage(nullptr),
      m_imHeader(),
      m_pFirstFsImage(nullptr),
      m_codeImageCnt(0),
      m_uImageIndex(-1),
      m_fsImageCnt(0),
      m_ctrlInfo{0, nullptr},
      m_pBootRemap(),
      m_pCodeRemap(),
      m_bootAreaValue(),
      m_bootEnd(),
      m_codeAreaValue(),
      m_normalCBRBlockCount(0),
      m_pTableBytes(),
      m_bootCount(0),
      m_imageCount(0),
      m_goodBi{GOOD_BI[0], GOOD_BI[1]},
      m_remarkLength(0) {}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() noexcept(false) {
    auto release = [this](void* p) {
        if (p) m_api_p->MemBufFree(p);
    };
    for (u8*& m : m_pMarkResult) release(m), m = nullptr;
    release(m_pRemarkText);
    release(m_pWorkPage);
    release(m_ctrlInfo.phyBlkIdx);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        release(m_pBlockMap[s]);
        release(m_pReverse[s]);
        release(m_pUsed[s]);
        release(m_pOutPage[s]);
        release(m_pBootRemap[s]);
        release(m_pCodeRemap[s]);
        release(m_pTableBytes[s]);
        for (u8* copy : m_tableCopy[s]) release(copy);
    }
}

void* BBMgr_MTK_WCT_V310::Alloc(u32 bytes, const char* what) {
    return SchemeMemBufGet(m_api_p, bytes, what, __LINE__, __FILE__);
}

// ------------------------------------------------------------ image reads

void BBMgr_MTK_WCT_V310::GetImageData(u64 address, u8* buffer, u32 length, bool mainOnly, bool swap16) {
    const u64 Q = m_page_sz_bytes, M = m_mainarea_sz_bytes;
    const u64 limit = static_cast<u64>(m_dev_blocks) * m_pages_per_blk * Q;
    if (!buffer || length == 0 || address >= limit || length > limit - address) {
        dbgprintf("offset %d pbuf 0x%X size %d\n", static_cast<int>(address),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer)), static_cast<int>(length));
        ThrowError(553, __LINE__, __FILE__, "Invalid parameter for GetImageData.\n");
        return;
    }
    const bool swap = swap16 && m_dev_word_size == 2;
    u32 done = 0;
    u64 at = address;
    while (done < length) {
        u32 chunk = length - done;
        if (mainOnly) {
            const u64 offset = at % Q;
            if (offset >= M) {  // inside a spare area: on at the next page's main data
                at += Q - offset;
                continue;
            }
            chunk = static_cast<u32>(std::min<u64>(chunk, M - offset));
        }
        ReadChunk(at, buffer + done, chunk, swap);
        done += chunk;
        at += chunk;
    }
}

// A run of image bytes; with swap the pairs of the image's 16-bit words
// (even image offsets) are exchanged.
void BBMgr_MTK_WCT_V310::ReadChunk(u64 address, u8* out, u32 bytes, bool swap) {
    const u64 first = swap ? address & ~1ull : address;
    const u64 end = swap ? (address + bytes + 1) & ~1ull : address + bytes;
    std::vector<u8> run(static_cast<size_t>(end - first));
    u8* where = run.data();
    if (end > 0xFFFFFFFFull ||
        m_api_p->ImageBufGet(static_cast<u32>(first), &where, static_cast<u32>(end - first)) != end - first) {
        ThrowError(553, __LINE__, __FILE__, "Size unmatch.\n");
        return;
    }
    if (where != run.data()) std::memcpy(run.data(), where, run.size());
    if (swap) SwapBytePairs(run.data(), static_cast<u32>(run.size()));
    std::memcpy(out, run.data() + (address - first), bytes);
}

// ------------------------------------------------------------ Initialize

void BBMgr_MTK_WCT_V310::Initialize() {
    BadBlockMgr::Initialize();
    const u32 D = m_dev_blocks;
    for (u8*& m : m_pMarkResult) {
        if (!m) m = static_cast<u8*>(Alloc(D, "Allocation of MTK mark results Failed."));
        std::memset(m, 0, D);
    }
    for (u32 b = 0; b < NumBlocksProgGet(); ++b) m_api_p->BlockEnableSet(1, b, 0);
    // Committed here and after the records' enables: the block-0 test asks
    // the host's state.
    m_api_p->BlockEnableCommit();

    ReadImHeader();
    ReadRecords(LoadLE32(m_imHeader + 32), m_bootCount, m_bootRegions);
    ReadRecords(LoadLE32(m_imHeader + 36), m_imageCount, m_mImage);
    m_codeImageCnt = m_imageCount;
    for (u32 i = 0; i < m_imageCount; ++i)
        if (m_mImage[i].flags & 0x04) {
            m_codeImageCnt = i;
            m_pFirstFsImage = &m_mImage[i];
            break;
        }
    m_fsImageCnt = m_imageCount - m_codeImageCnt;
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n",
              static_cast<int>(m_codeImageCnt), static_cast<int>(m_fsImageCnt));
    // Every boot region past region 0 has its two words on the BRLYT page,
    // every code image its two on the list page; the space page takes 272
    // bytes.
    const u64 M = m_mainarea_sz_bytes;
    if ((m_bootCount >= 2 && 36 + 20ull * (m_bootCount - 2) > M) ||
        (m_codeImageCnt > 0 && (28 + 16ull * m_codeImageCnt > M || M < 272)))
        ImError();
    ReadControlList(LoadLE32(m_imHeader + 40));
    if (m_codeImageCnt) InitCodeData();
    if (m_fsImageCnt) InitFSData();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBlockMap[s]) m_pBlockMap[s] = static_cast<u32*>(Alloc(4 * D, "Allocation of MTK block maps Failed."));
        if (!m_pReverse[s]) m_pReverse[s] = static_cast<u32*>(Alloc(4 * D, "Allocation of MTK block maps Failed."));
        std::fill_n(m_pBlockMap[s], D, kNone);
        std::fill_n(m_pReverse[s], D, kNone);
        if (!m_pOutPage[s]) m_pOutPage[s] = static_cast<u8*>(Alloc(m_page_sz_bytes, "Allocation of MTK pages Failed."));
        std::memset(m_pOutPage[s], 0xFF, m_page_sz_bytes);
        if (!m_pUsed[s]) m_pUsed[s] = static_cast<u8*>(Alloc(D, "Allocation of MTK block flags Failed."));
        std::memset(m_pUsed[s], 0, D);
        const u32 bootBytes = 12 * std::max<u32>(m_bootCount, 1), codeBytes = 12 * std::max<u32>(m_codeImageCnt, 1);
        if (!m_pBootRemap[s])
            m_pBootRemap[s] = static_cast<RemapEntry*>(Alloc(bootBytes, "Allocation of MTK remap entries Failed."));
        if (!m_pCodeRemap[s])
            m_pCodeRemap[s] = static_cast<RemapEntry*>(Alloc(codeBytes, "Allocation of MTK remap entries Failed."));
        std::memset(static_cast<void*>(m_pBootRemap[s]), 0, bootBytes);
        std::memset(static_cast<void*>(m_pCodeRemap[s]), 0, codeBytes);
        if (!m_pTableBytes[s]) m_pTableBytes[s] = static_cast<u32*>(Alloc(4 * D, "Allocation of MTK table bytes Failed."));
        std::fill_n(m_pTableBytes[s], D, 0u);
    }

    auto enable = [this](const tImage& r) {
        for (u64 b = r.start; b < static_cast<u64>(r.start) + r.count; ++b)
            m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
    };
    for (u32 j = 0; j < m_bootCount; ++j) enable(m_bootRegions[j]);
    for (u32 i = 0; i < m_codeImageCnt; ++i) enable(m_mImage[i]);
    m_api_p->BlockEnableCommit();
    if (m_api_p->BlockEnableGet(1, 0)) ThrowError(553, __LINE__, __FILE__, "DummyBlk shouldn't be programmed!");
    m_api_p->BlockEnableSet(1, 0, 1);
    m_api_p->BlockEnableCommit();

    if (!m_pWorkPage) m_pWorkPage = static_cast<u8*>(Alloc(m_page_sz_bytes, "Allocation of MTK pages Failed."));
    std::memset(m_pWorkPage, 0xFF, m_page_sz_bytes);
    char* text = nullptr;
    if (m_api_p->SFStringGet("MTK: Rmark pattern", &text) && text) {
        dbgprintf("MTK: Rmark pattern: %s\n", text);
        m_pRemarkText = text;
        m_remarkLength = static_cast<u32>(strnlen(text, kRemarkTextMax + 1));
        if (m_remarkLength > kRemarkTextMax)
            ThrowError(553, __LINE__, __FILE__, "MTK: Rmark pattern is longer than 512 bytes.");
    } else {
        m_pRemarkText = static_cast<char*>(Alloc(sizeof REMARK_PATTERN, "Allocation of MTK re-mark text Failed."));
        std::memcpy(m_pRemarkText, REMARK_PATTERN, sizeof REMARK_PATTERN);
        m_remarkLength = sizeof REMARK_PATTERN - 1;
    }
    u32 bi = 0;
    if (m_api_p->SFValueGet("MTK: Rmark pattern BI", &bi)) {
        dbgprintf("MTK: Rmark pattern BI: 0x%X\n", static_cast<unsigned>(bi));
        m_goodBi[1] = static_cast<u16>(bi);
    }
}

void BBMgr_MTK_WCT_V310::ReadImHeader() {
    GetImageData(0, m_imHeader, kImHeaderBytes, true, true);
    const u8* h = m_imHeader;
    const u32 pageSize = LoadLE16(h), blockSize = LoadLE16(h + 2), ioWidth = h[8];
    const u32 featureSet = h[9] | static_cast<u32>(h[10]) << 8 | static_cast<u32>(h[11]) << 16;
    const u32 fdmVer = LoadLE16(h + 12), eccVer = LoadLE16(h + 14), imexVer = LoadLE32(h + 16);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", static_cast<int>(pageSize),
              static_cast<int>(fdmVer));
    if (featureSet != 0 || fdmVer != 0x500 || eccVer != 3 || imexVer != 1) {
        dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
                  static_cast<unsigned>(featureSet), static_cast<unsigned>(fdmVer), static_cast<unsigned>(eccVer),
                  static_cast<unsigned>(imexVer));
        ThrowError(553, __LINE__, __FILE__, "IM File is not supported");
    }
    const u32 M = m_mainarea_sz_bytes;
    if (blockSize != static_cast<u64>(m_pages_per_blk) * M / 1024 || pageSize != M || ioWidth != m_data_width) {
        dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n",
                  static_cast<unsigned>(blockSize), static_cast<unsigned>(pageSize), static_cast<unsigned>(ioWidth));
        ThrowError(553, __LINE__, __FILE__, "IM File is unmatch with device");
    }
    // The re-mark page puts its indicator at byte 512.
    if (M < 512) ThrowError(553, __LINE__, __FILE__, "Page size not supported by the MTK V310 layout.");
    m_bootCount = LoadLE16(h + 44);
    m_imageCount = LoadLE16(h + 46);
}

void BBMgr_MTK_WCT_V310::ReadRecords(u32 address, u32 count, std::vector<tImage>& records) {
    records.assign(std::max<u32>(count, 1), tImage{0, 0, 0, 0});
    if (count == 0) return;
    std::vector<u8> bytes(16 * static_cast<size_t>(count));
    GetImageData(address, bytes.data(), static_cast<u32>(bytes.size()), true, true);
    const u32 D = m_dev_blocks;
    for (u32 k = 0; k < count; ++k) {
        const u8* p = &bytes[16 * k];
        tImage& r = records[k];
        r = tImage{LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12)};
        if (r.count > D || r.limit > D || static_cast<u64>(r.start) + r.count > D) ImError();
    }
}

void BBMgr_MTK_WCT_V310::ReadControlList(u32 address) {
    u8 word[4];
    GetImageData(address, word, 4, true, true);
    m_ctrlInfo.size = LoadLE32(word);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d \n", static_cast<int>(m_ctrlInfo.size));
    if (m_ctrlInfo.size > m_dev_blocks) ImError();
    if (m_ctrlInfo.size == 0) return;  // nothing to read; no record can use it
    if (m_ctrlInfo.phyBlkIdx) m_api_p->MemBufFree(m_ctrlInfo.phyBlkIdx);
    m_ctrlInfo.phyBlkIdx = static_cast<u32*>(Alloc(4 * m_ctrlInfo.size, "Allocation of MTK control list Failed."));
    std::vector<u8> bytes(4 * static_cast<size_t>(m_ctrlInfo.size));
    GetImageData(static_cast<u64>(address) + 4, bytes.data(), static_cast<u32>(bytes.size()), true, true);
    for (u32 k = 0; k < m_ctrlInfo.size; ++k) {
        m_ctrlInfo.phyBlkIdx[k] = LoadLE32(&bytes[4 * k]);
        if (m_ctrlInfo.phyBlkIdx[k] >= m_dev_blocks) ImError();
    }
}

void BBMgr_MTK_WCT_V310::InitCodeData() {
    const u32 n = m_codeImageCnt;
    m_uImageIndex = -1;
    for (u32 i = 0; i < n; ++i) {
        if ((m_mImage[i].flags & 0x80) && i != n - 1)
            ThrowError(553, __LINE__, __FILE__, "B-Image is not the last code image");
        if (m_mImage[i].flags & 0x10) {
            if (!(m_mImage[n - 1].flags & 0x80)) ThrowError(553, __LINE__, __FILE__, "U-Image is not the last code image");
            m_uImageIndex = static_cast<s32>(i);
        }
    }
    tImage& first = m_mImage[0];
    u8 word[4];
    GetImageData((static_cast<u64>(first.start) * m_pages_per_blk) * m_page_sz_bytes + 20, word, 4, true, true);
    m_normalCBRBlockCount = LoadLE32(word);
    dbgprintf("BBMgr_MTK_WCT_V310::InitCodeData() m_normalCBRBlockCount %d\n", static_cast<int>(m_normalCBRBlockCount));
    if (m_normalCBRBlockCount > m_dev_blocks ||
        static_cast<u64>(first.start) + 2ull * m_normalCBRBlockCount > m_dev_blocks)
        ImError();
    first.limit = first.count;
    first.count = 2 * m_normalCBRBlockCount;
}

// The header and list of the region at x of a disk that ends at e, with the
// checks that keep the placement inside the region, its list and its table.
void BBMgr_MTK_WCT_V310::ReadRegion(u32 x, u32 e, Region& r) {
    const u64 Q = m_page_sz_bytes, P = m_pages_per_blk, M = m_mainarea_sz_bytes;
    u8 h[kImHeaderBytes];
    GetImageData(static_cast<u64>(x) * P * Q, h, sizeof h, false, true);
    r.first = x;
    r.leading = LoadLE32(h);
    r.groupNum = LoadLE32(h + 4);
    r.physicalBlkNum = LoadLE32(h + 8);
    r.dataBlkNum = LoadLE32(h + 12);
    r.rvdBlkStartAddr = LoadLE32(h + 20);
    r.tableSize = LoadLE32(h + 28);
    const u64 T = (static_cast<u64>(r.tableSize) + P * M - 1) / (P * M);
    const u64 y = static_cast<u64>(x) + r.leading + T + r.dataBlkNum;
    if (y > e) ImError();
    // A region of no blocks would never end the walk.
    if (y <= x) ImError();
    r.tableBlocks = static_cast<u32>(T);
    r.tablePages = static_cast<u32>((static_cast<u64>(r.tableSize) + M - 1) / M);
    // The table and its group slots: a replaced data block k writes table
    // bytes 2k and the group's slot among the last 16.
    if (r.groupNum == 0 || r.groupNum > 256 || r.physicalBlkNum > m_dev_blocks || r.dataBlkNum > r.physicalBlkNum ||
        r.rvdBlkStartAddr > r.physicalBlkNum || r.tableSize < 16 || 2ull * r.dataBlkNum > r.tableSize)
        ImError();
    // The table is copied from the image at placement.
    if ((static_cast<u64>(r.TableBlock()) * P + r.tablePages) * Q > static_cast<u64>(m_img_blocks) * P * Q) ImError();
    r.list.assign(r.physicalBlkNum, 0);
    if (r.physicalBlkNum == 0) return;
    std::vector<u8> bytes(4 * static_cast<size_t>(r.physicalBlkNum));
    GetImageData(static_cast<u64>(x) * P * Q + kImHeaderBytes, bytes.data(), static_cast<u32>(bytes.size()), false,
                 true);
    for (u32 k = 0; k < r.physicalBlkNum; ++k) {
        const u32 w = LoadLE32(&bytes[4 * k]);
        r.list[k] = w;
        const bool data = k < r.dataBlkNum, reserve = k >= r.rvdBlkStartAddr;
        if ((data || reserve) && (w >> 8) >= m_dev_blocks) ImError();
        if (data && ((w & 0xFF) >= r.groupNum || (w & 0xFF) >= 8)) ImError();
    }
}

void BBMgr_MTK_WCT_V310::InitFSData() {
    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    if (!m_pFirstFsImage) ThrowError(553, __LINE__, __FILE__, "There is no need to make FS.\n");
    m_regions.clear();
    m_disks.clear();
    for (u32 k = m_codeImageCnt; k < m_imageCount; ++k) {
        const tImage& disk = m_mImage[k];
        Disk d{static_cast<u32>(m_regions.size()), 0};
        const u32 e = disk.start + disk.count;
        for (u32 x = disk.start; x < e;) {
            Region r;
            ReadRegion(x, e, r);
            const u32 y = r.TableBlock() + r.tableBlocks + r.dataBlkNum;
            for (u32 b = r.TableBlock(); b < y; ++b) m_api_p->BlockEnableSet(1, b, 1);
            x = y;
            m_regions.push_back(std::move(r));
            ++d.regions;
        }
        m_disks.push_back(d);
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_tableCopy[s].resize(m_regions.size(), nullptr);
        for (size_t r = 0; r < m_regions.size(); ++r) {
            const u64 bytes = static_cast<u64>(m_regions[r].tablePages) * m_page_sz_bytes;
            if (bytes > 0xFFFFFFFFull) ImError();
            if (!m_tableCopy[s][r])
                m_tableCopy[s][r] =
                    static_cast<u8*>(Alloc(static_cast<u32>(bytes), "Allocation of MTK mapping tables Failed."));
        }
    }
}

// ------------------------------------------------------------ placement

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pBlockMap[s]) continue;
        std::fill_n(m_pBlockMap[s], m_dev_blocks, kNone);
        std::fill_n(m_pReverse[s], m_dev_blocks, kNone);
        std::memset(m_pOutPage[s], 0xFF, m_page_sz_bytes);
        std::memset(m_pUsed[s], 0, m_dev_blocks);
        // A socket without replacements on this device set gets the image's
        // table pages.
        std::fill_n(m_pTableBytes[s], m_dev_blocks, 0u);
    }
}

int BBMgr_MTK_WCT_V310::NotEnough(int s) {
    char msg[64];
    snprintf(msg, sizeof msg, kNotEnough, static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
    m_api_p->EvtLogPost(msg);
    return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
}

bool BBMgr_MTK_WCT_V310::LimitExceeded(int s, const tImage& record, int* answer) {
    if (record.limit == 0) return false;
    u32 flagged = 0;
    for (u64 b = record.start; b < static_cast<u64>(record.start) + record.count; ++b)
        if (Used(s, static_cast<u32>(b))) ++flagged;
    if (flagged <= record.limit) return false;
    *answer = NotEnough(s);
    return true;
}

int BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    if (!m_pUsed[0]) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
            const u32 b = m_BadBlkTable_p[s][k].blk;
            if (b < m_dev_blocks) m_pUsed[s][b] = 1;
        }
        if (LastGoodBlock(s) == 0 || PlaceBoot(s) == 0 || PlaceCode(s) == 0 || PlaceFs(s) == 0) return 1;
    }
    return 0;
}

int BBMgr_MTK_WCT_V310::LastGoodBlock(int s) {
    for (u32 b = m_dev_blocks; b-- > 0;)
        if (!m_pUsed[s][b]) {
            m_pBlockMap[s][0] = b;
            m_pUsed[s][b] = 1;
            return 1;
        }
    return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
}

int BBMgr_MTK_WCT_V310::PlaceBoot(int s) {
    const u64 P = m_pages_per_blk, D = m_dev_blocks, size = m_ctrlInfo.size;
    const u32* idx = m_ctrlInfo.phyBlkIdx;
    u32* map = m_pBlockMap[s];
    RemapEntry* entry = m_pBootRemap[s];
    m_bootAreaValue[s] = 0;
    m_bootEnd[s] = 0;
    u64 u = 0;
    for (u32 j = 0; j < m_bootCount; ++j) {
        const tImage& r = m_bootRegions[j];
        int answer = 1;
        if (LimitExceeded(s, r, &answer)) return answer;
        for (u32 t = 0; t < r.count; ++t) {
            const u32 b = r.start + t;
            if (j == 0) {
                while (u < D && Used(s, static_cast<u32>(u))) ++u;
                if (u >= D) return NotEnough(s);
                map[b] = static_cast<u32>(u);
            } else {
                while (u < size && Used(s, idx[u])) ++u;
                if (u >= size) return NotEnough(s);
                map[b] = idx[u];
            }
            m_pReverse[s][b] = static_cast<u32>(u);
            ++u;
        }
        if (j == 0 && r.count) {
            const u32 last = map[r.start + r.count - 1];
            for (u32 k = 0; k < size; ++k)
                if (idx[k] == last) {
                    u = k + 1ull;
                    break;
                }
        }
        const u64 startIndex = j == 0 ? r.start : r.count ? m_pReverse[s][r.start] : u;
        // Past its slot the next region would be set back onto these blocks.
        if (j > 0 && r.limit && u > startIndex + r.limit) return NotEnough(s);
        RemapEntry& e = entry[j];
        const u64 endPage = r.limit == 0 ? u * P : (startIndex + r.limit) * P;
        e.startPage = static_cast<u32>(startIndex * P);
        e.lastUsedPage = static_cast<u32>(u * P - 1);
        e.endPage = static_cast<u32>(endPage);
        u = endPage / P;
        if (j == 1) m_bootAreaValue[s] = e.startPage;
        m_bootEnd[s] = e.endPage;
    }
    return 1;
}

int BBMgr_MTK_WCT_V310::PlaceCode(int s) {
    if (m_codeImageCnt == 0) return 1;
    const u64 P = m_pages_per_blk, size = m_ctrlInfo.size;
    const u32* idx = m_ctrlInfo.phyBlkIdx;
    u32* map = m_pBlockMap[s];
    u32* reverse = m_pReverse[s];
    RemapEntry* entry = m_pCodeRemap[s];
    const u64 a = m_bootEnd[s] / P;
    const u32 countAsRead = m_mImage[0].limit;
    m_codeAreaValue[0][s] = static_cast<u32>(a - 1);
    m_codeAreaValue[1][s] = static_cast<u32>(a);
    m_codeAreaValue[2][s] = static_cast<u32>(a + countAsRead - 1);
    if (countAsRead == 0 || m_mImage[0].count == 0) ThrowError(553, __LINE__, __FILE__, "Invalid mImage[0] blocks");
    u64 u = a;
    for (u32 i = 0; i < m_codeImageCnt; ++i) {
        const tImage& r = m_mImage[i];
        int answer = 1;
        if (LimitExceeded(s, r, &answer)) return answer;
        u64 d = u + 2ull * m_normalCBRBlockCount;
        for (u32 t = 0; t < r.count; ++t) {
            const u32 b = r.start + t;
            if (u >= size) return NotEnough(s);
            if (!Used(s, idx[u])) {
                map[b] = idx[u];
            } else if (i == 0) {
                while (d < size && Used(s, idx[d])) ++d;
                if (d >= size) return NotEnough(s);
                map[b] = idx[d];
                ++d;
            } else {
                while (u < size && Used(s, idx[u])) ++u;
                if (u >= size) return NotEnough(s);
                map[b] = idx[u];
            }
            reverse[b] = static_cast<u32>(u);
            ++u;
            if ((r.flags & 0x40) && t > 0) {
                std::swap(map[b], map[r.start]);
                std::swap(reverse[b], reverse[r.start]);
            }
        }
        RemapEntry& e = entry[i];
        if (i == 0) {
            // The backups used lie inside image 0's slot.
            if (d > a + r.limit) return NotEnough(s);
            e.startPage = static_cast<u32>(a * P);
            u = d;
        } else {
            e.startPage = entry[i - 1].endPage + 1;
            if (r.limit && u > e.startPage / P + r.limit) return NotEnough(s);
        }
        e.lastUsedPage = static_cast<u32>(u * P - 1);
        e.endPage = static_cast<u32>(r.limit == 0 ? u * P - 1 : e.startPage + r.limit * P - 1);
        u = (static_cast<u64>(e.endPage) + 1) / P;
    }
    return 1;
}

// A 16-bit number at a table byte of the socket's copy, in device order:
// table byte x is byte x mod M of the copy's page x / M; on x16 the image
// holds each pair exchanged.
void BBMgr_MTK_WCT_V310::PutTable16(u8* copy, u64 tableByte, u16 value) {
    if (m_data_width != 8 && m_data_width != 16) {
        ThrowError(553, __LINE__, __FILE__, "Unsupported data width.\n");
        return;
    }
    const u64 M = m_mainarea_sz_bytes;
    for (u32 k = 0; k < 2; ++k) {
        const u64 x = tableByte + k;
        const u64 within = m_data_width == 16 ? (x % M) ^ 1 : x % M;
        copy[(x / M) * m_page_sz_bytes + within] = static_cast<u8>(value >> (8 * k));
    }
}

int BBMgr_MTK_WCT_V310::PlaceFs(int s) {
    if (m_regions.empty()) return 1;
    dbgprintf("BBMgr_MTK_WCT_V310::MakeFSRemapTable() dut %d Start...\n", s);
    const u64 P = m_pages_per_blk, M = m_mainarea_sz_bytes, Q = m_page_sz_bytes;
    u32* map = m_pBlockMap[s];
    for (size_t ri = 0; ri < m_regions.size(); ++ri) {
        const Region& r = m_regions[ri];
        std::vector<u32> G(r.groupNum, r.rvdBlkStartAddr);
        const u32 t0 = r.TableBlock(), t1 = t0 + r.tableBlocks;
        u8* copy = m_tableCopy[s][ri];
        GetImageData(static_cast<u64>(t0) * P * Q, copy, static_cast<u32>(r.tablePages * Q), false, false);
        bool replaced = false;
        for (u32 k = 0; k < r.dataBlkNum; ++k) {
            const u32 entry = r.list[k], block = entry >> 8, g = entry & 0xFF;
            if (!Used(s, block)) {
                map[t1 + k] = block;
                continue;
            }
            while (G[g] < r.physicalBlkNum && ((r.list[G[g]] & 0xFF) != g || Used(s, r.list[G[g]] >> 8))) ++G[g];
            if (G[g] >= r.physicalBlkNum) return NotEnough(s);
            map[t1 + k] = r.list[G[g]] >> 8;
            PutTable16(copy, 2ull * k, static_cast<u16>(G[g] / r.groupNum));
            PutTable16(copy, r.tableSize - 16ull + 2 * g, static_cast<u16>(G[g] / r.groupNum + 1));
            ++G[g];
            replaced = true;
        }
        if (replaced)
            for (u32 j = 0; j < r.tableBlocks; ++j)
                m_pTableBytes[s][t0 + j] =
                    j + 1 < r.tableBlocks ? static_cast<u32>(P * M) : static_cast<u32>(r.tableSize - j * P * M);
        // Each table block on the highest good group-0 entry above the
        // group-0 reserve cursor.
        long long i = static_cast<long long>(r.physicalBlkNum) - 1;
        const long long lowest = G[0];
        for (u32 j = 0; j < r.tableBlocks; ++j) {
            while (i >= lowest && ((r.list[static_cast<size_t>(i)] & 0xFF) != 0 ||
                                   Used(s, r.list[static_cast<size_t>(i)] >> 8)))
                --i;
            if (i < lowest) return NotEnough(s);
            map[t0 + j] = r.list[static_cast<size_t>(i)] >> 8;
            --i;
        }
    }
    return 1;
}

// ------------------------------------------------------------ translation

void BBMgr_MTK_WCT_V310::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical >= m_dev_blocks || !m_pBlockMap[0]) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32 p = m_pBlockMap[s][logical];
        if (p == kNone) {
            dbgprintf("unused %d blk has called\n", static_cast<int>(logical));
            p = m_dev_blocks - 1;
        }
        physical[s] = p;
    }
}

u32 BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0; }

// ------------------------------------------------------------ pages

const BBMgr_MTK_WCT_V310::Region* BBMgr_MTK_WCT_V310::FsTableRegion(u32 block, u32* index, u32* disk,
                                                                   u32* local) const {
    for (size_t k = 0; k < m_disks.size(); ++k) {
        const tImage& image = m_mImage[m_codeImageCnt + k];
        if (block < image.start || block - image.start >= image.count) continue;
        for (u32 r = m_disks[k].firstRegion; r < m_disks[k].firstRegion + m_disks[k].regions; ++r) {
            const Region& reg = m_regions[r];
            if (block >= reg.TableBlock() && block - reg.TableBlock() < reg.tableBlocks) {
                *index = r;
                *disk = static_cast<u32>(k);
                *local = r - m_disks[k].firstRegion;
                return &reg;
            }
        }
    }
    return nullptr;
}

BBMgr_MTK_WCT_V310::PageKind BBMgr_MTK_WCT_V310::Decide(int s, u32 block, u32 page, u32* which) const {
    PageKind kind = kNotGenerated;
    if (m_bootCount && m_bootRegions[0].count && block == m_bootRegions[0].start && page == 1) kind = kBrlyt;
    if (m_codeImageCnt && m_mImage[0].count && block == m_mImage[0].start)
        kind = page == 0 ? kCbr : page == 2 ? kList : page == 3 ? kSpace : kNotGenerated;
    const u32 E = m_mainarea_sz_bytes / 4;
    for (u32 i = 1; i < m_codeImageCnt; ++i) {
        const tImage& r = m_mImage[i];
        if (!(r.flags & 0x41) || r.start != block) continue;
        const bool fromPage1 = (r.flags & 0x20) != 0;
        if (fromPage1 && page == 0) {
            kind = kNotGenerated;
            continue;
        }
        const u64 first = static_cast<u64>(fromPage1 ? page - 1 : page) * E;
        kind = first < r.count ? kMappingTable : kNotGenerated;
        if (kind == kMappingTable) *which = i;
    }
    const u32 tableBytes = block < m_dev_blocks ? m_pTableBytes[s][block] : 0;
    if (tableBytes && page < (tableBytes + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes) kind = kFsTable;
    return kind;
}

void BBMgr_MTK_WCT_V310::ConvertFormat(const u8* source, u8* out) const {
    const u32 Q = m_page_sz_bytes, M = m_mainarea_sz_bytes;
    std::memset(out, 0xFF, Q);
    for (u32 k = 0; k < Q / kSector; ++k) {
        // A spare too small for sixteen bytes a sector leaves the rest 0xFF.
        if (static_cast<u64>(M) + 16 * (k + 1) > Q) break;
        std::memcpy(out + kSector * k, source + 512 * k, 512);
        std::memcpy(out + kSector * k + 512, source + M + 16 * k, 16);
    }
}

void BBMgr_MTK_WCT_V310::BuildPage(PageKind kind, u32 which, int s, u32 block, u32 page, u8* buf) {
    const u64 P = m_pages_per_blk;
    switch (kind) {
        case kBrlyt: {
            if (m_bootCount >= 2) StoreLE32(buf + 12, m_bootAreaValue[s]);
            StoreLE32(buf + 16, m_bootEnd[s]);
            for (u32 j = 1; j < m_bootCount; ++j) {
                StoreLE32(buf + 28 + 20 * (j - 1), m_pBootRemap[s][j].startPage);
                StoreLE32(buf + 32 + 20 * (j - 1), m_pBootRemap[s][j].endPage);
            }
            return;
        }
        case kCbr:
            StoreLE32(buf + 64, m_codeAreaValue[1][s]);
            return;
        case kList: {
            StoreLE32(buf + 20, m_codeAreaValue[0][s]);
            StoreLE32(buf + 24, m_codeAreaValue[1][s]);
            StoreLE32(buf + 28, m_codeAreaValue[2][s]);
            const u32 n = m_codeImageCnt - (BImageLast() ? 1 : 0);
            for (u32 i = 1; i < n; ++i) {
                if (static_cast<s32>(i) == m_uImageIndex) continue;
                StoreLE32(buf + 36 + 16 * i, m_pCodeRemap[s][i].startPage);
                StoreLE32(buf + 40 + 16 * i, m_pCodeRemap[s][i].endPage);
            }
            return;
        }
        case kSpace: {
            const RemapEntry* entry = m_pCodeRemap[s];
            auto extent = [&](u8* at, u32 i) {
                StoreLE32(at, static_cast<u32>(entry[i].startPage / P));
                StoreLE32(at + 4, static_cast<u32>(entry[i].lastUsedPage / P));
            };
            for (u32 i = 1; i <= 20; ++i) {
                const bool bImage = BImageLast() && i == m_codeImageCnt - 1;
                if (i >= m_codeImageCnt || static_cast<s32>(i) == m_uImageIndex || bImage) continue;
                u8* at = buf + (i <= 10 ? 8 + 12 * (i - 1) : 144 + 12 * (i - 11));
                extent(at, i);
                const u32 start = static_cast<u32>(entry[i].startPage / P);
                const u32 limit = m_mImage[i].limit;
                StoreLE32(at + 8, limit ? start + limit - 1 : static_cast<u32>(entry[i].lastUsedPage / P));
            }
            std::memset(buf + 128, 0xFF, 16);
            if (m_uImageIndex >= 0) extent(buf + 128, static_cast<u32>(m_uImageIndex));
            if (BImageLast()) extent(buf + 136, m_codeImageCnt - 1);
            u32 sum = 0;
            for (u32 w = 0; w < 67; ++w) sum += LoadLE32(buf + 4 * w);
            StoreLE32(buf + 268, sum);
            return;
        }
        case kMappingTable: {
            const tImage& r = m_mImage[which];
            const u32 E = m_mainarea_sz_bytes / 4;
            const u64 first = static_cast<u64>((r.flags & 0x20) ? page - 1 : page) * E;
            for (u64 t = first; t < r.count && t < first + E; ++t)
                StoreLE32(buf + 4 * (t - first), Reverse(s, static_cast<u64>(r.start) + 1 + t));
            return;
        }
        case kFsTable:
        case kNotGenerated:
            (void)block;
            return;
    }
}

void BBMgr_MTK_WCT_V310::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_pWorkPage) return;
    const u32 Q = m_page_sz_bytes;
    const bool x16 = m_dev_word_size == 2;
    if (block == 0) {
        // The re-mark block: all ones, the text and the indicator on page 0,
        // no code.
        std::memset(m_pWorkPage, 0xFF, Q);
        if (page == 0) {
            std::memcpy(m_pWorkPage, m_pRemarkText, m_remarkLength);
            StoreLE16(m_pWorkPage + BI_OFFSET[1], m_goodBi[1]);
            if (x16) SwapBytePairs(m_pWorkPage, Q);
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pWorkPage;
        mode = DATA_MODE_COMMON;
        return;
    }
    PageKind kind[MAX_SOCKET_NUM];
    u32 which[MAX_SOCKET_NUM] = {};
    bool any = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        kind[s] = Decide(s, block, page, &which[s]);
        any = any || kind[s] != kNotGenerated;
    }
    const u8* image = data[0];
    if (!any) {
        ConvertFormat(image, m_pWorkPage);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pWorkPage;
        mode = DATA_MODE_COMMON;
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_pOutPage[s];
        data[s] = out;
        if (kind[s] == kNotGenerated) {
            ConvertFormat(image, out);
            continue;
        }
        const u8* source = image;
        if (kind[s] == kFsTable) {
            u32 r = 0, disk = 0, local = 0;
            const Region* region = FsTableRegion(block, &r, &disk, &local);
            if (page == 0 && region)
                dbgprintf("PageDataGet disk %d region %d\n", static_cast<int>(disk), static_cast<int>(local));
            if (!region || !m_tableCopy[s][r]) {
                ThrowError(553, __LINE__, __FILE__, "Algo logic error!.\n");
                return;
            }
            source = m_tableCopy[s][r] + (static_cast<u64>(block - region->TableBlock()) * m_pages_per_blk + page) * Q;
        }
        std::memcpy(m_pWorkPage, source, Q);
        if (x16) SwapBytePairs(m_pWorkPage, Q);
        BuildPage(kind[s], which[s], s, block, page, m_pWorkPage);
        ConvertFormat(m_pWorkPage, out);
        for (u32 k = 0; k < Q / kSector; ++k) make_ecc_512_4bit_v31(out + kSector * k);
        if (x16) SwapBytePairs(out, Q);
    }
    mode = DATA_MODE_PER_SOCKET;
}

// ------------------------------------------------------------ read-back

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask) {
    page = index / 2;
    const u32 k = static_cast<u32>(index) % 2;
    const u32 words = m_mainarea_sz + m_spare_sz;
    // Only the indicator is compared.
    for (u32 w = 0; w < words; ++w) data[w] = mask[w] = 0xFFFF;
    const u16 value = m_goodBi[k];
    if (m_data_width == 8) {
        data[BI_OFFSET[k]] = value & 0xFF;
        data[BI_OFFSET[k] + 1] = value >> 8;
        mask[BI_OFFSET[k]] = mask[BI_OFFSET[k] + 1] = 0xFF00;
    } else if (m_data_width == 16) {
        data[BI_OFFSET[k] / 2] = value;
        mask[BI_OFFSET[k] / 2] = 0;
    } else {
        ThrowError(553, __LINE__, __FILE__, "Unsupported data width");
    }
    (void)block;
    return 0;
}

int BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int index, int block, u16* result) {
    if (block < 0 || static_cast<u32>(block) >= m_dev_blocks || !m_pMarkResult[0]) {
        ThrowError(553, __LINE__, __FILE__, "Parament Error");
        return 0;
    }
    const u32 k = static_cast<u32>(index) % 2;
    // x8: a socket mismatches only when both bytes of the indicator do.
    const u16 r = m_data_width == 8 ? static_cast<u16>(result[BI_OFFSET[k]] & result[BI_OFFSET[k] + 1])
                                    : result[BI_OFFSET[k] / 2];
    m_pMarkResult[k][block] = static_cast<u8>(r);
    return r;
}

int BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(u8* info) {
    if (!m_pMarkResult[0]) return 0;
    bool failure = false;
    bool enabled[MAX_SOCKET_NUM] = {}, fresh[MAX_SOCKET_NUM] = {}, reprogrammed[MAX_SOCKET_NUM] = {};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 user = 4 - static_cast<u32>(s);
        if (m_api_p->SocketEnabledGet(user) != 1) {
            dbgprintf("Socket %d is not active !\n", static_cast<int>(user));
            continue;
        }
        enabled[s] = true;
        const u8 bit = static_cast<u8>(1u << s);
        bool found = false;
        for (u32 b = m_dev_blocks; b-- > 0;) {
            if (!(m_pMarkResult[0][b] & bit)) {
                fresh[s] = found = true;
                break;
            }
            if (!(m_pMarkResult[1][b] & bit)) {
                m_pMarkResult[0][b] &= static_cast<u8>(~bit);
                reprogrammed[s] = found = true;
                break;
            }
        }
        if (!found) {
            char msg[96];
            snprintf(msg, sizeof msg, "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                     static_cast<int>(user));
            m_api_p->EvtLogPost(msg);
        }
        if (fresh[s] || !found) failure = true;
    }
    if (!failure) std::memcpy(info, m_pMarkResult[0], m_dev_blocks);
    u8 reprogrammedMask = 0;
    bool anyFresh = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!enabled[s]) continue;
        if (!fresh[s] && !reprogrammed[s])
            dbgprintf("we are exception here,Exception of disable re-program socket %d\n", s);
        if (reprogrammed[s]) reprogrammedMask |= static_cast<u8>(1u << s);
        anyFresh = anyFresh || fresh[s];
    }
    if (anyFresh && reprogrammedMask) {
        char msg[64];
        snprintf(msg, sizeof msg, "BYTE %d will to disable re-program ones\n", reprogrammedMask);
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(3, reprogrammedMask, 0, 1) == 0) dbgprintf("Exception\n ");
    }
    return failure ? 0 : 1;
}

BB_SCHEME_REGISTRATION(232, "MTK WCT/SE2/CS5 Style V310", BBMgr_MTK_WCT_V310::Construct);

#include "BBMgr_GMPF_NFC_IMX28_BBT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "LM_Phapi.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(281, "Generic MPF NFC IMX28 BBT", BBMgr_GMPF_NFC_IMX28_BBT::Construct);

u32 BBMgr_GMPF_NFC_IMX28_BBT::once = 0;
u32 BBMgr_GMPF_NFC_IMX28_BBT::programming = 0;

namespace {

const char* const kStartNames[16] = {
    "QMP Partition 1 Start",  "QMP Partition 2 Start",  "QMP Partition 3 Start",  "QMP Partition 4 Start",
    "QMP Partition 5 Start",  "QMP Partition 6 Start",  "QMP Partition 7 Start",  "QMP Partition 8 Start",
    "QMP Partition 9 Start",  "QMP Partition 10 Start", "QMP Partition 11 Start", "QMP Partition 12 Start",
    "QMP Partition 13 Start", "QMP Partition 14 Start", "QMP Partition 15 Start", "QMP Partition 16 Start",
};
const char* const kEndNames[16] = {
    "QMP Partition 1 End",  "QMP Partition 2 End",  "QMP Partition 3 End",  "QMP Partition 4 End",
    "QMP Partition 5 End",  "QMP Partition 6 End",  "QMP Partition 7 End",  "QMP Partition 8 End",
    "QMP Partition 9 End",  "QMP Partition 10 End", "QMP Partition 11 End", "QMP Partition 12 End",
    "QMP Partition 13 End", "QMP Partition 14 End", "QMP Partition 15 End", "QMP Partition 16 End",
};
const char* const kLengthNames[16] = {
    "QMP Partition 1 Length",  "QMP Partition 2 Length",  "QMP Partition 3 Length",  "QMP Partition 4 Length",
    "QMP Partition 5 Length",  "QMP Partition 6 Length",  "QMP Partition 7 Length",  "QMP Partition 8 Length",
    "QMP Partition 9 Length",  "QMP Partition 10 Length", "QMP Partition 11 Length", "QMP Partition 12 Length",
    "QMP Partition 13 Length", "QMP Partition 14 Length", "QMP Partition 15 Length", "QMP Partition 16 Length",
};

const u32 kNone = 0xFFFFFFFFu;
const u8 kDbbtTag[4] = {'D', 'B', 'B', 'T'};
// The DBBT list holds the entries that fit in chunk 0's data.
const u32 kMaxDbbtEntries = 126;

// The shared encoder: x^13 + x^4 + x^3 + x + 1, t = 8, chunk 0's 4176 bits.
const BCH& Code() {
    static const BCH code(13, 0x201B, 8, 8 * 522);
    return code;
}

}  // namespace

BBMgr_GMPF_NFC_IMX28_BBT::BBMgr_GMPF_NFC_IMX28_BBT(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS), m_dwPartStart(), m_dwPartEnd(), m_dwPartLength(), m_dwPartSize(),
      m_dwPartBadCnt(), m_pSpecialBBmark(nullptr), m_pdwBlockMap(), m_szPartLengthName(), m_szPartStartName(),
      m_szPartEndName(), m_pPageBuf(), m_pWindowPage(nullptr), m_nDBBTFound(-1), m_BadBlockInfo_p(nullptr),
      m_dwDBBTCount(), m_bDBBTListFound(), m_bTooManyForDBBT(), max_partitions(0), m_dwBBTEnabled(1),
      m_dwFWStartBlock(8), m_dwFCBCopies(4), m_dwDBBTCreate(0), m_dwDBBTCopies(4), m_dwChipIDProgramming(0),
      m_dwChipIDBlock(4096), alpah_to(nullptr), index_of(nullptr), TG(nullptr), TGR_Temp(nullptr), TGR(nullptr),
      dataBits(nullptr), dataP(), m_bFirstCall(false), m_dwDebugLevel(1), m_szMsg() {
    std::memset(m_Signature, 0xFF, sizeof m_Signature);
}

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() noexcept(false) {
    dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT: dtor\n");
    auto give = [this](auto*& p) {
        if (p) m_api_p->MemBufFree(p);
        p = nullptr;
    };
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        give(m_pdwBlockMap[s]);
        give(m_pPageBuf[s]);
    }
    give(m_pWindowPage);
    give(m_pSpecialBBmark);
    give(m_BadBlockInfo_p);
    u32 freed = 0;
    FreeEncoder(&freed);
    Post("IMX28 dtor %x", static_cast<unsigned>(freed | 0x40));
}

void BBMgr_GMPF_NFC_IMX28_BBT::Post(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(m_szMsg, sizeof m_szMsg, format, args);
    va_end(args);
    m_api_p->EvtLogPost(m_szMsg);
}

void* BBMgr_GMPF_NFC_IMX28_BBT::HostBuf(u32 bytes, const char* msg, u16 line) {
    return SchemeMemBufGet(m_api_p, bytes, msg, line, __FILE__);
}

// --------------------------------------------------------------- the code

// The original encoder keeps its tables in host memory; the same memory is
// taken and given back at the same steps, while the remainder comes from the
// shared encoder, which gives the same bytes.
void BBMgr_GMPF_NFC_IMX28_BBT::SetUpEncoder() {
    if (!index_of) index_of = static_cast<int*>(HostBuf(0x8000, "Malloc for index_of is not successful.", __LINE__));
    if (!alpah_to) alpah_to = static_cast<int*>(HostBuf(0x8000, "Malloc for alpah_to is not successful.", __LINE__));
    if (!TG) TG = static_cast<int*>(HostBuf(43268, "Malloc for TG is not successful.", __LINE__));
    if (!TGR_Temp) TGR_Temp = static_cast<int*>(HostBuf(43268, "Malloc for TGR_Temp is not successful.", __LINE__));
    if (!TGR) TGR = static_cast<int*>(HostBuf(43268, "Malloc for TGR is not successful.", __LINE__));
    void* gen_roots = HostBuf(0x8000, "Malloc for gen_roots is not successful.", __LINE__);
    void* gen_roots_true = m_api_p->MemBufGet(0x8000);
    if (!gen_roots_true) {
        m_api_p->MemBufFree(gen_roots);
        ThrowError(553, __LINE__, __FILE__, "Malloc for gen_roots_true is not successful.");
    }
    (void)Code();
    m_api_p->MemBufFree(gen_roots_true);
    m_api_p->MemBufFree(gen_roots);
    for (int** table : {&alpah_to, &TG, &TGR_Temp}) {
        m_api_p->MemBufFree(*table);
        *table = nullptr;
    }
    if (!dataBits) dataBits = static_cast<int*>(HostBuf(32764, "Malloc for dataBits is not successful.", __LINE__));
    for (int*& p : dataP)
        if (!p) p = static_cast<int*>(HostBuf(0x8000, "Malloc for dataP[j] is not successful.", __LINE__));
    m_bFirstCall = true;
}

void BBMgr_GMPF_NFC_IMX28_BBT::FreeEncoder(u32* freed) {
    struct Held {
        int** p;
        u32 bit;
    } held[] = {{&dataBits, 1}, {&alpah_to, 2}, {&index_of, 4}, {&TG, 8}, {&TGR_Temp, 0x10}, {&TGR, 0x20}};
    for (auto& h : held)
        if (*h.p) {
            m_api_p->MemBufFree(*h.p);
            *h.p = nullptr;
            *freed |= h.bit;
        }
    for (int*& p : dataP) {
        if (p) m_api_p->MemBufFree(p);
        p = nullptr;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::BCH_8bits_m13(const u8* chunk, u8* parity, u32 offset) {
    if (m_bFirstCall) {
        m_bFirstCall = false;
        if (!dataBits || !dataP[0] || !TGR)
            ThrowError(553, __LINE__, __FILE__, "Malloc for dataBits/dataP/TGR was not successful.");
    }
    const u8* message = offset == 0 ? chunk - kMetaBytes : chunk;
    u8 descending[kChunkParity];
    Code().Remainder(message, offset == 0 ? kMetaBytes + kChunkData : kChunkData, BCH::LSB_FIRST, descending);
    // Byte i, bit b: the coefficient of x^(103 - 8i - b).
    for (u32 i = 0; i < kChunkParity; ++i) parity[i] = BCH::ReverseBits(descending[i]);
}

void BBMgr_GMPF_NFC_IMX28_BBT::CodeChunks(u8* page) {
    const u32 chunks = m_page_sz_bytes / kChunkData;
    for (u32 j = 0; j < chunks; ++j) {
        u8* data = page + kMetaBytes + (kChunkData + kChunkParity) * j;
        BCH_8bits_m13(data, data + kChunkData, kChunkData * j);
    }
}

const u8* BBMgr_GMPF_NFC_IMX28_BBT::LastParity(const u8* page) const {
    const u32 chunks = m_page_sz_bytes / kChunkData;
    return page + kMetaBytes + (kChunkData + kChunkParity) * (chunks - 1) + kChunkData;
}

void BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(const u8* data, u8* out, u32 offset, u32 count) {
    u32 sum = 0;
    for (u32 k = 0; k < count; ++k) sum += data[offset + k];
    StoreLE32(out, ~sum);
    if (m_dwDebugLevel >= 2)
        Post("CheckSum32 : %4x %2x %2x %2x %2x ", static_cast<unsigned>(~sum), out[0], out[1], out[2], out[3]);
    if (m_dwDebugLevel > 2)
        for (u32 p = 0; p < count; p += 10) {
            u8 b[16];
            for (u32 k = 0; k < 16; ++k) b[k] = p + k < count ? data[offset + p + k] : 0;
            Post("Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x", 0u, b[0], b[1],
                 b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        }
}

u8 BBMgr_GMPF_NFC_IMX28_BBT::FcbCode(u8 d) {
    auto parity = [d](u8 mask) {
        u8 v = static_cast<u8>(d & mask);
        v ^= v >> 4;
        v ^= v >> 2;
        v ^= v >> 1;
        return static_cast<u8>(v & 1);
    };
    return static_cast<u8>(parity(0x6C) | parity(0xB6) << 1 | parity(0xE3) << 2 | parity(0x99) << 3 |
                           parity(0x5F) << 4);
}

void BBMgr_GMPF_NFC_IMX28_BBT::SwapEndianBuff(u8* data, u32 count) { SwapBytePairs(data, count & ~1u); }

void BBMgr_GMPF_NFC_IMX28_BBT::Flexmemcpy(u8* dst, const u16* src, u32 count, u32 width) {
    if (width == 0) width = 8 * m_dev_word_size;
    if (count == 0) count = m_mainarea_sz + m_spare_sz;
    if (width == 16) {
        for (u32 i = 0; i < count; ++i) StoreBE16(dst + 2 * i, src[i]);
    } else if (width == 8) {
        for (u32 i = 0; i < count; ++i) dst[i] = static_cast<u8>(src[i]);
    } else {
        ThrowError(553, __LINE__, __FILE__, "Flexmemcpy Error\n");
    }
}

// ------------------------------------------------------------ Initialize

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
    FlashProgAPI* host = m_api_p;
    const u32 d = m_dev_blocks;
    const u32 q = m_page_sz_bytes;
    u32 v = 0;
    // Absent, or any nonzero value: every used partition from its start.
    m_dwBBTEnabled = host->SFValueGet("BBT Enabled", &v) ? (v ? 1 : 0) : 1;
    m_dwDebugLevel = host->SFValueGet("Debug Messages in Eventlog", &v) ? v : 1;
    m_dwFWStartBlock = host->SFValueGet("iMX FW Starting Block #", &v) ? v : 8;
    m_dwDBBTCreate = host->SFValueGet("iMX DBBT Create?", &v) ? v : 0;
    m_dwFCBCopies = host->SFValueGet("iMX FCB Copies", &v) ? v : 4;
    m_dwDBBTCopies = host->SFValueGet("iMX DBBT Copies (if enabled)", &v) ? v : 4;
    m_dwChipIDProgramming = host->SFValueGet("ChipID-Programming", &v) ? v : 0;
    m_dwChipIDBlock = host->SFValueGet("ChipID-Sector", &v) ? v : 4096;
    std::memset(m_Signature, 0xFF, sizeof m_Signature);
    char* text = nullptr;
    if (host->SFStringGet("SIGNATURE", &text) && text) {
        // A shorter value leaves the rest of the signature 0xFF.
        size_t length = strnlen(text, sizeof m_Signature);
        std::memcpy(m_Signature, text, length);
        if (static_cast<u8>(text[0]) != 0xFF)
            Post("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x", static_cast<int>(m_dwChipIDBlock),
                 m_Signature[0], m_Signature[1], m_Signature[2], m_Signature[30]);
        host->MemBufFree(text);
        m_dwChipIDProgramming = 2;
    }
    Post("BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d", __DATE__, __TIME__,
         static_cast<int>(m_dwFWStartBlock), static_cast<unsigned>(m_dwFCBCopies), static_cast<unsigned>(m_dwDBBTCopies),
         static_cast<unsigned>(m_dwDBBTCreate), static_cast<int>(m_dwChipIDProgramming),
         static_cast<int>(m_dwChipIDBlock), static_cast<int>(m_dwDebugLevel));

    BadBlockMgr::Initialize();
    // The FCB's code bytes and every chunk with its parity must lie inside
    // the page.
    if (q < 1036 || kMetaBytes + (kChunkData + kChunkParity) * (q / kChunkData) > q)
        ThrowError(552, __LINE__, __FILE__, "Page form not supported: FCB or coded chunks outside the page");
    SetUpEncoder();

    for (u8*& page : m_pPageBuf)
        if (!page) page = static_cast<u8*>(HostBuf(q, "Malloc is not successful.", __LINE__));
    if (!m_pWindowPage) m_pWindowPage = static_cast<u8*>(HostBuf(q, "Malloc is not successful.", __LINE__));
    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<u8*>(HostBuf(d ? d : 1, "Malloc is not successful.", __LINE__));
    std::memset(m_BadBlockInfo_p, 0, d);

    for (int j = 0; j < kPartitions; ++j) {
        m_szPartStartName[j] = kStartNames[j];
        m_szPartEndName[j] = kEndNames[j];
        m_szPartLengthName[j] = kLengthNames[j];
    }
    for (int j = 0; j < kPartitions; ++j) {
        SFValueGetPrivate(m_szPartStartName[j], &m_dwPartStart[j], __LINE__, __FILE__);
        SFValueGetPrivate(m_szPartEndName[j], &m_dwPartEnd[j], __LINE__, __FILE__);
        SFValueGetPrivate(m_szPartLengthName[j], &m_dwPartLength[j], __LINE__, __FILE__);
        const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j], length = m_dwPartLength[j];
        m_dwPartSize[j] = end - start + 1;
        // A used partition is checked whatever its End says.
        if (end == kNone && !IsPartitionUsed(j)) continue;
        if (end > d) {
            Post("Partition Table Error: Partition End Address exceeds device size %x  %d %d ", j, static_cast<int>(d),
                 static_cast<int>(end));
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
        }
        if (end < start) {
            Post("Partition Table Error: Partition Start address exceeds end address %x  %d %d %d", j,
                 static_cast<int>(d), static_cast<int>(start), static_cast<int>(end));
            ThrowError(553, __LINE__, __FILE__, "Partition Start address exceeds end address.");
        }
        if (m_dwPartSize[j] < length) {
            Post("Partition Table Error: Partition length exceeds partition size %x  %d %d %d", j, static_cast<int>(d),
                 static_cast<int>(start), static_cast<int>(end));
            ThrowError(553, __LINE__, __FILE__, "Partition length exceeds partition size.");
        }
        if (j > 0 && start <= m_dwPartEnd[j - 1]) ThrowError(553, __LINE__, __FILE__, "Partition overlap.");
    }
    max_partitions = 0;
    for (int j = 0; j < kPartitions; ++j)
        if (IsPartitionUsed(j)) max_partitions = static_cast<u32>(j) + 1;
    if (max_partitions == 0) ThrowError(553, __LINE__, __FILE__, "No partition used in the partition table.");

    for (u32 b = 0; b < d; ++b) host->BlockEnableSet(1, b, 0);
    for (u32 k = 0; k + 1 < max_partitions + m_dwBBTEnabled; ++k)
        for (u32 i = 0; i < m_dwPartLength[k]; ++i) host->BlockEnableSet(1, m_dwPartStart[k] + i, 1);
    if (!m_dwBBTEnabled) {
        const u32 last = max_partitions - 1;
        for (u32 i = 0; i < m_dwPartLength[last]; ++i) host->BlockEnableSet(1, m_dwPartEnd[last] - i, 1);
    }
    if (m_dwChipIDProgramming) {
        if (m_dwChipIDBlock >= d) ThrowError(553, __LINE__, __FILE__, "ChipID-Sector exceeds device size.");
        host->BlockEnableSet(1, m_dwChipIDBlock, 1);
        Post("iMX28 - Enabled CHIP_ID Block: %d", static_cast<int>(m_dwChipIDBlock));
    }
    host->BlockEnableCommit();

    for (u32*& map : m_pdwBlockMap) {
        if (map) continue;
        map = static_cast<u32*>(HostBuf(4 * (d ? d : 1), "Malloc is not successful.", __LINE__));
        for (u32 b = 0; b < d; ++b) map[b] = b;
    }

    if (!m_pSpecialBBmark) {
        m_pSpecialBBmark = static_cast<u16*>(host->MemBufGet(128));
        if (m_pSpecialBBmark) {
            std::memset(m_pSpecialBBmark, 0, 128);
            m_pSpecialBBmark[63] = 15;
            u32 valid = 0, offset = 0, masks = 0;
            host->SFValueGet("Special BB Mark Valid", &valid);
            host->SFValueGet("Bad Block Marker Offset", &offset);
            host->SFValueGet("Bad Block Mark Masks", &masks);
            if (valid && offset >= 63) ThrowError(553, __LINE__, __FILE__, "Bad Block Marker Offset exceeds the mark table.");
            u16* t = m_pSpecialBBmark;
            if (m_data_width == 8) {
                if (m_mainarea_sz == 512)
                    t[5] = 3;
                else
                    t[0] = 3;
                if (valid) t[offset] = 3;
            } else if (m_data_width == 16) {
                const bool small = m_mainarea_sz == 256;
                t[0] = 1;
                if (small) t[5] = 1;
                if (valid) {
                    t[offset] = 1;
                    if (masks == 1 || masks == 2) {
                        const u16 kind = masks == 1 ? 3 : 5;
                        t[offset] = t[0] = kind;
                        if (small) t[5] = kind;
                    }
                }
            } else {
                ThrowError(553, __LINE__, __FILE__, "device data width specified nither 16 nor 8!?");
            }
        }
    }
}

// ------------------------------------------------------------------ maps

int BBMgr_GMPF_NFC_IMX28_BBT::PartitionOf(u32 block) const {
    for (u32 j = 0; j < max_partitions; ++j)
        if (IsPartitionUsed(static_cast<int>(j)) && block >= m_dwPartStart[j] && block <= m_dwPartEnd[j])
            return static_cast<int>(j);
    return -1;
}

// The blocks programmed in partition j: its first Length blocks, or with
// "BBT Enabled" 0 the last used partition's top Length blocks.
bool BBMgr_GMPF_NFC_IMX28_BBT::Enabled(int j, u32 block) const {
    if (m_dwChipIDProgramming && block == m_dwChipIDBlock) return true;
    const u32 length = m_dwPartLength[j];
    if (!m_dwBBTEnabled && static_cast<u32>(j) + 1 == max_partitions)
        return block <= m_dwPartEnd[j] && m_dwPartEnd[j] - block < length;
    return block >= m_dwPartStart[j] && block - m_dwPartStart[j] < length;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::Listed(int socket, u32 block) const {
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k)
        if (m_BadBlkTable_p[socket][k].blk == block) return true;
    return false;
}

void BBMgr_GMPF_NFC_IMX28_BBT::MapPartitionUp(int s, int j, bool skips) {
    const BadBlkTable* list = m_BadBlkTable_p[s];
    const u32 n = m_BadBlkListed[s];
    const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
    u32* map = m_pdwBlockMap[s];
    u32 k = 0;
    while (k < n && list[k].blk < start) ++k;
    u64 p = start;
    for (u64 l = start; l <= end; ++l, ++p) {
        while (k < n && list[k].blk == p) {
            if (m_dwDebugLevel && !skips)
                Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", 4 - s, j,
                     static_cast<int>(k), static_cast<int>(l), static_cast<int>(p), static_cast<int>(end));
            ++k;
            if (skips) ++p;
        }
        // A place past the device stands at the partition's end.
        map[l] = p < m_dev_blocks ? static_cast<u32>(p) : end;
    }
}

// The mirror of the walk: from End downward, so the top blocks stay inside
// the partition and the blocks below absorb its bad blocks.
void BBMgr_GMPF_NFC_IMX28_BBT::MapPartitionDown(int s, int j) {
    const BadBlkTable* list = m_BadBlkTable_p[s];
    const s64 n = m_BadBlkListed[s];
    const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
    u32* map = m_pdwBlockMap[s];
    s64 k = n - 1;
    while (k >= 0 && list[k].blk > end) --k;
    s64 p = end;
    for (s64 l = end; l >= static_cast<s64>(start); --l, --p) {
        while (k >= 0 && static_cast<s64>(list[k].blk) == p) {
            --k;
            --p;
        }
        map[l] = p < 0 ? start : static_cast<u32>(p);
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::MapBlocks() {
    once = 0;
    programming = 0;
    const u32 d = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        for (u32 b = 0; b < d; ++b) map[b] = b;
        for (u32 j = 0; j < max_partitions; ++j) m_dwPartBadCnt[s][j] = 0;
        const int dut = static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1));
        for (u32 ju = 0; ju < max_partitions; ++ju) {
            const int j = static_cast<int>(ju);
            if (!IsPartitionUsed(j)) continue;
            const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
            u32 count = 0;
            for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
                if (m_BadBlkTable_p[s][k].blk >= start && m_BadBlkTable_p[s][k].blk <= end) ++count;
            m_dwPartBadCnt[s][j] = count;
            bool reported = false;
            if (j >= 2 && count > m_dwPartSize[j] - m_dwPartLength[j]) {
                Post("Not enough blocks in partition %d on DUT%d \n", j, dut);
                reported = true;
            } else if (j < 2 && count >= m_dwPartSize[j]) {
                Post("Not enough good blocks in partition %d on DUT%d \n", j, dut);
                reported = true;
            }
            if (reported) m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
            if (end >= d) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
            if (static_cast<s32>(start) < 0) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: logBlock>=0");

            const bool skips = (j >= 2 && m_dwDBBTCreate) || (j >= 1 && !m_dwDBBTCreate);
            if (skips && !m_dwBBTEnabled && ju + 1 == max_partitions)
                MapPartitionDown(s, j);
            else
                MapPartitionUp(s, j, skips);

            // A programmed block whose place left its partition would land on
            // another partition's block: it gets no page on this socket.
            for (u32 l = start; l <= end; ++l) {
                if (!Enabled(j, l) || (map[l] >= start && map[l] <= end)) continue;
                map[l] |= kNoPage;
                if (!reported) {
                    Post("Not enough blocks in partition %d on DUT%d \n", j, dut);
                    m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1);
                    reported = true;
                }
            }
        }
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::PrintPartitionTable(int s, int j) {
    if (j == 0) Post("Skt P StartB EndB Size BB");
    if (IsPartitionUsed(j))
        Post("%3X %1X %4d %4d %4d %4d", 4 - s, j, static_cast<int>(m_dwPartStart[j]), static_cast<int>(m_dwPartEnd[j]),
             static_cast<int>(m_dwPartLength[j]), static_cast<int>(m_dwPartBadCnt[s][j]));
}

void BBMgr_GMPF_NFC_IMX28_BBT::PrintMappedBlocks(int s) {
    if (!m_pdwBlockMap[s]) return;
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        if (b >= m_dev_blocks) continue;
        const u32 m = m_pdwBlockMap[s][b] & ~kNoPage;
        if (m != b)
            Post("SKT:%d, Blocks mapped %d --> %d", 4 - s, static_cast<int>(b), static_cast<int>(m));
        else if (m_dwDebugLevel >= 2)
            Post("SKT:%d, Blocks mapped %d --> Not used", 4 - s, static_cast<int>(b));
    }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    MapBlocks();
    // The DBBT list holds 126 entries: a socket with more is not served.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bTooManyForDBBT[s] = m_dwDBBTCreate && m_BadBlkListed[s] > kMaxDbbtEntries;
        if (!m_bTooManyForDBBT[s]) continue;
        snprintf(m_szMsg, sizeof m_szMsg, "Too many bad blocks for the DBBT on DUT%d: %d, at most %d",
                 static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)), static_cast<int>(m_BadBlkListed[s]),
                 static_cast<int>(kMaxDbbtEntries));
        result |= SocketFailReport(m_api_p, s, m_szMsg);
    }
    const u16 active = ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
        if (active & (1u << s))
            for (u32 j = 0; j < max_partitions; ++j) PrintPartitionTable(s, static_cast<int>(j));
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
    return result;
}

void BBMgr_GMPF_NFC_IMX28_BBT::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical > m_dev_blocks - 1) ThrowError(552, __LINE__, __FILE__, "Wrong Block # Passed In");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] & ~kNoPage : logical;
}

u32 BBMgr_GMPF_NFC_IMX28_BBT::NumBlocksProgGet() { return m_dev_blocks; }
u32 BBMgr_GMPF_NFC_IMX28_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }
int BBMgr_GMPF_NFC_IMX28_BBT::HasSpecialBBmark() { return 1; }
u16* BBMgr_GMPF_NFC_IMX28_BBT::GetSpecialBBmark() { return m_pSpecialBBmark; }
int BBMgr_GMPF_NFC_IMX28_BBT::GetNumBlocksPreProg() { return 0; }
int BBMgr_GMPF_NFC_IMX28_BBT::BBMDisturbBlankCheck() { return 1; }
int BBMgr_GMPF_NFC_IMX28_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

// ----------------------------------------------------------------- pages

void BBMgr_GMPF_NFC_IMX28_BBT::FcbCheck(u32 block, u32 page, const u8* image) {
    const u32 q = m_page_sz_bytes;
    u8 sum[4];
    ComputeCheckSum_IMX28(image, sum, 16, 508);
    if (std::memcmp(sum, image + 12, 4) != 0) return;
    programming = 1;
    Post("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.", static_cast<int>(block),
         static_cast<int>(page), static_cast<unsigned>(q), sum[0], sum[1], sum[2], sum[3]);
    for (u32 i = 0; i < 512; ++i) {
        const u8 code = FcbCode(image[12 + i]);
        if (code == image[524 + i]) continue;
        Post("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!", static_cast<int>(block),
             static_cast<int>(page), static_cast<unsigned>(q), image[524 + i], code);
        ThrowError(552, __LINE__, __FILE__, "FCB ECC error in Image!");
    }
    Post("FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.", static_cast<int>(block),
         static_cast<int>(page), static_cast<unsigned>(q));
}

void BBMgr_GMPF_NFC_IMX28_BBT::BuildDbbtPages(u32 block, u32 page, u8** data) {
    const u32 q = m_page_sz_bytes;
    const u8* image = data[0];
    for (u8* buffer : m_pPageBuf) std::memcpy(buffer, image, q);
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Never a list cut short, whether the host dropped the socket or not.
        if (m_bTooManyForDBBT[s]) {
            data[s] = nullptr;
            continue;
        }
        if (!(active & (1u << s))) continue;
        u8* buf = m_pPageBuf[s];
        const u32 n = m_BadBlkListed[s];
        bool built = false;
        if (page == 0 && std::memcmp(buf + 14, kDbbtTag, 4) == 0) {
            StoreLE32(buf + 22, n);
            StoreLE32(buf + 26, n * 4 / 2048 + 1);
            ComputeCheckSum_IMX28(buf, buf + 10, 14, 508);
            CodeChunks(buf);
            const u8* e = LastParity(buf);
            if (!once) {
                once = 1;
                Post("DBBT Blk:%d P:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
                     static_cast<int>(block), static_cast<int>(page), buf[10], buf[11], buf[12], buf[13], e[0], e[1],
                     e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12]);
            }
            // The encoder against its own reference: a chunk of 512 x 0xFF.
            u8 ones[kChunkData + kMetaBytes], ref[kChunkParity];
            std::memset(ones, 0xFF, sizeof ones);
            BCH_8bits_m13(ones + kMetaBytes, ref, kChunkData);
            static const u8 kRef[6] = {0x08, 0x75, 0x8B, 0x58, 0xDB, 0x52};
            if (std::memcmp(ref, kRef, 3) != 0 || std::memcmp(ref + 10, kRef + 3, 3) != 0)
                ThrowError(552, __LINE__, __FILE__, "DBBT->ECC Generation error!");
            built = true;
        } else if (page == 4 && n > 0) {
            std::memset(buf, 0, q);
            buf[m_mainarea_sz] = 0xFF;
            std::memset(buf + 1, 0xFF, 9);
            StoreLE32(buf + 10, 0);
            StoreLE32(buf + 14, n);
            for (u32 k = 0; k < n; ++k) StoreLE32(buf + 18 + 4 * k, m_BadBlkTable_p[s][k].blk);
            CodeChunks(buf);
            built = true;
        }
        if (built && m_dev_word_size == 2) SwapEndianBuff(buf, q);
        data[s] = buf;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::BuildChipIdPage(u32 block, u32 page, u8** data) {
    const u32 q = m_page_sz_bytes;
    Post("CHIP-ID - blk: %d %d %x %x %x", static_cast<int>(block), static_cast<int>(m_dwChipIDProgramming),
         m_Signature[0], m_Signature[1], m_Signature[2]);
    const u8* window = data[0];
    for (u8* buffer : m_pPageBuf) std::memcpy(buffer, window, q);
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        u8* buf = m_pPageBuf[s];
        if (!(m_Signature[0] == 0xFF && m_Signature[1] == 0xFF)) std::memcpy(buf, m_Signature, sizeof m_Signature);
        bool blank = true;
        for (u32 k = 0; k < 32; ++k) blank = blank && buf[k] == 0xFF;
        if (!blank) {
            Post("CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X", static_cast<int>(block),
                 static_cast<int>(page), 10, buf[0], buf[1], buf[2], buf[3]);
            std::memmove(buf + 10, buf, 32);
            std::memset(buf, 0xFF, 10);
            CodeChunks(buf);
            ++once;
            const u8* e = LastParity(buf);
            Post("CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  "
                 "%2X%2X%2X%2X %2X ",
                 static_cast<int>(block), static_cast<int>(page), buf[10], buf[11], buf[12], buf[13], buf[14], buf[15],
                 buf[16], buf[17], buf[18], buf[19], buf[20], buf[21], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7],
                 e[8], e[9], e[10], e[11], e[12]);
            if (m_dev_word_size == 2) SwapEndianBuff(buf, q);
        }
        data[s] = buf;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    const u32 q = m_page_sz_bytes;
    mode = DATA_MODE_COMMON;
    // The one-page window is the CHIP-ID page's; without CHIP-ID programming
    // the block is an ordinary one.
    if (block != m_dwChipIDBlock || !m_dwChipIDProgramming) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    } else {
        const u64 window = info.end_data_p >= info.beg_data_p ? u64(info.end_data_p - info.beg_data_p) + 1 : 0;
        if (window > q) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: img_page_sz <= m_page_sz_bytes");
        if (info.num_sectors != 1) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: img_page_info.num_sectors == 1");
        u8* source = info.beg_data_p;
        // A window shorter than a page is handed out as a whole page.
        if (window < q && m_pWindowPage) {
            std::memset(m_pWindowPage, 0xFF, q);
            if (window) std::memcpy(m_pWindowPage, info.beg_data_p, static_cast<size_t>(window));
            source = m_pWindowPage;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = source;
    }

    if (block >= m_dwFWStartBlock) {
        if (block == m_dwChipIDBlock && page == 0 && programming && m_dwChipIDProgramming) {
            mode = DATA_MODE_PER_SOCKET;
            BuildChipIdPage(block, page, data);
        }
    } else {
        if (block >= m_dwFCBCopies) {
            if (m_dwDBBTCreate && (page == 0 || page == 4)) {
                mode = DATA_MODE_PER_SOCKET;
                BuildDbbtPages(block, page, data);
            }
        } else if (block == 0 && page == 0) {
            FcbCheck(block, page, data[0]);
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!Listed(s, block)) continue;
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
            if (m_dwDebugLevel && page == 0)
                Post("PageDataGet-Device bad block igored DUT %x block: %x", 4 - s, static_cast<unsigned>(block));
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (block < m_dev_blocks && m_pdwBlockMap[s] && (m_pdwBlockMap[s][block] & kNoPage)) {
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
        }
}

// ------------------------------------------------------------- read-back

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
    m_nDBBTFound = -1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwDBBTCount[s] = 0;
        m_bDBBTListFound[s] = false;
    }
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableGetNumPages() { return 25; }

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 24) return 0;
    page = index % 5;
    block = 4 + index / 5;
    if (m_dwDebugLevel > 2) Post("TableQuery  pI, bchkI, pchkI  %d %d %d", index, block, page);
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableAnalyzeResult(int index, u16** data) {
    if (m_dwDebugLevel && index == 0)
        Post("Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", index, 25, static_cast<unsigned>(m_mainarea_sz));
    if (m_dwDebugLevel > 2 && index < 10)
        Post("Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X", index, static_cast<unsigned>(m_dev_blocks),
             static_cast<unsigned>(m_mainarea_sz));
    if (index < 0 || index > 24) return 0;
    const u16 active = ActiveDUTMaskGet();
    // A list longer than the DBBT or the bad-block list can hold is not one.
    const u32 capacity = m_blk_bad_max + 1 < kMaxDbbtEntries ? m_blk_bad_max + 1 : kMaxDbbtEntries;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data[s] || !m_pPageBuf[s] || !m_BadBlockInfo_p) continue;
        u8* buf = m_pPageBuf[s];
        Flexmemcpy(buf, data[s], m_mainarea_sz + m_spare_sz, 0);
        BBMgr_SwapEndian(buf, 0, nullptr, 0);
        if (m_dwDebugLevel > 1)
            Post("Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x", 4 - s, index,
                 static_cast<unsigned>(m_mainarea_sz), active, s, 14, buf[14], buf[15], buf[16], buf[17]);
        if (m_dwDBBTCount[s] == 0) {
            if (std::memcmp(buf + 14, kDbbtTag, 4) == 0) {
                const u32 n = LoadLE32(buf + 22);
                if (m_dwDebugLevel && index < 5)
                    Post("DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x", 4 - s, index, 22,
                         static_cast<unsigned>(n));
                m_dwDBBTCount[s] = n;
                ++m_nDBBTFound;
            }
            continue;
        }
        if (m_dwDebugLevel > 1)
            Post("Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ", 4 - s, index,
                 static_cast<unsigned>(m_dwDBBTCount[s]), buf[14], buf[15], buf[16], buf[17]);
        const u32 count = LoadLE32(buf + 14);
        if (count != m_dwDBBTCount[s] || count > capacity) continue;
        m_BadBlkListed[s] = count;
        m_bDBBTListFound[s] = true;
        Post("DBBT-Table found in Dut: %d  indx: %d  BB Count: %x", 4 - s, index, static_cast<unsigned>(count));
        for (u32 k = 0; k < count; ++k) {
            const u32 b = LoadLE32(buf + 18 + 4 * k) & 0xFFFF;
            if (b < m_dev_blocks) m_BadBlockInfo_p[b] = static_cast<u8>(m_BadBlockInfo_p[b] | (1u << s));
            if (m_dwDebugLevel > 1)
                Post("  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d", 4 - s, static_cast<unsigned>(k),
                     static_cast<int>(count), static_cast<int>(b), static_cast<int>(b >> 8));
        }
    }
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_GetBadBlockInfo(u8* info) {
    if (!info || m_nDBBTFound == -1 || !m_BadBlockInfo_p) return 0;
    const u16 active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        // A header naming bad blocks whose list was not found is no table.
        if (m_dwDBBTCount[s] != 0 && m_bDBBTListFound[s]) continue;
        Post("Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x", 4 - s, 1u << s, m_nDBBTFound);
        m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0x4242, 1);
    }
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

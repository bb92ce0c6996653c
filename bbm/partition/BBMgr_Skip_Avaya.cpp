// Scheme 267: a whole-device image of contiguous partitions written by
// plain skipping from block 0, page 0 of block 0 replaced on each socket by
// a header page giving where nine named partitions lie on that socket's
// device, its main area coded by the GF(2^13) BCH code correcting 8 bits.
#include <cstdio>
#include <cstring>

#include "BBMgr_Skip.h"
#include "BCH.h"
#include "PartitionModel.h"
#include "SkipVariantHelpers.h"
#include "bytes.h"
#include "dbgprintf.h"

class BBMgr_Skip_Avaya : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_Avaya(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
          m_dwPartStart(),
          m_dwPartEnd(),
          m_dwPartLength(),
          m_pHeadPage(),
          m_blocksize(0),
          m_dwPartTail(),
          m_pHeadTable(nullptr) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Avaya>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_Avaya() noexcept(false) override;

private:
    static const u32 kHeaderBytes = 428;
    static const u32 kEntries = 9;
    static const u32 kMagic = 0xB005F1AD;
    static const u32 kTableBytes = 1812;
    static const u32 kParityBytes = 13;
    void BuildHeader(int s);

    u32 m_dwPartStart[16];
    u32 m_dwPartEnd[16];
    u32 m_dwPartLength[16];
    u8* m_pHeadPage[MAX_SOCKET_NUM];
    u32 m_blocksize;
    u32 m_dwPartTail[16];
    u8* m_pHeadTable;
};

BB_SCHEME_REGISTRATION(267, "Skip Avaya", BBMgr_Skip_Avaya::Construct);

BBMgr_Skip_Avaya::~BBMgr_Skip_Avaya() noexcept(false) {
    for (u8*& page : m_pHeadPage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    if (m_pHeadTable) m_api_p->MemBufFree(m_pHeadTable);
    m_pHeadTable = nullptr;
}

void BBMgr_Skip_Avaya::Initialize() {
    BadBlockMgr::Initialize();
    for (u32 j = 0; j < 16; ++j) {
        char name[40];
        m_dwPartStart[j] = m_dwPartEnd[j] = PART_UNUSED;
        m_dwPartLength[j] = 0;
        snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(j + 1));
        m_api_p->SFValueGet(name, &m_dwPartStart[j]);
        snprintf(name, sizeof name, "QMP Partition %d End", static_cast<int>(j + 1));
        m_api_p->SFValueGet(name, &m_dwPartEnd[j]);
        snprintf(name, sizeof name, "QMP Partition %d Length", static_cast<int>(j + 1));
        m_api_p->SFValueGet(name, &m_dwPartLength[j]);
    }
    u32 size[16] = {};  // the gap rule reads only Start and Length
    PartitionModel(this, m_api_p, m_dev_blocks, {m_dwPartStart, m_dwPartEnd, m_dwPartLength, size, 16})
        .DisableGaps(m_dwPartTail, GapOptions());
    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", m_blocksize);
    m_api_p->BlockEnableSet(1, 0, 1);
    m_api_p->BlockEnableCommit();
    for (u32 j = 0; j + 1 < 16 && m_dwPartStart[j] != PART_UNUSED; ++j) {
        if (m_dwPartStart[j + 1] == PART_UNUSED || m_dwPartStart[j + 1] == m_dwPartEnd[j] + 1) continue;
        char msg[128];
        m_api_p->EvtLogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
        snprintf(msg, sizeof msg, "Partition %d start %d not contiguous with Parition %d end %d\n",
                 static_cast<int>(j + 1), static_cast<int>(m_dwPartStart[j + 1]), static_cast<int>(j),
                 static_cast<int>(m_dwPartEnd[j]));
        m_api_p->EvtLogPost(msg);
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    // The header describes nine partitions inside the device; a missing
    // End or one below its Start would translate past the device or wrap
    // the spans, so such a job stops before any scan.
    for (u32 j = 0; j < kEntries; ++j) {
        if (m_dwPartStart[j] == PART_UNUSED || m_dwPartEnd[j] >= m_dev_blocks || m_dwPartEnd[j] < m_dwPartStart[j]) {
            ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        }
    }
    // Four 512-byte quarters of the main area, each parity 13 bytes from
    // spare byte 3 of its quarter of the spare area.
    if (m_mainarea_sz_bytes < 2048 || m_spare_sz_bytes < 64) {
        ThrowError(553, __LINE__, __FILE__, "Header page needs a page of 2048 + 64 bytes or more.");
        return;
    }
    if (!m_pHeadTable) {
        m_pHeadTable = static_cast<u8*>(
            SchemeMemBufGet(m_api_p, kTableBytes, "Allocation of partition headers Failed.", __LINE__, __FILE__));
        if (!m_pHeadTable) return;
        std::memset(m_pHeadTable, 0, MAX_SOCKET_NUM * kHeaderBytes);
    }
    for (u8*& page : m_pHeadPage) {
        if (page) continue;
        page = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_full_page_sz_bytes + 100,
                                                "Allocation of header pages Failed.", __LINE__, __FILE__));
        if (!page) return;
        std::memset(page, 0xFF, m_full_page_sz_bytes + 100);
    }
}

int BBMgr_Skip_Avaya::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0 && m_pHeadTable)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildHeader(s);
    return result;
}

void BBMgr_Skip_Avaya::BuildHeader(int s) {
    static const char* const kNames[kEntries] = {"boot1", "boot2", "ctrl", "nvdata", "k0",
                                                 "k1",    "root0", "root1", "AvayaFS"};
    u8* h = m_pHeadTable + s * kHeaderBytes;
    std::memset(h, 0, kHeaderBytes);
    StoreLE32(h, kMagic);
    StoreLE32(h + 4, kEntries);
    u32 start = 0, span = 0;
    for (u32 k = 0; k < kEntries; ++k) {
        u32 physical[MAX_SOCKET_NUM];
        BlockNumTranslate(m_dwPartEnd[k], physical);
        const u32 end = physical[s];
        if (k == 0) {
            BlockNumTranslate(m_dwPartStart[0], physical);
            start = m_blocksize * physical[s];
            span = m_blocksize * (end - physical[s] + 1);
        } else {
            start += span;
            span = m_blocksize * (end - start / m_blocksize + 1);
        }
        u8* e = h + 8 + 28 * k;
        StoreLE32(e, start);
        StoreLE32(e + 4, m_blocksize * m_dwPartLength[k]);
        StoreLE32(e + 8, span);
        std::memcpy(e + 12, kNames[k], std::strlen(kNames[k]));
    }
}

void BBMgr_Skip_Avaya::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page != 0 || !m_pHeadTable) return;
    mode = DATA_MODE_PER_SOCKET;
    const u32 quarter = m_mainarea_sz_bytes / 4, spareQuarter = m_spare_sz_bytes / 4;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_pHeadPage[s];
        data[s] = out;
        if (!out) continue;
        std::memset(out, 0xFF, m_full_page_sz_bytes);
        std::memcpy(out, m_pHeadTable + s * kHeaderBytes, kHeaderBytes);
        u8* spare = out + m_mainarea_sz_bytes;
        spare[1] = 0x85;
        spare[2] = 0x19;
        for (u32 q = 0; q < 4; ++q)
            BCH_8bits_m13(out + q * quarter, spare + q * spareQuarter + 3);
    }
}

#include "BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "BCH.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(177, "Skip_MX51", BBMgr_Skip_MX51::Construct);

namespace {

const u8 kBadtTag[4] = {0x42, 0x41, 0x44, 0x54};
const u32 kCodedBytes = 524;

}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS)
    : MxBootAreaScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_Skip_MX51", kCopyBytes, 26, 4), m_pSpecialBBmark(nullptr),
      m_dwBadtBlock(kNoBadtBlock), m_pPageBuf() {
    dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_dwMainBytes), static_cast<int>(m_dwSpareBytes));
    u32 v = 0;
    if (m_api_p && m_api_p->SFValueGet("Bad Block Marker Offset", &v) && (v == 0 || v == 2 || v == 3)) {
        if (m_mainarea_sz != 4096) ThrowError(553, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = v == 0 ? 0 : v == 2 ? 96 : 183;
    }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() noexcept(false) {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    for (u8*& page : m_pPageBuf) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    if (m_pSpecialBBmark) m_api_p->MemBufFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(const u8* data, u8* parity) {
    static const BCH code(13, 0x201B, 8, 8 * kCodedBytes);
    // The message: 262 little-endian words, most significant bit first,
    // every bit complemented.
    u8 message[kCodedBytes];
    for (u32 i = 0; i < kCodedBytes; i += 2) {
        message[i] = static_cast<u8>(~data[i + 1]);
        message[i + 1] = static_cast<u8>(~data[i]);
    }
    u8 r[13];
    code.Remainder(message, kCodedBytes, BCH::MSB_FIRST, r);
    // V = P x 256 + 0xFF, P the complemented remainder: byte j of V is
    // 0xFF for j = 0, else ~r[13 - j]; stored as seven words, the most
    // significant first, each low byte first.
    auto v = [&r](u32 j) { return j == 0 ? u8(0xFF) : static_cast<u8>(~r[13 - j]); };
    for (u32 w = 0; w < 7; ++w) {
        parity[2 * w] = v(12 - 2 * w);
        parity[2 * w + 1] = v(13 - 2 * w);
    }
}

void BBMgr_Skip_MX51::CheckPageForm() {
    if (m_dwMainBytes == 4096 && m_dwSpareBytes == 224) return;
    dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
    ThrowError(40, __LINE__, __FILE__, nullptr);
}

bool BBMgr_Skip_MX51::CompareWordOutOfWorkspace(u32 word, u32 offset) {
    u8 bytes[4];
    StoreLE32(bytes, word);
    return std::memcmp(bytes, m_pWorkSpace + offset, 4) == 0;
}

void BBMgr_Skip_MX51::CheckSignature() {
    if (CompareWordOutOfWorkspace(0x400DB1B1u, 0)) return;
    m_api_p->EvtLogPost("Wrong DPS Signature in data file");
    dbgprintf("Wrong DPS Signature.\n");
    ThrowError(40, __LINE__, __FILE__, nullptr);
}

void BBMgr_Skip_MX51::InitializeMore() {
    m_dwBadtBlock = kNoBadtBlock;
    for (int j = 1; j < kEntries; ++j)
        if (m_Entries[j].block == 0 && m_Entries[j - 1].block != 0) m_dwBadtBlock = m_Entries[j - 1].block;
    if (!m_pSpecialBBmark) {
        m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(2 * kMarkEntries));
        if (m_pSpecialBBmark) {
            u16* t = m_pSpecialBBmark;
            for (u32 k = 0; k < kMarkEntries; ++k) t[k] = 0;
            t[kMarkEntries - 1] = 15;
            u16 kind = 0;
            if (m_dev_word_size == 1)
                kind = 3;
            else if (m_dev_word_size == 2)
                kind = 1;
            else
                ThrowError(553, __LINE__, __FILE__, "device data width specified neither 16 nor 8!?");
            t[0] = kind;
            u32 valid = 0, offset = 0;
            m_api_p->SFValueGet("Special BB Mark Valid", &valid);
            m_api_p->SFValueGet("Bad Block Marker Offset", &offset);
            if (valid) {
                if (offset >= kMarkEntries - 1)
                    ThrowError(553, __LINE__, __FILE__, "Bad Block Marker Offset exceeds the mark table.");
                t[offset] = kind;
            }
        }
    }
    for (u8*& page : m_pPageBuf)
        if (!page) {
            page = static_cast<u8*>(m_api_p->MemBufGet(m_dwPageBytes));
            if (!page) ThrowError(553, __LINE__, __FILE__, "No Enough memory allocated\n");
        }
}

void BBMgr_Skip_MX51::PatchCopy(u8* copy) {
    StoreLE32(copy + 40, 0xCB000002u);
    StoreLE32(copy + 56, 1);
    StoreLE32(copy + 60, 1);
}

// Chunks 0 and 1 of page 0.
void BBMgr_Skip_MX51::AddCopyCodes(u8* copy) {
    for (u32 c = 0; c < 2; ++c) ECC_Skip_MX51_14BYTE(copy + 538 * c, copy + 538 * c + kCodedBytes);
}

int BBMgr_Skip_MX51::HasSpecialBBmark() { return 1; }
u16* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_pSpecialBBmark; }

void BBMgr_Skip_MX51::BuildBadtPages(u8** data) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* buf = m_pPageBuf[s];
        std::memcpy(buf, data[s], m_dwPageBytes);
        const u32 n = m_BadBlkListed[s];
        if (n) {
            for (u32 k = 0; k < 4; ++k) {
                if (buf[k] == kBadtTag[k]) continue;
                char msg[48];
                snprintf(msg, sizeof msg, "BBT Signature is not correct in SKT%d",
                         static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
                m_api_p->EvtLogPost(msg);
                if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0, 1) == 0) return;
            }
            StoreLE32(buf + 4, n);
            for (u32 i = 0; i < n && 8 + 4 * i + 3 <= kCodedBytes - 1; ++i)
                StoreLE32(buf + 8 + 4 * i, m_BadBlkTable_p[s][i].blk);
            ECC_Skip_MX51_14BYTE(buf, buf + kCodedBytes);
        }
        data[s] = buf;
    }
}

void BBMgr_Skip_MX51::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!m_pWorkSpace) return;
    if (block >= m_dev_blocks - 4 && page < m_dwCopyPages) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = Copy(s) + page * m_dwPageBytes;
    } else if (block < m_dev_blocks - 4 && block == m_dwBadtBlock && page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        BuildBadtPages(data);
    }
}

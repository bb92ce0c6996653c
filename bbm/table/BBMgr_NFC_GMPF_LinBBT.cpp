#include "BBMgr_NFC_GMPF_LinBBT.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Bbt0Table.h"
#include "NfcEcc.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(160, "Multi-Partition w NFC an BBT", BBMgr_NFC_GMPF_LinBBT::Construct);

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_pTablePage(),
      m_bTableBuilt(),
      m_dwTableStart(0),
      m_pMarks(nullptr),
      m_szPartStartName(),
      m_szPartEndName(),
      m_szPartLengthName() {
    m_dwTableStart = m_dev_blocks;
    m_pMarks = new (std::nothrow) u16[64];
    if (!m_pMarks) return;
    const FixedMarks byte8{{0, 53, 0}, 2, 54}, word16{{0, 5, 0}, 2, 6};
    if (!FillFixedMarkTable(m_pMarks, 64, m_dev_word_size, byte8, word16))
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() noexcept(false) {
    delete[] m_pMarks;
    m_pMarks = nullptr;
    for (auto*& page : m_pTablePage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
}

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BadBlockMgr::Initialize();
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionModel model = Model();
    const PartitionNames names = PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName);
    for (u32 j = 0; j < 16; ++j) {
        model.ReadOne(j, names);
        if (m_dwPartEnd[j] != PART_UNUSED && m_dwPartEnd[j] > m_dev_blocks) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
    }
    EnableOptions enables;
    enables.checks = 0;
    // The host applies enables at a commit only.
    enables.commit = true;
    model.EnableDataBlocks(enables);
    // The table goes to the last used partition, none with partition 1 alone.
    m_dwTableStart = m_dev_blocks;
    for (u32 j = 0; j < 16; ++j)
        if (IsPartitionUsed(j)) m_dwTableStart = m_dwPartStart[j];
    if (IsPartitionUsed(0) && m_dwTableStart == m_dwPartStart[0]) m_dwTableStart = m_dev_blocks;
    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "No Enough memory allocated\n");
    for (auto& page : m_pTablePage)
        if (!page) page = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes, "No Enough memory allocated\n", __LINE__, __FILE__));
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logical, u32* physical, u32) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = logical < m_dev_blocks && m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] : PART_NO_BLOCK;
        if (physical[s] >= m_dev_blocks) {
            ThrowError(40, __LINE__, __FILE__, nullptr);
            return;
        }
    }
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || block < m_dwTableStart) return;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bTableBuilt[s] ? m_pTablePage[s] : nullptr;
}

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(int s) {
    u8* page = m_pTablePage[s];
    if (!page) return;
    std::memset(page, 0xFF, m_page_sz_bytes);
    static const u8 kWide[6] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01};
    if (m_dev_word_size == 1)
        std::memcpy(page + 512, kBbt0Main, 5);
    else if (m_dev_word_size == 2)
        std::memcpy(page + 512, kWide, 6);
    else
        dbgprintf("Not Supportted !!! \n");
    // Linear: the entries of blocks from 2048 on lie over the signature.
    WriteBbt0Entries(page, m_page_sz_bytes, m_BadBlkTable_p[s], m_BadBlkListed[s], Bbt0LinearPlace);
    NfcChunkParity(page, page + kNfcCodedBytes);
    dbgprintf("\n ECC for Socket# %d: ", 4 - s);
    for (int k = 0; k < kNfcParityBytes; ++k) dbgprintf("%02X ", page[kNfcCodedBytes + k]);
    m_bTableBuilt[s] = true;
}

int BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_bTableBuilt[s] = false;
        if (m_BadBlkListed[s] > m_blk_bad_max) {
            char line[96];
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(m_BadBlkListed[s]), static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)),
                          static_cast<int>(m_blk_bad_max));
            result |= SocketFailReport(m_api_p, s, line);
            continue;
        }
        BuildTablePage(s);
    }
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    return result | MapBlocks();
}

int BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
    PartitionRule rule;
    rule.message = "Not enough blocks in partition %d on DUT%d \n";
    return MapAll(OneRule(rule));
}

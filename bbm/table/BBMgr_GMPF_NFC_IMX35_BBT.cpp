#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstring>

#include "Bbt0Table.h"
#include "NfcEcc.h"

BB_SCHEME_REGISTRATION(220, "Generic MPF NFC BBT ECC", BBMgr_GMPF_NFC_IMX35_BBT::Construct);

namespace {

// Chunk 0's parity with all-0xFF main bytes and each signature.
const u8 kMainParity[kNfcParityBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kMirrorParity[kNfcParityBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

}  // namespace

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS)
    : Bbt0PartitionScheme(BB_SCHEME_CTOR_ARGS), m_dwBbtEnabled(0), m_dwDebugLevel(1) {}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    u32 bbt = 0;
    m_api_p->SFValueGet("BBT Enabled", &bbt);
    // Only 0 and 1 are defined; any other value keeps the image's pages too.
    m_dwBbtEnabled = bbt != 0;
    m_dwDebugLevel = 1;
    m_api_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
    Post("BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d", BuildDateText(), BuildTimeText(),
         static_cast<int>(bbt), static_cast<int>(m_dwDebugLevel));
    // The table page is four 528-byte chunks whose main areas hold 2048
    // table bytes.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        ThrowError(553, __LINE__, __FILE__, "Bad block manager supports only pages of 2048 + 64 bytes.");
        return;
    }
    if (m_dev_blocks > 8192) {
        ThrowError(553, __LINE__, __FILE__, "Bad block manager does not support tables of more than 8192 blocks.");
        return;
    }
    BadBlockMgr::Initialize();
    AllocTableBuffers("Malloc is not successful.");
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    ReadPartitions(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), PartitionChecks());

    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    const u32 ordinary = m_dwPartUsed + m_dwBbtEnabled - 1;
    for (u32 k = 0; k < ordinary && k < 16; ++k) {
        if (!IsPartitionUsed(k)) continue;
        for (u64 b = m_dwPartStart[k]; b < static_cast<u64>(m_dwPartStart[k]) + m_dwPartLength[k] && b < m_dev_blocks; ++b)
            m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
    }
    const int table = TablePartition();
    if (table >= 0) {
        u32 first = 1, last = 0;
        TableDataBlocks(static_cast<u32>(table), &first, &last);
        for (u64 b = first; b <= last && b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
    }
    m_api_p->BlockEnableCommit();

    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Malloc is not successful.");
    MarkTableSpec spec;
    spec.entries = 64;
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    spec.rule8 = Mark8Rule::FifthOrFirst;
    spec.widthError = "device data width specified nither 16 nor 8!?";
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::GetPreProgBlock(u32, u32* physical) {
    const u32 block = m_dev_blocks - 1;
    BlockNumTranslate(block, physical);
    Post("PreProgram (BB-table) Block # %d ", static_cast<int>(block));
    return block;
}

int BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    result = MapBlocks();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
        if (Active(s))
            for (u32 i = 0; i < m_dwPartUsed; ++i) PrintPartitionTable(s, i);
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s, false);
    return result;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_dev_blocks - 2 && block != m_dev_blocks - 1)) return;
    Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block), static_cast<int>(page),
         static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_dwBbtEnabled));
    if (m_dwBbtEnabled) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = ClearedTablePage(s);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Active(s)) ComputeTablePage(s, block);
    if (m_dwDebugLevel >= 1)
        Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), static_cast<int>(page),
             static_cast<unsigned>(m_pTablePage[0][512]), static_cast<unsigned>(m_pTablePage[0][513]));
}

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeTablePage(int s, u32 block) {
    u8* page = m_pTablePage[s];
    const bool mirror = block == m_dev_blocks - 2;
    std::memcpy(page + 512, mirror ? kBbt0Mirror : kBbt0Main, kBbt0SignatureBytes);
    std::memcpy(page + 519, mirror ? kMirrorParity : kMainParity, kNfcParityBytes);

    // The code must give the stored parity of the signature chunk.
    u8 ecc[kNfcParityBytes];
    NfcChunkParity(page, ecc);
    if (m_dwDebugLevel >= 1)
        Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", ecc[0], ecc[1], ecc[2], ecc[3], ecc[4], ecc[5], ecc[6], ecc[7],
             ecc[8]);
    for (u32 j = 0; j < kNfcParityBytes; ++j) {
        if (ecc[j] == page[519 + j]) continue;
        Post("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(j), page[519 + j], ecc[j]);
        ThrowError(552, __LINE__, __FILE__, "Bbt0 Signature has wrong ECC value.");
        return;
    }

    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 e = m_BadBlkTable_p[s][k].blk;
        const u32 loc = Bbt0ChunkedPlace(e);
        if (loc >= m_page_sz_bytes) continue;
        page[loc] &= kBbt0EntryMask[e % 4];
        if (m_dwDebugLevel >= 2)
            Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", static_cast<unsigned>(4 - s),
                 static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(e), static_cast<unsigned>(loc), page[loc],
                 static_cast<unsigned>(e % 4));
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    for (u32 c = 0; c < 4; ++c) {
        u8* chunk = page + kNfcChunkBytes * c;
        NfcChunkParity(chunk, chunk + kNfcCodedBytes);
        const u8* p = chunk + kNfcCodedBytes;
        if (m_dwDebugLevel >= 1)
            Post("ecc-tbl%uCheck %X %X %X %X %X %X %X %X %X", static_cast<unsigned>(c), p[0], p[1], p[2], p[3], p[4], p[5],
                 p[6], p[7], p[8]);
    }
}

void BBMgr_GMPF_NFC_IMX35_BBT::SearchLines(int index) {
    if ((m_dwDebugLevel >= 1 && index == 0) || (m_dwDebugLevel >= 3 && index < 10))
        Post("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
             static_cast<unsigned>(m_dev_blocks - 4 + static_cast<u32>(index)), static_cast<unsigned>(m_mainarea_sz));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageLine(int s, int index, const u8* page) {
    if (m_dwDebugLevel < 2) return;
    Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s,
         static_cast<unsigned>(m_dev_blocks - 4 + static_cast<u32>(index)), index, static_cast<unsigned>(m_mainarea_sz),
         static_cast<unsigned>(ActiveDUTMaskGet()), static_cast<unsigned>(s), page[512], page[513]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::SignatureFoundLine(int s, u32 block, int index) {
    if (m_dwDebugLevel >= 1)
        Post("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, static_cast<int>(block), index);
}

void BBMgr_GMPF_NFC_IMX35_BBT::OwnBlockRule(int s, u32 block, int index, u32 t) {
    if (m_dwDebugLevel == 0) return;
    const bool enable = m_dwDebugLevel >= 2;
    Post(enable ? "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block."
                : "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.",
         4 - s, static_cast<int>(block), index, static_cast<unsigned>(16 * (t / 512)));
    EnableBlock(m_dev_blocks - 1, enable ? 1 : 0);
}

/*
 * Builds a bad-block table page for each socket and serves it in place of the image's page for the
 * last two logical blocks. Initialize reads the features first, then the partitions, and sets the
 * block enables that depend on both. Once the bad blocks are read, BadBlocksReadNotify maps the
 * partitions, and PageDataGet later has ComputeTablePage write each active socket's listed blocks
 * into its table buffer. The flag m_dwBbtEnabled ties these steps together: when it is nonzero, no
 * partition counts as the table's and the image's own table page goes out. The remaining methods
 * log the power-up search and set the enable of the last block.
 */
#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Bbt0Table.h"
#include "NfcEcc.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(220, "Generic MPF NFC BBT ECC", BBMgr_GMPF_NFC_IMX35_BBT::Construct);

namespace {

// Chunk 0's parity with all-0xFF main bytes and each signature.
const u8 kMainParity[kNfcParityBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kMirrorParity[kNfcParityBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

}  // namespace

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS)
    : Bbt0PartitionScheme(BB_SCHEME_CTOR_ARGS), m_dwBbtEnabled(0), m_dwDebugLevel(1), m_pBlankPage(nullptr) {}

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT() noexcept(false) {
    if (m_pBlankPage) m_api_p->MemBufFree(m_pBlankPage);
    m_pBlankPage = nullptr;
}

void BBMgr_GMPF_NFC_IMX35_BBT::Line(u32 level, const char* format, ...) {
    // Level 0 lines pass at any debug level, since an unsigned level is never below 0. A twin that
    // traces ignores the level altogether. Text longer than 159 characters is cut off.
    if (!TracesLines() && m_dwDebugLevel < level) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (TracesLines())
        dbgprintf("%s", line);
    else
        m_api_p->EvtLogPost(line);
}

void BBMgr_GMPF_NFC_IMX35_BBT::ReadTableFeatures() {
    u32 bbt = 0;
    m_api_p->SFValueGet("BBT Enabled", &bbt);
    // Only 0 and 1 are defined; any other value keeps the image's pages too.
    m_dwBbtEnabled = bbt != 0;
    m_dwDebugLevel = 1;
    m_api_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
    Post(BuiltOnText(), BuildDateText(), BuildTimeText(), static_cast<int>(bbt), static_cast<int>(m_dwDebugLevel));
}

PartitionNames BBMgr_GMPF_NFC_IMX35_BBT::Names() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    return PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName);
}

void BBMgr_GMPF_NFC_IMX35_BBT::EnableTablePartition(u32 j) {
    // The range starts out empty, 1 to 0, so nothing is enabled unless TableDataBlocks fills in a
    // real one. Blocks past the device end are left out.
    u32 first = 1, last = 0;
    TableDataBlocks(j, &first, &last);
    for (u64 b = first; b <= last && b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
}

void BBMgr_GMPF_NFC_IMX35_BBT::FillMarks() {
    BuildFamilyMarkTable();
}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    // Must come first: TablePartition answers from m_dwBbtEnabled, and the enables below depend on
    // that answer.
    ReadTableFeatures();
    // The table page is four 528-byte chunks whose main areas hold 2048
    // table bytes each; past MaxDeviceBlocks a twin's entries would fall on
    // its own parity.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        ThrowError(553, __LINE__, __FILE__, "Bad block manager supports only pages of 2048 + 64 bytes.");
        return;
    }
    // At the limit of 8192, four entries to a byte fill exactly 2048 table bytes, so a device of
    // 8192 blocks still passes.
    if (m_dev_blocks > MaxDeviceBlocks()) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Bad block manager does not support tables of more than %u blocks.",
                      static_cast<unsigned>(MaxDeviceBlocks()));
        ThrowError(553, __LINE__, __FILE__, msg);
        return;
    }
    BadBlockMgr::Initialize();
    AllocTableBuffers("Malloc is not successful.");
    ReadPartitions(Names(), Checks());

    // Everything is disabled first, so gaps between partitions and the spare blocks past a
    // partition's length stay disabled. Start 100 and length 20 enable blocks 100 to 119. If there
    // is no table partition (-1), this loop covers the used partitions by itself.
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    const int table = TablePartition();
    const u32 ordinary = table >= 0 ? static_cast<u32>(table) : m_dwPartUsed;
    for (u32 k = 0; k < ordinary && k < 16; ++k) {
        if (!IsPartitionUsed(k)) continue;
        // The sum is taken in 64 bits so that start + length cannot wrap and end the walk early.
        for (u64 b = m_dwPartStart[k]; b < static_cast<u64>(m_dwPartStart[k]) + m_dwPartLength[k] && b < m_dev_blocks; ++b)
            m_api_p->BlockEnableSet(1, static_cast<u32>(b), 1);
    }
    if (table >= 0) EnableTablePartition(static_cast<u32>(table));
    m_api_p->BlockEnableCommit();

    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Malloc is not successful.");
    FillMarks();
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::GetPreProgBlock(u32, u32* physical) {
    // One block is asked for, so the index is ignored and the last logical block, which holds the
    // main table, is answered.
    const u32 block = m_dev_blocks - 1;
    BlockNumTranslate(block, physical);
    Post("PreProgram (BB-table) Block # %d ", static_cast<int>(block));
    return block;
}

int BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    // A nonzero base result ends the call before any mapping. The result of MapBlocks is returned
    // only after the listings, so the maps are logged even when mapping reports a failure.
    if (result) return result;
    result = MapBlocks();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
        if (Active(s))
            for (u32 i = 0; i < m_dwPartUsed; ++i) PrintPartitionTable(s, i);
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s, AlwaysMappedLines());
    return result;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != m_dev_blocks - 2 && block != m_dev_blocks - 1) return;
    if (page != 0) {
        if (!BlankTablePages()) return;
        // Allocated on first use, then shared by the sockets and by later calls until the
        // destructor frees it.
        if (!m_pBlankPage) {
            m_pBlankPage = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes, "Malloc is not successful.", __LINE__, __FILE__));
            std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
        return;
    }
    Line(0, TracesLines() ? "PageDataGet Blk:%d P:%d S:%d\n" : "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X",
         static_cast<int>(block), static_cast<int>(page), static_cast<int>(m_page_sz_bytes),
         static_cast<unsigned>(m_dwBbtEnabled));
    if (m_dwBbtEnabled) return;
    mode = DATA_MODE_PER_SOCKET;
    // Main and mirror pages are built in the same buffers, and entries are added only by clearing
    // bits, so each build needs a buffer reset to 0xFF. Without it, bits of the previous page
    // would stay cleared. Inactive sockets hand out the cleared page.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = ClearedTablePage(s);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Active(s)) ComputeTablePage(s, block);
    Line(1, TracesLines() ? "Added BB-TABLE in image.bin %d %d %x %x\n" : "Added BB-TABLE in image.bin %d %d %x %x",
         static_cast<int>(block), static_cast<int>(page), static_cast<unsigned>(m_pTablePage[0][512]),
         static_cast<unsigned>(m_pTablePage[0][513]));
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::EntryAt(u32 e) const { return Bbt0ChunkedPlace(e); }

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeCode(const u8* page, u8* code, u32 offset) const {
    NfcChunkParity(page + offset, code);
}

const u8* BBMgr_GMPF_NFC_IMX35_BBT::StoredCode(bool mirror) const { return mirror ? kMirrorParity : kMainParity; }

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeTablePage(int s, u32 block) {
    u8* page = m_pTablePage[s];
    // On a device of 4096 blocks, block 4095 gets the main signature and 4094 the mirror one.
    const bool mirror = block == m_dev_blocks - 2;
    const u32 n = CodeBytes();
    std::memcpy(page + 512, mirror ? kBbt0Mirror : kBbt0Main, kBbt0SignatureBytes);
    std::memcpy(page + kNfcCodedBytes, StoredCode(mirror), n);

    // The code must give the stored code of the signature chunk.
    u8 code[kNfcParityBytes];
    std::memset(code, 0xFF, sizeof code);
    // Has to run before any entry is added. The stored codes hold for 0xFF main bytes plus the
    // signature, so a bad block listed in chunk 0 would make the comparison fail.
    ComputeCode(page, code, 0);
    Line(1, "ecc-SanityChk %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5], code[6],
         code[7], code[8]);
    for (u32 j = 0; j < n; ++j) {
        if (code[j] == page[kNfcCodedBytes + j]) continue;
        Post("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(j), page[kNfcCodedBytes + j], code[j]);
        ThrowError(552, __LINE__, __FILE__, "Bbt0 Signature has wrong ECC value.");
        return;
    }

    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 e = m_BadBlkTable_p[s][k].blk;
        const u32 loc = EntryAt(e);
        if (loc >= m_page_sz_bytes) continue;
        // Entries can share a byte, so the mask is ANDed in and leaves its neighbours alone. Block
        // 10 takes mask 2, as 10 % 4 = 2.
        page[loc] &= kBbt0EntryMask[e % 4];
        Line(2, TracesLines() ? "skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n"
                              : "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
             static_cast<unsigned>(4 - s), static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(e),
             static_cast<unsigned>(loc), page[loc], static_cast<unsigned>(e % 4));
    }
    // The exchange comes before the codes, so they cover the bytes in the order in which the page
    // goes out and are not exchanged themselves.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    // Chunk 0 is coded again here, replacing the stored code, which does not fit once the chunk
    // holds an entry.
    for (u32 c = 0; c < CodedChunks(); ++c) {
        std::memset(code, 0xFF, sizeof code);
        ComputeCode(page, code, kNfcChunkBytes * c);
        std::memcpy(page + kNfcChunkBytes * c + kNfcCodedBytes, code, n);
        Line(1, "ecc-tbl%uCheck %X %X %X %X %X %X %X %X %X", static_cast<unsigned>(c), code[0], code[1], code[2], code[3],
             code[4], code[5], code[6], code[7], code[8]);
    }
}

// Levels 1 and 2 log index 0 alone, level 3 and above the indexes below 10. The index counts up
// from the fourth block from the end: with 4096 blocks, index 0 is block 4092.
void BBMgr_GMPF_NFC_IMX35_BBT::SearchLines(int index) {
    if ((m_dwDebugLevel >= 1 && index == 0) || (m_dwDebugLevel >= 3 && index < 10))
        Post(SearchText(), index, static_cast<unsigned>(m_dev_blocks - 4 + static_cast<u32>(index)),
             static_cast<unsigned>(m_mainarea_sz));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageLine(int s, int index, const u8* page) {
    Line(2, HelloText(), s, static_cast<unsigned>(m_dev_blocks - 4 + static_cast<u32>(index)), index,
         static_cast<unsigned>(m_mainarea_sz), static_cast<unsigned>(ActiveDUTMaskGet()), static_cast<unsigned>(s),
         page[512], page[513]);
}

// Sockets are logged as 4 - s, so s = 0 appears as device 4.
void BBMgr_GMPF_NFC_IMX35_BBT::SignatureFoundLine(int s, u32 block, int index) {
    Line(1, TracesLines() ? "BB-Signature found in device: %d  block: %d  index: %d\n"
                          : "BB-Signature found in device: %d  block: %d  index: %d",
         4 - s, static_cast<int>(block), index);
}

// The debug level does more than choose log lines here: 0 leaves the last block's enable as it is,
// 1 disables the block, and 2 or more enables it. The logged offset is 16 for each full 512 in t:
// t = 1300 gives 2 * 16 = 32, printed as 20 in hex.
void BBMgr_GMPF_NFC_IMX35_BBT::OwnBlockRule(int s, u32 block, int index, u32 t) {
    if (m_dwDebugLevel == 0) return;
    const bool enable = m_dwDebugLevel >= 2;
    Post(enable ? "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block."
                : "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.",
         4 - s, static_cast<int>(block), index, static_cast<unsigned>(16 * (t / 512)));
    EnableBlock(m_dev_blocks - 1, enable ? 1 : 0);
}

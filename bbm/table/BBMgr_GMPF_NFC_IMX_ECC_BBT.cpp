/*
 * Rewrites the image's own table page for each socket, so that it lists that socket's bad blocks.
 * Initialize reads the partitions and sets the enables; after the bad blocks are read,
 * BadBlocksReadNotify maps them and fails sockets whose list does not fit the table. PageDataGet
 * then copies the image page into the socket buffers and lets WriteTablePage add signature,
 * entries and codes. EntryFits is the shared limit: the range check, the page writer and
 * PageDataGet all go by it, so they must keep agreeing.
 */
#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstdio>
#include <cstring>

#include "Bbt0Table.h"
#include "HammingEcc.h"
#include "SkipVariantHelpers.h"

BB_SCHEME_REGISTRATION(173, "Generic MPF NFC_IMX_ECC & BBT", BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct);

BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_PARAMS)
    : Bbt0PartitionScheme(BB_SCHEME_CTOR_ARGS), m_dwAlgDebug(0) {}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ReadDebugLevel() { m_api_p->SFValueGet("Debug Messages in Eventlog", &m_dwAlgDebug); }

void BBMgr_GMPF_NFC_IMX_ECC_BBT::EnableBlocks() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->BlockEnableSet(1, b, 0);
    for (u32 k = 0; k < m_dwPartUsed; ++k) {
        if (!IsPartitionUsed(k)) continue;
        // Testing b - start against the length avoids the sum start + length, which could wrap.
        // Start 10 and length 3 enable 10, 11 and 12.
        for (u32 b = m_dwPartStart[k]; b - m_dwPartStart[k] < m_dwPartLength[k] && b < m_dev_blocks; ++b)
            m_api_p->BlockEnableSet(1, b, 1);
    }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
    Post(BuiltOnText(), BuildDateText(), BuildTimeText());
    BadBlockMgr::Initialize();
    AllocTableBuffers("Malloc is not successful.");
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    PartitionChecks checks;
    checks.lengthAboveSize = nullptr;
    checks.lengthPastDevice = "Partition length exceeds partition size.";
    checks.onlyWithEnd = false;
    ReadPartitions(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName), checks);
    CheckLayout();
    EnableBlocks();
    m_api_p->BlockEnableCommit();

    AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Malloc is not successful.");
    BuildFamilyMarkTable();
}

u32 BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(u32 index, u32* physical) {
    // Index 0 gives the last block and index 1 the one before it; a higher index falls back to the
    // last block.
    const u32 block = m_dev_blocks - 1 - (index < 2 ? index : 0);
    BlockNumTranslate(block, physical);
    Post("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", static_cast<int>(block));
    return block;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TableDataBlocks(u32 j, u32* first, u32* last) const {
    // The first Length blocks of the partition.
    const u32 length = m_dwPartLength[j] < m_dwPartSize[j] ? m_dwPartLength[j] : m_dwPartSize[j];
    *first = m_dwPartStart[j];
    *last = length ? m_dwPartStart[j] + (length - 1) : 0;
    // An empty partition answers 1 to 0. With first above last, a walk over the range does
    // nothing, even for a partition at block 0.
    if (!length) *first = 1;
}

// Entries take two bits, four to a byte, in the first quarter of the page. With a quarter of 512
// bytes, block 2047 is the last that fits and 2048 is answered as unfit.
int BBMgr_GMPF_NFC_IMX_ECC_BBT::UnfitBlock(int s) const {
    if (!m_BadBlkTable_p[s]) return -1;
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
        if (!EntryFits(m_BadBlkTable_p[s][k].blk)) return static_cast<int>(m_BadBlkTable_p[s][k].blk);
    return -1;
}

// Each active socket is reported at most once, with the first unfit block of its list, and the
// refusals are ORed together.
int BBMgr_GMPF_NFC_IMX_ECC_BBT::TableRangeCheck() {
    int refused = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int b = UnfitBlock(s);
        if (!Active(s) || b < 0) continue;
        char msg[96];
        std::snprintf(msg, sizeof msg, "Bad block %d has no entry in the BB-table of DUT%d", b,
                      static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
        refused |= SocketFailReport(m_api_p, s, msg);
    }
    return refused;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    ReadDebugLevel();
    result = MapBlocks();
    // Runs even when mapping has already reported a failure, so both kinds of fault reach the
    // sockets.
    result |= TableRangeCheck();
    ReadDebugLevel();
    if (m_dwAlgDebug) {
        for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
            if (Active(s))
                for (u32 i = 0; i < m_dwPartUsed; ++i) PrintPartitionTable(s, i);
        if (PrintsMappedBlocks())
            for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s, true);
    }
    return result;
}

// Works on what the buffer already holds, so the caller must set the table quarter to 0xFF first;
// entries only clear bits.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::WriteTablePage(int s, bool mirror) {
    u8* page = m_pTablePage[s];
    const u32 q = Quarter();
    std::memcpy(page + q, mirror ? kBbt0Mirror : kBbt0Main, 6);
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 e = m_BadBlkTable_p[s][k].blk;
        // An unfit entry would land on the signature: with a quarter of 512, block 2048 would go
        // to byte 512. Such blocks are left out.
        if (EntryFits(e)) page[e / 4] &= kBbt0EntryMask[e % 4];
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    // Taken after the exchange, so the codes cover the exchanged bytes and are stored unexchanged,
    // low byte first. With q = 512 the signature is at 512 to 517, the first code at 518 to 520
    // and the second at 521 and 522.
    const u32 v = make_ecc_512byte(page), w = make_ecc_3byte(page + q);
    page[q + 6] = static_cast<u8>(v);
    page[q + 7] = static_cast<u8>(v >> 8);
    page[q + 8] = static_cast<u8>(v >> 16);
    page[q + 9] = static_cast<u8>(w);
    page[q + 10] = static_cast<u8>(w >> 8);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != m_dev_blocks - 1 || page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    // Kept aside because the loop overwrites data[0] with the first socket's buffer.
    const u8* image = data[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_pTablePage[s], image, m_page_sz_bytes);
        data[s] = m_pTablePage[s];
    }
    // The buffers are equal copies of the image page at this point, so looking at socket 0 is
    // enough. The signature is expected at byte 0 here, and the fill with 0xFF below removes it
    // again.
    if (std::memcmp(m_pTablePage[0], kBbt0Main, 6) != 0) {
        Post("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
        ThrowError(552, __LINE__, __FILE__, "Bbt0 Signature not found in image.bin");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_pTablePage[s], 0xFF, Quarter());
        WriteTablePage(s, false);
        // A socket whose table cannot hold its bad blocks was failed.
        if (UnfitBlock(s) >= 0) data[s] = nullptr;
    }
}

// Past the first quarter come the signature and the codes, which must not be read as entries.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::Decodes(u32 t) const {
    return t < Quarter() && Bbt0PartitionScheme::Decodes(t);
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int index, u16** data) {
    if (index == 0)
        Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, static_cast<unsigned>(m_mainarea_sz));
    // Initialize does not read the level, so it is fetched here before the search hooks use it.
    ReadDebugLevel();
    return Bbt0PartitionScheme::BB_TableAnalyzeResult(index, data);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::SignatureFoundLine(int s, u32 block, int index) {
    if (m_dwAlgDebug >= 2)
        Post("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, static_cast<int>(block), index);
}

// Level 0 changes nothing, level 1 disables the last block and level 2 or more enables it, so the
// level also decides whether the table block can be written.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::OwnBlockRule(int s, u32 block, int index, u32) {
    if (m_dwAlgDebug == 0) return;
    const bool enable = m_dwAlgDebug >= 2;
    Post(enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
         4 - s, static_cast<int>(block), index);
    EnableBlock(m_dev_blocks - 1, enable ? 1 : 0);
}

#include "BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "Bbt0Table.h"
#include "NfcEcc.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(252, "Generic MPF NFC IMX25 BBT", BBMgr_GMPF_NFC_IMX25_BBT::Construct);

void BBMgr_GMPF_NFC_IMX25_BBT::ReadTableFeatures() {
    // The table is always written.
    m_dwBbtEnabled = 0;
}

PartitionNames BBMgr_GMPF_NFC_IMX25_BBT::Names() {
    return PartitionNames::Patterns("QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", 1);
}

Bbt0PartitionScheme::PartitionChecks BBMgr_GMPF_NFC_IMX25_BBT::Checks() const {
    PartitionChecks checks;
    checks.lengthAboveSize = "Partition length exceeds part size.";
    return checks;
}

void BBMgr_GMPF_NFC_IMX25_BBT::EnableTablePartition(u32 j) {
    // End down to End - 3, none below Start.
    const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
    for (u32 k = 0; k < 4 && k <= end && end - k >= start; ++k)
        if (end - k < m_dev_blocks) m_api_p->BlockEnableSet(1, end - k, 1);
}

int BBMgr_GMPF_NFC_IMX25_BBT::PlaceTableBlocks(int s, int j) {
    if (j < 0) return 0;
    const char* tooMany = "Too many bad (%d) blocks in part %d on DUT%d";
    const u32 start = m_dwPartStart[j];
    if (m_dev_blocks < 4 || start > m_dev_blocks - 4) return TooManyBad(s, static_cast<u32>(j), tooMany);
    u32* map = m_pdwBlockMap[s];
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    // Logical D - 1 down to D - 4 each on the next good block at or below
    // the one before, no further than four below itself nor below Start.
    s64 t = m_dev_blocks - 1;
    for (u32 k = 0; k < 4; ++k) {
        const u32 logical = m_dev_blocks - 1 - k;
        while (t >= start && list.Holds(static_cast<u32>(t))) --t;
        if (t < static_cast<s64>(start) || logical - t > 4) return TooManyBad(s, static_cast<u32>(j), tooMany);
        map[logical] = static_cast<u32>(t);
        if (t != logical)
            dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", 4 - s, static_cast<int>(logical),
                      static_cast<int>(t));
        --t;
    }
    return 0;
}

void BBMgr_GMPF_NFC_IMX25_BBT::FillMarks() {
    if (m_pSpecialBBmark) return;
    const bool byteBus = m_dev_word_size == 1;
    if (!byteBus && m_dev_word_size != 2) {
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
        return;
    }
    u32 offset = byteBus && m_mainarea_sz == 512 ? 5 : 0;
    m_api_p->SFValueGet("Bad Block Marker Offset", &offset);
    // The table has 64 entries, the last the end mark; a 16-bit bus names
    // the spare word of the offset.
    const u32 entry = byteBus ? offset : offset / 2;
    if (entry >= 63) {
        ThrowError(553, __LINE__, __FILE__, "Bad Block Marker Offset exceeds the mark table.");
        return;
    }
    m_pSpecialBBmark = static_cast<u16*>(m_api_p->MemBufGet(2 * 64));
    if (!m_pSpecialBBmark) return;
    for (u32 e = 0; e < 63; ++e) m_pSpecialBBmark[e] = 0;
    m_pSpecialBBmark[63] = 15;
    if (byteBus) {
        m_pSpecialBBmark[m_mainarea_sz == 512 ? 5 : 0] = 3;
        m_pSpecialBBmark[entry] = 3;
    } else {
        m_pSpecialBBmark[0] = 1;
        m_pSpecialBBmark[entry] = 1;
    }
}

u32 BBMgr_GMPF_NFC_IMX25_BBT::EntryAt(u32 e) const { return Bbt0OneGapPlace(e); }

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeCode(const u8* page, u8* code, u32 offset) const {
    BBMgr_GMPF_NFC_IMX35_BBT::ComputeCode(page, code, offset);
    dbgprintf("ECC : ");
    for (int k = 0; k < kNfcParityBytes; ++k) dbgprintf("%2X ", code[k]);
}

int BBMgr_GMPF_NFC_IMX25_BBT::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    return MapBlocks();
}

u32 BBMgr_GMPF_NFC_IMX25_BBT::GetPreProgBlock(u32, u32* physical) {
    const u32 block = m_dev_blocks - 1;
    BlockNumTranslate(block, physical);
    dbgprintf("PreProgram (BB-table) Block # %d \n", static_cast<int>(block));
    return block;
}

void BBMgr_GMPF_NFC_IMX25_BBT::OwnBlockRule(int s, u32 block, int index, u32) {
    dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", 4 - s,
              static_cast<int>(block), index);
    EnableBlock(block, 1);
}

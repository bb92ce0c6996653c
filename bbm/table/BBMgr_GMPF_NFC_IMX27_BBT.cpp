#include "BBMgr_GMPF_NFC_IMX27_BBT.h"

#include <cstring>

#include "Bbt0Table.h"

BB_SCHEME_REGISTRATION(270, "Generic MPF IMX27 BBT", BBMgr_GMPF_NFC_IMX27_BBT::Construct);

void BBMgr_GMPF_NFC_IMX27_BBT::CheckLayout() {
    // The last four blocks lie outside every partition.
    if (m_dwPartUsed && (m_dev_blocks < 5 || m_dwPartEnd[m_dwPartUsed - 1] > m_dev_blocks - 5))
        ThrowError(553, __LINE__, __FILE__, "There are no enough blocks for BBTs.");
}

void BBMgr_GMPF_NFC_IMX27_BBT::EnableBlocks() {
    BBMgr_GMPF_NFC_IMX_ECC_BBT::EnableBlocks();
    m_api_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_api_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
}

void BBMgr_GMPF_NFC_IMX27_BBT::NewDevicesNotify() {
    BBMgr_GMPF_NFC_IMX_ECC_BBT::NewDevicesNotify();
    for (u32& found : m_dwFoundBlk) found = 0;
}

bool BBMgr_GMPF_NFC_IMX27_BBT::EntryFits(u32 block) const {
    // The page is 0xFF past the codes: an entry may lie anywhere in the main
    // area but on the signature and the codes.
    const u32 at = block / 4;
    return at < m_mainarea_sz_bytes && (at < Quarter() || at > CodeEnd());
}

int BBMgr_GMPF_NFC_IMX27_BBT::PlaceTableBlocks(int s, int) {
    u32* map = m_pdwBlockMap[s];
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    u32 found[2] = {};
    u32 n = 0;
    if (m_dev_blocks - 1 >= 4)
        for (u32 k = 1; k <= 4 && n < 2; ++k)
            if (!list.Holds(m_dev_blocks - k)) found[n++] = m_dev_blocks - k;
    if (n < 2) {
        Post("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", static_cast<int>(4 - n),
             static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
        return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 4 - n, 0x5555) == 0 ? 1 : 0;
    }
    map[m_dev_blocks - 1] = found[0];
    map[m_dev_blocks - 2] = found[1];
    Post("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", 4 - s, static_cast<int>(m_dev_blocks - 1),
         static_cast<int>(found[0]), static_cast<int>(m_dev_blocks - 2), static_cast<int>(found[1]));
    return 0;
}

void BBMgr_GMPF_NFC_IMX27_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    if (block + 2 < m_dev_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_COMMON;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    if (page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    // Nothing of the image: each page starts all 0xFF.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!ClearedTablePage(s)) continue;
        WriteTablePage(s, block == m_dev_blocks - 2);
        data[s] = UnfitBlock(s) >= 0 ? nullptr : m_pTablePage[s];
    }
}

bool BBMgr_GMPF_NFC_IMX27_BBT::AcceptsPage(int s, const u8* page) const {
    const u8* sig = page + Quarter();
    if (Quarter() + 6 > m_page_sz_bytes) return false;
    return std::memcmp(sig, kBbt0Main, 6) == 0 || (m_dwFoundBlk[s] == 0 && std::memcmp(sig, kBbt0Mirror, 6) == 0);
}

bool BBMgr_GMPF_NFC_IMX27_BBT::Decodes(u32 t) const {
    return (t < Quarter() || t > CodeEnd()) && Bbt0PartitionScheme::Decodes(t);
}

int BBMgr_GMPF_NFC_IMX27_BBT::AnalyzeAnswer(int index) const {
    if (index > 3) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Active(s) && m_dwFoundBlk[s] == 0) return 1;
    return 0;
}

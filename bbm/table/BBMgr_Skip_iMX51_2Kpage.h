// Scheme 197: each socket's bad blocks skipped device-wide, the data
// blocks given by byte-addressed SMP partitions, and per socket a main
// ("Bbt0") and a mirror ("1tbB") two-bit table page for the two top
// logical blocks: the entries of blocks 0-2047 in the first 512 bytes, the
// signature after them and an 8-byte BCH code over those 520 bytes.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(params); }
    ~BBMgr_Skip_iMX51_2Kpage() noexcept(false) override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

protected:
    void ParseBlockNum(u32 block, u32* byte, u8* mask) const;
    // Socket s's page: 0 the mirror, 1 the main copy.
    u8* TablePage(int s, int copy) const { return m_pBbtWorkspace + (2 * s + copy) * m_page_sz_bytes; }
    // Entries from the list (blocks 0-2047), signature and code.
    void BuildTablePages(int s);
    // The two top logical blocks on the socket's highest good block and
    // the next good one below; answers 1 on a refused report.
    int PlaceTableBlocks(int s);

    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u8* m_pBbtWorkspace;
    bool m_bTablePlaced[MAX_SOCKET_NUM];
    u32 m_dwPartStart[16], m_dwPartEnd[16], m_dwPartLength[16], m_dwPartSize[16];
    u32 m_dwPartNum;
};

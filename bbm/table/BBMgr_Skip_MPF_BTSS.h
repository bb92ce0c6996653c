// Scheme 237: an image in up to sixteen partitions, only their data blocks
// programmed, each socket's bad blocks skipped inside each partition; the
// first four pages of logical block 0 carry, per socket, a LIST page of its
// bad blocks (three times) and a STAT page, each with a CRC-16 and BCH
// parity of its four 512-byte chunks.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "partition/PartitionScheme.h"

class BBMgr_MPF_BTTS : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_MPF_BTTS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_BTTS>(params); }
    ~BBMgr_MPF_BTTS() noexcept(false) override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket.
    int MapBlocks();

protected:
    // Socket s's LIST (0) or STAT (1) page in the work space.
    u8* AreaPage(int s, u32 k) const;
    // False when the socket's list does not fit the LIST page.
    bool BuildPages(int s);

    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_page_bytes;
    u32 m_block_bytes;
    u32 m_dwPartAttribute[16];  // read and kept; no effect
    char m_szPartAttributeName[16][32];
    u32 m_dwWorkspaceSize;
    u8* m_pBbtWorkspace;
    bool m_bPagesBuilt[MAX_SOCKET_NUM];
};

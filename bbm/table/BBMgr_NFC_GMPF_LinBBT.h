// Scheme 160: a whole-device image in up to 16 QMP partitions, bad blocks
// skipped inside each; page 0 of every block of the last used partition
// carries the socket's Bbt0 table in linear placement with the NFC
// Reed-Solomon code on its first chunk. The table is never read back: the
// engine scans the marks with the scheme's fixed mark table.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "partition/PartitionScheme.h"

class BBMgr_NFC_GMPF_LinBBT : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_NFC_GMPF_LinBBT(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(params); }
    ~BBMgr_NFC_GMPF_LinBBT() noexcept(false) override;

    void Initialize() override;
    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override { BlockNumTranslate(logical, physical, 0); }
    void BlockNumTranslate(u32 logical, u32* physical, u32 start) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pMarks; }

protected:
    int MapBlocks();
    // The table page of socket s from its list.
    void BuildTablePage(int s);

    u8* m_pTablePage[MAX_SOCKET_NUM];
    bool m_bTableBuilt[MAX_SOCKET_NUM];
    u32 m_dwTableStart;
    u16* m_pMarks;  // the fixed mark table, from the module heap
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
    const char* m_szPartLengthName[16];
};

// Scheme 262: the GBBM2 three-block layout with a "PARTI" partition-info
// page in the LPCB block, the metadata pages of 16-bit 512-word devices
// written twice in a page, and on 2048-byte pages a Hamming code in the
// spare group of every sector of a metadata page.
#pragma once
#include "xsr/XsrThreeBlockScheme.h"

// The 24-bit Hamming code of 512 bytes taken as 128 big-endian words, every
// bit inverted, in its 16-bit packing: LP9-LP2, LP17-LP10, LP1 LP0 CP5-CP0.
void ECC_GenM(u8* out, const u8* data);
// The code of each of a 2048-byte page's four sectors, taken with the two
// bytes of every pair exchanged, into its spare group: bytes 8-11 become
// e1, e0, the group's byte 11, e2.
void GBBM2_XSR_GroupEcc(u8* page);

class BBMgr_Samsung_GBBM2_XSR : public XsrThreeBlockScheme {
public:
    explicit BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Samsung_GBBM2_XSR>(params);
    }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int PCBBufferGenerate() override;
    ~BBMgr_Samsung_GBBM2_XSR() noexcept(false) override;

    void InitializePartInfo();

protected:
    bool WritePartitionInfoPage(int socket) override;
    void PreparePartitionInfoPage(int socket) override;

private:
    u8* TwicePage(int socket, u32 type);

    u8 m_ucDataWidth;
    XsrPartitions m_parts;
    u8 m_partition_num;
    u8* m_pPartTable;
};

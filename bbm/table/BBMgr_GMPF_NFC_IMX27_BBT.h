// Scheme 270: the sibling of scheme 173 that keeps the table outside the
// partitions: the last four blocks are reserved, the main copy goes to the
// highest good one and the mirror to the next good one below, both pages
// generated per socket; at power-up either copy is accepted.
#pragma once
#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

class BBMgr_GMPF_NFC_IMX27_BBT : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
public:
    explicit BBMgr_GMPF_NFC_IMX27_BBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GMPF_NFC_IMX27_BBT>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void NewDevicesNotify() override;
    int GetNumBlocksPreProg() override { return 2; }

protected:
    const char* BuiltOnText() const override { return "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s"; }
    int TablePartition() const override { return -1; }
    void CheckLayout() override;
    void EnableBlocks() override;
    bool EntryFits(u32 block) const override;
    bool PrintsMappedBlocks() const override { return false; }
    int PlaceTableBlocks(int s, int j) override;
    bool AcceptsPage(int s, const u8* page) const override;
    bool Decodes(u32 t) const override;
    int AnalyzeAnswer(int index) const override;
};

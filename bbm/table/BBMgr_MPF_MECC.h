// Scheme 234: the twin of scheme 220 whose table pages carry a four-byte
// Hamming code on the first two chunks, with one chunk gap in the table.
#pragma once
#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_MECC : public BBMgr_GMPF_NFC_IMX35_BBT {
public:
    explicit BBMgr_MPF_MECC(BB_SCHEME_CTOR_PARAMS) : BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_MECC>(params); }

protected:
    const char* BuiltOnText() const override { return "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d"; }
    bool AlwaysMappedLines() const override { return true; }
    u32 MaxDeviceBlocks() const override { return 4124; }
    u32 EntryAt(u32 e) const override;
    u32 TableByteAt(u32 t) const override { return t + (t >= 512 ? 16 : 0); }
    u32 CodeBytes() const override { return 4; }
    u32 CodedChunks() const override { return 2; }
    void ComputeCode(const u8* page, u8* code, u32 offset) const override;
    const u8* StoredCode(bool mirror) const override;
    const char* HelloText() const override {
        return "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
    }
    const char* SearchText() const override { return "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X"; }
    void OwnBlockRule(int s, u32 block, int index, u32 t) override;
};

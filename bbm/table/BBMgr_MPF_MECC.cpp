#include "BBMgr_MPF_MECC.h"

#include "Bbt0Table.h"
#include "HammingEcc.h"

BB_SCHEME_REGISTRATION(234, "MPF MECC", BBMgr_MPF_MECC::Construct);

u32 BBMgr_MPF_MECC::EntryAt(u32 e) const { return Bbt0OneGapPlace(e); }

void BBMgr_MPF_MECC::ComputeCode(const u8* page, u8* code, u32 offset) const {
    ComputeECC_V1(page, code, static_cast<int>(offset));
}

const u8* BBMgr_MPF_MECC::StoredCode(bool) const {
    // The code of the signature chunk's 512 erased main bytes.
    static const u8 kErased[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return kErased;
}

void BBMgr_MPF_MECC::OwnBlockRule(int s, u32 block, int index, u32) {
    if (m_dwDebugLevel == 0) return;
    Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", 4 - s, static_cast<int>(block), index);
    EnableBlock(m_dev_blocks - 1, 1);
}

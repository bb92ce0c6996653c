#include "BBMgr_ICERA.h"

#include "HammingEcc.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(152, "BBM ICERA", BBMgr_ICERA::Construct);

BBMgr_ICERA::BBMgr_ICERA(BB_SCHEME_CTOR_PARAMS) : IceraHeaderScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_ICERA", 2) {}

BBMgr_ICERA::~BBMgr_ICERA() noexcept(false) { dbgprintf("BBMgr_ICERA: dtor\n"); }

// Each chunk is coded with its own code bytes cleared, after the codes of
// the chunks before it are in place.
void BBMgr_ICERA::AddPageCodes(u8* page) {
    for (u32 k = 0; k < Chunks(); ++k) {
        u8* at = page + m_mainarea_sz_bytes + 16 * k + 8;
        at[0] = at[1] = 0;
        StoreLE16(at, mphalnand_ECCCalculate(page + 528 * k));
    }
}

bool BBMgr_ICERA::PageCodesMatch(int socket, int index, u8* page) {
    for (u32 k = 0; k < Chunks(); ++k) {
        const u32 location = m_mainarea_sz_bytes + 16 * k + 8;
        u8* at = page + location;
        u16 stored = LoadLE16(at);
        at[0] = at[1] = 0;
        u16 real = mphalnand_ECCCalculate(page + 528 * k);
        if (real != stored) {
            dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
            dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", socket + 1,
                      static_cast<unsigned>(k), static_cast<int>(location), static_cast<int>(528 * k));
            dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(stored), static_cast<unsigned>(real));
            return false;
        }
        StoreLE16(at, stored);
    }
    return true;
}

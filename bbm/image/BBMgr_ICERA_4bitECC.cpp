#include "BBMgr_ICERA_4bitECC.h"

#include <cstring>
#include <vector>

#include "BCH.h"
#include "bytes.h"
#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(240, "BBM ICERA 4bit ECC", BBMgr_ICERA_4bitECC::Construct);

namespace {

// x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1.
const u32 kFieldPolynomial = 0x25AF;

}  // namespace

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(BB_SCHEME_CTOR_PARAMS)
    : IceraHeaderScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_ICERA_4bitECC", 8) {}

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() noexcept(false) { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

u64 BBMgr_ICERA_4bitECC::Calculate4bitECC(const u8* chunk, u32 bytes) {
    static const BCH code(13, kFieldPolynomial, 4, 8 * 528);
    u8 descending[7];
    code.Remainder(chunk, bytes, BCH::LSB_FIRST, descending);
    u64 value = 0;
    for (int k = 0; k < 7; ++k) value |= u64(BCH::ReverseBits(descending[k])) << (8 * k);
    return value;
}

// The last chunk stops before its own code.
void BBMgr_ICERA_4bitECC::AddPageCodes(u8* page) {
    const u32 chunks = Chunks();
    for (u32 k = 0; k < chunks; ++k) {
        u64 v = Calculate4bitECC(page + 528 * k, k + 1 == chunks ? 520 : 528);
        u8* at = page + m_mainarea_sz_bytes + 16 * k + 8;
        StoreLE32(at, static_cast<u32>(v));
        StoreLE32(at + 4, static_cast<u32>(v >> 32));
    }
}

bool BBMgr_ICERA_4bitECC::PageCodesMatch(int, int, u8* page) {
    u8* spare = page + m_mainarea_sz_bytes;
    std::vector<u8> read(spare, spare + m_spare_sz_bytes);
    AddPageCodes(page);
    return std::memcmp(read.data(), spare, m_spare_sz_bytes) == 0;
}

void BBMgr_ICERA_4bitECC::PatchHeaderTail(u8* header, int socket, const u32* lastBoot) {
    StoreLE32(header + 56, lastBoot[socket]);
}

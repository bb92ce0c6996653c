// Scheme 240: the ICERA layout with an 8-byte BCH code (t = 4 over
// GF(2^13)) per 528-byte chunk, and the last boot block in the header.
#pragma once
#include "IceraHeaderScheme.h"

class BBMgr_ICERA_4bitECC : public IceraHeaderScheme {
public:
    explicit BBMgr_ICERA_4bitECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ICERA_4bitECC>(params); }
    ~BBMgr_ICERA_4bitECC() noexcept(false) override;

    // The 52-bit code of a chunk: bit i the coefficient of x^(51 - i) of the
    // remainder, the bytes' bits taken from the least significant up.
    static u64 Calculate4bitECC(const u8* chunk, u32 bytes);

protected:
    void AddPageCodes(u8* page) override;
    bool PageCodesMatch(int socket, int index, u8* page) override;
    void PatchHeaderTail(u8* header, int socket, const u32* lastBoot) override;
    bool HasLastBootRecord() const override { return true; }
};

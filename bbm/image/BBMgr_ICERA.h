// Scheme 152: the ICERA layout with a 14-bit Hamming-style code per
// 528-byte chunk of the header pages.
#pragma once
#include "IceraHeaderScheme.h"

class BBMgr_ICERA : public IceraHeaderScheme {
public:
    explicit BBMgr_ICERA(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ICERA>(params); }
    ~BBMgr_ICERA() noexcept(false) override;

protected:
    void AddPageCodes(u8* page) override;
    bool PageCodesMatch(int socket, int index, u8* page) override;
    void PatchHeaderTail(u8*, int, const u32*) override {}
    bool HasLastBootRecord() const override { return false; }
};

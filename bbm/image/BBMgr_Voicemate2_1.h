// Scheme 65: Voicemate2 with a single block, seven pairs and two runs of
// four after block 65, and four or five language groups up to the device
// end.
#pragma once
#include "Voicemate2Layout.h"

class BBMgr_Voicemate2_1 : public Voicemate2Layout {
public:
    explicit BBMgr_Voicemate2_1(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Voicemate2_1>(params); }
    ~BBMgr_Voicemate2_1() noexcept(false) override;

protected:
    void ReadGroupCount() override;
    s64 FirstGroupStart() const override;
    u32 LowestFirstGroup() const override { return 449; }
    void Layout(std::vector<KeptBlock>& kept, std::vector<Table>& tables, u32& slots) const override;
    void FixedSlots(int socket) override;
    void RunSlots(int socket) override;
    u32 TranslateLow(int socket, u32 logical) override;
};

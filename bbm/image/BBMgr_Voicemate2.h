// Scheme 51: Voicemate2 with seven block pairs and a run of three after
// block 65, three language groups and a 330-block area at the device end.
#pragma once
#include "Voicemate2Layout.h"

class BBMgr_Voicemate2 : public Voicemate2Layout {
public:
    explicit BBMgr_Voicemate2(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Voicemate2>(params); }
    ~BBMgr_Voicemate2() noexcept(false) override;

protected:
    void ReadGroupCount() override { m_dwGroups = 3; }
    s64 FirstGroupStart() const override;
    u32 LowestFirstGroup() const override { return 513; }
    void Layout(std::vector<KeptBlock>& kept, std::vector<Table>& tables, u32& slots) const override;
    void FixedSlots(int socket) override;
    void RunSlots(int socket) override;
    u32 TranslateLow(int socket, u32 logical) override;
};

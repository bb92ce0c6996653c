// Scheme 254: plain skipping with logical block 0 fixed on physical block 0,
// whose bad state the checks leave alone; erase goes through the scheme.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_with_Check_image_ECC(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_with_Check_image_ECC>(params);
    }

    using BBMgr_Skip::BlockNumTranslate;
    int BadBlocksReadNotify() override;
    int NeedBBMStyleErase() override;
    ~BBMgr_Skip_with_Check_image_ECC() noexcept(false) override;
    void BlockNumTranslate(u32 logical, u32* physical, u32 start) override;
};

// Datalight FlashFX Pro 3.3: image blocks at their own numbers, bad ones
// replaced from a reserve at the top, and the dBBM media header in the
// block before the image's last.
#pragma once
#include "BadBlockMgr.h"
#include "DbbmMediaHeader.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
public:
    explicit BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS);
    ~BBMgrDatalight_v33() noexcept(false) override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrDatalight_v33>(p); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    virtual int BMPBufferGenerate();

protected:
    DbbmMediaHeader m_dbbm;
};

// Scheme 98: plain skipping; the MLC device's own pages of the first
// block (2 to 5, 126, 127) stay erased.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

const u32 kLeftOut[] = {2, 3, 4, 5, 126, 127};

class BBMgr_Skip_MLC : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_MLC(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        LeaveOutPagesOfBlock0(block, page, kLeftOut, sizeof kLeftOut / sizeof kLeftOut[0], data);
    }
    ~BBMgr_Skip_MLC() noexcept(false) override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }
};

}  // namespace

BB_SCHEME_REGISTRATION(98, "Skip Bad Blocks for MLC", BBMgr_Skip_MLC::Construct);

// Scheme 138: plain skipping; the MLC device's own pages of the first
// block (4 to 9, 126, 127) stay erased.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

const u32 kLeftOut[] = {4, 5, 6, 7, 8, 9, 126, 127};

class BBMgr_Skip_MLC2 : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_MLC2(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC2>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        LeaveOutPagesOfBlock0(block, page, kLeftOut, sizeof kLeftOut / sizeof kLeftOut[0], data);
    }
    ~BBMgr_Skip_MLC2() noexcept(false) override { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }
};

}  // namespace

BB_SCHEME_REGISTRATION(138, "Skip bad blocks MLC2", BBMgr_Skip_MLC2::Construct);

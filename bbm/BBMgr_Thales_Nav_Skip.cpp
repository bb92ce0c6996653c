// Scheme 23: plain skipping from block 0 under its own name.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

class BBMgr_Thales_Nav_Skip : public PlainSkipCopy {
public:
    explicit BBMgr_Thales_Nav_Skip(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Thales_Nav_Skip>(params); }

    ~BBMgr_Thales_Nav_Skip() noexcept(false) override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

}  // namespace

BB_SCHEME_REGISTRATION(23, "Thales Navigation Skip", BBMgr_Thales_Nav_Skip::Construct);

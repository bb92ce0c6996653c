// Scheme 88: skipping as the plain skip scheme; blocks 0 to 9 must be good.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

class BBMgr_Skip_Inventec : public RequiredGoodSkip {
public:
    explicit BBMgr_Skip_Inventec(BB_SCHEME_CTOR_PARAMS)
        : RequiredGoodSkip(BB_SCHEME_CTOR_ARGS, "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#%d found within "
                                                "the block#%d~#%d is not allowed\n") {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Inventec>(params); }

    void Initialize() override {
        LargePageInitialize();
        m_RequiredGoodStart = 0;
        m_RequiredGoodSize = 10;
        static const u32 kMarkBytes[] = {5, 21, 37, 53};  // one per 512-byte sector's spare
        MarkTableBuild(4, kMarkBytes, 4);
    }
    ~BBMgr_Skip_Inventec() noexcept(false) override { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }
};

}  // namespace

BB_SCHEME_REGISTRATION(88, "Skip_Inventec", BBMgr_Skip_Inventec::Construct);

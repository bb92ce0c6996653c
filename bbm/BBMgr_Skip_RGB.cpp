// Scheme 94: skipping as the plain skip scheme; a configured block range
// must be good.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

class BBMgr_Skip_RGB : public RequiredGoodSkip {
public:
    explicit BBMgr_Skip_RGB(BB_SCHEME_CTOR_PARAMS)
        : RequiredGoodSkip(BB_SCHEME_CTOR_ARGS, "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the "
                                                "block#%d~#%d is not allowed\n") {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_RGB>(params); }

    void Initialize() override;
    ~BBMgr_Skip_RGB() noexcept(false) override { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }
};

void BBMgr_Skip_RGB::Initialize() {
    LargePageInitialize();
    u32 start = 0, size = 0;
    if (!m_api_p->SFValueGet(m_spec_func_needed_good_blk_start, &start))
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Required good block area: Start block'");
    if (!m_api_p->SFValueGet(m_spec_func_needed_good_blk_size, &size))
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Required good block area: Number of blocks'");
    m_RequiredGoodStart = start;
    m_RequiredGoodSize = size;
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n", static_cast<int>(start),
              static_cast<int>(size));
    static const u32 kMarkByte[] = {5};
    MarkTableBuild(3, kMarkByte, 1);
}

}  // namespace

BB_SCHEME_REGISTRATION(94, "Skip with Required Good Blocks", BBMgr_Skip_RGB::Construct);

// Scheme 107: plain skipping inside the private area at the device's start;
// no more blocks are programmed than the area holds.
#include <algorithm>

#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

class BBMgr_Skip_PRA : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_PRA(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS), m_PrivateAreaBlocks(33) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_PRA>(params); }

    void Initialize() override;
    u32 NumBlocksProgGet() override { return std::min(m_img_blocks, m_PrivateAreaBlocks); }
    ~BBMgr_Skip_PRA() noexcept(false) override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

private:
    u32 m_PrivateAreaBlocks;
};

void BBMgr_Skip_PRA::Initialize() {
    dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (m_spare_sz != 64) ThrowError(553, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    u32 value = 0;
    if (!m_api_p->SFValueGet("Blocks of Private Area", &value))
        ThrowError(553, __LINE__, __FILE__, "Missed Special Feature 'Blocks of Private Area'");
    m_PrivateAreaBlocks = value;
    if (m_dev_blocks - m_blk_bad_max < m_PrivateAreaBlocks)
        ThrowError(553, __LINE__, __FILE__, "the value of 'Blocks of Private Area' is over range!");
    dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_PrivateAreaBlocks));
}

}  // namespace

BB_SCHEME_REGISTRATION(107, "Skip Bad Blocks within PrivateArea", BBMgr_Skip_PRA::Construct);

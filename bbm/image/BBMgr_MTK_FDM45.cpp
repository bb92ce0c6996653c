// Scheme 157: the MTK layout of flash-driver format 4.5, with partition
// slots, a short form of one FOTA list page or the full FOTA pages, and the
// version-2 spare layout on request.
#include "MtkFileTransScheme.h"
#include "dbgprintf.h"

class BBMgr_MTK_FDM45 : public MtkFileTransScheme {
public:
    explicit BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS) : MtkFileTransScheme(BB_SCHEME_CTOR_ARGS, true) {
        dbgprintf("BBMgr_MTK_FDM45: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_FDM45>(params); }
    ~BBMgr_MTK_FDM45() noexcept(false) override { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }
};

BB_SCHEME_REGISTRATION(157, "MTK NAND FDM 4.5", BBMgr_MTK_FDM45::Construct);

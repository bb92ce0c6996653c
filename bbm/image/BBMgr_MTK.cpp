// Scheme 99: the older MTK image layout of sixteen fixed partitions, a boot
// header, one FOTA list page, block-map pages and FMD4 file-system regions.
#include "MtkFileTransScheme.h"
#include "dbgprintf.h"

class BBMgr_MTK : public MtkFileTransScheme {
public:
    explicit BBMgr_MTK(BB_SCHEME_CTOR_PARAMS) : MtkFileTransScheme(BB_SCHEME_CTOR_ARGS, false) {
        dbgprintf("BBMgr_MTK: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK>(params); }
    ~BBMgr_MTK() noexcept(false) override { dbgprintf("BBMgr_MTK: dtor\n"); }
};

BB_SCHEME_REGISTRATION(99, "MTK File Trans format", BBMgr_MTK::Construct);

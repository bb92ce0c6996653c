// Scheme 178: an MTK handset image laid out the way the MTK download tools
// would, with FOTA pages, block-map pages, an ex-header and an FMD4 or FMD5
// file-system area.
#include "MtkWctScheme.h"
#include "dbgprintf.h"

class BBMgr_MTK_WCT : public MtkWctScheme {
public:
    explicit BBMgr_MTK_WCT(BB_SCHEME_CTOR_PARAMS) : MtkWctScheme(BB_SCHEME_CTOR_ARGS, false) {
        dbgprintf("BBMgr_MTK_WCT: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WCT>(params); }
    ~BBMgr_MTK_WCT() noexcept(false) override { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }
};

BB_SCHEME_REGISTRATION(178, "MTK WCT/SE2/CS5 Style", BBMgr_MTK_WCT::Construct);

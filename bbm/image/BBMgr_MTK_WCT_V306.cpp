// Scheme 185: the MTK WCT layout for images with a B-Image last, a U-Image
// before it and rotated partitions. It writes no debug trace of its own.
#include "MtkWctScheme.h"

class BBMgr_MTK_WCT_V306 : public MtkWctScheme {
public:
    explicit BBMgr_MTK_WCT_V306(BB_SCHEME_CTOR_PARAMS) : MtkWctScheme(BB_SCHEME_CTOR_ARGS, true) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WCT_V306>(params); }
};

BB_SCHEME_REGISTRATION(185, "MTK WCT/SE2/CS5 Style V306", BBMgr_MTK_WCT_V306::Construct);

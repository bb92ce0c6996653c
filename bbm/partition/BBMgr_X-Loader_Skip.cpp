// Scheme 114: the generic multiple-partition scheme 116 under its own id and
// class.
#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    explicit BBMgr_XLoader_Skip(BB_SCHEME_CTOR_PARAMS) : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_XLoader_Skip>(params); }
};

BB_SCHEME_REGISTRATION(114, "X-Loader Skip", BBMgr_XLoader_Skip::Construct);

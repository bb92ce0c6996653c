// Scheme 266: the data-offset partition scheme 115 under its own id.
#include "BBMgr_QualcommMPF_21.h"

BB_SCHEME_REGISTRATION(266, "QMP v2.1 Enhance", BBMgr_QualcommMPF_21::Construct);

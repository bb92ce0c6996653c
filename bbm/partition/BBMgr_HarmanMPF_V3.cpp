// Scheme 256: the multiple-partition scheme 26 under its own id.
#include "BBMgr_QualcommMPF.h"

BB_SCHEME_REGISTRATION(256, "Harman Multiple Partition V3 Qoros", BBMgr_QualcommMPF::Construct);

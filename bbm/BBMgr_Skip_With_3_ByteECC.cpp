// Scheme 278: the skip scheme registered under its own id and name.
#include "BBMgr_Skip.h"

BB_SCHEME_REGISTRATION(278, "Skip With 3 ByteECC", BBMgr_Skip::Construct);

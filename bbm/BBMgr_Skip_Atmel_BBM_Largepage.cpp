// Scheme 181: the skip scheme registered under its own id and name.
#include "BBMgr_Skip.h"

BB_SCHEME_REGISTRATION(181, "Skip with Atmel BBM Largepage", BBMgr_Skip::Construct);

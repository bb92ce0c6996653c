// The device this module programs.
#pragma once
#include "DevParms.h"
#include "KVAlgorithm.h"

extern DEVPARMS _parms;
extern StdNandParamsPins alg_params;
extern DEVPINS _pins;
extern DEVSECTORS _sects[4096];

KVAlgorithm* AlgoCreate();

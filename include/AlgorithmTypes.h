// Enumerations shared by the algorithm classes and their callers.
#pragma once
#include "types.h"

class AlgorithmTypes {
public:
    enum DEV_OP_E {
        IDCHECK = 0,
        BLANKCHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        VERIFY = 5,
        READ = 6,
        BADBLOCK = 7,
        NOOP = 23
    };
    enum ALGO_TYPE_E {
        ALGO_TYPE_KV = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_3 = 3,
        ALGO_TYPE_4 = 4,
        ALGO_TYPE_NAND = 5,
        ALGO_TYPE_6 = 6,
        ALGO_TYPE_8 = 8,
        ALGO_TYPE_9 = 9
    };
    enum ALG_SUPPORT_QUERY_E { ALG_SUPPORT_BASIC = 0, ALG_SUPPORT_VELOCAST = 2 };
    // Oscillator frequency codes are the board's; none are defined here.
    enum OSC_FREQ_E : u32 {};
};

enum PROG_API_TYPE_E { PROG_API_DEFAULT = 1, PROG_API_FLASH = 2 };

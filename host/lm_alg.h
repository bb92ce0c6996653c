// The load module's static process and its host handshake.
#pragma once
#include <array>

#include "ose.h"
#include "types.h"

class ProgAPI;
class KVAlgorithm;

struct ProgApiSig {
    SIGSELECT sig_no;
    ProgAPI* api;
};
struct KvAlgSig {
    SIGSELECT sig_no;
    KVAlgorithm* alg;
};
union SIGNAL {
    SIGSELECT sig_no;
    ProgApiSig progApi;
    KvAlgSig kvAlg;
};

const SIGSELECT LM_SIG_PROG_API = 3;
const SIGSELECT LM_SIG_DESTROY = 4;

extern PROCESS lm_alg_main_;
void lm_alg_main();
void LmAlgInit();

// The two blocks the host reads from the module image.
const u32 kLmConfigurationSize = 4164;
const u32 kAlgoSignatureSize = 1040;
extern const std::array<u8, kLmConfigurationSize> lm_configuration;
struct AlgoSignature {
    char title[40];
    char text[1000];
};
extern const AlgoSignature algo_signature;

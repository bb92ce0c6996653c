/*
 * Starts the load module's main process and hands the algorithm object to the host. lm_static_init
 * resets load-time state and belongs before the process body. LmAlgInit then creates the
 * algorithm, exchanges it for the host's ProgAPI pointer in one signal round trip, and stays in a
 * loop that serves destroy requests. The two constant blocks at the end are placed in named
 * sections of the image and built at compile time, so they need no code to run.
 */
#include "lm_alg.h"

#include <array>

#include "KVAlgorithm.h"
#include "LM_Phapi.h"
#include "SAM_KA300U013A_FBGA137.h"
#include "dbgprintf.h"
#include "stdnand.h"

#ifndef ALGO_BUILD_DATE
// Must be a string literal, because algo_signature joins it to the literals around it.
#define ALGO_BUILD_DATE "January 1 1970 00:00:00"
#endif
#ifndef ALGO_COMPILER
#define ALGO_COMPILER "unknown"
#endif

PROCESS lm_alg_main_ = 0;

const ose::StaticProcess lm_static_processes[] = {{"lm_alg_main", lm_alg_main, 4000, 13, &lm_alg_main_}};
const u32 lm_static_process_count = 1;

void lm_static_init() {
    LM_Phapi::LoadTimeInit();
    StdNand::LoadTimeInit();
}

void lm_alg_main() { LmAlgInit(); }

void LmAlgInit() {
    KVAlgorithm* alg = AlgoCreate();
    if (!alg) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        // The first element is the count of signal numbers after it, so this receive takes
        // LM_SIG_PROG_API and leaves other signals queued for the loop below.
        static const SIGSELECT selProgApi[] = {1, LM_SIG_PROG_API};
        SIGNAL* sig = ose::receive(selProgApi);
        // Word 1 is only read from a signal that holds it.
        if (sig->sig_no == LM_SIG_PROG_API && ose::sigsize(&sig) >= sizeof(ProgApiSig)) {
            dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
            alg->ProgApiPtrSet(sig->progApi.api);
            SIGNAL* reply = ose::alloc(sizeof(KvAlgSig), LM_SIG_PROG_API);
            reply->kvAlg.alg = alg;
            // Sending passes ownership of the reply buffer on, so just the received signal is
            // freed afterwards.
            ose::send(&reply, ose::sender(&sig));
            dbgprintf("LmAlgInit():  Sent ptr to KVAlgorithm.\n");
        } else {
            dbgprintf("LmAlgInit():  Received unknown signal.\n");
        }
        ose::free_buf(&sig);
    }

    static const SIGSELECT selAny[] = {0};
    for (;;) {
        SIGNAL* sig = ose::receive(selAny);
        if (sig->sig_no == LM_SIG_DESTROY) {
            // Null when creation failed or an earlier request already destroyed the object; the
            // sender still gets its reply.
            if (alg) {
                KVAlgorithm::AlgorithmDestruct(alg);
                alg = nullptr;
            }
            SIGNAL* reply = ose::alloc(sizeof(SIGSELECT), LM_SIG_DESTROY);
            ose::send(&reply, ose::sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        ose::free_buf(&sig);
    }
}

namespace {

const char kConfigText[] =
    "OSE_LM_IDENTITY=7D24A0B9\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=7D24A0B9\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
const char kConfigName[] = "OSE load module";

constexpr void PutBE32(std::array<u8, kLmConfigurationSize>& b, u32 at, u32 v) {
    b[at] = static_cast<u8>(v >> 24);
    b[at + 1] = static_cast<u8>(v >> 16);
    b[at + 2] = static_cast<u8>(v >> 8);
    b[at + 3] = static_cast<u8>(v);
}

constexpr std::array<u8, kLmConfigurationSize> MakeConfiguration() {
    std::array<u8, kLmConfigurationSize> b{};
    PutBE32(b, 0, 0x2BAD4ADA);
    PutBE32(b, 4, 4096);
    PutBE32(b, 8, sizeof(kConfigText) - 1);
    // +20 holds the block's own address; the loader writes it at load.
    for (u32 i = 0; i + 1 < sizeof(kConfigName); ++i) b[36 + i] = static_cast<u8>(kConfigName[i]);
    // The text starts at byte 68, so its 270 characters end at byte 337 and the rest stays zero.
    for (u32 i = 0; i + 1 < sizeof(kConfigText); ++i) b[68 + i] = static_cast<u8>(kConfigText[i]);
    return b;
}
static_assert(sizeof(kConfigText) - 1 == 270, "configuration text length");

}  // namespace

__attribute__((section(".lm_configuration"), used)) const std::array<u8, kLmConfigurationSize> lm_configuration =
    MakeConfiguration();

__attribute__((section(".algo_signature"), used, aligned(4))) const AlgoSignature algo_signature = {
    "Brannick Corporation Algorithm",
    "OS=OSE 5.2\n"
    "Compiler=" ALGO_COMPILER "\n"
    "Builddate=" ALGO_BUILD_DATE "\n"
    "Encryption=1\n"
    "Signature=00000000000000000000000000000000000000000000",
};
static_assert(sizeof(AlgoSignature) == kAlgoSignatureSize, "signature block size");

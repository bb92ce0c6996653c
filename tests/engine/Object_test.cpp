// The algorithm object: its construction forms, what it owns and gives
// back, and its small answers to the host.
#include <new>

#include "EngineFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// Covers the life of the algorithm object, from its construction forms to its destruction, with
// the count of aligned buffers and live host buffers as the measure of what it owns. Objects made
// through Start end with Disconnect; those a test makes with CreateObj must be ended with
// AlgorithmDestruct. Between the two come the calls before initialisation, the answers to support
// queries and the conditions that switch streamed mode off.
class ObjectTest : public EngineFixture {};

TEST_F(ObjectTest, DestructionGivesBackEverythingItOwns) {
    SchemeSetup().preProgBlocks = 2;
    sim::JobConfig job = Job(kTestSchemeId);
    job.features["Skip Free Pages"] = sim::FeatureValue::Number(1);
    job.features["Skip Last Free Space"] = sim::FeatureValue::Number(1);
    Start(job);
    // Before Initialize there is only the algorithm object itself.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_EQ(kv->AlgoTypeGet(), 5u);
    kv->Initialize();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3);  // the object, the hardware object, the scheme
    EXPECT_GT(host().MemBufLive(), 0u);
    kv->PowerUp();
    kv->PowerDown();

    // Disconnect destroys the object, so kv must not be used afterwards.
    ASSERT_TRUE(prog->Disconnect());
    kv = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_EQ(host().MemBufLive(), 0u);
    std::string text = trace().Text();
    size_t dtor = text.find("StdNand dtor\n");
    ASSERT_NE(dtor, std::string::npos);
    // The engine's destructor reports before the scheme's, so the scheme still exists when the
    // engine's destructor starts.
    EXPECT_LT(dtor, text.find("BadBlockMgr: dtor\n"));
    EXPECT_TRUE(trace().Contains("KVAlg Destruct: manual delete from LM_Phapi buffer\n"));
}

// Constructor errors arise before the host is registered: they are traced
// and the object is built all the same.
TEST_F(ObjectTest, ConstructionChecksBeforeTheHostIsThere) {
    // The obsolete form is an error on adapter 650 but accepted on 212. Adapter 612 needs pin 169
    // as its SE pin, so the same adapter appears once with pin_se at 0 and once at 169.
    struct Case {
        const char* name;
        u32 adapter;
        u32 pinSE;
        bool oldForm;
        const char* error;  // null: none
    } cases[] = {
        {"obsolete form", 650, 0, true, "Obsolete ctor used; please use Parameterset with Pins"},
        {"obsolete form on a legacy adapter", 212, 0, true, nullptr},
        {"adapter without its SE pin", 612, 0, false, "Pin 169 must be used as SE pin for adapter 612"},
        {"adapter with its SE pin", 612, 169, false, nullptr},
    };
    for (const auto& c : cases) {
        MakeProgrammer(Job(), sim::ProgrammerConfig(), false);
        _parms.adapter_id = c.adapter;
        alg_params.pin_se = c.pinSE;
        // The older parameter set is filled by position from alg_params and carries no pins.
        StdNandParams old = {alg_params.dev_blocks,  alg_params.img_blocks, alg_params.pages_per_blk,
                             alg_params.blk_bad_max, alg_params.mainarea_sz, alg_params.spare_sz,
                             alg_params.ale_style,   alg_params.read_timeout, alg_params.reset_timeout};
        StdNand* n = c.oldForm ? StdNand::CreateObj(&_parms, &_pins, _sects, &old, false)
                               : StdNand::CreateObj(&_parms, &_pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
        // An object is expected in every row, including those with an error.
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_EQ(n->AlgoTypeGet(), 5u);
        bool traced = false;
        // The entry must start with the source file and contain the message; the line number
        // between them is not compared. The test of c.error comes first because a null pointer
        // must not reach the string concatenation.
        for (const auto& e : trace().Entries())
            traced = traced || (c.error && e.rfind("Error at nand/stdnand.cpp line ", 0) == 0 &&
                                e.find(std::string(": ") + c.error + "\n") != std::string::npos);
        EXPECT_EQ(traced, c.error != nullptr) << c.name;
        if (!c.error) {
            EXPECT_EQ(trace().Text().find("Error at"), std::string::npos) << c.name;
        }
        // Only the accepted obsolete form goes on to Initialize, which needs the host registered
        // first.
        if (c.oldForm && !c.error) {
            // The legacy pins pass the hardware layer's legacy check.
            n->ProgApiPtrSet(&prog->host);
            n->Initialize();
            EXPECT_TRUE(host().errors.empty()) << c.name;
        }
        KVAlgorithm::AlgorithmDestruct(n);
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << c.name;
        // Both globals go back to the values the other tests start from.
        _parms.adapter_id = 650;
        alg_params.pin_se = 0;
    }
}

// A device cycle needs a successful initialisation; without one the job
// stops instead of reaching for what is not there.
TEST_F(ObjectTest, DeviceCycleBeforeInitialisation) {
    Start(Job());
    EXPECT_HOST_ERROR(kv->PowerUp(), 553);
    EXPECT_HOST_ERROR(alg()->IDCheck(), 553);
    EXPECT_HOST_ERROR(kv->PowerDown(), 553);
    prog->Disconnect();
    kv = nullptr;

    sim::JobConfig job = Job(500);  // no such scheme
    // Host errors now return instead of throwing, so Initialize comes back after its failure and
    // PowerUp can be called.
    job.exceptionReturns = true;
    Start(job);
    kv->Initialize();
    // Drops the errors of Initialize, so that the one counted below belongs to PowerUp.
    host().errors.clear();
    // The return value is 0 even here; the failure shows only in the host's error list.
    EXPECT_EQ(kv->PowerUp(), 0);
    ASSERT_EQ(host().errors.size(), 1u);
    EXPECT_EQ(host().errors[0].message, "Initialization failed");
}

TEST_F(ObjectTest, SixtyFourBitForm) {
    MakeProgrammer(Job());
    DEVSECTORGROUPS groups[2] = {{0, 10}, {11, 20}};
    DEVPARMS_64 parms64 = {0x10800000, 4096};
    // This form takes sector groups and 64-bit parameters instead of a sector table. The object
    // returns the very pointers it was given, so both must outlive it, and GetDevSectors has
    // nothing to return.
    StdNand* n = StdNand::CreateObj(&_parms, &_pins, groups, &alg_params, nullptr, nullptr, &parms64,
                                    AlgorithmTypes::ALGO_TYPE_8, 0, 0, 0, 0, 0, false);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->AlgoTypeGet(), 8u);
    EXPECT_EQ(n->GetDevSectorGroups(), groups);
    EXPECT_EQ(n->GetDevParms64(), &parms64);
    EXPECT_EQ(n->GetDevSectors(), nullptr);
    EXPECT_EQ(n->APITypeGet(), PROG_API_FLASH);
    KVAlgorithm::AlgorithmDestruct(n);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

TEST_F(ObjectTest, SmallAnswers) {
    Start(Job());
    // p starts as a non-null pointer, so finding it null afterwards shows that the call cleared
    // it.
    void* p = &p;
    EXPECT_EQ(nand()->IsSupported(AlgorithmTypes::ALG_SUPPORT_BASIC, &p), 1);
    EXPECT_EQ(p, nullptr);
    // Without the hardware object there is no answer on streaming.
    EXPECT_HOST_ERROR(nand()->IsSupported(AlgorithmTypes::ALG_SUPPORT_VELOCAST, nullptr), 552);
    kv->Initialize();
    EXPECT_EQ(nand()->IsSupported(AlgorithmTypes::ALG_SUPPORT_VELOCAST, nullptr), 0);  // standard FPGA
    EXPECT_EQ(nand()->IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), nullptr), 0);
    EXPECT_EQ(alg()->Protect(), 0);
    EXPECT_TRUE(trace().Contains("StdNand::Protect()\n"));
    EXPECT_EQ(nand()->VerifySecProt(), 0);
    EXPECT_EQ(nand()->ReadSecProt(), 0);
}

// Any of the conditions switches the streamed mode off for the module's
// life, whatever the FPGA.
TEST_F(ObjectTest, StreamedModeSwitchedOff) {
    struct Case {
        const char* feature;
        u32 value;
        int onChipEcc;
        const char* line;
    } cases[] = {
        {nullptr, 0, 0, nullptr},
        {"Skip Free Pages", 1, 0, "Disable VC as Skip Free Pages enabled.\n"},
        {"Skip Last Free Space", 1, 0, "Disable VC as Skip Free Pages enabled.\n"},
        {"Hardware ECC", 1, 0, "Disable VC as On-Chip ECC enabled.\n"},
        {nullptr, 0, 0x4, "Disable VC as On-Chip ECC enabled.\n"},
        {"Disable Velocast", 1, 0, "Disable VC as special feature disabled it\n"},
    };
    for (const auto& c : cases) {
        // Set in every row, also to 0, so that an earlier row's ECC value does not remain.
        SchemeSetup().onChipEcc = c.onChipEcc;
        sim::JobConfig job = Job(kTestSchemeId);
        if (c.feature) job.features[c.feature] = sim::FeatureValue::Number(c.value);
        Start(job);
        kv->Initialize();
        // The first row expects 0 and each other row 1, so the flag has to follow the current job.
        EXPECT_EQ(bDisable_VC, c.line ? 1 : 0) << (c.feature ? c.feature : "none");
        if (c.line) {
            EXPECT_TRUE(Posted(c.line)) << c.line;
        }
        // One condition gives exactly one line, and no condition gives none.
        EXPECT_TRUE(PostsStartingWith("Disable VC").size() == (c.line ? 1u : 0u));
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(ObjectTest, StreamingFpgaAnswersStreamedSupport) {
    for (bool skipFree : {false, true}) {
        sim::JobConfig job = Job(1, sim::FpgaKind::Streaming);
        if (skipFree) job.features["Skip Free Pages"] = sim::FeatureValue::Number(1);
        Start(job);
        kv->Initialize();
        // The streaming FPGA alone is not enough: skipping free pages switches streamed mode off,
        // and the answer drops from 1 to 0.
        EXPECT_EQ(nand()->IsSupported(AlgorithmTypes::ALG_SUPPORT_VELOCAST, nullptr), skipFree ? 0 : 1);
        // The warning concerns streamed mode, so it is expected only while that mode is available.
        EXPECT_EQ(Posted("WARNNING: Velocast can't fully support checking BB mark within data file\n"), !skipFree);
        // The whole cycle on the FPGA with the state machine.
        EXPECT_EQ(kv->PowerUp(), 0);
        EXPECT_EQ(kv->PowerDown(), 0);
        EXPECT_TRUE(host().errors.empty());
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest

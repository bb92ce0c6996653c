/*
 * Checks the base classes under a device algorithm, from KVAlgorithm through FlashAlg to
 * FlashAlg64, and the device object that AlgoCreate builds on them. Small subclasses reach the
 * inherited defaults, and the simulated host records the errors, traces and supply calls they
 * cause. An algorithm gets its host through ProgApiPtrSet, which has to come before calls that use
 * the host. How an object is released depends on its type number, so creation and
 * AlgorithmDestruct are tested as a pair.
 */
#include <functional>
#include <string>

#include "FlashAlg64"
#include "SAM_KA300U013A_FBGA137.h"
#include "SimFixture.h"

namespace {

class ClassChainTest : public SimFixture {
protected:
    // Gives each test a host with default settings; the tests make their own algorithm objects.
    void SetUp() override { MakeProgrammer(sim::JobConfig(), sim::ProgrammerConfig(), false); }
};

// A family member built on the heap, to see which destruction each type gets.
class HeapAlg : public FlashAlg64 {
public:
    // The base is always built as a NAND type and the number under test is stored afterwards, so
    // construction is the same for all types and only the destruction differs.
    HeapAlg(u32 type, int* destroyed)
        : FlashAlg64(&_parms, &_pins, _sects, ALGO_TYPE_NAND), m_destroyed(destroyed) {
        m_AlgoType = type;
    }
    // The counter belongs to the test, not to the object, so it can still be read after the object
    // is gone. The base destructor must allow exceptions as well, or this override would not
    // compile.
    ~HeapAlg() noexcept(false) override { ++*m_destroyed; }
    u32 AlgoTypeGet() override { return m_AlgoType & 0xFFFF; }

private:
    int* m_destroyed;
};

// Derives straight from KVAlgorithm, so PowerUp and PowerDown are the base versions that set
// supplies, not the FlashAlg64 ones that raise error 33.
class PlainKV : public KVAlgorithm {
public:
    PlainKV() : KVAlgorithm(&_parms, &_pins, ALGO_TYPE_KV, PROG_API_FLASH) {}
};

TEST_F(ClassChainTest, AlgoCreateBuildsTheDeviceObjectInTheAlignedBuffer) {
    KVAlgorithm* kv = AlgoCreate();
    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_EQ(kv->AlgoTypeGet(), 5u);
    EXPECT_EQ(kv->GetDevParms(), &_parms);
    EXPECT_EQ(kv->GetDevPins(), &_pins);
    EXPECT_EQ(kv->APITypeGet(), PROG_API_FLASH);
    FlashAlg* fa = static_cast<FlashAlg*>(kv);
    EXPECT_EQ(fa->GetNumSectors(), 4096u);
    DEVSECTORS* s = fa->GetDevSectors();
    EXPECT_EQ(s[0].first, 0u);
    // A sector is one block counted in words, spare area included: 64 * 1056 = 67584 = 0x10800.
    // The last address is inclusive, hence 0x107FF.
    EXPECT_EQ(s[0].last, 0x107FFu);
    EXPECT_EQ(s[4095].first, 4095u * 0x10800);
    EXPECT_EQ(s[4095].last, 4095u * 0x10800 + 0x107FF);
    EXPECT_TRUE(trace().Contains("KVAlgorithm Constructed\n"));
    EXPECT_TRUE(trace().Contains("StdNand CtorInit\n"));

    // The object lives in the aligned buffer, not in an ordinary heap block, so it is released
    // through AlgorithmDestruct and never with delete. The count going back to 0 shows the buffer
    // was given up too.
    KVAlgorithm::AlgorithmDestruct(kv);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_TRUE(trace().Contains("KVAlg Destruct: manual delete from LM_Phapi buffer\n"));
    EXPECT_TRUE(trace().Contains("StdNand dtor\n"));
}

TEST_F(ClassChainTest, DeviceTables) {
    EXPECT_EQ(_parms.adapter_id, 650u);
    EXPECT_EQ(_parms.mfr_id, 0xEC);
    EXPECT_EQ(_parms.dev_id, 0xBC);
    // This is 4096 * 0x10800 = 0x10800000 words, one more than the last address in the sector
    // table above.
    EXPECT_EQ(_parms.dev_size_words, 4096u * 64 * (1024 + 32));
    EXPECT_EQ(_parms.nand_opt_a, 1u);
    EXPECT_EQ(alg_params.pages_per_blk, 64u);
    EXPECT_EQ(alg_params.mainarea_sz + alg_params.spare_sz, 1056u);
    struct Pin {
        int index;
        u32 a, b;
    } pins[] = {{0, 31, 0}, {2, 187, 1}, {14, 3, 11}, {104, 35, 4}, {126, 36, 4}, {129, 31, 0}};
    for (const auto& p : pins) {
        EXPECT_EQ(_pins.entry[p.index][0], p.a) << p.index;
        EXPECT_EQ(_pins.entry[p.index][1], p.b) << p.index;
    }
}

TEST_F(ClassChainTest, EveryDefaultOperationRaises33FromItsHeader) {
    sim::JobConfig job;
    job.exceptionReturns = true;  // see what each default answers when the host returns
    // Replaces the programmer made in SetUp, since the changed job setting has to be in place when
    // the host is built.
    MakeProgrammer(job, sim::ProgrammerConfig(), false);
    int destroyed = 0;
    HeapAlg alg(AlgorithmTypes::ALGO_TYPE_NAND, &destroyed);
    KVAlgorithm* kv = &alg;
    kv->ProgApiPtrSet(&host());
    FlashAlg* fa = static_cast<FlashAlg*>(kv);
    FlashAlg64* f64 = FlashAlg64::FromKV(kv);
    ImagePageInfo info{};
    // The file tells which class answered: Program, Verify and Read without arguments end in
    // FlashAlg, the rest in FlashAlg64. Whole-device operations and the sector protection calls
    // answer 2; power, ID check, single-block, Function and Op calls answer 0.
    struct Case {
        const char* name;
        std::function<int()> call;
        int answer;
        const char* file;
    } cases[] = {
        {"PowerUp", [&] { return kv->PowerUp(); }, 0, "include/FlashAlg64"},
        {"PowerDown", [&] { return kv->PowerDown(); }, 0, "include/FlashAlg64"},
        {"IDCheck", [&] { return fa->IDCheck(); }, 0, "include/FlashAlg64"},
        {"BlankCheck", [&] { return fa->BlankCheck(); }, 2, "include/FlashAlg64"},
        {"Erase", [&] { return fa->Erase(); }, 2, "include/FlashAlg64"},
        {"Protect", [&] { return fa->Protect(); }, 2, "include/FlashAlg64"},
        {"Program()", [&] { return fa->Program(); }, 2, "include/FlashAlg"},
        {"Verify()", [&] { return fa->Verify(); }, 2, "include/FlashAlg"},
        {"Read()", [&] { return fa->Read(); }, 2, "include/FlashAlg"},
        {"EraseBlock", [&] { return fa->EraseBlock(1); }, 0, "include/FlashAlg64"},
        {"ProgramBlock", [&] { return fa->ProgramBlock(1); }, 0, "include/FlashAlg64"},
        {"ProtectBlock", [&] { return fa->ProtectBlock(1); }, 0, "include/FlashAlg64"},
        {"Function1", [&] { return fa->Function1(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Function2", [&] { return fa->Function2(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Function3", [&] { return fa->Function3(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Op1", [&] { return fa->Op1(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Op2", [&] { return fa->Op2(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Op3", [&] { return fa->Op3(nullptr, 0); }, 0, "include/FlashAlg64"},
        {"Program(info)", [&] { return f64->Program(info); }, 2, "include/FlashAlg64"},
        {"Verify(info)", [&] { return f64->Verify(info); }, 2, "include/FlashAlg64"},
        {"VerifySecProt", [&] { return f64->VerifySecProt(); }, 2, "include/FlashAlg64"},
        {"Read(info)", [&] { return f64->Read(info); }, 2, "include/FlashAlg64"},
        {"ReadSecProt", [&] { return f64->ReadSecProt(); }, 2, "include/FlashAlg64"},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so a size of 1 means that this call raised exactly one error.
        host().errors.clear();
        EXPECT_EQ(c.call(), c.answer) << c.name;
        ASSERT_EQ(host().errors.size(), 1u) << c.name;
        EXPECT_EQ(host().errors[0].code, 33u) << c.name;
        EXPECT_EQ(host().errors[0].file, c.file) << c.name;
        EXPECT_FALSE(host().errors[0].hasMessage) << c.name;
        // Only a positive line is asked for, so edits to the headers do not break the test.
        EXPECT_GT(host().errors[0].line, 0) << c.name;
    }
}

TEST_F(ClassChainTest, DefaultsThrowThroughTheHost) {
    int destroyed = 0;
    HeapAlg alg(AlgorithmTypes::ALGO_TYPE_NAND, &destroyed);
    KVAlgorithm* kv = &alg;
    kv->ProgApiPtrSet(&host());
    EXPECT_TRUE(LM_Phapi::m_initialized);  // type 2 registers the host
    EXPECT_HOST_ERROR(kv->PowerUp(), 33);
}

TEST_F(ClassChainTest, DestructionFollowsTheAlgorithmType) {
    struct Case {
        u32 type;
        int destroyed;
    } cases[] = {{1, 0}, {2, 0}, {7, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {8, 1}, {9, 1}};
    for (const auto& c : cases) {
        int destroyed = 0;
        // Has to come from new, because AlgorithmDestruct deletes the object for most of the types
        // listed.
        HeapAlg* a = new HeapAlg(c.type, &destroyed);
        KVAlgorithm::AlgorithmDestruct(a);
        EXPECT_EQ(destroyed, c.destroyed) << "type " << c.type;
        // Types 1, 2 and 7 are left alone by AlgorithmDestruct and are freed here. The test goes
        // by the counter, not by the table, so a wrong table entry cannot lead to a second delete.
        if (!destroyed) delete a;
    }
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    KVAlgorithm::AlgorithmDestruct(nullptr);
}

TEST_F(ClassChainTest, IsSupportedAnswersBasicSupportOnly) {
    int destroyed = 0;
    HeapAlg a(5, &destroyed);
    void* p = &a;
    EXPECT_EQ(a.IsSupported(AlgorithmTypes::ALG_SUPPORT_BASIC, &p), 1);
    EXPECT_EQ(p, nullptr);
    // The call before set p to null, so it is pointed at the object again to show that an
    // unsupported request clears it too.
    p = &a;
    EXPECT_EQ(a.IsSupported(AlgorithmTypes::ALG_SUPPORT_VELOCAST, &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(a.IsSupported(AlgorithmTypes::ALG_SUPPORT_BASIC, nullptr), 1);
}

TEST_F(ClassChainTest, BaseInitializeAndSupplySequence) {
    PlainKV kv;
    kv.Initialize();  // no host yet: nothing happens
    EXPECT_FALSE(trace().Contains("KVAlgorithm Initialized\n"));
    kv.ProgApiPtrSet(&host());
    kv.Initialize();
    EXPECT_TRUE(trace().Contains("KVAlgorithm Initialized\n"));
    u32 alt = host().AltBaseAddrGet(), gang = host().GangSktBaseAddrGet();
    // The first six entries alternate between the two base addresses; the compare data and mask
    // registers follow at 6 and 7.
    u32 expected[8] = {alt, gang, alt, gang, alt, gang, host().CompDataRegAddrGet(), host().CompMaskRegAddrGet()};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kv.HostAddrGet(i), expected[i]) << i;

    kv.PowerUp();
    EXPECT_EQ(host().LastCallArgs("Supply1Set"), (std::vector<u64>{180, 1}));
    EXPECT_EQ(host().LastCallArgs("Supply2Set"), (std::vector<u64>{800, 1}));
    EXPECT_EQ(host().LastCallArgs("Supply3Set"), (std::vector<u64>{160, 1}));
    kv.PowerDown();
    EXPECT_EQ(host().LastCallArgs("Supply1Set"), (std::vector<u64>{0, 1}));
    EXPECT_EQ(host().LastCallArgs("Supply3Set"), (std::vector<u64>{0, 1}));
}

TEST_F(ClassChainTest, OnlyTheFlashInterfaceTypeRegistersTheHost) {
    class DefaultKV : public KVAlgorithm {
    public:
        // Leaves out the last two constructor arguments, so the defaults apply: type 1 and
        // PROG_API_DEFAULT.
        DefaultKV() : KVAlgorithm(&_parms, &_pins) {}
    } kv;
    EXPECT_EQ(kv.AlgoTypeGet(), 1u);
    EXPECT_EQ(kv.APITypeGet(), PROG_API_DEFAULT);
    kv.ProgApiPtrSet(&host());
    // The pointer is static and shared by all algorithm objects, so this check relies on it being
    // null before the test.
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

}  // namespace

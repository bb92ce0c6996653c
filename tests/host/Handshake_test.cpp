/*
 * Plays the host's side of the module's start-up exchange. Each test loads the module without
 * connecting, then sends signals or calls Connect, and judges the result by the replies, the trace
 * and the static state of LM_Phapi. Signal 3 carries the ProgAPI pointer and brings back an
 * algorithm pointer; signal 4 ends the exchange and is answered even when there is no algorithm.
 * Silence can't be observed directly, so a signal counts as ignored when the answer to a later
 * signal 4 is the next reply to arrive.
 */
#include "FlashAlg64"
#include "Ose.h"
#include "SAM_KA300U013A_FBGA137.h"
#include "SimFixture.h"
#include "lm_alg.h"

namespace {

class HandshakeTest : public SimFixture {
protected:
    void Load(sim::ProgrammerConfig pc = sim::ProgrammerConfig(), std::function<void()> beforeStart = nullptr) {
        MakeProgrammer(sim::JobConfig(), pc, false);
        prog->LoadModule(beforeStart);
    }
    // A signal the module must leave unanswered: the reply to the signal 4
    // sent after it comes first.
    void ExpectUnansweredThenDestroy() {
        prog->SendToModule(4, sizeof(SIGSELECT));
        SIGSELECT no = 0;
        u32 size = 0;
        ASSERT_TRUE(prog->ReceiveFromModule(&no, &size, nullptr, 5000));
        EXPECT_EQ(no, 4u);
        EXPECT_EQ(size, 4u);
    }
};

TEST_F(HandshakeTest, SignalThreeHandsOverAWorkingAlgorithm) {
    Load();
    KVAlgorithm* kv = prog->Connect();
    ASSERT_NE(kv, nullptr);
    EXPECT_TRUE(trace().Contains("LmAlgInit():  Received ptr to ProgAPI\n"));
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(kv->AlgoTypeGet(), 5u);
    EXPECT_EQ(kv->GetDevParms(), &_parms);
    EXPECT_EQ(static_cast<FlashAlg*>(kv)->GetNumSectors(), 4096u);
    // The one entry is the algorithm object itself, which lives in the aligned buffer until
    // Disconnect has it destroyed and the count falls to 0.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);

    // The host calls the operations from its own process; without an
    // Initialize they stop the job.
    EXPECT_HOST_ERROR(static_cast<FlashAlg*>(kv)->Erase(), 553);
    ImagePageInfo info{};
    EXPECT_HOST_ERROR(FlashAlg64::FromKV(kv)->Program(info), 553);

    ASSERT_TRUE(prog->Disconnect());
    // Traced after the answer was sent: seen for sure once signal 4 is answered.
    EXPECT_TRUE(trace().Contains("LmAlgInit():  Sent ptr to KVAlgorithm.\n"));
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_TRUE(trace().Contains("KVAlg Destruct: manual delete from LM_Phapi buffer\n"));
    EXPECT_TRUE(prog->Disconnect());  // answered without an object too
    EXPECT_EQ(trace().Count("StdNand dtor\n"), 1u);
}

TEST_F(HandshakeTest, ReplyCarriesThePointerInItsSecondWord) {
    Load();
    prog->SendToModule(3, sizeof(ProgApiSig), static_cast<ProgAPI*>(&host()));
    SIGSELECT no = 0;
    u32 size = 0;
    void* word1 = nullptr;
    ASSERT_TRUE(prog->ReceiveFromModule(&no, &size, &word1, 5000));
    EXPECT_EQ(no, 3u);
    EXPECT_EQ(size, sizeof(KvAlgSig));
    // Two 4-byte words, signal number and pointer, make 8; a wider pointer makes the struct
    // larger, so the fixed figure holds for 32-bit builds only.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(size, 8u);
    }
    EXPECT_NE(word1, nullptr);
}

TEST_F(HandshakeTest, OnlyTheFirstSignalThreeIsTaken) {
    Load();
    ASSERT_NE(prog->Connect(), nullptr);
    prog->SendToModule(3, sizeof(ProgApiSig), static_cast<ProgAPI*>(&host()));
    ExpectUnansweredThenDestroy();
    EXPECT_EQ(trace().Count("LmAlgInit(): Received unknown signal\n"), 1u);
    EXPECT_EQ(trace().Count("LmAlgInit():  Received ptr to ProgAPI\n"), 1u);
}

TEST_F(HandshakeTest, ASignalThreeTooShortForItsPointerIsNotRead) {
    Load();
    prog->SendToModule(3, sizeof(SIGSELECT));
    ExpectUnansweredThenDestroy();
    // Two spaces and a full stop set this text apart from the one expected for a second signal 3,
    // so the exact spelling matters.
    EXPECT_TRUE(trace().Contains("LmAlgInit():  Received unknown signal.\n"));
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

TEST_F(HandshakeTest, WithoutAnAlgorithmSignalThreeIsIgnoredAndFourAnswered) {
    // With every slot taken before the module starts, there is no room for the algorithm object
    // and its creation fails.
    Load(sim::ProgrammerConfig(), [] {
        while (LM_Phapi::AlignedBufCount() < LM_Phapi::kMaxAlignedObjects) LM_Phapi::AlignedBufGet(4);
    });
    prog->SendToModule(3, sizeof(ProgApiSig), static_cast<ProgAPI*>(&host()));
    ExpectUnansweredThenDestroy();
    EXPECT_TRUE(trace().Contains("LmAlgInit():  Unable to create algorithm.\n"));
    EXPECT_TRUE(trace().Contains("LmAlgInit(): Received unknown signal\n"));
    EXPECT_TRUE(host().errors.empty());  // the buffer error went to the trace only
}

TEST_F(HandshakeTest, AnUnknownBoardEndsTheHandshakeWithError37) {
    sim::ProgrammerConfig pc;
    pc.board = sim::Board::Kind::Unknown;
    Load(pc);
    EXPECT_EQ(prog->Connect(500), nullptr);
    ASSERT_EQ(host().errors.size(), 1u);
    // The same code LMRegisterAPI raises for an undetermined board, so no algorithm pointer is
    // sent and Connect yields null.
    EXPECT_EQ(host().errors[0].code, 37u);
}

TEST_F(HandshakeTest, OtherSignalsAreLoggedAndFreed) {
    Load();
    ASSERT_NE(prog->Connect(), nullptr);
    sim::Ose& ose = sim::Ose::Instance();
    ASSERT_TRUE(ose.WaitIdle(prog->ModulePid(), 5000));
    // Counted once the module is idle, so signals of the connect exchange don't blur the figure;
    // an equal count at the end means signal 77 was freed.
    u32 live = ose.liveSignals;
    prog->SendToModule(77, 16);
    ExpectUnansweredThenDestroy();
    ASSERT_TRUE(ose.WaitIdle(prog->ModulePid(), 5000));
    EXPECT_TRUE(trace().Contains("LmAlgInit(): Received unknown signal\n"));
    EXPECT_EQ(ose.liveSignals, live);
}

}  // namespace

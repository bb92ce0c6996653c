#include "Programmer.h"

#include <cstring>

#include "Cpu.h"
#include "Ose.h"

namespace sim {

namespace {
// The signal-3 layout both sides use: the number, then one pointer.
struct PointerSignal {
    SIGSELECT sig_no;
    void* word1;
};
}  // namespace

Programmer::Programmer(JobConfig job, ProgrammerConfig config)
    : board(config.board, config.boardWaitStates), host(fpga, std::move(job)) {
    Bus& bus = Bus::Instance();
    bus.Clear();
    Cpu::Instance().Reset();
    board.Attach(bus);
    fpga.Attach(bus);
}

Programmer::~Programmer() { Shutdown(); }

void Programmer::LoadModule(const std::function<void()>& beforeStart) {
    Ose& ose = Ose::Instance();
    m_hostPid = ose.AttachCurrentThread("host");
    lm_static_init();
    if (beforeStart) beforeStart();
    for (u32 i = 0; i < lm_static_process_count; ++i) {
        const ose::StaticProcess& p = lm_static_processes[i];
        PROCESS pid = ose.Start(p.name, p.entry, p.pid);
        if (i == 0) m_modulePid = pid;
    }
    m_loaded = true;
}

void Programmer::SendToModule(SIGSELECT signo, u32 size, const void* word1) {
    SIGNAL* sig = ose::alloc(size, signo);
    if (size >= sizeof(PointerSignal)) {
        PointerSignal s{signo, const_cast<void*>(word1)};
        std::memcpy(sig, &s, sizeof s);
    }
    ose::send(&sig, m_modulePid);
}

bool Programmer::ReceiveFromModule(SIGSELECT* signo, u32* size, void** word1, int timeoutMs) {
    static const SIGSELECT any[] = {0};
    SIGNAL* sig = Ose::Instance().ReceiveFor(any, timeoutMs);
    if (!sig) return false;
    *size = ose::sigsize(&sig);
    std::memcpy(signo, sig, sizeof *signo);
    if (word1) {
        *word1 = nullptr;
        if (*size >= sizeof(PointerSignal)) {
            PointerSignal s;
            std::memcpy(&s, sig, sizeof s);
            *word1 = s.word1;
        }
    }
    ose::free_buf(&sig);
    return true;
}

KVAlgorithm* Programmer::Connect(int timeoutMs) {
    ProgAPI* api = &host;
    SendToModule(3, sizeof(PointerSignal), api);
    SIGSELECT no = 0;
    u32 size = 0;
    void* alg = nullptr;
    if (!ReceiveFromModule(&no, &size, &alg, timeoutMs) || no != 3) return nullptr;
    return static_cast<KVAlgorithm*>(alg);
}

bool Programmer::Disconnect(int timeoutMs) {
    SendToModule(4, sizeof(SIGSELECT));
    SIGSELECT no = 0;
    u32 size = 0;
    return ReceiveFromModule(&no, &size, nullptr, timeoutMs) && no == 4;
}

bool Programmer::DumpSocket(u32 userSocket, std::vector<u8>& out) const {
    (void)userSocket;
    out.clear();
    return false;
}

void Programmer::Shutdown() {
    if (m_loaded) {
        Ose::Instance().StopAll();
        m_loaded = false;
    }
    Bus::Instance().Unmap(&board);
    Bus::Instance().Unmap(&fpga);
}

}  // namespace sim

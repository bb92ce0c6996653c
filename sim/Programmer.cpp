#include "Programmer.h"

#include <cstring>

#include "Cpu.h"
#include "Ose.h"
#include "SAM_KA300U013A_FBGA137.h"

namespace sim {

namespace {
// The signal-3 layout both sides use: the number, then one pointer.
struct PointerSignal {
    SIGSELECT sig_no;
    void* word1;
};
}  // namespace

void FpgaVersionOf(FpgaKind kind, u16* version, u8* revision) {
    *version = 0xF112;
    *revision = 2;
    switch (kind) {
        case FpgaKind::Standard: *version = 0x0010; *revision = 0; return;
        case FpgaKind::StateMachine: *version = 0xF116; *revision = 6; return;
        case FpgaKind::Streaming: *version = 0xF112; *revision = 2; return;
    }
}

Programmer::Programmer(JobConfig job, ProgrammerConfig config)
    : board(config.board, config.boardWaitStates), host(fpga, std::move(job)) {
    Bus& bus = Bus::Instance();
    bus.Clear();
    Cpu::Instance().Reset();
    board.Attach(bus);
    fpga.Attach(bus);

    const JobConfig& jc = host.Config();
    u16 version = 0;
    u8 revision = 0;
    FpgaVersionOf(jc.fpga, &version, &revision);
    fpga.SetVersion(version, revision);

    NandGeometry geo = NandGeometry::FromDeviceTables(_parms, alg_params);
    for (int i = 0; i < 4; ++i) {
        const SocketDeviceConfig& d = jc.devices[UserSocketOfIndex(i) - 1];
        auto dev = std::make_unique<NandDevice>(geo, &pageStore);
        auto row = [&](u32 block, u32 page) { return block * geo.pagesPerBlock + page; };
        for (const auto& f : d.programFail) dev->faults.programFail.insert(row(f.first, f.second));
        for (u32 b : d.eraseFail) dev->faults.eraseFail.insert(b);
        for (const auto& f : d.bitFlips) dev->faults.bitFlips[row(f[0], f[1])].push_back({f[2], f[3]});
        for (const auto& f : d.stuckBusy) dev->faults.stuckBusy.insert(row(f.first, f.second));
        dev->faults.absent = d.absent;
        dev->faults.idSet = d.idSet;
        dev->faults.mfrId = static_cast<u8>(d.mfrId);
        dev->faults.devId = static_cast<u8>(d.devId);
        if (!d.contents.empty()) dev->LoadContents(d.contents.data(), d.contents.size());
        for (u32 b : d.badBlocks)
            if (b < geo.blocks) dev->MarkFactoryBad(b);
        fpga.AttachSocket(i, dev.get());
        m_devices[i] = std::move(dev);
    }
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
    out.clear();
    if (userSocket < 1 || userSocket > 4) return false;
    const NandDevice& dev = *m_devices[IndexOfUserSocket(userSocket)];
    const NandGeometry& geo = dev.Geometry();
    u32 end = geo.blocks;
    while (end > 0 && dev.BlockErased(end - 1)) --end;
    out.resize(static_cast<size_t>(end) * geo.pagesPerBlock * geo.PageBytes());
    u8* at = out.data();
    for (u32 b = 0; b < end; ++b)
        for (u32 p = 0; p < geo.pagesPerBlock; ++p, at += geo.PageBytes()) dev.ReadPage(b, p, at);
    return true;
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

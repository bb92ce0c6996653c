#include "Ose.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Bus.h"
#include "RunBound.h"

namespace sim {

namespace {

struct alignas(16) SignalHeader {
    OSBUFSIZE size;
    PROCESS sender;
    PROCESS owner;
};
static_assert(sizeof(SignalHeader) % 16 == 0, "signal data stays aligned");

SignalHeader* HeaderOf(SIGNAL* sig) {
    return reinterpret_cast<SignalHeader*>(reinterpret_cast<unsigned char*>(sig) - sizeof(SignalHeader));
}
SIGSELECT NumberOf(SIGNAL* sig) {
    SIGSELECT n;
    std::memcpy(&n, sig, sizeof n);
    return n;
}
bool Selected(const SIGSELECT* sel, SIGSELECT n) {
    if (sel[0] == 0) return true;
    for (SIGSELECT i = 1; i <= sel[0]; ++i)
        if (sel[i] == n) return true;
    return false;
}

thread_local PROCESS t_current = 0;

}  // namespace

Ose& Ose::Instance() {
    static Ose ose;
    return ose;
}

Ose::Process* Ose::Current() {
    auto it = m_processes.find(t_current);
    return it == m_processes.end() ? nullptr : it->second.get();
}

PROCESS Ose::AttachCurrentThread(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    PROCESS pid = m_nextPid++;
    auto p = std::make_unique<Process>();
    p->name = name;
    m_processes[pid] = std::move(p);
    t_current = pid;
    return pid;
}

PROCESS Ose::Start(const std::string& name, void (*entry)(), PROCESS* pidOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    PROCESS pid = m_nextPid++;
    if (pidOut) *pidOut = pid;
    auto p = std::make_unique<Process>();
    p->name = name;
    Process* raw = p.get();
    m_processes[pid] = std::move(p);
    raw->thread = std::thread([this, pid, entry, name]() {
        t_current = pid;
        try {
            entry();
        } catch (const ProcessKilled&) {
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> l(m_mutex);
            m_errors.push_back(name + ": " + e.what());
        } catch (...) {
            std::lock_guard<std::mutex> l(m_mutex);
            m_errors.push_back(name + ": unknown exception");
        }
    });
    return pid;
}

PROCESS Ose::Find(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& kv : m_processes)
        if (kv.second->name == name) return kv.first;
    return 0;
}

void Ose::StopAll() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& kv : m_processes) {
            kv.second->killed = true;
            kv.second->cv.notify_all();
            if (kv.second->thread.joinable()) threads.push_back(std::move(kv.second->thread));
        }
    }
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SIGNAL* s : m_live) std::free(HeaderOf(s));
    liveSignals = 0;
    m_live.clear();
    m_processes.clear();
    m_errors.clear();
    t_current = 0;
}

std::vector<std::string> Ose::ProcessErrors() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

u64 Ose::NowUs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nowUs;
}

void Ose::AdvanceUs(u64 us) {
    u64 now;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        now = m_nowUs += us;
        if (!m_boundUs || now <= m_boundUs) return;
    }
    throw RunBoundExceeded("virtual clock ran past its bound (" + std::to_string(now) + " us)");
}

void Ose::SetClockBoundUs(u64 untilUs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boundUs = untilUs;
}

void SetRunBounds(u64 busAccesses, u64 virtualUs) {
    Bus& bus = Bus::Instance();
    bus.accessBound = busAccesses ? bus.accessCount + busAccesses : 0;
    Ose& ose = Ose::Instance();
    ose.SetClockBoundUs(virtualUs ? ose.NowUs() + virtualUs : 0);
}

void ClearRunBounds() { SetRunBounds(0, 0); }

SIGNAL* Ose::Alloc(OSBUFSIZE size, SIGSELECT signo) {
    OSBUFSIZE room = size < sizeof(SIGSELECT) ? sizeof(SIGSELECT) : size;
    void* mem = std::calloc(1, sizeof(SignalHeader) + room);
    if (!mem) std::abort();
    SignalHeader* h = static_cast<SignalHeader*>(mem);
    h->size = size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        h->owner = t_current;
        h->sender = t_current;
        ++liveSignals;
    }
    SIGNAL* sig = reinterpret_cast<SIGNAL*>(static_cast<unsigned char*>(mem) + sizeof(SignalHeader));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live.insert(sig);
    }
    std::memcpy(sig, &signo, sizeof signo);
    return sig;
}

SIGNAL* Ose::Receive(const SIGSELECT* sel, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Process* p = Current();
    if (!p) throw std::runtime_error("receive outside an OSE process");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (p->killed) throw ProcessKilled();
        for (auto it = p->mailbox.begin(); it != p->mailbox.end(); ++it)
            if (Selected(sel, NumberOf(*it))) {
                SIGNAL* s = *it;
                p->mailbox.erase(it);
                HeaderOf(s)->owner = t_current;
                return s;
            }
        p->waiting = true;
        m_idleCv.notify_all();
        bool timedOut = false;
        if (timeoutMs < 0)
            p->cv.wait(lock);
        else
            timedOut = p->cv.wait_until(lock, deadline) == std::cv_status::timeout;
        p->waiting = false;
        if (timedOut) return nullptr;
    }
}

bool Ose::WaitIdle(PROCESS pid, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return m_idleCv.wait_until(lock, deadline, [&] {
        auto it = m_processes.find(pid);
        return it == m_processes.end() || (it->second->waiting && it->second->mailbox.empty());
    });
}

SIGNAL* Ose::ReceiveFor(const SIGSELECT* sel, int milliseconds) { return Receive(sel, milliseconds); }

PROCESS Ose::Sender(SIGNAL* sig) { return HeaderOf(sig)->sender; }

void Ose::Send(SIGNAL* sig, PROCESS to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SignalHeader* h = HeaderOf(sig);
    h->sender = t_current;
    auto it = m_processes.find(to);
    if (it == m_processes.end()) {  // OSE drops signals to a dead process
        m_live.erase(sig);
        std::free(h);
        --liveSignals;
        return;
    }
    h->owner = to;
    it->second->mailbox.push_back(sig);
    it->second->cv.notify_all();
}

void Ose::Free(SIGNAL* sig) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.erase(sig);
    std::free(HeaderOf(sig));
    --liveSignals;
}

OSBUFSIZE Ose::Size(SIGNAL* sig) { return HeaderOf(sig)->size; }

}  // namespace sim

namespace ose {
SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) { return sim::Ose::Instance().Alloc(size, signo); }
SIGNAL* receive(const SIGSELECT* sel) { return sim::Ose::Instance().Receive(sel, -1); }
PROCESS sender(SIGNAL** sig) { return sim::Ose::Instance().Sender(*sig); }
void send(SIGNAL** sig, PROCESS to) {
    sim::Ose::Instance().Send(*sig, to);
    *sig = nullptr;
}
void free_buf(SIGNAL** sig) {
    sim::Ose::Instance().Free(*sig);
    *sig = nullptr;
}
OSBUFSIZE sigsize(SIGNAL** sig) { return sim::Ose::Instance().Size(*sig); }
void delay(u32 milliseconds) { sim::Ose::Instance().AdvanceUs(static_cast<u64>(milliseconds) * 1000); }
u32 get_systime_us() { return static_cast<u32>(sim::Ose::Instance().NowUs()); }
}  // namespace ose

// The stand-in OSE: processes as threads, signals with mailboxes, and a
// virtual clock behind delays and the run-time clock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ose.h"

namespace sim {

// Thrown out of a blocked receive when the process is stopped.
struct ProcessKilled {};

class Ose {
public:
    static Ose& Instance();

    // Makes the calling thread an OSE process (the host's calling process).
    PROCESS AttachCurrentThread(const std::string& name);
    PROCESS Start(const std::string& name, void (*entry)(), PROCESS* pidOut = nullptr);
    PROCESS Find(const std::string& name);
    // Stops every started process and joins it; blocked receives unwind.
    void StopAll();

    // The host side's receive, with a real-time limit; null on timeout.
    SIGNAL* ReceiveFor(const SIGSELECT* sel, int milliseconds);

    // Waits until the process is blocked in receive with nothing for it to
    // take; false if it is not by then.
    bool WaitIdle(PROCESS pid, int timeoutMs);

    // Errors that ended a process, as "name: what".
    std::vector<std::string> ProcessErrors();

    u64 NowUs();
    // Advances the virtual clock; past the bound (0: none) it throws
    // RunBoundExceeded.
    void AdvanceUs(u64 us);
    void SetClockBoundUs(u64 untilUs);

    // Implementation of the OSE calls.
    SIGNAL* Alloc(OSBUFSIZE size, SIGSELECT signo);
    SIGNAL* Receive(const SIGSELECT* sel, int timeoutMs);
    PROCESS Sender(SIGNAL* sig);
    void Send(SIGNAL* sig, PROCESS to);
    void Free(SIGNAL* sig);
    OSBUFSIZE Size(SIGNAL* sig);
    std::atomic<u32> liveSignals{0};  // 32 bits: lock-free on the 32-bit build too

private:
    struct Process {
        std::string name;
        std::deque<SIGNAL*> mailbox;
        std::condition_variable cv;
        bool killed = false;
        bool waiting = false;
        std::thread thread;
    };
    Process* Current();
    std::mutex m_mutex;
    std::condition_variable m_idleCv;
    std::map<PROCESS, std::unique_ptr<Process>> m_processes;
    PROCESS m_nextPid = 0x10001;
    std::vector<std::string> m_errors;
    std::set<SIGNAL*> m_live;  // freed at StopAll if a dead process still held them
    u64 m_nowUs = 0;
    u64 m_boundUs = 0;
};

}  // namespace sim

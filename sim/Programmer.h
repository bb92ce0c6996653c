// The whole stand-in programmer: board, FPGA and host firmware on the bus,
// the load module started under the stand-in OSE, and the host's side of the
// signal handshake.
#pragma once
#include <functional>
#include <memory>

#include "Board.h"
#include "Fpga.h"
#include "NandDevice.h"
#include "SimHost.h"
#include "ose.h"

class KVAlgorithm;

namespace sim {

struct ProgrammerConfig {
    Board::Kind board = Board::Kind::FpgaOnCs3;
    u32 boardWaitStates = 3;
};

// Version register of each FPGA kind: a standard FPGA, an accelerated one
// with the state machine, and the streaming one.
void FpgaVersionOf(FpgaKind kind, u16* version, u8* revision);

class Programmer {
public:
    explicit Programmer(JobConfig job, ProgrammerConfig config = ProgrammerConfig());
    ~Programmer();

    Board board;
    Fpga fpga;
    SimHost host;
    PageStore pageStore;  // page contents shared by the four devices

    // The device in socket index i (user socket 4 - i), and by user socket.
    NandDevice& Device(int index) { return *m_devices[index]; }
    NandDevice& DeviceOfSocket(u32 userSocket) { return *m_devices[IndexOfUserSocket(userSocket)]; }
    const NandCounters& Counters(int index) const { return m_devices[index]->counters; }

    // Runs the module's load-time initialisation and starts its processes.
    void LoadModule(const std::function<void()>& beforeStart = nullptr);
    // Signal 3 with the host's table; the module's answer, or null when it
    // does not answer within the limit.
    KVAlgorithm* Connect(int timeoutMs = 5000);
    // Signal 4; true when the module answered it.
    bool Disconnect(int timeoutMs = 5000);
    // Sends one signal of the given number and size from the host process.
    void SendToModule(SIGSELECT signo, u32 size, const void* word1 = nullptr);
    // Waits for a signal to the host process; its number and size, or false.
    bool ReceiveFromModule(SIGSELECT* signo, u32* size, void** word1, int timeoutMs);
    PROCESS ModulePid() const { return m_modulePid; }
    // Every page of a socket's device (user socket 1-4), main then spare, in
    // the image's byte order, up to the last block that is not fully erased.
    // False while the programmer has no devices.
    bool DumpSocket(u32 userSocket, std::vector<u8>& out) const;
    // Stops the module's processes and takes the models off the bus.
    void Shutdown();

private:
    std::unique_ptr<NandDevice> m_devices[4];
    PROCESS m_hostPid = 0;
    PROCESS m_modulePid = 0;
    bool m_loaded = false;
};

}  // namespace sim

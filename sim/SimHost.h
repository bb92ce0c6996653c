// The stand-in host firmware: FlashProgAPI served from a job's settings,
// recording everything the module tells the host.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "Fpga.h"
#include "RunBound.h"

namespace sim {

struct FeatureValue {
    bool isText = false;
    u32 number = 0;
    std::string text;
    static FeatureValue Number(u32 n) { FeatureValue v; v.number = n; return v; }
    static FeatureValue Text(const std::string& t) { FeatureValue v; v.isText = true; v.text = t; return v; }
};

// One socket's device: factory bad blocks and injected faults.
struct SocketDeviceConfig {
    std::vector<u32> badBlocks;                      // factory-marked
    std::vector<std::pair<u32, u32>> programFail;    // block, page
    std::vector<u32> eraseFail;                      // block
    std::vector<std::array<u32, 4>> bitFlips;        // block, page, byte, bit; on read
    std::vector<std::pair<u32, u32>> stuckBusy;      // block, page
    bool absent = false;
    bool idSet = false;
    u16 mfrId = 0;
    u16 devId = 0;
    // What the device holds before the job, in the dump format (pages of
    // main then spare bytes, block after block); the factory marks are
    // programmed over it.
    std::vector<u8> contents;
};

enum class FpgaKind { Standard, StateMachine, Streaming };

struct JobConfig {
    std::map<std::string, FeatureValue> features;
    std::vector<u8> image;
    bool userDataImageSizeSet = false;
    u64 userDataImageSize = 0;  // ParmStrGet(18); default: the image's size
    bool byteSwapped = false;   // OptionGet(8)
    enum class OnFailure { Drop, Refuse } onFailure = OnFailure::Drop;
    u32 jobStep = 3;
    u32 jobType = 1;
    bool socketEnabled[4] = {true, true, true, true};  // by user socket number - 1
    // Blocks the job leaves out, by kind (0 erase, 1 program).
    std::set<u32> disabledBlocks[2];
    u32 workspaceBytes = 1u << 20;
    int sysEvtAtCall = -1;  // SysEvtChk answers 1 from this call on (counting from 1)
    std::set<u32> invalidPins;
    bool exceptionReturns = false;  // ExceptionThrow records and returns instead of throwing
    SocketDeviceConfig devices[4];  // by user socket number - 1
    FpgaKind fpga = FpgaKind::Streaming;
    bool stream = false;  // the host streams the image into FPGA memory
    // Asked once for each feature name the job does not hold, the first time
    // the module reads it; its answer (false: absent) stands for the rest of
    // the job.
    std::function<bool(const std::string& name, FeatureValue* value)> featureSource;
    // Host calls the job allows before it stops with RunBoundExceeded; 0: no bound.
    u64 hostCallBound = 0;
};

// What ExceptionThrow throws: the job's error.
struct HostError : std::runtime_error {
    HostError(u32 code, u16 line, const std::string& file, const std::string& message, bool hasMessage);
    u32 code;
    u16 line;
    std::string file;
    std::string message;
    bool hasMessage;
};

struct FailureReport {
    u32 operation;
    u8 sockets;
    u32 address;
    u16 expected;
    int answer;
};

struct HostCall {
    std::string name;
    std::vector<u64> args;
};

class SimHost : public FlashProgAPI {
public:
    SimHost(Fpga& fpga, JobConfig config);
    ~SimHost();

    JobConfig& Config() { return m_config; }

    // Records.
    std::vector<std::string> eventLog;
    std::vector<FailureReport> failures;
    std::vector<HostError> errors;
    std::vector<HostCall> calls;  // every call but the frequent queries
    int sysEvtCalls = 0;
    size_t MemBufLive() const { return m_memBufs.size(); }
    bool SocketDropped(u32 socket) const { return m_dropped[socket - 1]; }
    bool SocketTakenOut(u32 socket) const { return m_takenOut[socket - 1]; }
    size_t CallCount(const std::string& name) const;
    std::vector<u64> LastCallArgs(const std::string& name) const;

    // Applies the job's socket enables and read socket to register 6.
    void ApplySocketMask();

    int Supply1Set(u16 setting, u32 last) override;
    int Supply2Set(u16 setting, u32 last) override;
    int Supply3Set(u16 setting, u32 last) override;
    int PinLevelSet(u32 pin, u32 level, u32 arg3, u32 arg4) override;
    int SysEvtChk() override;
    int PinModeSet(u32 pin, u32 mode, u32 idleLevel) override;
    void WaitUs(u32 count) override;
    void WaitMs(u32 count) override;
    u32 AltBaseAddrGet() override;
    u32 GangSktBaseAddrGet() override;
    u32 CompDataRegAddrGet() override;
    u32 CompMaskRegAddrGet() override;
    const char* ParmStrGet(u32 index) override;
    u32 OptionGet(u32 id) override;
    u32 SingleSktBaseAddrGet() override;
    void PinSetupBegin(u32 count) override;
    int MisCompareReport(u32 operation, u8 sockets, u32 address, u16 expected) override;
    int BlockEnableGet(u32 kind, u32 block) override;
    void BlockEnableSet(u32 kind, u32 block, u32 enable) override;
    void AccessTimingSet(u32 value) override;
    void* MemBufGet(u32 bytes) override;
    void MemBufFree(void* buffer) override;
    bool SFValueGet(const char* name, u32* value) override;
    bool SFStringGet(const char* name, char** text) override;
    void EvtLogPost(const char* line) override;
    int IsPinValid(u32 pin) override;
    int ExceptionThrow(u32 code, u16 line, const char* file, const char* message) override;
    void SocketStateSet(u32 state, u32 socket) override;
    const u32* JobStepGet() override;
    int SocketEnabledGet(u32 socket) override;
    u32 WorkspaceGet(u8** buffer) override;
    u32 ImageBufGet(u32 imageOffset, u8** buffer, u32 bytes) override;
    void ReadAccessNotify(u32 phase) override;
    u32 RegAddrGet(u32 id) override;
    void BBScanNotify(u32 phase) override;
    void PowerStateNotify(u32 state) override;
    void BlockEnableCommit() override;
    u32 JobTypeGet() override;
    int MassStorageCtl(u32 command, u32* stream, u32* position, u32* extra) override;

private:
    void Record(const std::string& name, std::vector<u64> args = {});
    const FeatureValue* Feature(const char* name);
    void CountCall();
    Fpga& m_fpga;
    std::set<std::string> m_absentFeatures;  // the feature source answered none
    u64 m_hostCalls = 0;
    JobConfig m_config;
    std::set<void*> m_memBufs;
    std::vector<u8> m_workspace;
    std::string m_parmText;
    u32 m_jobStepRecord[4] = {};
    bool m_dropped[4] = {};
    bool m_takenOut[4] = {};
    std::map<std::pair<u32, u32>, bool> m_pendingEnables;
    // The stream: the position of the data the FPGA holds preloaded (all
    // ones before the first seek) and the position of the last update.
    u64 m_streamPos = ~0ull;
    u64 m_streamUpdated = ~0ull;
};

// Socket index i (bit i of the module's masks) is user socket 4 - i, DUT i + 1.
inline u32 UserSocketOfIndex(int index) { return static_cast<u32>(4 - index); }
inline int IndexOfUserSocket(u32 socket) { return 4 - static_cast<int>(socket); }

}  // namespace sim

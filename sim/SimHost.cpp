#include "SimHost.h"

#include <cstdlib>
#include <cstring>

#include "Ose.h"

namespace sim {

HostError::HostError(u32 code, u16 line, const std::string& file, const std::string& message, bool hasMessage)
    : std::runtime_error("error " + std::to_string(code) + " at " + file + " line " + std::to_string(line) +
                         (hasMessage ? ": " + message : "")),
      code(code),
      line(line),
      file(file),
      message(message),
      hasMessage(hasMessage) {}

SimHost::SimHost(Fpga& fpga, JobConfig config) : m_fpga(fpga), m_config(std::move(config)) {
    ApplySocketMask();
}

SimHost::~SimHost() {
    for (void* p : m_memBufs) std::free(p);
}

void SimHost::ApplySocketMask() {
    u16 mask = 0;
    int readDut = -1;
    for (u32 s = 1; s <= 4; ++s)
        if (SocketEnabledGet(s)) {
            mask = static_cast<u16>(mask | (1u << IndexOfUserSocket(s)));
            if (readDut < 0) readDut = IndexOfUserSocket(s);
        }
    m_fpga.SetActiveDutMask(mask);
    // The host reads back from a socket in the job: the first enabled one
    // (register 6 bits 8-9); left alone, a read would take a socket left out.
    if (readDut >= 0) m_fpga.SetReg(6, (m_fpga.Reg32(6) & ~0x300u) | (static_cast<u32>(readDut) << 8));
}

void SimHost::CountCall() {
    if (m_config.hostCallBound && ++m_hostCalls > m_config.hostCallBound)
        throw RunBoundExceeded("host-call bound of " + std::to_string(m_config.hostCallBound) + " calls exceeded");
}

void SimHost::Record(const std::string& name, std::vector<u64> args) {
    CountCall();
    calls.push_back({name, std::move(args)});
}

const FeatureValue* SimHost::Feature(const char* name) {
    auto it = m_config.features.find(name);
    if (it != m_config.features.end()) return &it->second;
    if (!m_config.featureSource || m_absentFeatures.count(name)) return nullptr;
    FeatureValue v;
    if (!m_config.featureSource(name, &v)) {
        m_absentFeatures.insert(name);
        return nullptr;
    }
    return &(m_config.features[name] = v);
}

size_t SimHost::CallCount(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls)
        if (c.name == name) ++n;
    return n;
}

std::vector<u64> SimHost::LastCallArgs(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name) return it->args;
    return {};
}

int SimHost::Supply1Set(u16 setting, u32 last) { Record("Supply1Set", {setting, last}); return 0; }
int SimHost::Supply2Set(u16 setting, u32 last) { Record("Supply2Set", {setting, last}); return 0; }
int SimHost::Supply3Set(u16 setting, u32 last) { Record("Supply3Set", {setting, last}); return 0; }

int SimHost::PinLevelSet(u32 pin, u32 level, u32 arg3, u32 arg4) {
    Record("PinLevelSet", {pin, level, arg3, arg4});
    return 0;
}

int SimHost::SysEvtChk() {
    CountCall();
    ++sysEvtCalls;
    return m_config.sysEvtAtCall > 0 && sysEvtCalls >= m_config.sysEvtAtCall ? 1 : 0;
}

int SimHost::PinModeSet(u32 pin, u32 mode, u32 idleLevel) {
    Record("PinModeSet", {pin, mode, idleLevel});
    return 0;
}

void SimHost::WaitUs(u32 count) { Ose::Instance().AdvanceUs(count); }
void SimHost::WaitMs(u32 count) { Ose::Instance().AdvanceUs(static_cast<u64>(count) * 1000); }

u32 SimHost::AltBaseAddrGet() { return Fpga::PortAddress(Fpga::kAltBase); }
u32 SimHost::GangSktBaseAddrGet() { return Fpga::PortAddress(Fpga::kGangPort); }
u32 SimHost::CompDataRegAddrGet() { return Fpga::PortAddress(Fpga::kCompData); }
u32 SimHost::CompMaskRegAddrGet() { return Fpga::PortAddress(Fpga::kCompMask); }
u32 SimHost::SingleSktBaseAddrGet() { return Fpga::PortAddress(Fpga::kSinglePort); }

const char* SimHost::ParmStrGet(u32 index) {
    if (index == 18) {
        u64 size = m_config.userDataImageSizeSet ? m_config.userDataImageSize : m_config.image.size();
        m_parmText = std::to_string(size);
    } else {
        m_parmText.clear();
    }
    return m_parmText.c_str();
}

u32 SimHost::OptionGet(u32 id) { return id == 8 && m_config.byteSwapped ? 1 : 0; }

void SimHost::PinSetupBegin(u32 count) { Record("PinSetupBegin", {count}); }

int SimHost::MisCompareReport(u32 operation, u8 sockets, u32 address, u16 expected) {
    CountCall();
    int answer = m_config.onFailure == JobConfig::OnFailure::Drop ? 1 : 0;
    failures.push_back({operation, sockets, address, expected, answer});
    if (answer) {
        for (int i = 0; i < 4; ++i)
            if (sockets & (1u << i)) m_dropped[UserSocketOfIndex(i) - 1] = true;
        m_fpga.SetActiveDutMask(static_cast<u16>(m_fpga.ActiveDutMask() & ~sockets & 0xF));
    }
    return answer;
}

int SimHost::BlockEnableGet(u32 kind, u32 block) {
    CountCall();
    if (kind > 1) return 1;
    return m_config.disabledBlocks[kind].count(block) ? 0 : 1;
}

void SimHost::BlockEnableSet(u32 kind, u32 block, u32 enable) {
    Record("BlockEnableSet", {kind, block, enable});
    m_pendingEnables[{kind, block}] = enable != 0;
}

void SimHost::BlockEnableCommit() {
    Record("BlockEnableCommit");
    for (const auto& e : m_pendingEnables) {
        if (e.first.first > 1) continue;
        if (e.second)
            m_config.disabledBlocks[e.first.first].erase(e.first.second);
        else
            m_config.disabledBlocks[e.first.first].insert(e.first.second);
    }
    m_pendingEnables.clear();
}

void SimHost::AccessTimingSet(u32 value) { Record("AccessTimingSet", {value}); }

void* SimHost::MemBufGet(u32 bytes) {
    CountCall();
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) m_memBufs.insert(p);
    return p;
}

void SimHost::MemBufFree(void* buffer) {
    if (m_memBufs.erase(buffer)) std::free(buffer);
}

bool SimHost::SFValueGet(const char* name, u32* value) {
    Record("SFValueGet:" + std::string(name));
    const FeatureValue* f = Feature(name);
    if (!f || f->isText) return false;
    *value = f->number;
    return true;
}

bool SimHost::SFStringGet(const char* name, char** text) {
    Record("SFStringGet:" + std::string(name));
    const FeatureValue* f = Feature(name);
    if (!f) return false;
    std::string t = f->isText ? f->text : std::to_string(f->number);
    char* copy = static_cast<char*>(MemBufGet(static_cast<u32>(t.size() + 1)));
    std::memcpy(copy, t.c_str(), t.size() + 1);
    *text = copy;
    return true;
}

void SimHost::EvtLogPost(const char* line) {
    CountCall();
    eventLog.push_back(line ? line : "");
}

int SimHost::IsPinValid(u32 pin) { return m_config.invalidPins.count(pin) ? 0 : 1; }

int SimHost::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    HostError e(code, line, file ? file : "", message ? message : "", message != nullptr);
    errors.push_back(e);
    if (m_config.exceptionReturns) return 0;
    throw e;
}

void SimHost::SocketStateSet(u32 state, u32 socket) {
    Record("SocketStateSet", {state, socket});
    if (socket < 1 || socket > 4) return;
    u16 bit = static_cast<u16>(1u << IndexOfUserSocket(socket));
    if (state == 4) {
        m_takenOut[socket - 1] = true;
        m_fpga.SetActiveDutMask(static_cast<u16>(m_fpga.ActiveDutMask() & ~bit));
    } else if (state == 1 && m_takenOut[socket - 1]) {
        m_takenOut[socket - 1] = false;
        if (SocketEnabledGet(socket)) m_fpga.SetActiveDutMask(static_cast<u16>(m_fpga.ActiveDutMask() | bit));
    }
}

const u32* SimHost::JobStepGet() {
    m_jobStepRecord[0] = m_config.jobStep;
    return m_jobStepRecord;
}

int SimHost::SocketEnabledGet(u32 socket) {
    if (socket < 1 || socket > 4) return 0;
    return m_config.socketEnabled[socket - 1] && !m_dropped[socket - 1] && !m_takenOut[socket - 1] ? 1 : 0;
}

u32 SimHost::WorkspaceGet(u8** buffer) {
    // Made at the first call: most jobs never ask for it.
    if (m_workspace.size() != m_config.workspaceBytes) m_workspace.assign(m_config.workspaceBytes, 0);
    *buffer = m_workspace.data();
    return static_cast<u32>(m_workspace.size());
}

u32 SimHost::ImageBufGet(u32 imageOffset, u8** buffer, u32 bytes) {
    Record("ImageBufGet", {imageOffset, bytes});
    if (imageOffset >= m_config.image.size()) return 0;
    u32 n = static_cast<u32>(std::min<u64>(bytes, m_config.image.size() - imageOffset));
    if (*buffer == nullptr)
        *buffer = m_config.image.data() + imageOffset;  // a view of the host's image
    else
        std::memcpy(*buffer, m_config.image.data() + imageOffset, n);
    return n;
}

void SimHost::ReadAccessNotify(u32 phase) { Record("ReadAccessNotify", {phase}); }
u32 SimHost::RegAddrGet(u32 id) {
    Record("RegAddrGet", {id});
    return Fpga::RegisterAddress(id);
}
void SimHost::BBScanNotify(u32 phase) { Record("BBScanNotify", {phase}); }
void SimHost::PowerStateNotify(u32 state) { Record("PowerStateNotify", {state}); }
u32 SimHost::JobTypeGet() { return m_config.jobType; }

int SimHost::MassStorageCtl(u32 command, u32* stream, u32* position, u32* extra) {
    auto load64 = [](const u32* w) { return w ? (static_cast<u64>(w[0]) << 32) | w[1] : 0; };
    auto store64 = [](u32* w, u64 v) {
        if (w) {
            w[0] = static_cast<u32>(v >> 32);
            w[1] = static_cast<u32>(v);
        }
    };
    Record("MassStorageCtl", {command, command == 1 ? 0 : load64(position)});
    if (!m_config.stream) return 0;  // the job streams nothing
    bool ourStream = stream && stream[0] == 0 && stream[1] == 1;
    switch (command) {
        case 1:  // get
            store64(stream, 1);
            store64(position, m_streamPos);
            store64(extra, 0);
            return 1;
        case 3: {  // seek: the FPGA gets the half that starts at the position
            u64 to = load64(position);
            if (!ourStream || to > m_config.image.size()) return 0;
            m_streamPos = to;
            m_fpga.StreamFrom(&m_config.image, to);
            return 1;
        }
        case 2:  // update: the run is over; the next data go into the other half
            if (!ourStream) return 0;
            m_streamUpdated = load64(position);
            m_streamPos = m_fpga.StreamNext();
            m_fpga.StreamPreload();
            return 1;
    }
    return 0;
}

}  // namespace sim

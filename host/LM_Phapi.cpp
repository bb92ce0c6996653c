/*
 * Gives the module one shared access point to the host's operation table and to the FPGA registers
 * on the controller board. LMRegisterAPI stores the host and triggers Initialize, which caches
 * register addresses, detects the board type and runs the stored callbacks. Most free functions
 * make sure of that initialization and then forward to the single object theLM_Phapi. The socket,
 * clock and wait-state methods then work by reading and rewriting bits at the cached addresses. A
 * small stack-like buffer for aligned objects and a list of allocation records are kept here as
 * file-wide state.
 */
#include "LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bus.h"
#include "cpu.h"
#include "dbgprintf.h"
#include "ose.h"

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
bool LM_Phapi::m_initialized = false;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
void (*LM_Phapi::InitializeCallBacks[LM_Phapi::kMaxInitCallbacks])() = {};
int LM_Phapi::nNumInitCB = 0;

LM_Phapi theLM_Phapi;

namespace {

// Ids passed to the host's RegAddrGet, which answers with the bus address of each register.
const u32 kRegSktSel = 6;
const u32 kRegMode = 5;
const u32 kRegNandCfg = 26;
const u32 kRegFpgaVer = 12;
const u32 kRegOscCtl = 8;
const u32 kRegOscFreq = 21;

// Offsets from g_MemCtlBase of the base and option registers of chip selects 0 and 3.
const u32 kCs0Base = 0x100, kCs0Option = 0x104;
const u32 kCs3Base = 0x118, kCs3Option = 0x11C;
// Compared with the top 12 bits of a base register: 0xFA400000 >> 20 gives 0xFA4, so that chip
// select serves the FPGA.
const u32 kFpgaChipSelectTag = 0xFA4;

const size_t kEvtLogLine = 85;

alignas(16) u8 QzHeapBuff[LM_Phapi::kAlignedBufSize];
// Entry n is where object n starts, and the entry at pQZCurPtrNum is the first free byte. The
// extra element holds the free position once all 13 objects exist.
u8* pQzElements[LM_Phapi::kMaxAlignedObjects + 1];
int pQZCurPtrNum = 0;

struct MallocRecord {
    void* pointer;
    int line;
    // Room for 100 characters and the terminator. The name is copied, so the caller's string need
    // not outlive the record.
    char file[101];
};
std::vector<MallocRecord> MallocInfo;

u32 g_MemCtlBase = 0;

// A register whose address the host never handed out reads as 0 and
// ignores writes: before registration there is nothing behind it.
u16 Rd16(u32 a) { return a ? platform::BusRead16(a) : 0; }
u32 Rd32(u32 a) { return a ? platform::BusRead32(a) : 0; }
void Wr16(u32 a, u16 v) {
    if (a) platform::BusWrite16(a, v);
}
void Wr32(u32 a, u32 v) {
    if (a) platform::BusWrite32(a, v);
}
// Read-modify-write: the other 15 bits go back as they were read.
void SetBit16(u32 a, int bit, bool on) {
    u16 v = Rd16(a);
    v = on ? static_cast<u16>(v | (1u << bit)) : static_cast<u16>(v & ~(1u << bit));
    Wr16(a, v);
}

void EnsureInitialized() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

}  // namespace

// Resets the static members, the file-wide state and, by assigning a fresh object, the cached
// addresses and clock history. The bytes in QzHeapBuff stay, but its entries are forgotten, so no
// object in it may still be in use.
void LM_Phapi::LoadTimeInit() {
    m_flashapi_p = nullptr;
    m_initialized = false;
    m_BBMgr_p = nullptr;
    for (auto& cb : InitializeCallBacks) cb = nullptr;
    nNumInitCB = 0;
    pQZCurPtrNum = 0;
    for (auto& e : pQzElements) e = nullptr;
    MallocInfo.clear();
    g_MemCtlBase = 0;
    theLM_Phapi = LM_Phapi();
}

// A null host is ignored. Registering again after a successful start only replaces the pointer;
// the register addresses cached from the earlier host remain.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (!api) return;
    m_flashapi_p = api;
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (!api) return;  // nothing to ask before the host registers

    m_pSktSelReg = api->RegAddrGet(kRegSktSel);
    m_pModeReg = api->RegAddrGet(kRegMode);
    m_pNandCfgReg = api->RegAddrGet(kRegNandCfg);
    m_pFpgaVerReg = api->RegAddrGet(kRegFpgaVer);
    // The host is not asked for this one: it lies at offset 0xC of the 64 KB page that holds the
    // socket select register.
    m_pScopeReg = (m_pSktSelReg & 0xFFFF0000u) | 0xC;
    m_SingleSktBase = api->SingleSktBaseAddrGet();
    m_GangSktBase = api->GangSktBaseAddrGet();
    m_CompDataReg = api->CompDataRegAddrGet();
    m_CompMaskReg = api->CompMaskRegAddrGet();
    m_pOscCtlReg = api->RegAddrGet(kRegOscCtl);
    m_pOscFreqReg = api->RegAddrGet(kRegOscFreq);

    // The upper half of the IMMR register gives the base of the processor's internal registers,
    // among them the chip select setup.
    g_MemCtlBase = platform::CpuReadSpr(platform::kSprImmr) & 0xFFFF0000u;
    if ((platform::BusRead32(g_MemCtlBase + kCs3Base) >> 20) == kFpgaChipSelectTag) {
        m_BoardType = 1;
        // Bits 4 to 7 are the wait states found at start-up. They are kept so that
        // SetFPGAAccessWS(-1) can restore them.
        m_FpgaWaitStates = (platform::BusRead32(g_MemCtlBase + kCs3Option) >> 4) & 0xF;
    } else if ((platform::BusRead32(g_MemCtlBase + kCs0Base) >> 20) == kFpgaChipSelectTag) {
        m_BoardType = 2;
        m_FpgaWaitStates = (platform::BusRead32(g_MemCtlBase + kCs0Option) >> 4) & 0xF;
    } else {
        m_BoardType = 0;
        // Calls ExceptionThrow directly because ExcErrorMsg would enter Initialize again while
        // m_initialized is still false, without end.
        ExceptionThrow(37, __LINE__, __FILE__, "unable to determine Controller Board type");
        return;
    }

    u32 value = 0;
    // If the host has no such value, the flag keeps its earlier setting.
    if (api->SFValueGet("Debug Messages in Eventlog", &value)) m_bDebugToEvtLog = value != 0;

    SocketFailStatusClear();
    // Set before the callbacks run: a callback that uses one of the free functions would otherwise
    // start Initialize again through EnsureInitialized.
    m_initialized = true;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        if (InitializeCallBacks[i]) InitializeCallBacks[i]();
    }
}

// Callbacks run only from within Initialize, in the order they were stored, so they have to be
// added before it gets that far. Past ten, a callback is dropped with a debug message.
void LM_Phapi::InitCallbackSet(void (*callback)()) {
    if (nNumInitCB >= kMaxInitCallbacks) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;
    }
    InitializeCallBacks[nNumInitCB++] = callback;
}

// Without a registered host the error is only printed and 0 is returned, so callers must be ready
// for this call to come back.
int LM_Phapi::ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) {
    if (m_flashapi_p) return m_flashapi_p->ExceptionThrow(code, line, file, msg);
    if (msg)
        dbgprintf("Error at %s line %d: %s\n", file, line, msg);
    else
        dbgprintf("Error at %s line %d\n", file, line);
    return 0;
}

int ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg) {
    EnsureInitialized();
    return LM_Phapi::ExceptionThrow(code, line, file, msg);
}

// Splits the text at line breaks and posts each piece separately. Runs of breaks count as one, so
// blank lines produce no log entry.
void LM_Phapi::Post2EvtLog(const char* text) {
    EnsureInitialized();
    if (!m_flashapi_p || !text) return;
    std::string rest(text);
    size_t pos = 0;
    for (;;) {
        size_t brk = rest.find('\n', pos);
        if (brk == std::string::npos) brk = rest.find('\r', pos);
        size_t end = brk == std::string::npos ? rest.size() : brk;
        // Long lines are cut at 85 characters: a line of 200 becomes entries of 85, 85 and 30.
        for (size_t at = pos; at < end; at += kEvtLogLine) {
            std::string line = rest.substr(at, std::min(kEvtLogLine, end - at));
            m_flashapi_p->EvtLogPost(line.c_str());
        }
        if (brk == std::string::npos) break;
        pos = brk;
        while (pos < rest.size() && (rest[pos] == '\n' || rest[pos] == '\r')) ++pos;
    }
}

void Post2EvtLog(const char* text) { theLM_Phapi.Post2EvtLog(text); }

// Output beyond 999 characters is cut off. Unlike most of the free functions it does not force
// initialization, so it can be called at any time and falls back to dbgprintf.
void qk_printf(const char* format, ...) {
    char buf[1000];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (LM_Phapi::m_initialized && theLM_Phapi.m_bDebugToEvtLog)
        theLM_Phapi.Post2EvtLog(buf);
    else
        dbgprintf("%s", buf);
}

// With no host registered the answer is 0, which means carry on.
int SysEvtChk() {
    EnsureInitialized();
    return LM_Phapi::m_flashapi_p ? LM_Phapi::m_flashapi_p->SysEvtChk() : 0;
}

// Bits 12 to 15 of the socket select register hold one enable bit per DUT.
u16 LM_Phapi::ActiveDUTMaskGet() { return static_cast<u16>((Rd16(m_pSktSelReg) >> 12) & 0xF); }

// Sockets are numbered opposite to DUTs, so the four bits are mirrored: DUT mask 0b0011 becomes
// socket mask 0b1100.
u16 LM_Phapi::ActiveSocketMaskGet() {
    u16 dut = ActiveDUTMaskGet();
    u16 sockets = 0;
    for (int i = 0; i < 4; ++i)
        if (dut & (1u << i)) sockets = static_cast<u16>(sockets | (1u << (3 - i)));
    return sockets;
}

// Bits 8 and 9 hold the zero-based read DUT, reported as 1 to 4. The result tells whether
// single-socket mode is on; the number is written either way.
bool LM_Phapi::ActiveReadDUTGet(u16* dut) {
    *dut = static_cast<u16>(((Rd16(m_pSktSelReg) >> 8) & 3) + 1);
    return (Rd16(m_pModeReg) & (1u << 9)) != 0;
}

// Applies the same mirroring to a number: DUT 1 is socket 4, and DUT 4 is socket 1.
bool LM_Phapi::ActiveReadSocketGet(u16* socket) {
    u16 dut = 0;
    bool single = ActiveReadDUTGet(&dut);
    *socket = static_cast<u16>(5 - dut);
    return single;
}

// Accepts a four-bit DUT mask and leaves the low 12 bits of the select register alone; mask 0b0101
// puts 0x5000 in the top bits.
void LM_Phapi::SetGangSktMode(u16 mask) {
    if (mask >= 16) {
        ExcErrorMsg(39, __LINE__, __FILE__, nullptr);
        return;
    }
    SetBit16(m_pModeReg, 9, false);
    Wr16(m_pSktSelReg, static_cast<u16>((Rd16(m_pSktSelReg) & 0x0FFF) | (mask << 12)));
}

void LM_Phapi::SetSingleSktMode(u16 dut) {
    if (dut >= 5) {
        ExcErrorMsg(39, __LINE__, __FILE__, nullptr);
        return;
    }
    SetBit16(m_pModeReg, 9, true);
    // Clears the enable bits 12 to 15 and the read field in bits 8 and 9, keeping the byte-swap
    // bit 11.
    u16 v = static_cast<u16>(Rd16(m_pSktSelReg) & 0x0CFF);
    // DUT 3 gives 2 << 8 plus 1 << 14, that is 0x4200. DUT 0 adds nothing, which leaves no DUT
    // enabled.
    if (dut >= 1) v = static_cast<u16>(v | ((dut - 1) << 8) | (1u << (11 + dut)));
    Wr16(m_pSktSelReg, v);
}

void LM_Phapi::EnableHWByteSwap(bool on) { SetBit16(m_pSktSelReg, 11, on); }

// The bit's meaning depends on the byte swap: with swapping on, a request for shifting sets bit 1;
// with swapping off, it clears it. The swap state is sampled here, so EnableHWByteSwap has to be
// called first.
void LM_Phapi::EnableAddressShift(bool on) {
    bool swapped = (Rd16(m_pSktSelReg) & (1u << 11)) != 0;
    SetBit16(m_pNandCfgReg, 1, on == swapped);
}

// Mode 1 sets bit 10 and mode 0 sets bit 1; any other mode leaves both clear. Clearing first
// ensures the two are never set together.
void LM_Phapi::Set32BitAddressShift(int mode) {
    u16 v = static_cast<u16>(Rd16(m_pNandCfgReg) & ~((1u << 1) | (1u << 10)));
    if (mode == 1) v = static_cast<u16>(v | (1u << 10));
    if (mode == 0) v = static_cast<u16>(v | (1u << 1));
    Wr16(m_pNandCfgReg, v);
}

void LM_Phapi::SetNandLegacyMode(bool on) { SetBit16(m_pNandCfgReg, 4, on); }
void LM_Phapi::SetGNGWSBit(bool on) { SetBit16(m_pModeReg, 7, on); }
void LM_Phapi::ScopePinSet(bool on) { SetBit16(m_pScopeReg, 7, on); }

// Switching on clears bit 31 of the control register, puts the code into bits 16 to 23 of the
// frequency register and sets mode bit 12 last. Switching off clears the mode bit first and then
// sets bit 31 again.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E code) {
    if (on) {
        Wr32(m_pOscCtlReg, Rd32(m_pOscCtlReg) & ~0x80000000u);
        Wr32(m_pOscFreqReg, (Rd32(m_pOscFreqReg) & ~0x00FF0000u) | ((static_cast<u32>(code) & 0xFF) << 16));
        SetBit16(m_pModeReg, 12, true);
    } else {
        SetBit16(m_pModeReg, 12, false);
        Wr32(m_pOscCtlReg, Rd32(m_pOscCtlReg) | 0x80000000u);
    }
}

u16 LM_Phapi::FPGAVerGet() { return static_cast<u16>(Rd32(m_pFpgaVerReg) & 0xFFFF); }

u32 LM_Phapi::ChipSelectOptionReg() const {
    return g_MemCtlBase + (m_BoardType == 1 ? kCs3Option : kCs0Option);
}

void LM_Phapi::SetFPGAAccessWS(int waitStates) {
    if (m_BoardType == 0) {
        ExcErrorMsg(37, __LINE__, __FILE__, "unknown Controller Board type");
        return;
    }
    // -1 stands for the value saved by Initialize; otherwise the setting must fit the four-bit
    // field, 0 to 15.
    long ws = waitStates == -1 ? static_cast<long>(m_FpgaWaitStates) : waitStates;
    if (ws < 0 || ws > 15) {
        ExcErrorMsg(39, __LINE__, __FILE__, nullptr);
        return;
    }
    u32 reg = ChipSelectOptionReg();
    // Only bits 4 to 7 change: 3 wait states store 0x30 there.
    platform::BusWrite32(reg, (platform::BusRead32(reg) & ~0xF0u) | (static_cast<u32>(ws) << 4));
    // On boards with the FPGA on chip select 3, bit 15 of the option register must also be clear,
    // so it is read back and removed if set.
    if (m_BoardType == 1) {
        u32 v = platform::BusRead32(reg);
        if (v & 0x8000u) {
            dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
            platform::BusWrite32(reg, v & ~0x8000u);
        }
    }
}

// Extends the 32-bit microsecond counter, which wraps about every 71.6 minutes. A reading below
// the previous one counts as one wrap and adds 4294967 ms, the whole part of 2^32 / 1000; a
// reading of 5000 us after the first wrap thus gives 4294972. It must be called at least once per
// wrap period, or a wrap goes unnoticed.
u32 LM_Phapi::ClockMS() {
    u32 clock = ose::get_systime_us();
    if (clock < m_ClockPrev) m_ClockOffset += 4294967;
    m_ClockPrev = clock;
    return clock / 1000 + m_ClockOffset;
}

// Bit i selects record i, and a new failure replaces the one stored there. Bits above the fourth
// are ignored.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 sockets, u64 address) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (sockets & (1u << i)) m_SocketFailStatus[i] = {op, address};
}

// The index counts from 0. For an index out of range the error is raised and both outputs stay
// untouched.
void LM_Phapi::SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, u64& address) {
    if (nDUT < 0) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: nDUT>=0");
        return;
    }
    if (nDUT >= MAX_SOCKET_NUM) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: nDUT<MAX_SOCKET_NUM");
        return;
    }
    op = m_SocketFailStatus[nDUT].op;
    address = m_SocketFailStatus[nDUT].address;
}

void LM_Phapi::SocketFailStatusClear() {
    for (auto& r : m_SocketFailStatus) r = {AlgorithmTypes::NOOP, 0};
}

// Hands out space in stack order from the fixed buffer. Running out of entries or bytes raises
// code 31, and null is returned if that call comes back.
void* LM_Phapi::AlignedBufGet(u32 size) {
    if (pQZCurPtrNum == 0) pQzElements[0] = QzHeapBuff;  // already granule-aligned
    if (pQZCurPtrNum >= kMaxAlignedObjects) {
        ExcErrorMsg(31, __LINE__, __FILE__, "too many elements allocated");
        return nullptr;
    }
    // An empty request still takes one granule, so each object gets an address of its own.
    if (size == 0) size = 1;
    u8* start = pQzElements[pQZCurPtrNum];
    size_t used = static_cast<size_t>(start - pQzElements[0]);
    // Rounds up to whole granules, which keeps the next start aligned: with a granule of 4, 10
    // bytes take 12.
    size_t rounded = (static_cast<size_t>(size) + kAlignedGranule - 1) / kAlignedGranule * kAlignedGranule;
    if (rounded > kAlignedBufSize - used) {
        char msg[64];
        snprintf(msg, sizeof msg, "unable to alloc %d bytes", static_cast<int>(size));
        ExcErrorMsg(31, __LINE__, __FILE__, msg);
        return nullptr;
    }
    pQzElements[++pQZCurPtrNum] = start + rounded;
    return start;
}

// Releases the newest entry whatever pointer is passed, so objects must be freed in the reverse
// order of their allocation. On an empty buffer it does nothing.
void LM_Phapi::AlignedBufFree(void*) {
    if (pQZCurPtrNum > 0) --pQZCurPtrNum;
}

int LM_Phapi::AlignedBufCount() { return pQZCurPtrNum; }

void AddMallocInfo(void* pointer, int line, const char* file) {
    MallocRecord r{};
    r.pointer = pointer;
    r.line = line;
    snprintf(r.file, sizeof r.file, "%s", file ? file : "");
    MallocInfo.push_back(r);
}

// Drops the first record with this pointer; an unknown pointer changes nothing.
void RemoveMallocInfo(void* pointer) {
    for (auto it = MallocInfo.begin(); it != MallocInfo.end(); ++it)
        if (it->pointer == pointer) {
            MallocInfo.erase(it);
            return;
        }
}

void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (const auto& r : MallocInfo)
        dbgprintf("MALLOC: p=0x%lX, %s line %d\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r.pointer)),
                  r.file, r.line);
}

// This and the functions below let code without access to the object use it, initializing it first
// if a host is registered.
u16 ActiveDUTMaskGet() {
    EnsureInitialized();
    return theLM_Phapi.ActiveDUTMaskGet();
}
u16 ActiveSocketMaskGet() {
    EnsureInitialized();
    return theLM_Phapi.ActiveSocketMaskGet();
}
void ScopePinSet(bool on) {
    EnsureInitialized();
    theLM_Phapi.ScopePinSet(on);
}
u32 SingleSktBaseAddrGet() {
    EnsureInitialized();
    return theLM_Phapi.SingleSktBaseAddrGet();
}
u32 GangSktBaseAddrGet() {
    EnsureInitialized();
    return theLM_Phapi.GangSktBaseAddrGet();
}

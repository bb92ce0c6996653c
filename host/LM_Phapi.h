// The module's single wrapper of the host and the controller board.
#pragma once
#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "types.h"

#include <cstddef>

class BadBlockMgr;

const int MAX_SOCKET_NUM = 4;

class LM_Phapi {
public:
    struct SocketFailRecord {
        AlgorithmTypes::DEV_OP_E op;
        u64 address;
    };

    // The aligned object buffer: 4-byte granule on the 32-bit controller; a
    // 64-bit build needs its objects aligned for their widest members and
    // room for its larger objects.
    static constexpr u32 kAlignedGranule = sizeof(void*) == 4 ? 4 : alignof(std::max_align_t);
    static constexpr u32 kAlignedBufSize = sizeof(void*) == 4 ? 14336 : 28672;
    static constexpr int kMaxAlignedObjects = 13;
    static constexpr int kMaxInitCallbacks = 10;

    static FlashProgAPI* m_flashapi_p;
    static bool m_initialized;
    static BadBlockMgr* m_BBMgr_p;
    static void (*InitializeCallBacks[kMaxInitCallbacks])();
    static int nNumInitCB;

    u32 m_FpgaWaitStates = 8;
    u32 m_BoardType = 0;  // 0 unknown, 1 FPGA on chip select 3, 2 on chip select 0
    u32 m_pSktSelReg = 0;  // bus addresses of the host registers
    u32 m_pModeReg = 0;
    u32 m_pOscCtlReg = 0;
    u32 m_pOscFreqReg = 0;
    u32 m_pNandCfgReg = 0;
    u32 m_pFpgaVerReg = 0;
    u32 m_pScopeReg = 0;
    u32 m_SingleSktBase = 0;
    u32 m_GangSktBase = 0;
    u32 m_CompDataReg = 0;
    u32 m_CompMaskReg = 0;
    bool m_bDebugToEvtLog = false;
    SocketFailRecord m_SocketFailStatus[MAX_SOCKET_NUM] = {};

    static void LMRegisterAPI(FlashProgAPI* api);
    void Initialize();
    static void InitCallbackSet(void (*callback)());

    static int ExceptionThrow(u32 code, u16 line, const char* file, const char* msg);
    void Post2EvtLog(const char* text);

    u16 ActiveDUTMaskGet();
    u16 ActiveSocketMaskGet();
    bool ActiveReadDUTGet(u16* dut);
    bool ActiveReadSocketGet(u16* socket);
    void SetGangSktMode(u16 mask);
    void SetSingleSktMode(u16 dut);
    void EnableHWByteSwap(bool on);
    void EnableAddressShift(bool on);
    void Set32BitAddressShift(int mode);
    void SetNandLegacyMode(bool on);
    void SetGNGWSBit(bool on);
    void ScopePinSet(bool on);
    void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E code);
    u16 FPGAVerGet();
    u32 SingleSktBaseAddrGet() { return m_SingleSktBase; }
    u32 GangSktBaseAddrGet() { return m_GangSktBase; }
    void SetFPGAAccessWS(int waitStates);
    u32 ClockMS();

    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 sockets, u64 address);
    void SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, u64& address);
    void SocketFailStatusClear();

    static void* AlignedBufGet(u32 size);
    static void AlignedBufFree(void* object);
    static int AlignedBufCount();

    // Back to the state the static initialiser leaves; the operating system
    // runs it when it loads the module.
    static void LoadTimeInit();

private:
    u32 ChipSelectOptionReg() const;
    u32 m_ClockPrev = 0;
    u32 m_ClockOffset = 0;
};

extern LM_Phapi theLM_Phapi;

int ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg);
void Post2EvtLog(const char* text);
void qk_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int SysEvtChk();
u16 ActiveDUTMaskGet();
u16 ActiveSocketMaskGet();
void ScopePinSet(bool on);
u32 SingleSktBaseAddrGet();
u32 GangSktBaseAddrGet();

void AddMallocInfo(void* pointer, int line, const char* file);
void RemoveMallocInfo(void* pointer);
void DumpMallocInfo();

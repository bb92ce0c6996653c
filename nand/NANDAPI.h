// The NAND bus and FPGA access layer: pins, command, address and data
// cycles, the compare engine, the FPGA state machine, the streamed-data
// engine and the FPGA self-tests. Every access goes through platform/bus.h.
#pragma once
#include <cstddef>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashProgAPI.h"
#include "PinTypes.h"
#include "types.h"

// Interface to the NAND socket hardware, built around one object that keeps the register
// addresses, bit masks and pin numbers for its bus cycles. CreateObj and DeleteObj bound the
// object's life, and Initialize takes the host and the choice of legacy mode. Pin and bus-cycle
// calls, the compare engine, the state machine and the streamed-data engine are methods of that
// object, so they share its addresses and masks. Small inline getters hand the same values to code
// outside the class. The algorithm object in stdnand.cpp holds one of these and gives it up in its
// destructor.
u32 GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    // 0x4800 is 18432. The value is usable in constant expressions, but binding a reference to it
    // or taking its address needs a definition outside the class.
    static const u32 VC_PAGE_RAM_SIZE = 0x4800;

    // The constructor is private, so code outside the class gets its object here and ends it with
    // DeleteObj.
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    // Destructors are noexcept by default, and an exception leaving one would end the program;
    // noexcept(false) lets it reach the caller.
    ~NANDHardwareAPI() noexcept(false);
    // Allocates nothing: the object is built in memory the caller supplies, which must be large
    // enough and aligned. Declaring this form hides the global ones, so a plain new of this class
    // does not compile.
    static void* operator new(size_t, void* where) { return where; }
    // Runs only when the constructor throws during placement new, and leaves the memory with its
    // provider.
    static void operator delete(void*, void*) {}
    // The register-test patterns back to their load-time values.
    static void LoadTimeInit();

    int Initialize(FlashProgAPI* host, bool legacy);
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    // StdNand::IsSupported passes this answer on unless bDisable_VC is set; revisions 0 and 1 give
    // false, 2 and up true.
    bool IsVCSupported() const { return m_VcRev >= 2; }
    // Both conditions must hold: revision 4 gives false even with the speed-up present, revision 5
    // gives true with it.
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FpgaRev > 4; }

    // Pins and bus cycles.
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetCLE(bool on);
    void SetALE(bool on);
    void CmdLatch(u8 command);   // one command cycle on every active socket
    void AddrLatch(u8 address);  // one common address cycle
    void AddrWriteSet(const u16 bytes[4]);
    // Data in buffer order; 16-bit words are the buffer's byte pairs, first byte high.
    void DataWriteBuff8(const u8* data, u32 bytes);
    // The count is in words, so 1024 words take 2048 bytes from the buffer.
    void DataWriteBuff16(const u8* data, u32 words);
    void SetDataPins(u16 value, bool write);
    void RestoreHWDefaults();
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 value);
    void ExtPinEnable(bool on);
    int ExceptionThrow(u32 code, u16 line, const char* file, const char* message);

    // Compare engine.
    u16 DataCompareBuff8(const u8* data, u32 bytes);
    u16 DataCompareBuff16(const u8* data, u32 words);
    u16 DataCompareBuff8(const u8* data, u32 bytes, int budget, u32* records);
    u16 DataCompareBuff16(const u8* data, u32 words, int budget, u32* records);
    u32 GetBitErrStatus(u8 counts[16][4], u16 mainBytes);

    // State machine.
    void SM_InitNandParameters(NAND_API_PARMS* p);
    void SetFPGADefaults();
    void SM_Clear();
    void SM_SetNandAddr(const u32 words[5], bool secondHalf);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int mux, int inputSel);
    void SM_ResetSwitchMask();
    void CopyData2BRAM(const u8* data, bool secondHalf, u32 bytes);
    void SM_DataWriteBuff8(u32 words, bool secondHalf);
    u8 SM_DataCompareBuff8(u32 words, bool secondHalf, bool second);
    u8 SM_ProgData_GetResult();
    u8 SM_VerData_GetResult();

    // Streamed-data engine.
    void VC_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bufferOffset, bool first, bool repositioned,
                    bool secondHalf);
    void VC_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bufferOffset, bool setCounters);
    void VC_MassStorageSetBRAMAddr(u32 address);
    void VC_MassStorageSetAddrWrapMode(bool on);
    u32 VC_MassStorageGetCurrentBRAMBuffer();
    void VC_SetBRAM_Mux(int mux);
    void VC_DataInputSel(int input);
    void VC_Reset();
    void SD_MassStorageWaitDone();
    void SD_MassStorageLoad(bool half);
    // The argument type picks the overload: true goes to the bool form, while 1 or a u8 goes to
    // the int form. A u32 is ambiguous and needs a cast.
    void SD_MassStorageLoad(int pages);
    void SD_MassStorageSetNumPages(int pages);

    // Self-tests.
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // Where the engine reaches the ports and registers itself.
    u32 GangPortAddr() const { return m_pGangPort; }
    u32 SinglePortAddr() const { return m_pSinglePort; }
    u32 CompDataAddr() const { return m_pCompData; }
    u32 CompMaskAddr() const { return m_pCompMask; }
    // The index is not checked; only 0 to 3 lie inside the array.
    u32 DutDataAddr(int dut) const { return m_pDutData[dut]; }
    u32 DutReadAddr(int dut) const { return m_pDutRead[dut]; }
    u32 LaneMaskAddr() const { return m_pLaneMask; }
    u32 NandCfgAddr() const { return m_pNandCfg; }
    u16 FpgaVersion() const { return m_FpgaVersion; }
    u8 FpgaRev() const { return m_FpgaRev; }
    u8 VcRev() const { return m_VcRev; }
    u8 DataWidth() const { return m_DataWidth; }
    u32 HalfOffset() const { return m_HalfOffset; }
    u32 SpareOffset() const { return m_SpareOffset; }
    // 1 and 2 pick their own masks; any other number, 0 included, gets the third.
    u32 SwitchMask(int n) const { return n == 1 ? m_SwitchMask1 : n == 2 ? m_SwitchMask2 : m_SwitchMask3; }
    u32 AleMask() const { return m_AleMask; }
    u32 CleMask() const { return m_CleMask; }
    u8 ErrBitsPerSector() const { return m_ErrBitsPerSector; }
    u8 SectorStructure() const { return m_SectorStructure; }

private:
    NANDHardwareAPI();
    // The implicit this counts as argument 1, so the format is argument 4 and its values start at
    // 5.
    void Raise(u32 code, u16 line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsVcFpga() const { return m_FpgaVersion == 0xF112; }
    // Only computes an address and touches no hardware; offsets up to 0xFFFF stay inside the 64-KB
    // page.
    u32 PageReg(u32 offset) const { return m_pPage + offset; }
    void SetBits32(u32 address, u32 bits, bool on);
    void StartSm(u32 words, bool secondHalf, u32 startBit);
    u8 WaitSmResult(u32 reads, const char* who);
    template <typename Element>
    u16 CompareBudget(const u8* data, u32 count, int budget, u32* records);

    FlashProgAPI* m_host;
    // Despite the pointer-like prefix, these are plain u32 addresses and cannot be dereferenced
    // without a cast.
    u32 m_pSinglePort, m_pGangPort, m_pCompData, m_pCompMask;
    u32 m_pPinCtl;
    u32 m_pDutData[4];
    u32 m_pDutRead[4];
    u32 m_pLaneMask, m_pNandCfg, m_pReg21, m_pReg8, m_pReg9, m_pReg5, m_pVersion;
    u32 m_pPage;      // the 64-KB page of register 4
    u32 m_pBram;      // buffer half 0
    u32 m_pBram3;     // buffer half 1
    u32 m_pAddrBlock;
    u32 m_pErrRecords;  // 0 without error-record memory
    u32 m_SwitchMask1, m_SwitchMask2, m_SwitchMask3;
    u32 m_AleMask, m_CleMask;
    u32 m_HalfOffset, m_SpareOffset;
    u32 m_PinCE, m_PinWE, m_PinOE, m_PinALE, m_PinCLE;
    u16 m_FpgaVersion;
    u8 m_FpgaRev;
    u8 m_VcRev;
    u8 m_DataWidth;
    bool m_bLegacy;
    bool m_bSpeedUp;
    u8 m_ErrBitsPerSector;
    u8 m_SectorStructure;
};

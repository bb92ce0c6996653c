/*
 * Drives NAND devices in up to four sockets through the programmer's FPGA. Simple operations latch
 * commands, addresses and data one bus cycle at a time; accelerated ones fill block RAM, start a
 * state machine and poll for its result later. Initialize has to come first, since it fetches the
 * register addresses and decides from the FPGA version which features exist. InitPins and
 * SM_InitNandParameters then work out the latch masks, switch masks and buffer offsets that the
 * start methods rely on. Errors go to the host once it is known, and to LM_Phapi before that.
 */
#include "NANDAPI.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bus.h"
#include "bytes.h"
#include "dbgprintf.h"

using platform::BusRead16;
using platform::BusRead32;
using platform::BusWrite16;
using platform::BusWrite32;

namespace {

// Offsets in the FPGA page of register 4.
const u32 kSmControl = 0x80;
const u32 kSmConfig = 0x84;
const u32 kSmCount = 0x88;
const u32 kSmCompResult = 0x8C;
const u32 kSmSwitchMask1 = 0x90;
const u32 kSmSwitchMask2 = 0x94;
const u32 kSmSwitchMask3 = 0x98;
const u32 kSmPinConfig = 0xA0;
const u32 kSmBitErrStatus = 0xA4;
const u32 kSmExtPins = 0xA8;
const u32 kSmBusyDelay = 0xAC;
const u32 kSmBufReadAddr = 0xB0;
const u32 kVcLoadAddr = 0x250;
const u32 kBram = 0x10000;
const u32 kAddrBlock = 0x12000;
const u32 kBram3 = 0x14000;
const u32 kErrRecords = 0x16000;
const u32 kVcBram = 0x18000;
const u32 kVcBram3 = 0x1A400;

// Fixed FPGA registers.
const u32 kVcControl = 0xFA800218;
const u32 kVcCounterA = 0xFA800224;
const u32 kVcCounterB = 0xFA800240;
const u32 kVcWindow = 0xFA824000;
const u32 kFreeRunCounter = 0xFA20099C;

// The kCtl values are bits of the kSmControl register, while the kVc values are bits of the fixed
// register kVcControl. Both have a busy bit, at different positions.
const u32 kCtlBusy = 1u << 0;
const u32 kCtlStartProgram = 1u << 8;
const u32 kCtlStartCompare2 = 1u << 9;
const u32 kCtlStartCompare = 1u << 10;
const u32 kCtlReset = 1u << 16;
const u32 kCtlInputSel = 1u << 17;
const u32 kVcBusy = 1u << 10;
const u32 kVcErrors = 7u << 11;
const u32 kVcHalf = 1u << 14;
const u32 kVcStrobe = 1u << 17;
const u32 kVcWrap = 1u << 23;
const u32 kVcPagesShift = 24;
const u32 kVcPagesMask = 0x3Fu << kVcPagesShift;
const u32 kVcMuxMask = 0xC0000000u;

const u16 kInitialPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                  0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
// Kept for the module's life: a later register test goes on from here.
u16 s_RegTestPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

// Clears the lowest set bit on each pass, so the loop runs once per set bit: 0xB becomes 0xA, 0x8
// and 0, which gives 3.
int BitCount(u32 v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// Decides whether the buffer methods may take their path of one 32-bit load per four bytes.
bool Aligned4(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// One compare element of a buffer: a byte, or a 16-bit word of two bytes,
// the first one high.
struct ByteElement {
    static const u32 kBytes = 1;
    static const u16 kMask = 0xFF;
    static u16 At(const u8* p, u32 i) { return p[i]; }
};
struct WordElement {
    static const u32 kBytes = 2;
    static const u16 kMask = 0xFFFF;
    static u16 At(const u8* p, u32 i) { return LoadBE16(p + 2 * i); }
};

}  // namespace

// Pins 160 to 191 map to bits 0 to 31, so pin 188 gives 0x10000000. Other pins give 0, which
// InitPins reports as an unsupported latch pin.
u32 GetAdxRegValue(PIN_NAME_E pin) {
    u32 p = static_cast<u32>(pin);
    return p >= 160 && p <= 191 ? 1u << (p - 160) : 0;
}

// The null m_host marks an object that has touched no hardware, and RestoreHWDefaults depends on
// it when such an object is destroyed.
NANDHardwareAPI::NANDHardwareAPI()
    : m_host(nullptr),
      m_pSinglePort(0),
      m_pGangPort(0),
      m_pCompData(0),
      m_pCompMask(0),
      m_pPinCtl(0),
      m_pDutData(),
      m_pDutRead(),
      m_pLaneMask(0),
      m_pNandCfg(0),
      m_pReg21(0),
      m_pReg8(0),
      m_pReg9(0),
      m_pReg5(0),
      m_pVersion(0),
      m_pPage(0),
      m_pBram(0),
      m_pBram3(0),
      m_pAddrBlock(0),
      m_pErrRecords(0),
      m_SwitchMask1(0),
      m_SwitchMask2(0),
      m_SwitchMask3(0),
      m_AleMask(0),
      m_CleMask(0),
      m_HalfOffset(0),
      m_SpareOffset(0),
      m_PinCE(0),
      m_PinWE(0),
      m_PinOE(0),
      m_PinALE(0),
      m_PinCLE(0),
      m_FpgaVersion(12),
      m_FpgaRev(0),
      m_VcRev(0),
      m_DataWidth(8),
      m_bLegacy(false),
      m_bSpeedUp(false),
      m_ErrBitsPerSector(0),
      m_SectorStructure(0) {}

// Builds the object in a buffer from LM_Phapi, so it has to be released with DeleteObj and not
// with delete. Returns null when there is no room.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* room = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (!room) return nullptr;
    return new (room) NANDHardwareAPI();
}

// The destructor runs first because it still reads the register addresses held in the object while
// it restores the hardware.
void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::~NANDHardwareAPI() noexcept(false) { RestoreHWDefaults(); }

// Puts the patterns back to their starting values, since a register test leaves them advanced by
// 1000.
void NANDHardwareAPI::LoadTimeInit() { std::memcpy(s_RegTestPatterns, kInitialPatterns, sizeof s_RegTestPatterns); }

int NANDHardwareAPI::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    if (m_host) return m_host->ExceptionThrow(code, line, file, message);
    return LM_Phapi::ExceptionThrow(code, line, file, message);
}

// Text beyond 199 characters is cut off. The file name reported is this one, so the line number
// has to come from the caller.
void NANDHardwareAPI::Raise(u32 code, u16 line, const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ExceptionThrow(code, line, __FILE__, text);
}

// A message posted before a host is known is dropped.
void NANDHardwareAPI::Post(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_host) m_host->EvtLogPost(text);
}

// Reads, changes and writes back the register, which keeps its other bits. With on false the given
// bits are cleared.
void NANDHardwareAPI::SetBits32(u32 address, u32 bits, bool on) {
    u32 v = BusRead32(address);
    BusWrite32(address, on ? v | bits : v & ~bits);
}

// --- identification and set-up --------------------------------------------------

int NANDHardwareAPI::Initialize(FlashProgAPI* host, bool legacy) {
    m_host = host;
    m_bLegacy = legacy;
    // A null host leaves the object as the constructor made it, so its destructor still writes
    // nothing to the hardware.
    if (!host) return 1;

    m_pSinglePort = host->SingleSktBaseAddrGet();
    m_pGangPort = host->GangSktBaseAddrGet();
    m_pCompData = host->CompDataRegAddrGet();
    m_pCompMask = host->CompMaskRegAddrGet();
    m_pPinCtl = host->RegAddrGet(4);
    for (u32 i = 0; i < 4; ++i) m_pDutData[i] = host->RegAddrGet(i);
    for (u32 i = 0; i < 4; ++i) m_pDutRead[i] = host->RegAddrGet(13 + i);
    m_pLaneMask = host->RegAddrGet(7);
    m_pNandCfg = host->RegAddrGet(26);
    m_pReg21 = host->RegAddrGet(21);
    m_pReg8 = host->RegAddrGet(8);
    m_pReg9 = host->RegAddrGet(9);
    m_pReg5 = host->RegAddrGet(5);
    m_pVersion = host->RegAddrGet(12);
    // The upper half of the pin-control address gives the FPGA page, and the kSm offsets and
    // buffer offsets are counted from there.
    m_pPage = m_pPinCtl & 0xFFFF0000u;
    m_pBram = m_pPage + kBram;
    m_pAddrBlock = m_pPage + kAddrBlock;
    m_pErrRecords = 0;

    // The low 16 bits hold the version and the top byte the revision: 0x0300F110 is version
    // 0xF110, revision 3.
    u32 ver = BusRead32(m_pVersion);
    m_FpgaVersion = static_cast<u16>(ver);
    m_FpgaRev = static_cast<u8>(ver >> 24);
    m_VcRev = 0;
    m_bSpeedUp = false;
    dbgprintf("FPGA version (0x%X; revision %d)\n", m_FpgaVersion, m_FpgaRev);
    Post("FPGA version (0x%X; revision %d)\n", m_FpgaVersion, m_FpgaRev);

    u16 v = m_FpgaVersion;
    // A zero top digit means a standard FPGA. It gets no acceleration, so m_bSpeedUp stays false
    // and the self-tests are skipped.
    if ((v & 0xF000) == 0) {
        if (v < 8) {
            Post("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
            ExceptionThrow(553, __LINE__, __FILE__, "wrong FPGA version");
        } else {
            Post("Using standard FPGA (0x%X)\n", v);
        }
    } else if (v == 0xF019) {
        Post("Using Nandx16 TSOP FPGA (0x%X)\n", v);
    } else if (v == 0xF110 || v == 0xF111 || v == 0xF116) {
        Post("Using Nand accelerated FPGA (0x%X; revision %d)\n", v, m_FpgaRev);
        m_bSpeedUp = true;
        // Below revision 3 these two versions fall back to unaccelerated operation after the error
        // is raised.
        if (v != 0xF116 && m_FpgaRev < 3) {
            dbgprintf("obsolete FPGA revision 0x%X\n", m_FpgaRev);
            Raise(32, __LINE__, "obsolete FPGA revision 0x%X", m_FpgaRev);
            m_bSpeedUp = false;
        }
        // A non-zero m_pErrRecords also serves as the sign that bit errors can be counted per
        // sector; the checks below and GetBitErrStatus test it.
        if (v == 0xF116) m_pErrRecords = m_pPage + kErrRecords;
    } else if (v == 0xF112) {
        // The revision moves to m_VcRev and m_FpgaRev becomes 0, so the tests for m_FpgaRev above
        // 3 elsewhere do not choose the second buffer of the other accelerated versions.
        m_VcRev = m_FpgaRev;
        m_FpgaRev = 0;
        Post("Using Nand-VC FPGA (0x%X; revision %d)\n", v, m_VcRev);
        m_bSpeedUp = true;
        if (m_VcRev < 2) Raise(32, __LINE__, "obsolete FPGA revision 0x%X", m_VcRev);
    }
    if (IsVcFpga()) {
        m_pBram = m_pPage + kVcBram;
        m_pBram3 = m_pPage + kVcBram3;
        // The two buffers are the halves of one ring. 0x1A400 - 0x18000 is 0x2400, or 9216 bytes,
        // so the ring has to be 18432 bytes long for the wrap arithmetic in the VC methods to
        // hold.
        if (m_pBram3 - m_pBram != VC_PAGE_RAM_SIZE / 2)
            ExceptionThrow(32, __LINE__, __FILE__,
                           "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == VC_PAGE_RAM_SIZE/2");
    } else {
        // Above revision 3 the second buffer has a page offset of its own. Otherwise it is the
        // part of the first buffer that starts 4096 bytes in.
        m_pBram3 = m_FpgaRev > 3 ? m_pPage + kBram3 : m_pBram + 0x1000;
    }

    theLM_Phapi.SetFPGAAccessWS(-1);

    if (m_bSpeedUp) {
        FPGARegisterTest();
        FPGATest_BRAM();
    }

    // A feature value the host does not supply counts as 0, which turns the sector check off.
    u32 value = 0;
    m_ErrBitsPerSector = host->SFValueGet("Error bits allowed per sector", &value) ? static_cast<u8>(value) : 0;
    value = 0;
    m_SectorStructure = host->SFValueGet("sector structure for error bits", &value) ? static_cast<u8>(value) : 0;
    // Without error records there is nothing to assign to sectors, so the setting is cleared and
    // the error raised.
    if (m_ErrBitsPerSector > 0 && !m_pErrRecords) {
        m_ErrBitsPerSector = 0;
        ExceptionThrow(553, __LINE__, __FILE__,
                       "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    }
    if (m_ErrBitsPerSector > 0) {
        dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_ErrBitsPerSector);
        if (m_SectorStructure == 0)
            dbgprintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n");
        else if (m_SectorStructure == 1)
            dbgprintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n");
    } else {
        dbgprintf("Error Bits Checking for Sector Disabled\n");
    }
    return 0;
}

// Turns the pin numbers into register bits for the latches and into the switch masks that
// SM_SetSwitchMask writes later. It uses m_host and the page address unchecked, so Initialize must
// have succeeded. On an accelerated FPGA, WE 10, OE 187, ALE 188 and CLE 189 give m_SwitchMask2
// 0x38000000 and m_SwitchMask3 0x2.
void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    m_PinCE = ce;
    m_PinWE = we;
    m_PinOE = oe;
    m_PinALE = ale;
    m_PinCLE = cle;
    m_SwitchMask2 = 0;
    m_SwitchMask3 = 0;
    BusWrite32(PageReg(kSmPinConfig), 0);
    m_host->PinSetupBegin(16);

    if (m_bLegacy) {
        theLM_Phapi.SetNandLegacyMode(true);
        BusWrite32(m_pReg8, (BusRead32(m_pReg8) | 0x3F) & ~0xC0u);
        BusWrite16(m_pReg9, static_cast<u16>(BusRead16(m_pReg9) & ~0x3u));
        m_CleMask = 0x10;
        m_AleMask = 0x20;
        BusWrite16(m_pNandCfg, static_cast<u16>(BusRead16(m_pNandCfg) | 0x100));
        // These are the four bits GetAdxRegValue gives for pins 164 to 167, the one set of pins
        // the check below accepts in legacy mode.
        m_SwitchMask2 = 0xF0;
        if (we != 166 || oe != 167 || ale != 165 || cle != 164) ExceptionThrow(32, __LINE__, __FILE__, nullptr);
    } else {
        u32 pinConfig = 0;
        if (oe == 5 || oe == 9) {
            m_SwitchMask3 |= 1u << 0;
        } else if (oe == 187) {
            BusWrite32(m_pReg21, (BusRead32(m_pReg21) & ~0xFFFu) | 0x800);
            m_SwitchMask2 |= 1u << 27;
            pinConfig |= 1u << 22;
        } else {
            ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for OE pin");
        }
        if (we == 6 || we == 10) {
            m_SwitchMask3 |= 1u << 1;
        } else if (we == 186) {
            BusWrite32(m_pReg21, (BusRead32(m_pReg21) & ~0x3FFu) | 0x100);
            m_SwitchMask2 |= 1u << 26;
        } else {
            ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for WE pin");
        }
        // Legacy mode has fixed its latch bits above; only here do the pins choose them.
        if (m_bSpeedUp) {
            m_AleMask = 0;
            if (ale == 178) {
                m_AleMask = 0x40000;
            } else if (ale == 188) {
                m_AleMask = 0x10000000;
                pinConfig |= 1u << 25;
            } else if (ale == 190) {
                m_AleMask = 0x40000000;
                pinConfig |= 1u << 29;
            } else {
                ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for ALE pin");
            }
            m_CleMask = 0;
            if (cle == 177) {
                m_CleMask = 0x20000;
            } else if (cle == 189) {
                m_CleMask = 0x20000000;
                pinConfig |= 3u << 26;
            } else {
                ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for CLE pin");
            }
            m_SwitchMask2 |= m_AleMask | m_CleMask;
        } else {
            // Without acceleration any pin from 160 to 191 can serve as a latch, as its bit
            // follows from its number.
            m_AleMask = GetAdxRegValue(ale);
            if (!m_AleMask) ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for ALE pin");
            m_CleMask = GetAdxRegValue(cle);
            if (!m_CleMask) ExceptionThrow(33, __LINE__, __FILE__, "unsupported setting for CLE pin");
        }
        BusWrite32(PageReg(kSmPinConfig), BusRead32(PageReg(kSmPinConfig)) | pinConfig);
    }

    // Brings the bus to its idle state: both latch enables low, and the active-low chip enable,
    // write strobe and read strobe high. The latch bits in the pin-control register are then
    // cleared too, so the first data cycle is not taken as a command or an address.
    m_host->PinModeSet(ale, 1, PIN_LEVEL_LOW);
    m_host->PinModeSet(cle, 1, PIN_LEVEL_LOW);
    m_host->PinModeSet(ce, 1, PIN_LEVEL_HIGH);
    m_host->PinModeSet(we, 4, PIN_LEVEL_HIGH);
    m_host->PinModeSet(oe, 4, PIN_LEVEL_HIGH);
    SetBits32(m_pPinCtl, m_CleMask | m_AleMask, false);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    // Low enables just the sockets active now, while high releases all four, so a socket that has
    // become inactive in between does not stay selected.
    if (m_bLegacy && pin == 8) {
        // The low four bits of the pin-control register are the sockets' chip enables.
        if (level == PIN_LEVEL_LOW)
            SetBits32(m_pPinCtl, theLM_Phapi.ActiveDUTMaskGet() & 0xFu, false);
        else if (level == PIN_LEVEL_HIGH)
            SetBits32(m_pPinCtl, 0xF, true);
        else
            ExceptionThrow(553, __LINE__, __FILE__, nullptr);
        return;
    }
    m_host->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::SetCLE(bool on) { SetBits32(m_pPinCtl, m_CleMask, on); }
void NANDHardwareAPI::SetALE(bool on) { SetBits32(m_pPinCtl, m_AleMask, on); }

// The device takes a bus write as a command while CLE is high. CLE drops again before the return,
// so the next write is an address or data.
void NANDHardwareAPI::CmdLatch(u8 command) {
    SetCLE(true);
    BusWrite16(m_pGangPort, command);
    SetCLE(false);
}

// One call makes one address cycle; the caller supplies the bytes in the order the device expects.
void NANDHardwareAPI::AddrLatch(u8 address) {
    SetALE(true);
    BusWrite16(m_pGangPort, address);
    SetALE(false);
}

// Gives each of the four sockets its own address byte in a single cycle. The bytes go into the
// per-socket registers first, and the lane mask is opened for the one gang write. Restoring the
// mask and zeroing the registers afterwards keeps these bytes out of later gang writes.
void NANDHardwareAPI::AddrWriteSet(const u16 bytes[4]) {
    for (int i = 0; i < 4; ++i) BusWrite16(m_pDutData[i], bytes[i]);
    u16 lanes = BusRead16(m_pLaneMask);
    BusWrite16(m_pLaneMask, 0xFFFF);
    SetALE(true);
    BusWrite16(m_pGangPort, 0);  // each socket takes its own register's byte
    SetALE(false);
    BusWrite16(m_pLaneMask, lanes);
    for (int i = 0; i < 4; ++i) BusWrite16(m_pDutData[i], 0);
}

// An aligned buffer with a length divisible by four is read 32 bits at a time, anything else byte
// by byte. The bus sees the same order either way: 12 34 56 78 goes out as 0x12, 0x34, 0x56, 0x78.
// A length of 0 writes nothing.
void NANDHardwareAPI::DataWriteBuff8(const u8* data, u32 bytes) {
    if (Aligned4(data) && bytes % 4 == 0) {
        for (u32 k = 0; k < bytes; k += 4) {
            u32 w = LoadBE32(data + k);
            BusWrite16(m_pGangPort, static_cast<u16>(w >> 24));
            BusWrite16(m_pGangPort, static_cast<u16>((w >> 16) & 0xFF));
            BusWrite16(m_pGangPort, static_cast<u16>((w >> 8) & 0xFF));
            BusWrite16(m_pGangPort, static_cast<u16>(w & 0xFF));
        }
        return;
    }
    for (u32 k = 0; k < bytes; ++k) BusWrite16(m_pGangPort, data[k]);
}

// The length counts bus words, so the buffer holds twice as many bytes. The first byte of a pair
// goes on the upper data lines: 12 34 is written as 0x1234.
void NANDHardwareAPI::DataWriteBuff16(const u8* data, u32 words) {
    if (Aligned4(data) && words % 2 == 0) {
        for (u32 k = 0; k < words; k += 2) {
            u32 w = LoadBE32(data + 2 * k);
            BusWrite16(m_pGangPort, static_cast<u16>(w >> 16));
            BusWrite16(m_pGangPort, static_cast<u16>(w));
        }
        return;
    }
    for (u32 k = 0; k < words; ++k) BusWrite16(m_pGangPort, LoadBE16(data + 2 * k));
}

// Does nothing outside legacy mode. Bit 0x40 of m_pReg8 is set just for the one bus access,
// whereas the same bit of the pin-control register stays set on return. With write false the value
// is ignored and a read is made instead.
void NANDHardwareAPI::SetDataPins(u16 value, bool write) {
    if (!m_bLegacy) return;
    SetBits32(m_pPinCtl, 0x40, true);
    SetBits32(m_pReg8, 0x40, true);
    if (write)
        BusWrite16(m_pGangPort, value);
    else
        BusRead16(m_pGangPort);
    SetBits32(m_pReg8, 0x40, false);
}

// Runs from the destructor. The legacy settings are reset whichever mode was used, while the state
// machine is touched just on an accelerated FPGA.
void NANDHardwareAPI::RestoreHWDefaults() {
    if (!m_host) return;  // never initialised: nothing was changed
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_host->AccessTimingSet(0);
    BusWrite16(m_pNandCfg, static_cast<u16>(BusRead16(m_pNandCfg) & ~0x100u));
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 value) {
    if (!IsDUTSpecificCESupported()) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: IsDUTSpecificCESupported()==true");
        return;
    }
    u32 shift;
    switch (static_cast<u32>(pin)) {
        case 225: shift = 0; break;
        case 226: shift = 4; break;
        case 227: shift = 8; break;
        case 228: shift = 12; break;
        case 4:
        case 8: shift = 16; break;
        case 26: shift = 20; break;
        default: ExceptionThrow(39, __LINE__, __FILE__, nullptr); return;
    }
    if (level != PIN_LEVEL_LOW && level != PIN_LEVEL_HIGH) {
        ExceptionThrow(39, __LINE__, __FILE__, nullptr);
        return;
    }
    // Each pin owns a four-bit field, so value 0x5 for pin 226 changes bits 4 and 6. The value has
    // to fit in four bits or it would reach the next pin's field. Bits that are 0 in value keep
    // their level.
    SetBits32(PageReg(kSmExtPins), static_cast<u32>(value) << shift, level == PIN_LEVEL_HIGH);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported()) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: IsDUTSpecificCESupported()==true");
        return;
    }
    u16 mode = BusRead16(m_pReg5);
    if (!on) {
        BusWrite16(m_pReg5, static_cast<u16>(mode & ~(1u << 14)));
        return;
    }
    // The levels now held in the mode register are copied to all four bits of the matching pin
    // fields before bit 14 switches over, so the pins do not jump at that moment. Mode bit 2, for
    // example, fills 0xF0000, the field ExtPinSet uses for pins 4 and 8.
    u32 ext = 0;
    if (mode & (1u << 2)) ext |= 0xF0000;
    if (mode & (1u << 3)) ext |= 0xF;
    if (mode & (1u << 4)) ext |= 0xF0;
    if (mode & (1u << 5)) ext |= 0xF00;
    if (mode & (1u << 6)) ext |= 0xF000;
    if (mode & (1u << 15)) ext |= 0xF00000;
    BusWrite32(PageReg(kSmExtPins), ext);
    BusWrite16(m_pReg5, static_cast<u16>(mode | (1u << 14)));
}

// --- compare engine -----------------------------------------------------------------

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 bytes) {
    // The expected value is written before each read of the gang port, which then returns mismatch
    // flags. They are combined with OR, so one bad byte marks its socket for the whole run and 0
    // means that all matched. There is no early exit, so the full run is read whatever the result.
    u16 result = 0;
    if (Aligned4(data) && bytes % 4 == 0) {
        for (u32 k = 0; k < bytes; k += 4) {
            u32 w = LoadBE32(data + k);
            for (int s = 24; s >= 0; s -= 8) {
                BusWrite16(m_pCompData, static_cast<u16>((w >> s) & 0xFF));
                result = static_cast<u16>(result | BusRead16(m_pGangPort));
            }
        }
        return result;
    }
    for (u32 k = 0; k < bytes; ++k) {
        BusWrite16(m_pCompData, data[k]);
        result = static_cast<u16>(result | BusRead16(m_pGangPort));
    }
    return result;
}

// Works as the byte form does, with the first byte of each pair as the upper half of the expected
// word.
u16 NANDHardwareAPI::DataCompareBuff16(const u8* data, u32 words) {
    u16 result = 0;
    if (Aligned4(data) && words % 2 == 0) {
        for (u32 k = 0; k < words; k += 2) {
            u32 w = LoadBE32(data + 2 * k);
            BusWrite16(m_pCompData, static_cast<u16>(w >> 16));
            result = static_cast<u16>(result | BusRead16(m_pGangPort));
            BusWrite16(m_pCompData, static_cast<u16>(w));
            result = static_cast<u16>(result | BusRead16(m_pGangPort));
        }
        return result;
    }
    for (u32 k = 0; k < words; ++k) {
        BusWrite16(m_pCompData, LoadBE16(data + 2 * k));
        result = static_cast<u16>(result | BusRead16(m_pGangPort));
    }
    return result;
}

// Counts wrong bits per socket and sets a socket's bit in the result once its count exceeds the
// budget. With a budget of 4, errors of 3 and then 2 bits reach 5 and fail; if that happens at
// index 10 the record is 0x0500000A. The index shares the word with the count, so it has to stay
// below 2 to the 24th. Records of sockets that pass are not written.
template <typename Element>
u16 NANDHardwareAPI::CompareBudget(const u8* data, u32 count, int budget, u32* records) {
    u32 limit = budget > 0 ? static_cast<u32>(budget) : 0;  // no budget below nothing
    u32 errors[4] = {};
    u16 failed = 0;
    for (u32 idx = 0; idx < count; ++idx) {
        u16 expected = Element::At(data, idx);
        BusWrite16(m_pCompData, expected);
        u16 mismatch = BusRead16(m_pGangPort);
        // A match in all sockets needs no further bus reads, which keeps the usual case down to
        // one write and one read.
        if (!(mismatch & 0xF)) continue;
        for (int j = 0; j < 4; ++j) {
            // A socket already over its limit is left alone, so its record keeps the element where
            // it first failed.
            if (!(mismatch & (1u << j)) || errors[j] > limit) continue;
            // The socket's own data is fetched before the next gang read, while it still belongs
            // to this element. The mask keeps the unused upper lanes of an 8-bit device out of the
            // count.
            errors[j] += BitCount((expected ^ BusRead16(m_pDutRead[j])) & Element::kMask);
            if (errors[j] > limit) {
                failed = static_cast<u16>(failed | (1u << j));
                if (records) records[j] = idx | (errors[j] << 24);
            }
        }
    }
    return failed;
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* data, u32 bytes, int budget, u32* records) {
    return CompareBudget<ByteElement>(data, bytes, budget, records);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u8* data, u32 words, int budget, u32* records) {
    return CompareBudget<WordElement>(data, words, budget, records);
}

// Returns the raw status, which holds one byte of error count per active socket. The sector counts
// are added to and not cleared here, so the caller has to zero them before the first use. They
// stay untouched when the sector check is off or no errors are reported.
u32 NANDHardwareAPI::GetBitErrStatus(u8 counts[16][4], u16 mainBytes) {
    u32 status = BusRead32(PageReg(kSmBitErrStatus));
    if (!m_pErrRecords || status == 0 || m_ErrBitsPerSector == 0 || !counts) return status;
    u16 active = theLM_Phapi.ActiveDUTMaskGet();
    // This total tells the loop below when the records read so far account for all the errors, so
    // it can stop before the limit of 255 records.
    u32 sum = 0;
    for (int i = 0; i < 4; ++i)
        if (active & (1u << i)) sum += (status >> (8 * i)) & 0xFF;
    if (sum == 0) return status;
    dbgprintf("dwErrBRegValue = 0x%X\n", status);
    u32 total = 0;
    u32 busBytes = m_DataWidth / 8;
    for (u32 r = 0; r < 255 && total < sum; ++r) {
        u32 rec = BusRead32(m_pErrRecords + 4 * r);
        dbgprintf("ErrBRecord = 0x%X\n", rec);
        // The upper half of a record is a bus element index and the low four digits are error
        // counts, one per socket. On a 16-bit device 0x01000002 means 2 errors in socket 0 at byte
        // 512. That is sector 0 when sectors are 528 bytes in a row, but sector 1 when they are
        // split into 512 main bytes and 16 spare bytes.
        u32 byte = (rec >> 16) * busBytes;
        for (int j = 0; j < 4; ++j) {
            u32 e = (rec >> (4 * j)) & 0xF;
            if (!(active & (1u << j)) || !e) continue;
            // Counted before the sector range check, so errors beyond sector 15 still help to end
            // the loop.
            total += e;
            u32 sector;
            if (m_SectorStructure == 0)
                sector = byte / 528;
            else
                sector = byte < mainBytes ? byte / 512 : (byte - mainBytes) / 16;
            if (sector < 16) counts[sector][j] = static_cast<u8>(counts[sector][j] + e);  // 16 sectors at most
        }
    }
    return status;
}

// --- state machine ------------------------------------------------------------------

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
    // Address cycles take bits 0 to 2, the two-byte read bit 4 and the wait states bits 12 to 14.
    // Five cycles, a two-byte read, 16 data bits and 3 wait states make 0x3415.
    u32 cfg = (p->num_addr_bytes & 7) + (p->two_byte_read_cmd ? 16 : 0);
    m_DataWidth = static_cast<u8>(p->data_width);
    if (p->data_width == 8) {
        m_SwitchMask1 = 0xFF;
        cfg |= 0x300;
        m_HalfOffset = m_FpgaRev > 3 ? 0x4000 : 4096;
        // Counted in bus elements: half the ring is 9216 bytes here, and 4608 words in the 16-bit
        // case.
        m_SpareOffset = 9216;
    } else if (p->data_width == 16) {
        m_SwitchMask1 = 0xFFFF;
        cfg |= 0x400;
        m_HalfOffset = m_FpgaRev > 3 ? 4096 : 2048;
        m_SpareOffset = 4608;
    } else {
        ExceptionThrow(32, __LINE__, __FILE__, "unsupported data width");
    }
    cfg |= (p->wait_states & 7) << 12;

    // The dummy write to the buffer puts another value on the bus before the
    // read-back.
    BusWrite32(PageReg(kSmConfig), cfg);
    BusWrite32(m_pBram, 0);
    if (BusRead32(PageReg(kSmConfig)) != cfg) ExceptionThrow(32, __LINE__, __FILE__, "SM_COUNT_REG verify fail");
    BusWrite32(PageReg(kSmCount), p->page_size);
    BusWrite32(m_pBram, 0);
    if (BusRead32(PageReg(kSmCount)) != p->page_size)
        ExceptionThrow(32, __LINE__, __FILE__, "m_SM_START_ADDR_REG verify fail");

    u32 c = BusRead32(PageReg(kSmConfig));
    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(BusRead32(PageReg(kSmCount)) & 0xFFFF), static_cast<int>(c & 7),
              static_cast<int>((c >> 4) & 1), static_cast<int>((c >> 12) & 7));

    // The delay register is used on versions 0xF110 and 0xF111 above revision 5, and on 0xF116.
    // Elsewhere a requested delay is just logged and has no effect.
    bool delayRegister = ((m_FpgaVersion == 0xF110 || m_FpgaVersion == 0xF111) && m_FpgaRev > 5) ||
                         m_FpgaVersion == 0xF116;
    if (delayRegister) {
        // Converts microseconds to clocks at 48 MHz, so 50 becomes 2400.
        BusWrite32(PageReg(kSmBusyDelay), p->busy_poll_delay * 48);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(BusRead32(PageReg(kSmBusyDelay))));
    } else if (p->busy_poll_delay) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  static_cast<int>(p->busy_poll_delay));
    }
}

void NANDHardwareAPI::SetFPGADefaults() {
    static const u32 kRegs[] = {kSmConfig, kSmCount, kSmSwitchMask1, kSmSwitchMask2, kSmSwitchMask3, kSmPinConfig};
    for (u32 r : kRegs) BusWrite32(PageReg(r), 0);
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    // Reading back in a second pass also catches a register that a later write has disturbed.
    for (u32 r : kRegs)
        if (BusRead32(PageReg(r)) != 0) {
            ExceptionThrow(32, __LINE__, __FILE__, "SetFPGADefaults: Register reset fail");
            return;
        }
}

void NANDHardwareAPI::SM_Clear() {
    SetBits32(PageReg(kSmControl), kCtlReset, true);
    // Holds the reset until the counter has changed. The subtraction is cut to 16 bits, so it also
    // works across the wrap: from 0xFFFF to 0 the difference is 1.
    u16 start = BusRead16(kFreeRunCounter);
    while (static_cast<u16>(BusRead16(kFreeRunCounter) - start) < 1) {
    }
    BusWrite32(PageReg(kSmControl), 0);
    BusWrite32(PageReg(kSmCount), 0);
    // After the reset the control register and both result registers have to read 0, or old errors
    // would be charged to the next operation. The first one that does not is reported.
    u32 control = BusRead32(PageReg(kSmControl));
    if (control & kCtlBusy)
        ExceptionThrow(32, __LINE__, __FILE__, "Clear: SM busy fail");
    else if (control != 0)
        ExceptionThrow(32, __LINE__, __FILE__, "Clear: SM reset failed");
    else if (BusRead32(PageReg(kSmCompResult)) != 0)
        ExceptionThrow(32, __LINE__, __FILE__, "Clear: Compare result reset failed");
    else if (BusRead32(PageReg(kSmBitErrStatus)) != 0)
        ExceptionThrow(32, __LINE__, __FILE__, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(const u32 words[5], bool secondHalf) {
    // The block holds two address sets 32 bytes apart, one for each buffer half, so the next
    // page's address can be written beside the current one.
    u32 base = m_pAddrBlock + (secondHalf ? 0x20 : 0);
    for (u32 k = 0; k < 5; ++k) BusWrite32(base + 4 * k, words[k]);
}

// Has to follow SM_InitNandParameters, which writes the whole configuration register and so clears
// this bit.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) { SetBits32(PageReg(kSmConfig), 1u << 5, on); }

// Passes the state machine the pins it may drive. The first mask comes from SM_InitNandParameters
// and the other two from InitPins, so both must have run. VC_SetBRAM_Mux accepts 0 or 2, and
// VC_DataInputSel 0 or 1.
void NANDHardwareAPI::SM_SetSwitchMask(int mux, int inputSel) {
    BusWrite32(PageReg(kSmSwitchMask1), m_SwitchMask1);
    BusWrite32(PageReg(kSmSwitchMask2), m_SwitchMask2);
    BusWrite32(PageReg(kSmSwitchMask3), m_SwitchMask3);
    VC_DataInputSel(inputSel);
    VC_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    BusWrite32(PageReg(kSmSwitchMask1), 0);
    BusWrite32(PageReg(kSmSwitchMask2), 0);
    BusWrite32(PageReg(kSmSwitchMask3), 0);
    VC_DataInputSel(0);
    VC_SetBRAM_Mux(0);
}

// Loads words with the first byte on top, whatever the CPU's byte order. A partial last word is
// filled with 0xFF, the erased state of NAND, so the padding programs no bits: six bytes 01 to 06
// become 0x01020304 and 0x0506FFFF.
void NANDHardwareAPI::CopyData2BRAM(const u8* data, bool secondHalf, u32 bytes) {
    u32 base = secondHalf ? m_pBram3 : m_pBram;
    u32 whole = bytes / 4;
    for (u32 k = 0; k < whole; ++k) BusWrite32(base + 4 * k, LoadBE32(data + 4 * k));
    if (bytes % 4) {
        // The last word is filled up without reading past the caller's buffer.
        u8 tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(tail, data + 4 * whole, bytes % 4);
        BusWrite32(base + 4 * whole, LoadBE32(tail));
    }
}

void NANDHardwareAPI::StartSm(u32 words, bool secondHalf, u32 startBit) {
    // The low 16 bits take the length. For the second half, bit 29 is set and the offset goes in
    // from bit 16: 1056 words with an offset of 2048 give 0x28000420.
    u32 count = words & 0xFFFF;
    if (secondHalf) count |= (1u << 29) | (m_HalfOffset << 16);
    BusWrite32(PageReg(kSmCount), count);
    // On this FPGA the start position within the buffer has a register of its own, which is set
    // for both halves so that no value from an earlier start remains.
    if (IsVcFpga()) BusWrite32(PageReg(kSmBufReadAddr), secondHalf ? m_SpareOffset : 0);
    // The start bit comes last, since the state machine works from the count and position already
    // written.
    SetBits32(PageReg(kSmControl), startBit, true);
}

void NANDHardwareAPI::SM_DataWriteBuff8(u32 words, bool secondHalf) { StartSm(words, secondHalf, kCtlStartProgram); }

u8 NANDHardwareAPI::SM_DataCompareBuff8(u32 words, bool secondHalf, bool second) {
    // This starts the comparison and does not wait, so the 0 returned says nothing about the data.
    // The outcome comes from SM_VerData_GetResult.
    StartSm(words, secondHalf, second ? kCtlStartCompare2 : kCtlStartCompare);
    return 0;
}

// Polls until the low byte of the control register is clear and then returns 0. The limit is a
// number of reads, not a time. On failure 0xFF blames all sockets, and a mask of sockets that
// timed out is returned otherwise.
u8 NANDHardwareAPI::WaitSmResult(u32 reads, const char* who) {
    u32 control = 0;
    for (u32 n = 0; n < reads; ++n) {
        control = BusRead32(PageReg(kSmControl));
        if ((control & 0xFF) == 0) return 0;
    }
    // The reset frees the state machine for the next start. The diagnosis below uses the control
    // value read before it, because the reset would wipe those bits.
    SetBits32(PageReg(kSmControl), kCtlReset, true);
    SetBits32(PageReg(kSmControl), kCtlReset, false);
    if (control & kCtlBusy) {
        dbgprintf("%s: SM timeout\n", who);
        return 0xFF;
    }
    u32 t = (control >> 4) & 0xF;
    if (t) {
        dbgprintf("%s: DUT timeout, mask 0x%X\n", who, t);
        // Multiplying by 17 repeats the four socket bits in both halves of the byte: 0x5 becomes
        // 0x55.
        return static_cast<u8>(t * 17);
    }
    dbgprintf("%s: unexpected failure \n", who);
    return 0xFF;
}

u8 NANDHardwareAPI::SM_ProgData_GetResult() { return WaitSmResult(1000001, "ProgData_GetResult"); }

u8 NANDHardwareAPI::SM_VerData_GetResult() {
    u32 answer = WaitSmResult(100000, "VerData_GetResult");
    // Sockets that timed out and sockets that mismatched end up in one mask. Anything above 8 bits
    // cannot be a valid compare result and is raised as an error.
    answer |= BusRead32(PageReg(kSmCompResult));
    if (answer >= 256) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", answer);
        ExceptionThrow(32, __LINE__, __FILE__, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<u8>(answer);
}

// --- streamed-data engine -------------------------------------------------------------

void NANDHardwareAPI::VC_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bufferOffset, bool first,
                                 bool repositioned, bool secondHalf) {
    if (BusRead32(PageReg(kSmControl)) & kCtlBusy) {
        ExceptionThrow(32, __LINE__, __FILE__, "VC_StartOp: SM is busy!");
        return;
    }
    // After a jump in the stream both counters are loaded afresh, in bytes: 1056 words of a 16-bit
    // device are 2112. Otherwise they run on from the previous page.
    if (repositioned) {
        u32 bytes = m_DataWidth == 16 ? words * 2 : words;
        BusWrite32(kVcCounterA, bytes);
        BusWrite32(kVcCounterB, bytes);
    }
    BusWrite32(PageReg(kSmCount), (words & 0xFFFF) | (secondHalf ? 1u << 29 : 0));
    // The buffer is a ring, so the stream offset wraps at its end. With a ring of 18432 bytes,
    // offset 20544 becomes byte 2112, which is word 1056 on a 16-bit device.
    u32 at = bufferOffset % VC_PAGE_RAM_SIZE;
    if (m_DataWidth == 16) at /= 2;
    BusWrite32(PageReg(kSmBufReadAddr), at);
    // Operations other than blank check, verify and program set the registers but start nothing.
    if (op == AlgorithmTypes::BLANKCHECK || op == AlgorithmTypes::VERIFY)
        SetBits32(PageReg(kSmControl), first ? kCtlStartCompare2 : kCtlStartCompare, true);
    else if (op == AlgorithmTypes::PROGRAM)
        SetBits32(PageReg(kSmControl), kCtlStartProgram, true);
}

void NANDHardwareAPI::VC_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bufferOffset, bool setCounters) {
    if (bytes % 4) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: (nBytes%4)==0");
        return;
    }
    if (bufferOffset % 4) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: (byte_addr%4)==0");
        return;
    }
    if (setCounters) {
        BusWrite32(kVcCounterA, bytes);
        BusWrite32(kVcCounterB, bytes);
    }
    // The offset wraps for each word, so a copy may run over the end of the ring: 8 bytes from
    // offset 18428 take the last word and then the first. The checks above keep both values on
    // word boundaries.
    for (u32 k = 0; k < bytes; k += 4)
        StoreBE32(dst + k, BusRead32(kVcWindow + (bufferOffset + k) % VC_PAGE_RAM_SIZE));
}

void NANDHardwareAPI::VC_MassStorageSetBRAMAddr(u32 address) {
    if (BusRead32(kVcControl) & kVcBusy) {
        ExceptionThrow(553, __LINE__, __FILE__, "SM_BUSY\n");
        return;
    }
    // The read-back below ignores the low three bits, so the doubled value must have them clear,
    // which makes the address a multiple of 4.
    BusWrite32(PageReg(kVcLoadAddr), address * 2);
    // Setting the address must not start a transfer, so the engine is required to stay idle over
    // ten reads.
    for (int i = 0; i < 10; ++i)
        if (BusRead32(kVcControl) & kVcBusy) {
            Raise(553, __LINE__, "SM_BUSY: i=%03d\n", i);
            return;
        }
    // The address has to hold over all 10000 reads; a single different value counts as a failure.
    for (int i = 0; i < 10000; ++i)
        if ((BusRead32(PageReg(kVcLoadAddr)) & ~7u) != address * 2) {
            Raise(553, __LINE__, "i=%03d\n", i);
            return;
        }
}

void NANDHardwareAPI::VC_MassStorageSetAddrWrapMode(bool on) { SetBits32(kVcControl, kVcWrap, on); }

// Reports the same bit that SD_MassStorageLoad(bool) sets: 0 for the lower half, 1 for the upper.
u32 NANDHardwareAPI::VC_MassStorageGetCurrentBRAMBuffer() { return (BusRead32(kVcControl) & kVcHalf) ? 1 : 0; }

void NANDHardwareAPI::VC_SetBRAM_Mux(int mux) {
    if (mux != 0 && mux != 2) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: false");
        return;
    }
    u32 v = BusRead32(kVcControl) & ~kVcMuxMask;
    // The field takes the top two bits, so mux 2 is bit 31 alone and mux 0 leaves both clear.
    if (mux == 2) v |= 1u << 31;
    BusWrite32(kVcControl, v);
}

void NANDHardwareAPI::VC_DataInputSel(int input) {
    if (input != 0 && input != 1) {
        ExceptionThrow(32, __LINE__, __FILE__, "assert failed: false");
        return;
    }
    SetBits32(PageReg(kSmControl), kCtlInputSel, input == 1);
}

void NANDHardwareAPI::VC_Reset() {
    VC_MassStorageSetAddrWrapMode(false);
    SM_ResetSwitchMask();
    // Stored as pages minus one, so 16 puts 15 in the field.
    SD_MassStorageSetNumPages(16);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    u32 control = 0;
    u32 n = 0;
    for (; n < 750000; ++n) {
        control = BusRead32(kVcControl);
        if (!(control & kVcBusy)) break;
    }
    if (n == 750000) {
        ExceptionThrow(553, __LINE__, __FILE__, nullptr);
        return;
    }
    // The three error bits are taken from the read that first showed the engine idle, so they
    // describe the finished transfer.
    for (u32 bit = 11; bit <= 13; ++bit)
        if (control & (1u << bit)) {
            ExceptionThrow(553, __LINE__, __FILE__, nullptr);
            return;
        }
}

// Chooses the half and starts the load in one write. The argument type picks the overload: true
// means the upper half, while a literal 1 would mean one page in the version below. Unlike that
// version, this one does not check the busy bit.
void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
    u32 v = BusRead32(kVcControl);
    v = half ? v | kVcHalf : v & ~kVcHalf;
    BusWrite32(kVcControl, v | kVcStrobe);
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
    u32 v = BusRead32(kVcControl);
    if (v & kVcBusy) {
        ExceptionThrow(553, __LINE__, __FILE__, nullptr);
        return;
    }
    // The field has six bits and holds pages minus one, so 1 to 64 pages can be asked for.
    v = (v & ~kVcPagesMask) | ((static_cast<u32>(pages - 1) << kVcPagesShift) & kVcPagesMask);
    BusWrite32(kVcControl, v | kVcStrobe);
}

// Changes the page count without the strobe, so no transfer starts.
void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
    u32 v = BusRead32(kVcControl);
    BusWrite32(kVcControl, (v & ~kVcPagesMask) | ((static_cast<u32>(pages - 1) << kVcPagesShift) & kVcPagesMask));
}

// --- self-tests ------------------------------------------------------------------------

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const u32 regs[7] = {m_pCompData, m_pDutData[0], m_pDutData[1], m_pDutData[2], m_pDutData[3], m_pLaneMask, m_pReg9};
    u16 saved[7];
    // These registers are in normal use, so their contents are kept and put back before any error
    // is raised.
    for (int r = 0; r < 7; ++r) saved[r] = BusRead16(regs[r]);
    int code = 0;
    for (int round = 0; round < 1000; ++round) {
        for (int k = 0; k < 4; ++k) {
            // All seven registers are written with neighbouring patterns before any is read, so a
            // write that lands in the wrong register shows up. The highest index is 3 + 6 = 9,
            // within the 11 patterns.
            for (int r = 0; r < 7; ++r) BusWrite16(regs[r], s_RegTestPatterns[k + r]);
            for (int r = 0; r < 7; ++r) {
                u16 v = BusRead16(regs[r]);
                u16 expected = s_RegTestPatterns[k + r];
                bool differs = r == 6 ? (v & 0xFF) != (expected & 0xFF) : v != expected;  // register 9: 8 bits
                // Holds the register's position plus one, so 0 means success; with several
                // failures the last one found is reported.
                if (differs) code = r + 1;
            }
        }
        // Moves on to new values for the next round, and a later test carries on from where this
        // one stops.
        for (u16& p : s_RegTestPatterns) ++p;
    }
    for (int r = 0; r < 7; ++r) BusWrite16(regs[r], saved[r]);
    if (code) Raise(32, __LINE__, "FPGARegisterTest failed - code %d\n", code);
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
    static const u32 kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                    0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    dbgprintf("FPGATest_BRAM\n");
    bool vc = IsVcFpga();
    bool second = m_FpgaRev > 3;
    // Two buffers of 2048 words take 0x4000 bytes, and the high lambda below reads its half from
    // word 2048 on. The ring of the VC version is tested as one run of 4608 words.
    u32 patternBytes = vc ? VC_PAGE_RAM_SIZE : 0x4000;
    u8* pattern = static_cast<u8*>(m_host->MemBufGet(patternBytes));
    // Without memory for the pattern the counting test still runs and the pattern rounds are
    // skipped.
    if (pattern)
        for (u32 k = 0; k < patternBytes / 4; ++k) StoreBE32(pattern + 4 * k, kPattern[k % 8]);

    // Writes a run of words and answers whether it reads back.
    auto fill = [](u32 base, u32 words, auto value) {
        for (u32 k = 0; k < words; ++k) BusWrite32(base + 4 * k, value(k));
    };
    auto check = [](u32 base, u32 words, auto value) {
        for (u32 k = 0; k < words; ++k)
            if (BusRead32(base + 4 * k) != value(k)) return false;
        return true;
    };

    int code = 0;
    for (u32 i = 0; i < 1000 && !code; ++i) {
        auto count = [i](u32 k) { return k * i; };
        // The second buffer gets a different multiplier, so two buffers that share the same cells
        // do not pass.
        auto countNext = [i](u32 k) { return k * (i + 1); };
        if (vc) {
            fill(m_pBram, 4608, count);
            if (!check(m_pBram, 4608, count)) code = 2;
            continue;
        }
        fill(m_pBram, 2048, count);
        if (second) fill(m_pBram3, 2048, countNext);
        // The first buffer is checked after the second has been filled, which reveals writes that
        // spill over.
        if (!check(m_pBram, 2048, count))
            code = 1;
        else if (second && !check(m_pBram3, 2048, countNext))
            code = 2;
    }

    auto low = [pattern](u32 k) { return LoadBE32(pattern + 4 * k); };
    auto high = [pattern](u32 k) { return LoadBE32(pattern + 4 * (2048 + k)); };
    for (int round = 0; round < 100 && !code && pattern; ++round) {
        if (vc) {
            fill(m_pBram, 4608, low);
            if (!check(m_pBram, 4608, low)) code = 3;
        } else {
            fill(m_pBram, 2048, low);
            fill(m_pAddrBlock, 16, low);
            if (second) fill(m_pBram3, 2048, high);
            if (!check(m_pBram, 2048, low))
                code = 50;
            else if (!check(m_pAddrBlock, 16, low))
                code = 51;
            else if (second && !check(m_pBram3, 2048, high))
                code = 52;
        }
        // One random step is added to all the words, so successive rounds test different bit
        // patterns at the same address.
        u32 step = static_cast<u32>(std::rand());
        for (u32 k = 0; k < patternBytes / 4; ++k) StoreBE32(pattern + 4 * k, LoadBE32(pattern + 4 * k) + step);
    }

    // The buffers are left zeroed whether the test passed or not, so no pattern data can reach a
    // device later.
    auto zero = [](u32) { return 0u; };
    if (vc) {
        fill(m_pBram, 4608, zero);
    } else {
        fill(m_pBram, 2048, zero);
        fill(m_pAddrBlock, 16, zero);
        if (second) fill(m_pBram3, 2048, zero);
    }
    // Freed before the error is raised, because Raise may not return.
    if (pattern) m_host->MemBufFree(pattern);
    if (code) Raise(32, __LINE__, "Reset to solve: BRAM failed - code %d", code);
}

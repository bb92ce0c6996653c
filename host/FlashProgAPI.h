// The host firmware's operation table. The module calls it by position, so
// the slots are declared in table order, unused positions included.
#pragma once
#include "types.h"

// What arrives with signal 3: the same host object, used as FlashProgAPI by
// an algorithm of host-interface type 2.
class ProgAPI {};

class FlashProgAPI : public ProgAPI {
public:
    /* +0x00 */ virtual void Unused000() {}
    /* +0x04 */ virtual void Unused004() {}
    /* +0x08 */ virtual void Unused008() {}
    /* +0x0c */ virtual void Unused00C() {}
    /* +0x10 */ virtual int Supply1Set(u16 setting, u32 last = 1) = 0;
    /* +0x14 */ virtual int Supply2Set(u16 setting, u32 last = 1) = 0;
    /* +0x18 */ virtual int Supply3Set(u16 setting, u32 last = 1) = 0;
    /* +0x1c */ virtual void Unused01C() {}
    /* +0x20 */ virtual int PinLevelSet(u32 pin, u32 level, u32 arg3, u32 arg4) = 0;
    /* +0x24 */ virtual int SysEvtChk() = 0;  // nonzero = stop now
    /* +0x28 */ virtual void Unused028() {}
    /* +0x2c */ virtual void Unused02C() {}
    /* +0x30 */ virtual int PinModeSet(u32 pin, u32 mode, u32 idleLevel) = 0;
    /* +0x34 */ virtual void WaitUs(u32 count) = 0;
    /* +0x38 */ virtual void WaitMs(u32 count) = 0;
    /* +0x3c */ virtual u32 AltBaseAddrGet() = 0;
    /* +0x40 */ virtual u32 GangSktBaseAddrGet() = 0;
    /* +0x44 */ virtual u32 CompDataRegAddrGet() = 0;
    /* +0x48 */ virtual u32 CompMaskRegAddrGet() = 0;
    /* +0x4c */ virtual const char* ParmStrGet(u32 index) = 0;  // 18 = user-data image size, decimal
    /* +0x50 */ virtual u32 OptionGet(u32 id) = 0;  // 8 = 16-bit image data byte-swapped
    /* +0x54 */ virtual u32 SingleSktBaseAddrGet() = 0;
    /* +0x58 */ virtual void PinSetupBegin(u32 count) = 0;
    /* +0x5c */ // Nonzero: the sockets are dropped and the rest go on; 0: the operation fails.
    virtual int MisCompareReport(u32 operation, u8 sockets, u32 address, u16 expected) = 0;
    /* +0x60 */ virtual void Unused060() {}
    /* +0x64 */ virtual void Unused064() {}
    /* +0x68 */ virtual int BlockEnableGet(u32 kind, u32 block) = 0;  // kind 0 erase, 1 program; 0 = skip
    /* +0x6c */ virtual void BlockEnableSet(u32 kind, u32 block, u32 enable) = 0;
    /* +0x70 */ virtual void AccessTimingSet(u32 value) = 0;  // 0 = host default
    /* +0x74 */ virtual void Unused074() {}
    /* +0x78 */ virtual void* MemBufGet(u32 bytes) = 0;
    /* +0x7c */ virtual void MemBufFree(void* buffer) = 0;
    /* +0x80 */ virtual bool SFValueGet(const char* name, u32* value) = 0;
    /* +0x84 */ virtual bool SFStringGet(const char* name, char** text) = 0;
    /* +0x88 */ virtual void EvtLogPost(const char* line) = 0;
    /* +0x8c */ virtual int IsPinValid(u32 pin) = 0;
    /* +0x90 */ // Does not return into the failing operation.
    virtual int ExceptionThrow(u32 code, u16 line, const char* file, const char* message) = 0;
    /* +0x94 */ virtual void SocketStateSet(u32 state, u32 socket) = 0;  // state 4 out, 1 back; socket 1-4
    /* +0x98 */ virtual void Unused098() {}
    /* +0x9c */ virtual const u32* JobStepGet() = 0;  // first word: 3 program, 10 verify, 13 verify over the read range
    /* +0xa0 */ virtual int SocketEnabledGet(u32 socket) = 0;
    /* +0xa4 */ virtual void Unused0A4() {}
    /* +0xa8 */ virtual void Unused0A8() {}
    /* +0xac */ virtual u32 WorkspaceGet(u8** buffer) = 0;
    /* +0xb0 */ virtual u32 ImageBufGet(u32 imageOffset, u8** buffer, u32 bytes) = 0;
    /* +0xb4 */ virtual void Unused0B4() {}
    /* +0xb8 */ virtual void Unused0B8() {}
    /* +0xbc */ virtual void Unused0BC() {}
    /* +0xc0 */ virtual void Unused0C0() {}
    /* +0xc4 */ virtual void Unused0C4() {}
    /* +0xc8 */ virtual void ReadAccessNotify(u32 phase) = 0;  // 1 before, 2 after a device access
    /* +0xcc */ virtual void Unused0CC() {}
    /* +0xd0 */ virtual void Unused0D0() {}
    /* +0xd4 */ virtual void Unused0D4() {}
    /* +0xd8 */ virtual u32 RegAddrGet(u32 id) = 0;
    /* +0xdc */ virtual void Unused0DC() {}
    /* +0xe0 */ virtual void Unused0E0() {}
    /* +0xe4 */ virtual void Unused0E4() {}
    /* +0xe8 */ virtual void Unused0E8() {}
    /* +0xec */ virtual void Unused0EC() {}
    /* +0xf0 */ virtual void Unused0F0() {}
    /* +0xf4 */ virtual void BBScanNotify(u32 phase) = 0;  // 0 start, 1 end
    /* +0xf8 */ virtual void PowerStateNotify(u32 state) = 0;  // 1 powered, 0 going down
    /* +0xfc */ virtual void Unused0FC() {}
    /* +0x100 */ virtual void BlockEnableCommit() = 0;
    /* +0x104 */ virtual void Unused104() {}
    /* +0x108 */ virtual void Unused108() {}
    /* +0x10c */ virtual void Unused10C() {}
    /* +0x110 */ virtual void Unused110() {}
    /* +0x114 */ virtual void Unused114() {}
    /* +0x118 */ virtual void Unused118() {}
    /* +0x11c */ virtual u32 JobTypeGet() = 0;  // 1 = program job
    /* +0x120 */ virtual void Unused120() {}
    /* +0x124 */ virtual void Unused124() {}
    /* +0x128 */ virtual void Unused128() {}
    /* +0x12c */ virtual void Unused12C() {}
    /* +0x130 */ virtual void Unused130() {}
    /* +0x134 */ virtual void Unused134() {}
    /* +0x138 */ virtual void Unused138() {}
    /* +0x13c */ virtual void Unused13C() {}
    /* +0x140 */ virtual void Unused140() {}
    /* +0x144 */ virtual void Unused144() {}
    /* +0x148 */ virtual void Unused148() {}
    /* +0x14c */ virtual void Unused14C() {}
    /* +0x150 */ virtual void Unused150() {}
    /* +0x154 */ virtual void Unused154() {}
    /* +0x158 */ virtual void Unused158() {}
    /* +0x15c */ virtual void Unused15C() {}
    /* +0x160 */ // command 1 get, 2 update, 3 seek; each argument two u32 words, high first.
    virtual int MassStorageCtl(u32 command, u32* stream, u32* position, u32* extra) = 0;

protected:
    ~FlashProgAPI() = default;  // the host owns the object
};

// The OSE services the load module uses. The module defines union SIGNAL;
// the operating system treats a signal as a buffer whose first word is its
// number.
#pragma once
#include "types.h"

typedef u32 SIGSELECT;
typedef u32 PROCESS;
typedef u32 OSBUFSIZE;
union SIGNAL;

namespace ose {
SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
// sel[0] = number of entries that follow; {0} takes any signal.
SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
void send(SIGNAL** sig, PROCESS to);
void free_buf(SIGNAL** sig);
OSBUFSIZE sigsize(SIGNAL** sig);
void delay(u32 milliseconds);
// Run-time clock in microseconds, 32 bits, wrapping.
u32 get_systime_us();

// A static process of the load module, started by the operating system
// after the static initialisers have run.
struct StaticProcess {
    const char* name;
    void (*entry)();
    u32 stack_size;
    u32 priority;
    PROCESS* pid;
};
}  // namespace ose

// Defined by the module; used by the operating system when it loads it:
// first the load-time initialisation, then the static processes.
void lm_static_init();
extern const ose::StaticProcess lm_static_processes[];
extern const u32 lm_static_process_count;

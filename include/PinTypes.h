// Pin numbers and levels of the programmer's pin drivers.
#pragma once
#include "types.h"

// The programmer's pin number, as the device tables give it.
enum PIN_NAME_E : u32 {};

enum PIN_LEVEL_E : u32 { PIN_LEVEL_LOW = 0, PIN_LEVEL_HIGH = 1 };

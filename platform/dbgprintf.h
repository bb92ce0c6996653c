// The debug-trace channel.
#pragma once

int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bounds a run on the stand-in may be given, so that a module that never
// ends an operation is stopped and says which bound it ran into.
#pragma once
#include <stdexcept>
#include <string>

#include "types.h"

namespace sim {

struct RunBoundExceeded : std::runtime_error {
    explicit RunBoundExceeded(const std::string& what) : std::runtime_error("run bound: " + what) {}
};

// Bounds counted from the moment they are set; 0 leaves that count free.
// The bus and the clock are the stand-in's own, so this holds for the
// programmer that is on the bus now.
void SetRunBounds(u64 busAccesses, u64 virtualUs);
void ClearRunBounds();

}  // namespace sim

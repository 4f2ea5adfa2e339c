// qnutil::getCPUTime and qnutil::getWallTime, the process's processor time and a wall clock.
#pragma once

#include "tvutil_export.h"

namespace qnutil {

// User-mode processor time of the whole process in seconds; 0 when the system cannot tell.
TVUTIL_API double getCPUTime();
// Seconds of a monotonic high-resolution clock (arbitrary origin); 0 when unavailable.
TVUTIL_API double getWallTime();
// Wall-clock seconds since the process started, on a monotonic clock (suspend included), so
// that later calls never give less; measured from the first call when the start is unknown.
TVUTIL_API double getProcessWallTime();

} // namespace qnutil

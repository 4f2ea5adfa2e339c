// qnutil::getCPUTime and qnutil::getWallTime, the process's processor time and a wall clock.
#pragma once

#include "tvutil_export.h"

namespace qnutil {

// User-mode processor time of the whole process in seconds; 0 when the system cannot tell.
TVUTIL_API double getCPUTime();
// Seconds of a monotonic high-resolution clock (arbitrary origin); 0 when unavailable.
TVUTIL_API double getWallTime();

} // namespace qnutil

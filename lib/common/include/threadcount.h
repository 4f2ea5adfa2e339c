// Thread counts for parallel loops and the optional binding of OpenMP threads to processors.
#pragma once

#include "tvutil_export.h"

extern "C" {

// The number of threads of a default OpenMP team, measured on the first call and kept
// for the process. Inside an active parallel region it returns 1 (a first call from
// there stores the size of that region's team). Never throws.
TVUTIL_API int AVAILABLETHREADS();

// Inside an active parallel region the number of threads of the current team,
// elsewhere AVAILABLETHREADS(). Never throws.
TVUTIL_API int MAXAVAILABLETHREADS();

// Binds the OpenMP threads to processors when TAVREL_MP_PROCBIND is set and the
// runtime does not bind them already; TAVREL_NUM_SOCKETS, TAVREL_MAX_CORES and
// TAVREL_FIRST_SOCKET shape the binding, TAVREL_MP_DEBUG writes a report to
// "tavrel_mp_debug.out" in the current directory. Returns AVAILABLETHREADS() taken at
// its start. Never throws; a refused binding leaves that thread unbound.
TVUTIL_API int NODELOCK();
}

// Checks of the allocation policy run by the probe programs, from a library with its own copy of the policy.
#pragma once

#include "qnvecalloc.h"

#define ALLOCPROBE_API __attribute__((visibility("default")))

// Prints "key=value" lines on the policy as this library sees it and exercises memory that
// passes between this library and the C++ runtime. Returns 0 when every check held.
extern "C" ALLOCPROBE_API int allocProbeRun();

// "scalable" for a block of the scalable allocator, else "heap".
extern "C" ALLOCPROBE_API const char* allocProbeKind(void* p);

// Memory that crosses into the caller's library.
ALLOCPROBE_API int* allocProbeNewInt();
ALLOCPROBE_API void allocProbeDeleteInt(int* p);
ALLOCPROBE_API qnvec::Vector<int> allocProbeMakeVector(int n);
ALLOCPROBE_API void allocProbeFreeVector(qnvec::Vector<int>&& v);

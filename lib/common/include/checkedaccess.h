// The bounds check of unchecked element access, compiled in only where TV_CHECKED_ACCESS is set.
#pragma once

#if defined(TV_CHECKED_ACCESS) && TV_CHECKED_ACCESS
#include <cstdio>
#include <cstdlib>
// Aborts with the failed condition and its place: element access has no failure path.
#define QN_CHECK_INDEX(cond)                                                                 \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: index check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
#else
#define QN_CHECK_INDEX(cond) ((void)0)
#endif

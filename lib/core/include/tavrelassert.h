// TAVREL_ASSERT, the invariant check of the geometry code: on in every build type.
#pragma once

#include "exception.h"

// Throws qnbase::Exception "Tavrel_assertion_failure" with the asserting source's base name,
// its line and the failed condition as detail when cond is false.
#define TAVREL_ASSERT(cond)                                               \
    do {                                                                  \
        if (!(cond)) QN_THROW("Tavrel_assertion_failure", #cond);         \
    } while (0)

// Huge-page advice for large buffers that are about to be filled.
#pragma once

#include <cstddef>

#include "qnvecalloc.h"

namespace qnvec {

// Advises the whole 2 MiB pages inside [p, p + bytes) as transparent huge pages when bytes is
// at least 4 MiB, so that storage not touched yet is faulted in a huge page at a time (vector
// storage gets this already; other containers' storage may ask for it before they fill it).
// Only advice: where the system refuses it, the pages stay ordinary ones.
QN_ALLOC_API void adviseHugePages(void* p, std::size_t bytes) noexcept;

}  // namespace qnvec

// Placeholder storage functions of the allocation policy (ordinary heap).
#include "qnvecalloc.h"

#include <cstdlib>

namespace qnvec {
int tbbLevel() noexcept { return 3; }
void* allocStorage(std::size_t bytes, int) noexcept { return std::malloc(bytes ? bytes : 1); }
void freeStorage(void* p, int) noexcept { std::free(p); }
}  // namespace qnvec

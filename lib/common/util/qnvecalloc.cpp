// tvutil's copy of the allocation policy, exported for the programs that link tvutil.
#include "qnvecalloc.h"

#include "qnalloc_impl.h"

// Sparse, the sparse matrix of the outside array library (stand-in).
#pragma once

#include "tvarray_export.h"

// An m by n sparse matrix. Default visibility: it is held in boost::any values and cast
// in other libraries.
class TVARRAY_API Sparse {
public:
    // An empty 0 by 0 matrix.
    Sparse();
    // An m by n matrix without nonzero entries; negative sizes count as 0.
    Sparse(int m, int n);
    ~Sparse();

    int getM() const;
    int getN() const;

private:
    int m_;
    int n_;
};

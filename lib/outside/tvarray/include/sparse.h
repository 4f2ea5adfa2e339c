// Sparse, the sparse matrix of the outside array library (stand-in).
#pragma once

// TVARRAY_BUILD is defined while tvarray itself is compiled (tv_library): the declarations are
// exported there and imported everywhere else. Both are default visibility on ELF, which
// keeps one type identity across libraries; a PE/COFF build needs the distinction.
#if defined(_WIN32)
#if defined(TVARRAY_BUILD)
#define TVARRAY_API __declspec(dllexport)
#else
#define TVARRAY_API __declspec(dllimport)
#endif
#else
#define TVARRAY_API __attribute__((visibility("default")))
#endif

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

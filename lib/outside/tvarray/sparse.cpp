// Sparse matrix of the stand-in array library.
#include "sparse.h"

Sparse::Sparse() : m_(0), n_(0) {}

Sparse::Sparse(int m, int n) : m_(m < 0 ? 0 : m), n_(n < 0 ? 0 : n) {}

Sparse::~Sparse() = default;

int Sparse::getM() const {
    return m_;
}

int Sparse::getN() const {
    return n_;
}

# Sparse matrices with scipy's csc_matrix, as the oracle of the array library's Sparse.
# Input: a sequence of jobs, each an operation name followed by its operands. A matrix is
#   m n nnz rows(nnz) cols(nnz) values(nnz)       (triplets, repeated positions summed)
# Jobs:
#   build A | add A B | mul A B | transpose A | vcat A B | hcat k A1 .. Ak
#   sub A nr rows(nr) nc cols(nc) (numpy indexing) | rowscale A v(m)  -> a matrix
#   matvec A x(n)                                              -> the dense product (m values)
#   addc A B                          -> A + 1j B as m n nnz indptr indices real(nnz) imag(nnz)
# A matrix result is printed as m n nnz indptr(n + 1) indices(nnz) data(nnz), canonical
# (indices sorted within each column, duplicates summed).
# Output: the results of all jobs in order, whitespace separated.
import sys
import numpy as np
from oracleinput import more, take, take_int, word
import scipy.sparse as sp


def matrix():
    m, n, nnz = take_int(), take_int(), take_int()
    r = take(nnz).astype(int)
    c = take(nnz).astype(int)
    v = take(nnz)
    return sp.csc_matrix((v, (r, c)), shape=(m, n))


def emit(a):
    a = sp.csc_matrix(a)
    a.sum_duplicates()
    a.sort_indices()
    m, n = a.shape
    return [m, n, a.nnz] + list(a.indptr) + list(a.indices) + list(a.data)


out = []
while more():
    op = word()
    if op == "build":
        out += emit(matrix())
    elif op == "add":
        a = matrix()
        out += emit(a + matrix())
    elif op == "mul":
        a = matrix()
        out += emit(a @ matrix())
    elif op == "transpose":
        out += emit(matrix().T)
    elif op == "vcat":
        a = matrix()
        out += emit(sp.vstack([a, matrix()], format="csc"))
    elif op == "hcat":
        k = take_int()
        out += emit(sp.hstack([matrix() for _ in range(k)], format="csc"))
    elif op == "sub":
        a = matrix()
        rows = take(take_int()).astype(int)
        cols = take(take_int()).astype(int)
        out += emit(sp.csc_matrix(a.toarray()[np.ix_(rows, cols)]))
    elif op == "rowscale":
        a = matrix()
        out += emit(sp.diags(take(a.shape[0]), 0, shape=(a.shape[0], a.shape[0])) @ a)
    elif op == "addc":
        a = matrix()
        c = sp.csc_matrix(a + 1j * matrix())
        c.sum_duplicates()
        c.sort_indices()
        m, n = c.shape
        out += [m, n, c.nnz] + list(c.indptr) + list(c.indices) + list(c.data.real) + list(c.data.imag)
    elif op == "matvec":
        a = matrix()
        out += list(a @ take(a.shape[1]))
    else:
        sys.exit("unknown job " + op)
print(" ".join(repr(float(x)) for x in out))

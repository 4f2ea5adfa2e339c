# Dense linear algebra with numpy and scipy, as the oracle of the array library's tests.
# Input: a sequence of jobs, each an operation name followed by its numbers:
#   svd m n a(column order)          -> the singular values, largest first
#   rank tol m n a                   -> the number of singular values above tol * largest
#   deviation tol m n a              -> distance of the last column from the least-squares fit
#                                       by the others (rcond = tol)
#   eig n a(column order)            -> the eigenvalues ascending, then the eigenvectors by column
#   solve n k a b                    -> X with A X = B, by column
#   zsolve n k a b (re im pairs)     -> the same over complex numbers, re im pairs
#   norm n x                         -> the Euclidean norm (BLAS nrm2, which does not overflow)
#   dot n x y                        -> the dot product
#   ppf n p                          -> scipy.stats.norm.ppf of each p
# Output: the results of all jobs in order, whitespace separated.
import sys
import numpy as np
import scipy.linalg
from scipy.stats import norm

tok = open(sys.argv[1]).read().split()
pos = 0


def take(k):
    global pos
    v = np.array(tok[pos:pos + k], dtype=float)
    pos += k
    return v


def take_int():
    return int(take(1)[0])


def matrix(m, n):
    return take(m * n).reshape(n, m).T


def complex_matrix(m, n):
    v = take(2 * m * n)
    return (v[0::2] + 1j * v[1::2]).reshape(n, m).T


out = []
while pos < len(tok):
    op = tok[pos]
    pos += 1
    if op == "svd":
        m, n = take_int(), take_int()
        out += list(np.linalg.svd(matrix(m, n), compute_uv=False))
    elif op == "rank":
        tol = take(1)[0]
        m, n = take_int(), take_int()
        s = np.linalg.svd(matrix(m, n), compute_uv=False)
        out.append(0 if s.size == 0 or s[0] == 0 else int(np.sum(s > tol * s[0])))
    elif op == "deviation":
        tol = take(1)[0]
        m, n = take_int(), take_int()
        a = matrix(m, n)
        b = a[:, -1]
        if n == 1:
            out.append(np.linalg.norm(b))
        else:
            x = np.linalg.lstsq(a[:, :-1], b, rcond=tol)[0]
            out.append(np.linalg.norm(b - a[:, :-1] @ x))
    elif op == "eig":
        n = take_int()
        w, v = np.linalg.eigh(matrix(n, n), UPLO="L")
        out += list(w) + list(v.T.ravel())
    elif op == "solve":
        n, k = take_int(), take_int()
        a = matrix(n, n)
        out += list(np.linalg.solve(a, matrix(n, k)).T.ravel())
    elif op == "zsolve":
        n, k = take_int(), take_int()
        a = complex_matrix(n, n)
        x = np.linalg.solve(a, complex_matrix(n, k)).T.ravel()
        for z in x:
            out += [z.real, z.imag]
    elif op == "norm":
        n = take_int()
        out.append(scipy.linalg.norm(take(n)))
    elif op == "dot":
        n = take_int()
        out.append(np.dot(take(n), take(n)))
    elif op == "ppf":
        n = take_int()
        out += list(norm.ppf(take(n)))
    else:
        sys.exit("unknown job " + op)
print(" ".join(repr(float(x)) for x in out))

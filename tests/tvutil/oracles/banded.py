# Solves a five-diagonal system with scipy's banded solver.
# Input: n, then n rows of five numbers (columns r-2 .. r+2, unused ones 0), then n values.
import sys
import numpy as np
from scipy.linalg import solve_banded

v = np.array(open(sys.argv[1]).read().split(), dtype=float)
n = int(v[0])
rows = v[1:1 + 5 * n].reshape(n, 5)
b = v[1 + 5 * n:1 + 6 * n]
ab = np.zeros((5, n))
for r in range(n):
    for k in range(5):
        c = r + k - 2
        if 0 <= c < n:
            ab[2 + r - c, c] = rows[r, k]
print(" ".join(repr(x) for x in solve_banded((2, 2), ab, b)))

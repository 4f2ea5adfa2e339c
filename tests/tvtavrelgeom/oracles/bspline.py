# Points and derivatives 1 to 3 of a polynomial B-spline by scipy.interpolate.BSpline.
# Input: degree, number of knots, knots, number of controls, dimension, controls (row by row),
# number of parameters, parameters. Output per parameter: point, d1, d2, d3 (dimension each).
import sys
import numpy as np
from scipy.interpolate import BSpline

v = [float(x) for x in open(sys.argv[1]).read().split()]
i = 0
k = int(v[i]); i += 1
nk = int(v[i]); i += 1
t = np.array(v[i:i + nk]); i += nk
nc = int(v[i]); i += 1
dim = int(v[i]); i += 1
c = np.array(v[i:i + nc * dim]).reshape(nc, dim); i += nc * dim
npar = int(v[i]); i += 1
x = np.array(v[i:i + npar])
s = BSpline(t, c, k)
out = []
for xi in x:
    for nu in range(4):
        out.extend(s(xi, nu) if nu <= k else np.zeros(dim))
print(" ".join(repr(float(a)) for a in out))

# Interpolating splines evaluated with scipy at normalised chord-length parameters.
# Input: closed flag, point count, points (x y); for an open curve then the start condition
# and tangent (c x y), the end condition and tangent, the knot count and knots; then the
# parameter count and parameters. Conditions: 0 none, 1 the first derivative along the tangent
# with the length of the whole polygon, 2 a zero second derivative. An open curve is
# make_interp_spline on those knots, a closed one CubicSpline(bc_type='periodic').
# Output per parameter: x y.
import sys
import numpy as np
from scipy.interpolate import CubicSpline, make_interp_spline
v = [float(x) for x in open(sys.argv[1]).read().split()]
i = 0
closed = int(v[i]); i += 1
n = int(v[i]); i += 1
p = np.array(v[i:i + 2 * n]).reshape(n, 2); i += 2 * n
chords = np.hypot(*np.diff(p, axis=0).T)
total = chords.sum()
u = np.concatenate([[0.0], np.cumsum(chords) / total])
u[-1] = 1.0
if closed:
    s = CubicSpline(u, p, bc_type='periodic')
else:
    def cond(c, tx, ty):
        if c == 0:
            return None
        if c == 1:
            d = np.array([tx, ty])
            return [(1, total * d / np.hypot(tx, ty))]
        return [(2, np.zeros(2))]
    start = cond(int(v[i]), v[i + 1], v[i + 2]); i += 3
    end = cond(int(v[i]), v[i + 1], v[i + 2]); i += 3
    nk = int(v[i]); i += 1
    t = np.array(v[i:i + nk]); i += nk
    k = len(t) - (n + (start is not None) + (end is not None)) - 1
    bc = None if start is None and end is None else (start, end)
    s = make_interp_spline(u, p, k=k, t=t, bc_type=bc)
m = int(v[i]); i += 1
q = s(np.array(v[i:i + m]))
print(" ".join(repr(x) for row in q for x in row))

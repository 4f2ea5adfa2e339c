# A rational B-spline evaluated with scipy: the BSpline of the homogeneous coordinates
# (w x, w y, w) divided by w. Input: degree, knot count, knots, control count, controls (x y),
# weights, parameter count, parameters. Output per parameter: x y.
import sys
import numpy as np
from scipy.interpolate import BSpline
v = [float(x) for x in open(sys.argv[1]).read().split()]
i = 0
k = int(v[i]); i += 1
nt = int(v[i]); i += 1
t = np.array(v[i:i + nt]); i += nt
nc = int(v[i]); i += 1
c = np.array(v[i:i + 2 * nc]).reshape(nc, 2); i += 2 * nc
w = np.array(v[i:i + nc]); i += nc
m = int(v[i]); i += 1
u = np.array(v[i:i + m])
h = np.column_stack([c[:, 0] * w, c[:, 1] * w, w])
s = BSpline(t, h, k)(u)
out = []
for row in s:
    out += [repr(row[0] / row[2]), repr(row[1] / row[2])]
print(" ".join(out))

# The fillet tangent parameters of two rational B-spline edges by scipy's least_squares: the
# residual is the difference of the two edge points moved by R along side times the unit left
# normal; the splines are scipy BSplines of the homogeneous coordinates (w x, w y, w), with
# the edge parameter t in [0, 1] running from startParam to endParam. Input: R, side1, side2,
# then per edge: degree, knot count, knots, control count, controls (x y), weights,
# startParam, endParam. Output: tA tB and the residual norm there, the best of a grid of start
# points.
import sys
import numpy as np
from scipy.interpolate import BSpline
from scipy.optimize import least_squares

v = [float(x) for x in open(sys.argv[1]).read().split()]
i = 0


def take(n):
    global i
    r = v[i:i + n]
    i += n
    return r


R, s1, s2 = take(3)


def edge():
    k = int(take(1)[0])
    t = np.array(take(int(take(1)[0])))
    nc = int(take(1)[0])
    c = np.array(take(2 * nc)).reshape(nc, 2)
    w = np.array(take(nc))
    a, b = take(2)
    h = BSpline(t, np.column_stack([c[:, 0] * w, c[:, 1] * w, w]), k)
    dh = h.derivative()

    def offset(tt, side):
        u = a + tt * (b - a)
        H, D = h(u), dh(u)
        p = H[:2] / H[2]
        d = (b - a) * (D[:2] - p * D[2]) / H[2]
        n = np.array([-d[1], d[0]]) / np.hypot(d[0], d[1])
        return p + side * R * n

    return offset


e1, e2 = edge(), edge()
best = None
for a in (0.1, 0.3, 0.5, 0.7, 0.9):
    for b in (0.1, 0.3, 0.5, 0.7, 0.9):
        res = least_squares(lambda x: e1(x[0], s1) - e2(x[1], s2), [a, b], bounds=([0, 0], [1, 1]),
                            xtol=1e-15, ftol=1e-15, gtol=1e-15)
        if best is None or res.cost < best.cost:
            best = res
print(repr(best.x[0]), repr(best.x[1]), repr(float(np.linalg.norm(best.fun))))

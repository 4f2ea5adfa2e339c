# Reference values for the spline tests from scipy.interpolate.
# Input: whitespace-separated numbers, one or more records, each starting with a mode:
#  1 interpolation: dim n k nt t[nt] x[n] y[n*dim] lc lv[dim] rc rv[dim]
#    (condition 0 none, 1 first derivative lv/rv, 2 zero second derivative) -> coefficients
#  2 rational curve: k nt t[nt] nc c[nc*2] w[nc] m u[m] -> per u: point, d1, d2 (2 each)
#  3 cubic spline: dim n x[n] y[n*dim] lf lv[dim] rf rv[dim] -> Bezier ctrl1 then ctrl2
#    (flag 1: first derivative given, 0: zero second derivative)
#  4 periodic cubic spline: dim n x[n+1] y[(n+1)*dim] -> Bezier ctrl1 then ctrl2
import sys
import numpy as np
from scipy.interpolate import make_interp_spline, BSpline, CubicSpline

v = list(np.array(open(sys.argv[1]).read().split(), dtype=float))
pos = 0


def take(count=1):
    global pos
    out = np.array(v[pos:pos + count])
    pos += count
    return out


def take_int():
    return int(take()[0])


def out(a):
    print(" ".join(repr(float(x)) for x in np.ravel(a)))


def bezier(cs, x, y):
    d = cs(x, 1)
    h = np.diff(x)[:, None]
    out(y[:-1] + h / 3 * d[:-1])
    out(y[1:] - h / 3 * d[1:])


while pos < len(v):
    mode = take_int()
    if mode == 1:
        dim, n, k, nt = take_int(), take_int(), take_int(), take_int()
        t = take(nt)
        x = take(n)
        y = take(n * dim).reshape(n, dim)
        sides = []
        for _ in range(2):
            c = take_int()
            val = take(dim)
            sides.append(None if c == 0 else [(1, val)] if c == 1 else [(2, np.zeros(dim))])
        out(make_interp_spline(x, y, k=k, t=t, bc_type=(sides[0], sides[1])).c)
    elif mode == 2:
        k, nt = take_int(), take_int()
        t = take(nt)
        nc = take_int()
        c = take(nc * 2).reshape(nc, 2)
        w = take(nc)
        m = take_int()
        u = take(m)
        num = BSpline(t, c * w[:, None], k)
        den = BSpline(t, w, k)
        for uu in u:
            a = [num(uu, nu) for nu in range(3)]
            ww = [den(uu, nu) for nu in range(3)]
            p = a[0] / ww[0]
            d1 = (a[1] - ww[1] * p) / ww[0]
            d2 = (a[2] - 2 * ww[1] * d1 - ww[2] * p) / ww[0]
            out(np.concatenate([p, d1, d2]))
    elif mode == 3:
        dim, n = take_int(), take_int()
        x = take(n)
        y = take(n * dim).reshape(n, dim)
        bc = []
        for _ in range(2):
            f = take_int()
            val = take(dim)
            bc.append((1, val) if f == 1 else (2, np.zeros(dim)))
        bezier(CubicSpline(x, y, bc_type=(bc[0], bc[1])), x, y)
    elif mode == 4:
        dim, n = take_int(), take_int()
        x = take(n + 1)
        y = take((n + 1) * dim).reshape(n + 1, dim)
        bezier(CubicSpline(x, y, bc_type='periodic'), x, y)
